/*
 * Keeps analytics calls in a queue until the backend answers ok or the size limit pushes them out,
 * and carries unanswered ones over to the next launch. The analytics methods build a signed call
 * through VexoAnalyticsCalls, send it when allowed and queue it. _handleReturnResponse takes a
 * call out after an ok answer, while a failed one stays for flushQueue. saveQueue writes the
 * session id and the queued parameters; restoreQueue compares that id with the current one to tell
 * a resumed session from a new launch, and only for a new launch reads the file.
 */
#include "Vexo/Analytics/VexoPersistentAnalyticsConnection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/PropertyList.h"
#include "Platform/TimerQueue.h"
#include "Platform/UserDefaults.h"
#include "Vexo/Analytics/VexoAnalyticsCalls.h"
#include "Vexo/Network/VexoBackendConnection.h"
#include "Vexo/Network/VexoBackendResponse.h"

using Platform::PropertyList;

const char* const VexoPersistentAnalyticsConnection::kFileName = "analyticsQueue.plist";
// saveQueue writes and restoreQueue reads under this exact spelling; with another one an id saved
// earlier would not be found.
const char* const VexoPersistentAnalyticsConnection::kSessionDefaultKey = "SessionIdentifer";

namespace {

// A missing parameter reads as empty text, so _queued treats two calls that both lack it as equal
// in that field.
std::string paramText(const VexoParameters& p, const char* key)
{
    const auto it = p.find(key);
    return it != p.end() ? it->second.value : std::string();
}

// The data or text type of a value is kept, because restoreQueue relies on it to rebuild the same
// kind of parameter.
PropertyList toDictionary(const VexoParameters& params)
{
    PropertyList d = PropertyList::dictionary();
    for (const auto& [k, v] : params) d.set(k, v.isData ? PropertyList::data(v.value) : PropertyList::text(v.value));
    return d;
}

} // namespace

VexoPersistentAnalyticsConnection::VexoPersistentAnalyticsConnection(std::shared_ptr<VexoBackendConnection> connection,
                                                                     Environment environment)
    : mConnection(std::move(connection)), mEnv(std::move(environment)),
      mAlive(std::make_shared<VexoPersistentAnalyticsConnection*>(this))
{
    // The methods below dereference mConnection without a check, so a null connection ends the
    // program here.
    if (mConnection == nullptr) {
        Orvane::Log::error("FAIL: initWithBackendConnection: called with a nil parameter!");
        std::abort();
    }
    // Must come before restoreQueue, which compares mSessionID with the saved id.
    mSessionID = mConnection->sessionID();
    restoreQueue();
}

// Callers can hold the returned calls longer than this object lives. Clearing mAlive turns late
// answers and a late timer into no-ops, and the queued calls also drop their return target.
VexoPersistentAnalyticsConnection::~VexoPersistentAnalyticsConnection()
{
    *mAlive = nullptr;
    if (mFlushTimer != 0 && mEnv.timers != nullptr) mEnv.timers->cancel(mFlushTimer);
    for (const auto& call : mOutboundQueue) call->clearReturnTarget();
}

int VexoPersistentAnalyticsConnection::_networkStatus() const
{
    return mEnv.networkStatus ? mEnv.networkStatus() : 0;
}

// An empty result means there is no caches path. Otherwise the folder is created as a side effect;
// a failure to create it goes into the ignored error code instead of throwing, and shows up only
// when the file is used.
std::string VexoPersistentAnalyticsConnection::persistentAnalyticsFilePath() const
{
    if (mEnv.cachesPath.empty()) return std::string();
    std::error_code error;
    if (!std::filesystem::is_directory(mEnv.cachesPath, error)) {
        std::filesystem::create_directories(mEnv.cachesPath, error);
    }
    return mEnv.cachesPath + "/" + kFileName;
}

void VexoPersistentAnalyticsConnection::_send(const std::shared_ptr<VexoBackendResponse>& call)
{
    // One transfer per call at a time: a call still awaiting its answer is
    // not sent again.
    if (std::find(mAwaiting.begin(), mAwaiting.end(), call.get()) != mAwaiting.end()) return;
    // The raw pointer serves only as an identity for the search above and for the removal in
    // _handleReturnResponse; it does not keep the call alive.
    mAwaiting.push_back(call.get());
    // The handler holds a weak handle instead of this, so an answer arriving after destruction
    // finds nothing to call.
    std::weak_ptr<VexoPersistentAnalyticsConnection*> alive = mAlive;
    call->returnTarget([alive](VexoBackendResponse& answer) {
        const auto self = alive.lock();
        if (self && *self != nullptr) (*self)->_handleReturnResponse(answer);
    });
}

