/*
 * Builds a multipart POST from a set of parameters, sends it and turns the received bytes into a
 * property-list answer. The request is fixed at creation; a blocking send returns its answer
 * directly, while an asynchronous one passes through _asyncFetchResponse and _asyncResponseDone,
 * which stores the answer before the callback runs. The status and content readers work on that
 * stored answer through response(), which also feeds the connection. Each asynchronous send raises
 * the in-flight count and the download helper's count, and either its completion or cancel()
 * lowers them again.
 */
#include "Vexo/Network/VexoBackendResponse.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Orvane/IO/Log.h"
#include "Platform/NotificationCenter.h"
#include "Vexo/Network/VexoBackendConnection.h"
#include "Vexo/Network/VexoDownloadHelper.h"
#include "Vexo/Network/VexoHTTPRequest.h"

const char* const VexoBackendResponse::kVexoBackendConnectionFailureNotification =
    "BackendConnectionFailureNotification";
const char* const VexoBackendResponse::kBoundary = "GOGO-87dae883c6039b244c0d341f45f8-SEP";
const char* const VexoBackendResponse::kUploadFileName = "uplodedPhoto";

namespace {

// Guards the count below, which is shared by all calls.
std::mutex VexoBackendMutex;
int VexoBackendResponseCount = 0;

void postFailure()
{
    Platform::NotificationCenter::getDefault().post(VexoBackendResponse::kVexoBackendConnectionFailureNotification);
}

void downloadStarted()
{
    // The shared helper is optional; without one the download is simply not counted.
    if (VexoDownloadHelper* helper = VexoDownloadHelper::sharedDownloadHelper()) helper->incrementDownloadCount();
}

void downloadEnded()
{
    if (VexoDownloadHelper* helper = VexoDownloadHelper::sharedDownloadHelper()) helper->decrementDownloadCount();
}

} // namespace

// One parameter a=1 gives the boundary line, the line Content-Disposition: form-data; name="a", an
// empty line, "1" and the closing boundary line. No parameters give the closing line alone. After
// a refusal the body may still hold the parts written before the refused one, so the caller must
// discard it.
bool VexoBackendResponse::buildBody(const VexoParameters& post, std::string& body, std::string& refusal)
{
    const std::string boundary = kBoundary;
    body.clear();
    for (const auto& [key, parameter] : post) {
        // The boundary inside a value could end the part early and start one of
        // the sender's choosing; a quote or line break in a name could add
        // headers. Refused rather than sent.
        if (key.find_first_of("\"\r\n") != std::string::npos) {
            refusal = "the parameter name \"" + key + "\" cannot stand in a form";
            return false;
        }
        if (parameter.value.find(boundary) != std::string::npos) {
            refusal = "the parameter " + key + " holds the form's boundary";
            return false;
        }
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + key + "\"";
        if (parameter.isData) {
            body += "; filename=\"" + std::string(kUploadFileName) + "\"\r\n";
            body += "Content-Type: application/octet-stream\r\n";
        } else {
            body += "\r\n";
        }
        // The empty line ends the part's headers; without it the value would be read as another
        // header.
        body += "\r\n";
        body += parameter.value;
        body += "\r\n";
    }
    // The two trailing dashes mark the end of the whole form, not the start of another part.
    body += "--" + boundary + "--\r\n";
    return true;
}

