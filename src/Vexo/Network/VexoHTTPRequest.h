#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/HttpClient.h"

class VexoHTTPRequestDelegate;

// One asynchronous transfer on the shared HTTP client: it gathers the bytes,
// keeps the status and a whole percentage of progress, and reports the end
// both to a target (done or error action) and to a delegate. Main thread;
// while running it keeps itself alive, so its owner may let it go.
class VexoHTTPRequest : public std::enable_shared_from_this<VexoHTTPRequest> {
public:
    using Action = std::function<void(VexoHTTPRequest&)>;

    static constexpr double kTimeoutSec = 60.0;

    static std::shared_ptr<VexoHTTPRequest> dataWithURL(const std::string& url);
    static std::shared_ptr<VexoHTTPRequest> dataWithRequest(const Platform::HttpClient::Request& request);

    // The request; one made from a URL is a GET with the time-out.
    const Platform::HttpClient::Request& request() const { return mRequest; }
    const std::string& url() const { return mURL; }

    // The actions hold whatever they capture until the request is dropped.
    void setTarget(Action doneAction, Action errorAction);
    void setDelegate(VexoHTTPRequestDelegate* delegate) { mDelegate = delegate; } // not kept alive
    VexoHTTPRequestDelegate* delegate() const { return mDelegate; }
    const std::any& object() const { return mObject; }
    void setObject(std::any object) { mObject = std::move(object); }

    // Starts a transfer unless one runs; the buffer and status start afresh.
    void startRequest();
    // Ends the transfer without any callback.
    void cancelRequest();
    bool loading() const { return mTransfer != 0; }

    const std::string& data() const { return mData; }
    long lastResponseCode() const { return mLastResponseCode; }
    unsigned completeProgress() const { return mCompleteProgress; }
    bool determinateLength() const { return mExpectedContentLength > 0; }
    std::int64_t receivedContentLength() const { return mReceivedContentLength; }
    // Why the last transfer failed; empty when it did not.
    const std::string& errorText() const { return mError; }

    // The time-out of the requests made from here on (tests shorten it).
    static void setTimeout(double seconds) { sTimeoutSec = seconds; }
    static double timeout() { return sTimeoutSec; }

private:
    VexoHTTPRequest() = default;

    void _didReceiveResponse(long status, std::int64_t expectedLength);
    void _didReceiveData(const std::string& bytes);
    void _didFinish();
    void _didFail(const std::string& error);
    void _computeCompleteProgress();
    void _releaseConnection();

    Platform::HttpClient::Request mRequest;
    std::string mURL;
    Action mDoneAction;
    Action mErrorAction;
    std::any mObject;
    Platform::HttpClient::TransferId mTransfer = 0;
    std::string mData;
    std::string mError;
    bool mSentProgressOnce = false;
    std::int64_t mExpectedContentLength = -1;
    std::int64_t mReceivedContentLength = 0;
    unsigned mCompleteProgress = 0;
    long mLastResponseCode = 0;
    VexoHTTPRequestDelegate* mDelegate = nullptr;
    std::shared_ptr<VexoHTTPRequest> mSelfHold; // while a transfer runs

    static double sTimeoutSec;
};
