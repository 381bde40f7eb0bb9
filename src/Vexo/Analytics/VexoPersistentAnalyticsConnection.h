#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vexo/Network/VexoParameters.h"

class VexoBackendConnection;
class VexoBackendResponse;

namespace Platform {
class TimerQueue;
class UserDefaults;
} // namespace Platform

// The outbound queue of analytics calls: each call is sent when posting is
// allowed and stays queued until the backend answers ok. At background and
// termination the queued calls' parameters are saved ("analyticsQueue.plist"
// in the caches folder) and at the next launch sent again as they were
// signed. Bounded in memory and on disk. Main thread.
class VexoPersistentAnalyticsConnection {
public:
    static const char* const kFileName;         // "analyticsQueue.plist"
    static const char* const kSessionDefaultKey; // "SessionIdentifer"
    static constexpr std::size_t kMaxFileBytes = 524288;
    static constexpr std::size_t kMaxQueuedCalls = 1000;
    static constexpr double kRestoredFlushDelaySec = 3.0;

    struct Environment {
        Platform::UserDefaults* defaults = nullptr;
        Platform::TimerQueue* timers = nullptr; // the main loop's (steady) timers
        std::string cachesPath;                 // made when missing
        std::function<int()> networkStatus;
        std::string appVersion;
        std::string model;
        std::string osVersion;
        std::string machine;
        std::string bundleIdentifier;
    };

    VexoPersistentAnalyticsConnection(std::shared_ptr<VexoBackendConnection> connection, Environment environment);
    ~VexoPersistentAnalyticsConnection();
    VexoPersistentAnalyticsConnection(const VexoPersistentAnalyticsConnection&) = delete;
    VexoPersistentAnalyticsConnection& operator=(const VexoPersistentAnalyticsConnection&) = delete;

    std::shared_ptr<VexoBackendResponse> analyticsStart(const std::string& name);
    std::shared_ptr<VexoBackendResponse> analyticsEvent(const std::string& name);
    std::shared_ptr<VexoBackendResponse> analyticsEvent(const std::string& name, const std::string& contextJSON);
    // Once in the program's life; later calls return null.
    std::shared_ptr<VexoBackendResponse> analyticsEnd(const std::string& name);

    // Sends the queued calls that are not awaiting an answer (when allowed).
    void flushQueue();
    void saveQueue();
    void restoreQueue();
    std::string persistentAnalyticsFilePath() const;

    bool canPost() const { return mCanPost; }
    void setCanPost(bool canPost) { mCanPost = canPost; }
    const std::vector<std::shared_ptr<VexoBackendResponse>>& queue() const { return mOutboundQueue; }
    const std::shared_ptr<VexoBackendConnection>& backendConnection() const { return mConnection; }

private:
    void _send(const std::shared_ptr<VexoBackendResponse>& call);
    void _add(const std::shared_ptr<VexoBackendResponse>& call);
    void _handleReturnResponse(VexoBackendResponse& call);
    bool _queued(const VexoParameters& params) const;
    void _removeFile();
    int _networkStatus() const;

    std::shared_ptr<VexoBackendConnection> mConnection;
    Environment mEnv;
    std::vector<std::shared_ptr<VexoBackendResponse>> mOutboundQueue;
    std::vector<VexoBackendResponse*> mAwaiting;
    std::string mSessionID;
    bool mCanPost = false;
    bool mEndSent = false;
    std::uint64_t mFlushTimer = 0;
    std::shared_ptr<VexoPersistentAnalyticsConnection*> mAlive;
};