std::shared_ptr<VexoBackendResponse> VexoBackendResponse::create(std::shared_ptr<VexoBackendConnection> connection,
                                                                  VexoParameters post)
{
    // The call must be owned by a shared pointer, since sending uses shared_from_this(); the
    // private constructor rules out std::make_shared.
    std::shared_ptr<VexoBackendResponse> call(new VexoBackendResponse());
    call->mConnection = std::move(connection);
    call->mParams = std::move(post);
    Platform::HttpClient::Request& request = call->mRequest;
    request.method = "POST";
    // The URL is taken now, so pointing the connection elsewhere later does not redirect this
    // call.
    request.url = call->mConnection != nullptr ? call->mConnection->URL() : std::string();
    request.headers.push_back(std::string("Content-Type: multipart/form-data; boundary=") + kBoundary);
    request.timeoutSec = VexoHTTPRequest::timeout();
    request.maxBodyBytes = kMaxAnswerBytes;
    if (!buildBody(call->mParams, request.body, call->mRefusal)) {
        Orvane::Log::warningf("a backend call is refused: %s", call->mRefusal.c_str());
        // Without an address the transfer fails at once, as any failure does.
        request.url.clear();
        request.body.clear();
    }
    return call;
}

int VexoBackendResponse::inFlightCount()
{
    std::lock_guard<std::mutex> lock(VexoBackendMutex);
    return VexoBackendResponseCount;
}

void VexoBackendResponse::_changeInFlightCount(int delta)
{
    std::lock_guard<std::mutex> lock(VexoBackendMutex);
    // Never drops below 0, so a surplus decrement cannot hide a later call: from 0, -1 stays 0 and
    // the next +1 gives 1.
    VexoBackendResponseCount = std::max(0, VexoBackendResponseCount + delta);
}

Platform::PropertyList VexoBackendResponse::answerFromBytes(const std::string& bytes, bool& isAnswer)
{
    Platform::PropertyList answer;
    // The size is tested first, so an oversized body is never parsed. Exactly 1,048,576 bytes
    // still pass; one more does not.
    isAnswer = bytes.size() <= kMaxAnswerBytes && Platform::PropertyList::parse(bytes, answer) && answer.isDictionary();
    return isAnswer ? answer : Platform::PropertyList::dictionary();
}

void VexoBackendResponse::setResponse(Platform::PropertyList answer)
{
    mResponse = std::move(answer);
    // Called for its side effect: the connection takes the standard fields from the answer just
    // stored.
    response();
}

// Counts as a download but not as an in-flight call, because that count covers asynchronous sends
// only. An HTTP status from 400 up, a transfer error and an unusable body each post the failure
// notification and give an empty dictionary.
Platform::PropertyList VexoBackendResponse::fetchResponseSyncronously()
{
    downloadStarted();
    const Platform::HttpClient::Result result = Platform::HttpClient::perform(mRequest);
    downloadEnded();
    bool isAnswer = false;
    Platform::PropertyList answer = answerFromBytes(result.body, isAnswer);
    if (result.status >= 400 || !result.error.empty() || !isAnswer) {
        postFailure();
        return Platform::PropertyList::dictionary();
    }
    return answer;
}

void VexoBackendResponse::returnTarget(ReturnCallback callback)
{
    _asyncFetchResponse(std::move(callback));
}

void VexoBackendResponse::ignoreReturn()
{
    _asyncFetchResponse(ReturnCallback());
}

void VexoBackendResponse::_asyncFetchResponse(ReturnCallback callback)
{
    // Both counts rise and the transfer is listed before it starts, so a completion finds
    // everything it has to undo.
    _changeInFlightCount(1);
    downloadStarted();
    std::shared_ptr<VexoHTTPRequest> transfer = VexoHTTPRequest::dataWithRequest(mRequest);
    // The call stays alive through its transfer's actions until the answer is in.
    auto self = shared_from_this();
    // The transfer holds this action, so a strong pointer to the transfer inside it would form a
    // cycle and neither would be freed.
    std::weak_ptr<VexoHTTPRequest> weakTransfer = transfer;
    auto done = [self, weakTransfer, callback](VexoHTTPRequest&) {
        self->_asyncResponseDone(weakTransfer.lock(), callback);
    };
    // Success and failure share one action; _asyncResponseDone tells them apart from the transfer
    // itself.
    transfer->setTarget(done, done);
    mInFlight.push_back(transfer);
    transfer->startRequest();
}

