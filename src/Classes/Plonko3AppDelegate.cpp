/*
 * Translates application events into calls on the view controller, which does the drawing, saving
 * and link handling, and passes most of them on to the analytics client if one exists. Links are
 * only stored here; the controller's frame loop picks them up later. Leaving the foreground stops
 * frames and sensor first and saves on entering the background; returning restores music first and
 * frames once active. Both constructor arguments are held by reference and must outlive this
 * object.
 */
#include "Classes/Plonko3AppDelegate.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/Plonko3ViewController.h"
#include "Classes/URIQuery.h"
#include "Orvane/IO/Log.h"
#include "Platform/UserDefaults.h"
#include "Vexo/Analytics/VexoAnalytics.h"

using Orvane::Log;

Plonko3AppDelegate::Plonko3AppDelegate(Plonko3ViewController& viewController, Platform::UserDefaults& defaults)
    : mViewController(viewController), mDefaults(defaults)
{
}

void Plonko3AppDelegate::initSettingsDefaults(const std::string& shortVersion, const std::string& buildVersion)
{
    mDefaults.registerDefaults(Platform::UserDefaults::settingsDefaults());
    // atoi keeps only the leading digits: "1.2" with build "45b" gives "1.2 (45)", and a build
    // without leading digits gives 0.
    const int build = std::atoi(buildVersion.c_str());
    mDefaults.setString("app_version_number", shortVersion + " (" + std::to_string(build) + ")");
    mDefaults.synchronize();
}

bool Plonko3AppDelegate::didFinishLaunching(const std::string& launchURL)
{
    Log::info("Got into didFinishLaunchingWithOptions:");
    // The analytics client, when the shell made one, reports every launch.
    if (VexoAnalytics* analytics = VexoAnalytics::existing()) analytics->applicationDidFinishLaunching();
    if (!launchURL.empty()) openURL(launchURL);
    return true;
}

bool Plonko3AppDelegate::openURL(const std::string& url)
{
    Log::infof("openURL: %s", URIQuery::forLog(url).c_str());
    Log::info("queuing into View Controller...");
    // A later link replaces one still waiting.
    mViewController.setQueuedURL(url);
    // True means queued, not that the link was understood or could be opened.
    return true;
}

void Plonko3AppDelegate::applicationWillResignActive()
{
    // Pauses a running level before the frames stop.
    mViewController.resigningActive();
    mViewController.stopAnimation();
    mViewController.stopAccelerometer();
}

void Plonko3AppDelegate::applicationDidEnterBackground()
{
    // Closes the suspend input, then saves the screen stack and settings.
    mViewController.applicationExiting();
    if (VexoAnalytics* analytics = VexoAnalytics::existing()) analytics->applicationDidEnterBackground();
}

void Plonko3AppDelegate::applicationWillEnterForeground()
{
    mViewController.backFromSuspension();
    if (VexoAnalytics* analytics = VexoAnalytics::existing()) analytics->applicationWillEnterForeground();
    // No remote notifications here, so no notification switches to submit.
}

void Plonko3AppDelegate::applicationDidBecomeActive()
{
    // A backend page or the picture picker holds the frames until it closes:
    // closing it restarts them.
    if (!mViewController.holdsFrames()) mViewController.startAnimation();
    // Runs even while frames are held; setting the delegate again just replaces it.
    mViewController.startAccelerometer();
}

void Plonko3AppDelegate::applicationWillTerminate()
{
    // No frame may advance the game once its state is being saved below.
    mViewController.stopAnimation();
    mViewController.stopAccelerometer();
    mViewController.applicationExiting();
    if (VexoAnalytics* analytics = VexoAnalytics::existing()) analytics->applicationWillTerminate();
}

std::string Plonko3AppDelegate::deviceTokenText(const std::vector<std::uint8_t>& token)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : token) {
        // High nibble first, so 0xA7 gives "A7" and 0x05 keeps its zero as "05".
        out += digits[b >> 4];
        out += digits[b & 0x0f];
    }
    return out;
}
