#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/PropertyList.h"

// What the user session tells its owner. Every operation is optional: an
// empty function is one the delegate does not implement, and the session
// then sends nothing (or, for the uploads, falls back to the ghost
// operations). All on the main thread.
struct VexoUserDelegate {
    std::function<void(const std::string& error)> localeSubmitFailed;
    std::function<void()> localeSubmitSucceded;
    std::function<void(const std::string& error)> pushSettingsSubmitFailed;
    std::function<void()> pushSettingsSubmitSucceeded;
    std::function<void(const std::string& error, const std::string& url)> dataRequestFailed;
    std::function<void(const std::string& data, const std::string& url)> dataRequestCompleted;
    std::function<void(const std::string& error, const std::string& level)> dataSubmitFailed;
    std::function<void(const std::string& level)> dataSubmitSuccessForLevel;
    std::function<void(const std::string& error, const std::string& level)> ghostSubmitFailed;
    std::function<void(const std::string& level)> ghostSubmitSuccessForLevel;
    std::function<void(const std::vector<std::string>& lines)> newsTickerUpdated;
    std::function<void(const std::string& error, const std::string& level)> leaderboardRequestFailed;
    // The answer's "content" (None when it had none).
    std::function<void(const Platform::PropertyList& content, const std::string& level)> gotLeaderboard;
    std::function<void(const std::string& operation)> reachabilityFailed;
    std::function<void(const std::string& error)> authenticationRequestFailed;
    // The user name; empty for none.
    std::function<void(const std::string& userName)> userDataUpdated;
    std::function<void()> wantsFirstRun;
    std::function<void(const std::string& url)> willPresentFirstRunWithRequest;
};