void VexoBackendResponse::_asyncResponseDone(const std::shared_ptr<VexoHTTPRequest>& transfer,
                                             const ReturnCallback& callback)
{
    if (transfer == nullptr) return;
    mInFlight.erase(std::remove(mInFlight.begin(), mInFlight.end(), transfer), mInFlight.end());
    bool isAnswer = false;
    Platform::PropertyList answer = answerFromBytes(transfer->data(), isAnswer);
    // A 404 counts as a failed transfer and posts nothing here, while a 200 with an unreadable
    // body reaches the branch that posts.
    const bool transferFailed = !transfer->errorText().empty() || transfer->lastResponseCode() >= 400;
    if (transferFailed) {
        // The transfer has told of its failure; an error page is no answer,
        // whatever it holds.
        answer = Platform::PropertyList::dictionary();
    } else if (!isAnswer) {
        // Bytes that are no answer are a failure too, told once.
        postFailure();
    }
    // The counts drop before the callback, so a callback that reads inFlightCount() no longer
    // finds this send in it, and one that sends again starts from a correct count.
    downloadEnded();
    _changeInFlightCount(-1);
    setResponse(std::move(answer));
    if (!mDontReturn && callback) callback(*this);
}

void VexoBackendResponse::cancel()
{
    // Nothing sets this back to false, so later sends of the same call store their answer without
    // a callback too.
    mDontReturn = true;
    // No callback comes for a cancelled transfer: it leaves the counts here.
    std::vector<std::shared_ptr<VexoHTTPRequest>> inFlight;
    // Emptying the member first means a second cancel() finds nothing and cannot lower the counts
    // twice, and the loop runs over a list that nothing else changes.
    inFlight.swap(mInFlight);
    for (const auto& transfer : inFlight) {
        transfer->cancelRequest();
        downloadEnded();
        _changeInFlightCount(-1);
    }
}

// The connection processes the fields on every call, hence also on each statusCode(), ok(),
// statusText() and content(). The pointer leads into mResponse, so it must not be kept across a
// setResponse().
const Platform::PropertyList* VexoBackendResponse::response()
{
    if (mConnection != nullptr) mConnection->processStandardResponseFields(mResponse);
    return mResponse.isDictionary() ? &mResponse : nullptr;
}

std::int64_t VexoBackendResponse::statusCode()
{
    const Platform::PropertyList* answer = response();
    const Platform::PropertyList* status = answer != nullptr ? answer->find("status") : nullptr;
    const Platform::PropertyList* code = status != nullptr ? status->find("code") : nullptr;
    // A missing code reads as 0, which ok() takes as failure, since only 1 is success.
    if (code == nullptr) return 0;
    switch (code->type()) {
    case Platform::PropertyList::Type::Integer:
    case Platform::PropertyList::Type::Real:
    case Platform::PropertyList::Type::Boolean:
        return code->asInteger();
    case Platform::PropertyList::Type::Text:
        // The integer value of a text: its leading digits, 0 when none.
        return std::strtoll(code->asText().c_str(), nullptr, 10);
    default:
        return 0;
    }
}

std::string VexoBackendResponse::statusText()
{
    const Platform::PropertyList* answer = response();
    const Platform::PropertyList* status = answer != nullptr ? answer->find("status") : nullptr;
    const Platform::PropertyList* reason = status != nullptr ? status->find("reason") : nullptr;
    // A reason of another type counts as no reason and gives an empty text.
    return reason != nullptr && reason->isText() ? reason->asText() : std::string();
}

const Platform::PropertyList* VexoBackendResponse::content()
{
    const Platform::PropertyList* answer = response();
    const Platform::PropertyList* value = answer != nullptr ? answer->find("content") : nullptr;
    // A none value and an empty text both count as no content, but an empty dictionary or array is
    // returned as it is.
    if (value == nullptr || value->isNone() || (value->isText() && value->asText().empty())) return nullptr;
    return value;
}