// Method and timestamp together identify a call: the same method at timestamps 100 and 101 gives
// two calls, while both at 100 count as one.
bool VexoPersistentAnalyticsConnection::_queued(const VexoParameters& params) const
{
    const std::string method = paramText(params, "method");
    const std::string timestamp = paramText(params, "timestamp");
    return std::any_of(mOutboundQueue.begin(), mOutboundQueue.end(), [&](const auto& queued) {
        return paramText(queued->params(), "method") == method && paramText(queued->params(), "timestamp") == timestamp;
    });
}

void VexoPersistentAnalyticsConnection::_add(const std::shared_ptr<VexoBackendResponse>& call)
{
    if (_queued(call->params())) return;
    if (mOutboundQueue.size() >= kMaxQueuedCalls) {
        // The oldest unanswered event goes: the queue must not grow without end.
        mOutboundQueue.front()->clearReturnTarget();
        mOutboundQueue.erase(mOutboundQueue.begin());
    }
    mOutboundQueue.push_back(call);
}

void VexoPersistentAnalyticsConnection::_handleReturnResponse(VexoBackendResponse& call)
{
    // Done for failures too, before ok() is looked at: a failed call stays queued, and if it were
    // still listed as awaiting, _send would skip it on each later flush.
    mAwaiting.erase(std::remove(mAwaiting.begin(), mAwaiting.end(), &call), mAwaiting.end());
    if (!call.ok()) return;
    mOutboundQueue.erase(std::remove_if(mOutboundQueue.begin(), mOutboundQueue.end(),
                                        [&](const auto& queued) { return queued.get() == &call; }),
                         mOutboundQueue.end());
}

std::shared_ptr<VexoBackendResponse> VexoPersistentAnalyticsConnection::analyticsStart(const std::string& name)
{
    char version[16];
    // Gives "2.00" for the present protocol version.
    std::snprintf(version, sizeof(version), "%.2f", VexoAnalyticsCalls::kProtocolVersion);
    VexoParameters parameters = {
        {"app_version", mEnv.appVersion}, {"VexoLibVersion", version},   {"bundle_id", mEnv.bundleIdentifier},
        {"model", mEnv.model},            {"os_version", mEnv.osVersion}, {"machine", mEnv.machine},
        {"session_hash", mSessionID},
    };
    auto call = VexoAnalyticsCalls::callInitialAnalyticsRemoteMethod(*mConnection, name, parameters, _networkStatus());
    // With posting off the call is only queued. setCanPost merely sets the flag, so the owner has
    // to call flushQueue after switching posting on.
    if (mCanPost) _send(call);
    _add(call);
    return call;
}

std::shared_ptr<VexoBackendResponse> VexoPersistentAnalyticsConnection::analyticsEvent(const std::string& name)
{
    auto call = VexoAnalyticsCalls::callAnalyticsRemoteMethod(*mConnection, name, nullptr, _networkStatus());
    if (mCanPost) _send(call);
    _add(call);
    return call;
}

std::shared_ptr<VexoBackendResponse> VexoPersistentAnalyticsConnection::analyticsEvent(const std::string& name,
                                                                                       const std::string& contextJSON)
{
    // An empty contextJSON still goes as a non-null pointer, unlike the overload without a
    // context, which passes null.
    auto call = VexoAnalyticsCalls::callAnalyticsRemoteMethod(*mConnection, name, &contextJSON, _networkStatus());
    if (mCanPost) _send(call);
    _add(call);
    return call;
}

std::shared_ptr<VexoBackendResponse> VexoPersistentAnalyticsConnection::analyticsEnd(const std::string& name)
{
    // Nothing resets mEndSent, and it is set before the call is built, so callers must be ready
    // for null from the second call on.
    if (mEndSent) return nullptr;
    mEndSent = true;
    auto call = VexoAnalyticsCalls::callAnalyticsRemoteMethod(*mConnection, name, nullptr, _networkStatus());
    // Sent without looking at mCanPost, unlike the start call and the events.
    _send(call);
    _add(call);
    return call;
}

void VexoPersistentAnalyticsConnection::flushQueue()
{
    if (!mCanPost || mOutboundQueue.empty()) return;
    // The loop runs over a copy, so it stays valid even if an answer changes mOutboundQueue
    // meanwhile.
    const auto queued = mOutboundQueue;
    for (const auto& call : queued) _send(call);
}

