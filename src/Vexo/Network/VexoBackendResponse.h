#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/HttpClient.h"
#include "Platform/PropertyList.h"
#include "Vexo/Network/VexoParameters.h"

class VexoBackendConnection;
class VexoHTTPRequest;

// One signed remote call: its multipart POST, its sending, its property-list
// answer and the delivery of the answer. Main thread. Nothing is sent until
// somebody asks: fetchResponseSyncronously() blocks for the answer;
// returnTarget() and ignoreReturn() send asynchronously and deliver the
// answer, exactly once per send, to the callback (a failed transfer, an
// error status, a body that is not a property-list dictionary or one over
// kMaxAnswerBytes all arrive as an empty answer: ok() false).
class VexoBackendResponse : public std::enable_shared_from_this<VexoBackendResponse> {
public:
    using ReturnCallback = std::function<void(VexoBackendResponse& call)>;

    static const char* const kVexoBackendConnectionFailureNotification; // "BackendConnectionFailureNotification"
    static const char* const kBoundary; // "GOGO-87dae883c6039b244c0d341f45f8-SEP"
    static const char* const kUploadFileName; // "uplodedPhoto"
    static constexpr std::size_t kMaxAnswerBytes = 1024u * 1024u;

    // initWithConnection:POSTDictionary: — builds the request for the URL the
    // connection has now. A part that could break the framing (the boundary
    // in a value, a quote or line break in a name) is refused: the call then
    // fails at once when sent.
    static std::shared_ptr<VexoBackendResponse> create(std::shared_ptr<VexoBackendConnection> connection,
                                                       VexoParameters post);

    const Platform::HttpClient::Request& request() const { return mRequest; }
    // Why the call cannot be sent; empty when it can.
    const std::string& refusal() const { return mRefusal; }

    // Sends asynchronously; the callback (which may hold what it needs) gets
    // the call when the answer is in, unless clearReturnTarget() or cancel()
    // came first.
    void returnTarget(ReturnCallback callback);
    // Sends asynchronously and drops the answer (its standard fields are taken).
    void ignoreReturn();
    void clearReturnTarget() { mDontReturn = true; }
    // Stops the transfers in flight without a callback; they leave the counts.
    void cancel();

    // Sends now and blocks until the answer is in; the answer is returned,
    // not stored (an empty dictionary on any failure).
    Platform::PropertyList fetchResponseSyncronously();

    // The stored answer when it is a dictionary (taking its standard fields
    // into the connection), else null. Never sends.
    const Platform::PropertyList* response();
    bool hasResponse() const { return !mResponse.isNone(); }
    std::int64_t statusCode();
    bool ok() { return statusCode() == 1; }
    std::string statusText();
    // The "content" value; null when missing or an empty text.
    const Platform::PropertyList* content();

    const std::shared_ptr<VexoBackendConnection>& connection() const { return mConnection; }
    const std::any& object() const { return mObject; }
    void setObject(std::any object) { mObject = std::move(object); }
    const VexoParameters& params() const { return mParams; }
    void setParams(VexoParameters params) { mParams = std::move(params); }

    // Asynchronous calls in flight, and whether the network activity
    // indicator shows (while that count is above 0).
    static int inFlightCount();
    static bool networkActivityIndicatorVisible() { return inFlightCount() > 0; }

    // The multipart body of the parameters; false with a reason when a part
    // could break the framing.
    static bool buildBody(const VexoParameters& post, std::string& body, std::string& refusal);
    // The answer in received bytes: the property-list dictionary they hold,
    // else (not a property list, another type, over kMaxAnswerBytes) an empty
    // dictionary and isAnswer false.
    static Platform::PropertyList answerFromBytes(const std::string& bytes, bool& isAnswer);
    // Stores an answer as an arriving one is stored (and takes its standard fields).
    void setResponse(Platform::PropertyList answer);

private:
    VexoBackendResponse() = default;

    void _asyncFetchResponse(ReturnCallback callback);
    void _asyncResponseDone(const std::shared_ptr<VexoHTTPRequest>& transfer, const ReturnCallback& callback);
    static void _changeInFlightCount(int delta);

    Platform::HttpClient::Request mRequest;
    std::string mRefusal;
    Platform::PropertyList mResponse;
    VexoParameters mParams;
    std::shared_ptr<VexoBackendConnection> mConnection;
    std::any mObject;
    bool mDontReturn = false;
    // The transfers of this call in flight (one per asynchronous send).
    std::vector<std::shared_ptr<VexoHTTPRequest>> mInFlight;
};
