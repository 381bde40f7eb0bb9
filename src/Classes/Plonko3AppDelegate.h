#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/LifeCycleEvents.h"

class Plonko3ViewController;

namespace Platform {
class UserDefaults;
}

// The application's delegate: registers the settings defaults, queues links
// for the view controller and forwards the life cycle to it.
class Plonko3AppDelegate : public Platform::LifeCycleEvents::Listener {
public:
    Plonko3AppDelegate(Plonko3ViewController& viewController, Platform::UserDefaults& defaults);

    // Registers the defaults and writes "app_version_number" as "short (build)".
    void initSettingsDefaults(const std::string& shortVersion, const std::string& buildVersion);
    // launchURL: a link given at launch (queued like any other); empty: none.
    bool didFinishLaunching(const std::string& launchURL);
    // Queues a link for the frame loop, which handles it once the splash has finished.
    bool openURL(const std::string& url);

    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;

    // A device token as upper-case hexadecimal text, two digits a byte.
    static std::string deviceTokenText(const std::vector<std::uint8_t>& token);

private:
    Plonko3ViewController& mViewController;
    Platform::UserDefaults& mDefaults;
};
