/*
 * Keeps one analytics client for the process and forwards game and life-cycle events to the
 * connection it owns. The client exists only after initWithAppKey succeeds, and pointers to it
 * dangle after the next init or shutdown. Game events pass an optional debug log and then the
 * restricted-tracking check before they reach the connection; the life-cycle handlers log and
 * forward without consulting that flag. Leaving the foreground or terminating also saves the
 * queue, and coming back restores it.
 */
#include "Vexo/Analytics/VexoAnalytics.h"

#include "Orvane/IO/Log.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnection.h"
#include "Vexo/User/VexoJSON.h"

std::unique_ptr<VexoAnalytics> VexoAnalytics::sShared;

VexoAnalytics* VexoAnalytics::initWithAppKey(const std::string& key, const std::string& secret,
                                             Environment environment)
{
    // The earlier client is destroyed before the settings are checked, so a call that fails leaves
    // no client at all rather than the old one.
    sShared.reset();
    const std::string host = VexoAppSettings::analyticsHost();
    if (host.empty() || key.empty() || secret.empty()) {
        // Analytics is off by configuration, which is no fault; only a
        // configuration given in part is worth a warning.
        if (host.empty() && key.empty() && secret.empty()) {
            Orvane::Log::info("analytics is off: no analytics host, key and secret are configured");
        } else {
            Orvane::Log::warning("analytics is off: it needs backend_analytics_host, analytics_key and "
                                 "analytics_secret, and not all three are configured");
        }
        return nullptr;
    }
    std::unique_ptr<VexoAnalytics> manager(new VexoAnalytics());
    // Port 8088 is the analytics service's unless the configured host names one.
    const bool hasPort = host.find(':', host.find("://") + 3) != std::string::npos;
    manager->mBackend = VexoBackendConnection::create(hasPort ? host : host + ":8088", key, secret);
    manager->mConnection = std::make_unique<VexoPersistentAnalyticsConnection>(manager->mBackend, std::move(environment));
    // Has to come after mConnection is made, because the setter passes the state straight on to
    // it.
    manager->setCanUseNetwork(true);
    sShared = std::move(manager);
    return sShared.get();
}

VexoAnalytics* VexoAnalytics::sharedAnalyticsManager()
{
    if (!sShared) {
        Orvane::Log::error("ERROR: VexoAnalytics needs to be initialized with one of it's designated initializers, "
                           "e.g. initWithURL:appKey:secret:");
    }
    return sShared.get();
}

void VexoAnalytics::shutdown()
{
    sShared.reset();
}

VexoAnalytics::~VexoAnalytics() = default;

void VexoAnalytics::_logToConsole(const std::string& text) const
{
    if (mDebugLogging) Orvane::Log::infof("VexoAnalytics Event:\n%s", text.c_str());
}

void VexoAnalytics::logAnalyticsEvent(const std::string& scope, const Platform::PropertyList& context)
{
    const std::string json = VexoJSON::JSONString(context, VexoJSON::Layout::Spaced);
    if (mDebugLogging) {
        const std::string note =
            mRestrictedTracking ? "NOTE: \"restrictedTracking\" is set to ON, so this won't actually get posted!\n" : "";
        _logToConsole(note + "scope: " + scope + "\ndetails: " + json);
    }
    if (mRestrictedTracking) return;
    mConnection->analyticsEvent(scope.empty() ? "nil_scope" : scope, json);
}

void VexoAnalytics::logAnalyticsEvent(const std::string& name)
{
    _logToConsole(name);
    if (!mRestrictedTracking) mConnection->analyticsEvent(name);
}

void VexoAnalytics::setCanUseNetwork(bool canUse)
{
    // The first call always gets through, even with false, which equals the field's initial value;
    // after that only a change reaches the connection.
    if (mCanUseNetworkSet && canUse == mCanUseNetwork) return;
    mCanUseNetworkSet = true;
    mCanUseNetwork = canUse;
    mConnection->setCanPost(canUse);
}

void VexoAnalytics::applicationDidFinishLaunching()
{
    _logToConsole("app_start");
    mConnection->analyticsStart("app_start");
}

void VexoAnalytics::applicationWillTerminate()
{
    _logToConsole("app_end");
    mConnection->analyticsEnd("app_end");
    // Saved last, so that whatever the end event adds to the queue is saved too.
    mConnection->saveQueue();
}

void VexoAnalytics::applicationDidEnterBackground()
{
    _logToConsole("app_background");
    mConnection->analyticsEvent("app_background");
    mConnection->saveQueue();
}

void VexoAnalytics::applicationWillEnterForeground()
{
    _logToConsole("app_foreground");
    mConnection->analyticsEvent("app_foreground");
    mConnection->restoreQueue();
}
