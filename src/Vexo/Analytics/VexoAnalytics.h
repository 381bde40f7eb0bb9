#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/PropertyList.h"
#include "Vexo/Analytics/VexoPersistentAnalyticsConnection.h"

class VexoBackendConnection;

// The publisher's analytics client: a singleton made at launch with the
// analytics key and secret. It reports the four standard events of the life
// cycle by itself (the shell calls the four handlers) and sends the game's
// events with their contexts through the persistent queue. Main thread.
class VexoAnalytics {
public:
    using Environment = VexoPersistentAnalyticsConnection::Environment;

    // Makes the singleton (replacing any earlier one) on the analytics host;
    // null when there is no analytics host, key or secret.
    static VexoAnalytics* initWithAppKey(const std::string& key, const std::string& secret, Environment environment);
    // Null, after an error line, when none was made.
    static VexoAnalytics* sharedAnalyticsManager();
    // The singleton or null, without a complaint (the life-cycle hooks).
    static VexoAnalytics* existing() { return sShared.get(); }
    // Ends the singleton (at exit and in tests).
    static void shutdown();

    ~VexoAnalytics();
    VexoAnalytics(const VexoAnalytics&) = delete;
    VexoAnalytics& operator=(const VexoAnalytics&) = delete;

    // A game event: scope and a context written as spaced JSON ("data").
    void logAnalyticsEvent(const std::string& scope, const Platform::PropertyList& context);
    void logAnalyticsEvent(const std::string& name);
    void flushAnalyticsQueue() { mConnection->flushQueue(); }
    void setCanUseNetwork(bool canUse);
    bool canUseNetwork() const { return mCanUseNetwork; }

    // The standard events.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    void setRestrictedTracking(bool on) { mRestrictedTracking = on; }
    bool restrictedTracking() const { return mRestrictedTracking; }
    void setDebugLogging(bool on) { mDebugLogging = on; }
    bool debugLogging() const { return mDebugLogging; }
    VexoPersistentAnalyticsConnection& connection() { return *mConnection; }

private:
    VexoAnalytics() = default;
    void _logToConsole(const std::string& text) const;

    std::shared_ptr<VexoBackendConnection> mBackend;
    std::unique_ptr<VexoPersistentAnalyticsConnection> mConnection;
    bool mCanUseNetwork = false;
    bool mCanUseNetworkSet = false;
    bool mRestrictedTracking = false;
    bool mDebugLogging = false;

    static std::unique_ptr<VexoAnalytics> sShared;
};
