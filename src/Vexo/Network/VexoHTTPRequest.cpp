/*
 * Runs one HTTP transfer from start to end and hands its outcome to an action and a delegate.
 * startRequest resets the state, makes the object hold itself and gives the client four callbacks;
 * the response and data callbacks fill the buffer and the progress, and either _didFinish or
 * _didFail closes the run. A non-zero mTransfer means a transfer is running, and the code that
 * zeroes it also drops mSelfHold.
 */
#include "Vexo/Network/VexoHTTPRequest.h"

#include "Platform/NotificationCenter.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "Vexo/Network/VexoHTTPRequestDelegate.h"

double VexoHTTPRequest::sTimeoutSec = VexoHTTPRequest::kTimeoutSec;

std::shared_ptr<VexoHTTPRequest> VexoHTTPRequest::dataWithURL(const std::string& url)
{
    // The constructor is private, so make_shared cannot reach it; a shared_ptr is still needed
    // because startRequest calls shared_from_this.
    std::shared_ptr<VexoHTTPRequest> r(new VexoHTTPRequest());
    r->mURL = url;
    r->mRequest.url = url;
    // Copied now, so a later setTimeout leaves this request as it is.
    r->mRequest.timeoutSec = sTimeoutSec;
    return r;
}

std::shared_ptr<VexoHTTPRequest> VexoHTTPRequest::dataWithRequest(const Platform::HttpClient::Request& request)
{
    std::shared_ptr<VexoHTTPRequest> r(new VexoHTTPRequest());
    // The time-out is the one in the given request; sTimeoutSec plays no part here.
    r->mRequest = request;
    r->mURL = request.url;
    return r;
}

void VexoHTTPRequest::setTarget(Action doneAction, Action errorAction)
{
    mDoneAction = std::move(doneAction);
    mErrorAction = std::move(errorAction);
}

void VexoHTTPRequest::startRequest()
{
    if (mTransfer != 0) return;
    mData.clear();
    mError.clear();
    mLastResponseCode = 0;
    mExpectedContentLength = -1;
    mReceivedContentLength = 0;
    mCompleteProgress = 0;
    // Makes the first progress report go out even when it is 0.
    mSentProgressOnce = false;
    mSelfHold = shared_from_this();
    // The callbacks only ever run while the transfer is ours (a cancel or the
    // end drops them), and mSelfHold keeps this alive until then.
    Platform::HttpClient::Handler handler;
    handler.onResponse = [this](long status, std::int64_t length) { _didReceiveResponse(status, length); };
    handler.onData = [this](const std::string& bytes) { _didReceiveData(bytes); };
    handler.onFinish = [this] { _didFinish(); };
    handler.onFail = [this](const std::string& error) { _didFail(error); };
    mTransfer = Platform::HttpClient::getShared().start(mRequest, std::move(handler));
}

void VexoHTTPRequest::cancelRequest()
{
    _releaseConnection();
}

void VexoHTTPRequest::_didReceiveResponse(long status, std::int64_t expectedLength)
{
    // An error status does not end the transfer: a 404 still gathers its body and arrives at the
    // done action, which has to look at lastResponseCode.
    if (status > 399) {
        Platform::NotificationCenter::getDefault().post(VexoBackendResponse::kVexoBackendConnectionFailureNotification);
    }
    mLastResponseCode = status;
    mData.clear();
    mExpectedContentLength = expectedLength;
    _computeCompleteProgress();
}

void VexoHTTPRequest::_didReceiveData(const std::string& bytes)
{
    mData.append(bytes);
    mReceivedContentLength = static_cast<std::int64_t>(mData.size());
    _computeCompleteProgress();
}

void VexoHTTPRequest::_didFinish()
{
    // The client has forgotten the transfer; hold on until the callbacks ran.
    const std::shared_ptr<VexoHTTPRequest> hold = mSelfHold;
    // Cleared before the callbacks, so they see loading() as false and a cancelRequest from one of
    // them does nothing.
    mTransfer = 0;
    if (mDoneAction) mDoneAction(*this);
    if (mDelegate != nullptr) mDelegate->httpRequestDidFinishLoading(*this);
    mSelfHold.reset();
}

void VexoHTTPRequest::_didFail(const std::string& error)
{
    const std::shared_ptr<VexoHTTPRequest> hold = mSelfHold;
    mTransfer = 0;
    mError = error;
    Platform::NotificationCenter::getDefault().post(VexoBackendResponse::kVexoBackendConnectionFailureNotification);
    if (mErrorAction) mErrorAction(*this);
    if (mDelegate != nullptr) mDelegate->httpRequestDidFailWithError(*this, error);
    mSelfHold.reset();
}

void VexoHTTPRequest::_computeCompleteProgress()
{
    const unsigned old = mCompleteProgress;
    if (determinateLength()) {
        // Rounded down: 1 of 3 bytes gives 33. The cap at 100 covers a body longer than announced.
        const double share = 100.0 * static_cast<double>(mReceivedContentLength) /
                             static_cast<double>(mExpectedContentLength);
        mCompleteProgress = share >= 100.0 ? 100u : static_cast<unsigned>(share);
    }
    // With an unknown length the percentage stays 0, so this lets one report through and stops the
    // rest.
    if (mCompleteProgress == old && mSentProgressOnce) return;
    mSentProgressOnce = true;
    if (mDelegate != nullptr) mDelegate->httpRequestChangedCompleteProgress(*this, mCompleteProgress);
}

void VexoHTTPRequest::_releaseConnection()
{
    if (mTransfer == 0) return;
    Platform::HttpClient::getShared().cancel(mTransfer);
    mTransfer = 0;
    // Last: this may be the last hold on the request.
    const std::shared_ptr<VexoHTTPRequest> hold = std::move(mSelfHold);
}
