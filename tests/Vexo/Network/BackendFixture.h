/*
 * Gives each test a running backend peer and a client configured to talk to it. SetUp starts the
 * peer first, because its host addresses are known only then, and copies them with the shared keys
 * into the app settings. Tests send calls through sendAndWait or their own code, while an observer
 * counts failure notifications in failures. TearDown undoes the global state, so that nothing set
 * by one test reaches the next.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "BackendPeer.h"
#include "Platform/NotificationCenter.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "Vexo/Network/VexoHTTPRequest.h"
#include "Vexo/Network/VexoBackendConnection.h"

namespace BackendTestSupport {

constexpr const char* kDeviceIdentifier = "0123456789abcdef0123456789abcdef01234567";
// The same sixteen bytes as digestKeyBytes(), written as hex; change both together.
constexpr const char* kDigestKeyHex = "000102030405060708090a0b0c0d0e0f";
// Stand-ins for the fixed texts the backend shares with the client.
constexpr const char* kScoreHashText = "TestScoreHashTextOfThirtyOneLtr";
constexpr const char* kQueueSignatureText = "test queue signature line one\nline two\nline three\nand four";

inline std::string digestKeyBytes()
{
    // Built byte by byte because the key starts with a zero byte, at which a plain C string would
    // end.
    std::string key;
    for (int i = 0; i < 16; ++i) key.push_back(static_cast<char>(i));
    return key;
}

// A peer for the test, the client configured to it, and the failure
// notifications counted.
class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer = std::make_unique<BackendPeer>();
        configureFor(*peer);
        mObserver = Platform::NotificationCenter::getDefault().addObserver(
            VexoBackendResponse::kVexoBackendConnectionFailureNotification, [this] { ++failures; });
    }

    void TearDown() override
    {
        // The observer captures this, so it must be removed before the fixture is destroyed.
        Platform::NotificationCenter::getDefault().removeObserver(mObserver);
        VexoBackendConnection::setTimeSource({});
        VexoHTTPRequest::setTimeout(VexoHTTPRequest::kTimeoutSec);
        VexoAppSettings::reset();
        VexoBackendConnectionManager::resetShared();
        peer.reset();
    }

    static void configureFor(const BackendPeer& p)
    {
        VexoAppSettings::Values v;
        v.apiHost = p.apiHost();
        v.webHost = p.webHost();
        v.analyticsHost = p.analyticsHost();
        v.apiKey = BackendPeer::kApiKey;
        v.apiSecret = BackendPeer::kApiSecret;
        v.analyticsKey = BackendPeer::kAnalyticsKey;
        v.analyticsSecret = BackendPeer::kAnalyticsSecret;
        v.deviceDigestKey = digestKeyBytes();
        v.deviceIdentifier = kDeviceIdentifier;
        v.scoreHashText = kScoreHashText;
        v.queueSignatureText = kQueueSignatureText;
        // A failed assertion leaves only this function, so SetUp would still go on to add its
        // observer.
        ASSERT_TRUE(VexoAppSettings::configure(v));
        // Discards the shared manager, so that one made under earlier settings is not used again.
        VexoBackendConnectionManager::resetShared();
    }

    // Sends the call asynchronously; true when its callback ran (once) in time.
    static bool sendAndWait(const std::shared_ptr<VexoBackendResponse>& call, int* callbacks = nullptr,
                            double seconds = 10.0)
    {
        // The counter is shared with the callback, so one that arrives after this function has
        // returned still writes to live memory.
        auto ran = std::make_shared<int>(0);
        call->returnTarget([ran](VexoBackendResponse&) { ++*ran; });
        const bool done = pumpUntil([&] { return *ran > 0; }, seconds);
        // Anything that would call back twice has had its chance.
        pumpUntil([] { return false; }, 0.05);
        // The count includes callbacks from the extra 0.05 seconds, so a second one shows here as
        // 2.
        if (callbacks != nullptr) *callbacks = *ran;
        return done;
    }

    std::unique_ptr<BackendPeer> peer;
    int failures = 0;

private:
    Platform::NotificationCenter::ObserverId mObserver = 0;
};

} // namespace BackendTestSupport