void VexoPersistentAnalyticsConnection::saveQueue()
{
    // The id is stored even when the queue is empty, so that a restoreQueue in the same session
    // recognises it and keeps the calls it holds in memory.
    if (mEnv.defaults != nullptr) {
        mEnv.defaults->setString(kSessionDefaultKey, mSessionID);
        mEnv.defaults->synchronize();
    }
    if (mOutboundQueue.empty()) return;
    const std::string path = persistentAnalyticsFilePath();
    if (path.empty()) {
        Orvane::Log::error("ERROR getting persistent analytics file path. (no caches folder)");
        return;
    }
    // The newest calls that fit under the size the next launch reads.
    std::size_t first = 0;
    std::string bytes;
    for (;;) {
        PropertyList saved = PropertyList::array();
        for (std::size_t i = first; i < mOutboundQueue.size(); ++i) saved.append(toDictionary(mOutboundQueue[i]->params()));
        bytes = saved.toBinary();
        if (bytes.size() <= kMaxFileBytes || first >= mOutboundQueue.size()) break;
        // Drops an eighth of the remaining oldest calls per round, and at least one, so that the
        // loop ends. With 1000 calls, first goes to 125, then to 234 (875 / 8 = 109), and the rest
        // is serialized again each time.
        first += std::max<std::size_t>(1, (mOutboundQueue.size() - first) / 8);
    }
    if (!Orvane::FileHelper::replaceWholeFile(path, bytes)) {
        Orvane::Log::errorf("Error creating persistent analytics queue data: %s", path.c_str());
    }
}

void VexoPersistentAnalyticsConnection::_removeFile()
{
    std::error_code error;
    const std::string path = persistentAnalyticsFilePath();
    // remove also returns false when there was no file, so this message can appear in normal use.
    if (path.empty() || !std::filesystem::remove(path, error)) {
        Orvane::Log::infof("Error removing persistent analytics queue file at path %s", path.c_str());
    }
}

void VexoPersistentAnalyticsConnection::restoreQueue()
{
    const std::string own = mEnv.defaults != nullptr ? mEnv.defaults->getString(kSessionDefaultKey) : std::string();
    // Equal ids mean that saveQueue ran in this same session and the calls are still in memory.
    // The file would only duplicate them, so it is removed, and a delayed flush sends what is
    // still unanswered.
    if (own == mSessionID) {
        _removeFile();
        if (mEnv.timers != nullptr) {
            // Cancelling the earlier timer leaves at most one flush pending; 0 stands for no
            // timer.
            if (mFlushTimer != 0) mEnv.timers->cancel(mFlushTimer);
            std::weak_ptr<VexoPersistentAnalyticsConnection*> alive = mAlive;
            mFlushTimer = mEnv.timers->schedule(kRestoredFlushDelaySec, [alive] {
                const auto self = alive.lock();
                if (!self || *self == nullptr) return;
                (*self)->mFlushTimer = 0;
                (*self)->flushQueue();
            });
        }
        return;
    }
    const std::string path = persistentAnalyticsFilePath();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return;
    const auto size = std::filesystem::file_size(path, error);
    std::string bytes;
    // Through FileHelper: a FIFO swapped in after the check is refused, not waited on.
    if (!error && size <= kMaxFileBytes) Orvane::FileHelper::readWholeFile(path, bytes, kMaxFileBytes);
    // The file goes before its content is parsed, so one that cannot be parsed is not met again at
    // the next launch. _removeFile uses its own error code, which leaves the result of file_size
    // intact for the test below.
    _removeFile();
    const bool heldCalls = !mOutboundQueue.empty();
    if (error || size > kMaxFileBytes) {
        if (heldCalls) {
            for (const auto& call : mOutboundQueue) call->clearReturnTarget();
            mOutboundQueue.clear();
        }
        return;
    }
    PropertyList saved;
    if (!PropertyList::parse(bytes, saved) || saved.type() != PropertyList::Type::Array) return;
    for (const PropertyList& item : saved.items()) {
        if (!item.isDictionary()) continue;
        VexoParameters post;
        for (const std::string& key : item.keys()) {
            const PropertyList* v = item.find(key);
            // Values that are neither data nor text are left out of the rebuilt call.
            if (v->type() == PropertyList::Type::Data) post[key] = VexoParameter::data(v->asText());
            else if (v->isText()) post[key] = v->asText();
        }
        // Checked before sending: _add would also refuse the duplicate, but only after _send had
        // sent it a second time.
        if (heldCalls && _queued(post)) continue;
        auto call = VexoAnalyticsCalls::callWithPOSTData(*mConnection, post);
        _send(call);
        _add(call);
    }
}
