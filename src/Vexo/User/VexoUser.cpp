/*
 * Runs the player's session with the backend: sign-in check, scores, ghost uploads, downloads,
 * leaderboards, ticker and settings. The constructor starts from the stored name and asks the
 * backend who is signed in; a successful answer settles the name, then sends the language and
 * loads the ticker. A score is first written to a signed queue file, then the whole queue is sent
 * in one call, and entries leave the file once that call succeeds. Replies reach the object
 * through _guarded, and downloads through the same mAlive pointer, so nothing is delivered after
 * destruction.
 */
#include "Vexo/User/VexoUser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Platform/Crypto.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnection.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "Vexo/Network/VexoHTTPRequest.h"
#include "Vexo/User/VexoAccountCalls.h"
#include "Vexo/User/VexoJSON.h"

using Platform::PropertyList;

const char* const VexoUser::kStoredUserIDKey = "kVexoStoredUserID";
const char* const VexoUser::kSavedScoresFileName = "SavedScoreSubmissions.plist";

namespace {

// The signatures of the last queue files the backend took, blank separated:
// a copy of such a file put back later must not send its scores again.
const char* const kDeliveredQueueKey = "kVexoDeliveredScoreQueue";
constexpr std::size_t kDeliveredQueuesKept = 8;

VexoBackendConnectionManager& manager()
{
    return VexoBackendConnectionManager::sharedBackendConnectionManager();
}

// A missing value and one that is not a text both give the empty string, so callers need no null
// test.
std::string textOf(const PropertyList* value)
{
    return value != nullptr && value->isText() ? value->asText() : std::string();
}

} // namespace

// mAlive and the delegate are set before the body because the body already uses both:
// checkUserAuthentication makes a guarded callback when online and calls reachabilityFailed when
// offline, before the constructor has returned.
VexoUser::VexoUser(Environment environment, VexoUserDelegate delegate)
    : mEnv(std::move(environment)), mDelegate(std::move(delegate)), mAlive(std::make_shared<VexoUser*>(this))
{
    mSimulateFirstRun = false;
    // 0 means no name is known, 1 a name read from the user defaults and not yet confirmed, 2 that
    // the backend has answered.
    mProfileLoadStatus = 0;
    mReceivedProfileResponse = false;
    mPlayerName = _storedUserID();
    if (!mPlayerName.empty()) mProfileLoadStatus = 1;
    mBackendConnection = manager().defaultConnection();
    _setAuthCookie();
    checkUserAuthentication();
    if (!mFirstRunShown) showFirstRunIfNeeded();
    // New for each VexoUser, so queued scores of this run can be told from those of earlier ones.
    mGameUniqueIdentifier = Platform::Crypto::newUUIDString();
}

VexoUser::~VexoUser()
{
    *mAlive = nullptr;
    // Other late replies are stopped by the null pointer above; cancelling the downloads also ends
    // their hold on themselves.
    if (mFlushInFlight) mFlushInFlight->clearReturnTarget();
    for (const auto& download : mDownloads) download->cancelRequest();
}

std::function<void(VexoBackendResponse&)> VexoUser::_guarded(std::function<void(VexoUser&, VexoBackendResponse&)> f)
{
    // Weak, so a pending reply does not prolong the pointer's life. After destruction lock()
    // fails; the null test covers a moment when something else still holds the pointer. In both
    // cases the reply is dropped silently.
    std::weak_ptr<VexoUser*> alive = mAlive;
    return [alive, f](VexoBackendResponse& answer) {
        const auto self = alive.lock();
        if (self && *self != nullptr) f(**self, answer);
    };
}

bool VexoUser::canNetwork() const
{
    // Without a networkStatus function the game counts as offline.
    return mEnv.networkStatus && mEnv.networkStatus() != 0;
}

void VexoUser::_reachabilityFailed(const std::string& operation)
{
    if (mDelegate.reachabilityFailed) mDelegate.reachabilityFailed(operation);
}

std::string VexoUser::failureText(VexoBackendResponse& answer)
{
    // A failed transfer has no status: "(null)" as the backend's own client writes it.
    const std::string text = answer.statusText();
    // Status 0 with no text gives "Error: (null) (Error Code: 0)"; an empty text with another
    // status stays empty.
    return "Error: " + (text.empty() && answer.statusCode() == 0 ? std::string("(null)") : text) +
           " (Error Code: " + std::to_string(answer.statusCode()) + ")";
}

// --- Session ------------------------------------------------------------------

void VexoUser::_setStoredUserID(const std::string& name)
{
    // An empty name is not stored, so the last known one survives.
    if (name.empty() || mEnv.defaults == nullptr) return;
    mEnv.defaults->setString(kStoredUserIDKey, name);
    mEnv.defaults->synchronize();
}

std::string VexoUser::_storedUserID() const
{
    return mEnv.defaults != nullptr ? mEnv.defaults->getString(kStoredUserIDKey) : std::string();
}

void VexoUser::_setAuthCookie()
{
    // The backend's pages shown later (profile, news, registration) send it.
    // Offline the start says nothing: the next start asks again.
    if (canNetwork()) manager().setCookie();
}

void VexoUser::checkUserAuthentication()
{
    if (!canNetwork()) {
        _reachabilityFailed("checkUserAuthentication");
        return;
    }
    mReceivedProfileResponse = false;
    auto call = VexoAccountCalls::reportAuthenticUserStatus(*manager().authenticationConnection(), false);
    call->returnTarget(_guarded([](VexoUser& u, VexoBackendResponse& a) { u._authenticationResponse(a); }));
}

void VexoUser::_authenticationResponse(VexoBackendResponse& answer)
{
    mReceivedProfileResponse = true;
    if (!answer.ok()) {
        if (mDelegate.authenticationRequestFailed) mDelegate.authenticationRequestFailed(failureText(answer));
        // After a failed call the name from the user defaults stays, and neither the language nor
        // the ticker is asked for.
        return;
    }
    const PropertyList* dictionary = answer.response();
    if (dictionary != nullptr) {
        mProfileLoadStatus = 2;
        // Replaces the stored name too: an answer without "authenticated" empties mPlayerName,
        // which lets showFirstRunIfNeeded offer the first run, while the user defaults keep the
        // old name.
        mPlayerName = textOf(dictionary->find("authenticated"));
        if (!mPlayerName.empty()) {
            mPlayerID = textOf(dictionary->find("authenticated_id"));
            _setStoredUserID(mPlayerName);
            mFirstRunShown = true;
            if (mDelegate.userDataUpdated) mDelegate.userDataUpdated(mPlayerName);
        } else {
            showFirstRunIfNeeded();
        }
    }
    setPreferredLanguage();
    loadNewsTicker();
}

bool VexoUser::shouldShowFirstRun() const
{
    // Goes before the other tests, so a simulated first run shows even offline or with a known
    // name.
    if (mSimulateFirstRun) return true;
    if (mFirstRunShown) return false;
    if (!canNetwork()) return false;
    return mPlayerName.empty();
}

// Does not mark the first run as shown: the delegate can be asked again on later calls until
// firstRunURLRequest is used or a name is authenticated.
bool VexoUser::showFirstRunIfNeeded()
{
    if (!shouldShowFirstRun()) return false;
    const std::string url = VexoAppSettings::firstRunEndpoint();
    if (mDelegate.wantsFirstRun) mDelegate.wantsFirstRun();
    if (mDelegate.willPresentFirstRunWithRequest) mDelegate.willPresentFirstRunWithRequest(url);
    return true;
}

std::string VexoUser::firstRunURLRequest()
{
    mFirstRunShown = true;
    return VexoAppSettings::firstRunEndpoint();
}

// --- Scores ----------------------------------------------------------------------

std::string VexoUser::scoreHash(const std::string& score, const std::string& level)
{
    // The slash keeps the two apart: after the fixed text, score 12 at level 3 adds "12/3" and
    // score 1 at level 23 adds "1/23".
    return Platform::Crypto::md5Hex(VexoAppSettings::scoreHashText() + score + "/" + level);
}

std::string VexoUser::dataDescription(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "<";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A blank separates groups of four bytes: 01 02 03 04 05 becomes <01020304 05>.
        if (i > 0 && i % 4 == 0) out += " ";
        const auto c = static_cast<unsigned char>(bytes[i]);
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
    out += ">";
    return out;
}

std::string VexoUser::queueSignature(const std::string& qdata)
{
    // The hash is over the described text, so a change of spacing or digit case in dataDescription
    // would make stored queue files fail their check.
    return Platform::Crypto::md5Hex(dataDescription(qdata) + VexoAppSettings::queueSignatureText());
}

std::string VexoUser::savedScoresPath() const
{
    return mEnv.documentsPath + "/" + kSavedScoresFileName;
}

void VexoUser::submitScore(unsigned score, const std::string& level)
{
    submitScore(score, level, PropertyList());
}

void VexoUser::submitScore(unsigned score, const std::string& level, const PropertyList& info)
{
    showFirstRunIfNeeded();
    if (level.empty()) {
        Orvane::Log::error("ERROR submitScore:forLevel: will not submit score for missing/invalid level.");
        return;
    }
    PropertyList entry = PropertyList::dictionary();
    if (info.isDictionary()) {
        // Only texts go into an entry: the backend reads every value as one.
        for (const std::string& key : info.keys()) {
            const PropertyList* value = info.find(key);
            if (value->isText()) entry.set(key, *value);
        }
    }
    // Set after the copied info, so the real score and level win over entries of the same name.
    entry.set("score", PropertyList::text(std::to_string(score)));
    entry.set("level", PropertyList::text(level));
    _submitScoreEntry(std::move(entry));
}

void VexoUser::_submitScoreEntry(PropertyList entry)
{
    const std::string hash = scoreHash(textOf(entry.find("score")), textOf(entry.find("level")));
    entry.set("gameUniqueIdentifier", PropertyList::text(mGameUniqueIdentifier));
    entry.set("score_hash", PropertyList::text(hash));
    // Written to the file before the network is looked at: offline, the score waits there for a
    // later flush.
    _enqueueScoreSubmission(entry);
    if (canNetwork()) flushScoreQueue();
    else _reachabilityFailed("submitScore:");
}

PropertyList VexoUser::queuedScoreSubmissions() const
{
    QueueFile state;
    return _readScoreSubmissionQueue(state);
}

PropertyList VexoUser::_readScoreSubmissionQueue(QueueFile& state) const
{
    // Damaged is the default, so an early return below reports it unless the state was changed
    // first. Missing needs a failed read and nothing found at the path, so a file that is there
    // but cannot be read counts as damaged.
    state = QueueFile::Damaged;
    std::string bytes;
    PropertyList file;
    if (!Orvane::FileHelper::readWholeFile(savedScoresPath(), bytes, kMaxQueueFileBytes)) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(savedScoresPath(), error);
        if (!std::filesystem::exists(status)) state = QueueFile::Missing;
        return PropertyList::array();
    }
    if (!PropertyList::parse(bytes, file) || !file.isDictionary()) return PropertyList::array();
    const PropertyList* signature = file.find("signature");
    const PropertyList* qdata = file.find("qdata");
    if (signature == nullptr || qdata == nullptr || !signature->isText() ||
        qdata->type() != PropertyList::Type::Data) {
        return PropertyList::array();
    }
    if (signature->asText() != queueSignature(qdata->asText())) return PropertyList::array();
    PropertyList queue;
    if (!PropertyList::parse(qdata->asText(), queue) || queue.type() != PropertyList::Type::Array) {
        return PropertyList::array();
    }
    state = QueueFile::Intact;
    // A copy of a queue the backend has taken is whole but sends nothing.
    if (mEnv.defaults != nullptr &&
        (" " + mEnv.defaults->getString(kDeliveredQueueKey) + " ").find(" " + signature->asText() + " ") !=
            std::string::npos) {
        // The blanks added at both ends make the search match whole signatures, not parts. The
        // state stays Intact with no entries, so the file is not moved aside and the next save
        // replaces it.
        return PropertyList::array();
    }
    // Only dictionaries are entries. The whole queue counts, not only the
    // kQueueLimit the game keeps: enqueueing drops the oldest, so reading
    // just the first of a longer queue would lose the newest times.
    std::vector<const PropertyList*> found;
    for (const PropertyList& item : queue.items()) {
        if (item.isDictionary()) found.push_back(&item);
    }
    // New entries stand at the end, so the oldest are passed over: with 3 too many, skipped is 3
    // and copying begins at index 3.
    const std::size_t skipped = found.size() > kMaxQueueEntries ? found.size() - kMaxQueueEntries : 0;
    PropertyList entries = PropertyList::array();
    for (std::size_t i = skipped; i < found.size(); ++i) entries.append(*found[i]);
    return entries;
}

void VexoUser::_keepDamagedQueueAside()
{
    const std::string kept = Orvane::FileHelper::moveAside(savedScoresPath());
    if (kept.empty())
        Orvane::Log::errorf("the damaged score queue %s could not be moved aside", savedScoresPath().c_str());
    else
        Orvane::Log::warningf("the score queue could not be read; it is kept as {%s}", kept.c_str());
}

void VexoUser::_enqueueScoreSubmission(const PropertyList& entry)
{
    QueueFile state;
    PropertyList queue = _readScoreSubmissionQueue(state);
    // Has to come before the save below, which would otherwise overwrite the unreadable file.
    if (state == QueueFile::Damaged) _keepDamagedQueueAside();
    std::vector<PropertyList> items = queue.items();
    // Drops from the front, where the oldest stand. kQueueDropCount must not exceed kQueueLimit,
    // or the range could run past the end.
    if (items.size() >= kQueueLimit) items.erase(items.begin(), items.begin() + kQueueDropCount);
    const std::string run = textOf(entry.find("gameUniqueIdentifier"));
    const std::string level = textOf(entry.find("level"));
    const long long score = std::strtoll(textOf(entry.find("score")).c_str(), nullptr, 10);
    PropertyList kept = PropertyList::array();
    for (const PropertyList& item : items) {
        // Lower is better here. With 5200 queued for this run and level, a new 4900 removes it; a
        // new 5300 leaves it and both are sent. An equal score stays too, as the test is strict.
        const bool worseOfSameRun = textOf(item.find("gameUniqueIdentifier")) == run &&
                                    textOf(item.find("level")) == level &&
                                    std::strtoll(textOf(item.find("score")).c_str(), nullptr, 10) > score;
        if (!worseOfSameRun) kept.append(item);
    }
    kept.append(entry);
    _saveScoreSubmissionQueue(kept);
}

bool VexoUser::_saveScoreSubmissionQueue(const PropertyList& queue)
{
    // Serialised once: the same bytes are signed and stored, since reading checks the signature
    // against the stored bytes.
    const std::string qdata = queue.toBinary();
    PropertyList file = PropertyList::dictionary();
    file.set("qdata", PropertyList::data(qdata));
    file.set("signature", PropertyList::text(queueSignature(qdata)));
    if (!Orvane::FileHelper::replaceWholeFile(savedScoresPath(), file.toXml())) {
        Orvane::Log::errorf("the score queue could not be saved at %s", savedScoresPath().c_str());
        return false;
    }
    return true;
}

void VexoUser::_clearScoreSubmissionQueue()
{
    std::error_code error;
    std::filesystem::remove(savedScoresPath(), error);
}

void VexoUser::flushScoreQueue()
{
    // One call at a time: a second, sent before the first is answered, would carry the same
    // entries again. The wish is kept in mFlushAgain and looked at when the answer comes.
    if (mFlushInFlight != nullptr) {
        mFlushAgain = true;
        return;
    }
    const PropertyList queue = queuedScoreSubmissions();
    if (queue.items().empty()) return;
    const std::string scores = VexoJSON::JSONStringFromArray(queue);
    if (scores.empty()) return;
    const std::string signature = _savedQueueSignature();
    mFlushInFlight = manager().scoresConnection()->callRemoteMethod("scores_add", {{"scores", scores}});
    // The copy of the queue fixes what this call carried, since the file may gain entries before
    // the answer.
    mFlushInFlight->returnTarget(_guarded([queue, signature](VexoUser& u, VexoBackendResponse& a) {
        u._submitScoreCallDidComplete(a, queue, signature);
    }));
}

std::string VexoUser::_savedQueueSignature() const
{
    std::string bytes;
    PropertyList file;
    // Does not verify the signature itself: flushScoreQueue has just got entries from the file,
    // which needs a matching one. An empty result means nothing is recorded as delivered.
    if (Orvane::FileHelper::readWholeFile(savedScoresPath(), bytes, kMaxQueueFileBytes) &&
        PropertyList::parse(bytes, file) && file.isDictionary()) {
        return textOf(file.find("signature"));
    }
    return std::string();
}

void VexoUser::_submitScoreCallDidComplete(VexoBackendResponse& answer, const PropertyList& sent,
                                           const std::string& sentSignature)
{
    // Released first, or the flushScoreQueue at the end would see a call in flight and just set
    // mFlushAgain.
    mFlushInFlight = nullptr;
    // Looks at the connection even when the call failed, as long as the name is empty or
    // unconfirmed. The new name is not written to the user defaults here.
    if (mPlayerName.empty() || mProfileLoadStatus == 1) {
        const auto& connection = answer.connection();
        if (connection != nullptr && connection->authenticated() &&
            connection->authenticatedUsername() != mPlayerName) {
            mPlayerName = connection->authenticatedUsername();
            if (mDelegate.userDataUpdated) mDelegate.userDataUpdated(mPlayerName);
        }
    }
    if (answer.ok()) {
        // Recorded before the file is cleared: if the game stops in between, the file left behind
        // is recognised and not sent again.
        if (mEnv.defaults != nullptr && !sentSignature.empty()) {
            std::vector<std::string> kept;
            std::istringstream words(mEnv.defaults->getString(kDeliveredQueueKey));
            for (std::string w; words >> w;) kept.push_back(w);
            kept.push_back(sentSignature);
            // Keeps the last eight: a ninth signature pushes out the oldest.
            if (kept.size() > kDeliveredQueuesKept) kept.erase(kept.begin(), kept.end() - kDeliveredQueuesKept);
            std::string joined;
            for (const auto& w : kept) joined += (joined.empty() ? "" : " ") + w;
            mEnv.defaults->setString(kDeliveredQueueKey, joined);
            mEnv.defaults->synchronize();
        }
        // Only what this call carried was delivered: entries queued since stay.
        // A file damaged since is no queue of ours to clear: it is kept aside.
        QueueFile state;
        // If the file is the one just sent, its signature is now on the delivered list and this
        // reads no entries, so it is cleared below. If a score came in meanwhile, the file has a
        // new signature and its entries are compared: sent A and B, now A, B and C, leaves C.
        // Without user defaults the comparison alone does the work.
        const PropertyList now = _readScoreSubmissionQueue(state);
        if (state == QueueFile::Damaged) _keepDamagedQueueAside();
        PropertyList rest = PropertyList::array();
        for (const PropertyList& item : now.items()) {
            bool carried = false;
            // Whole entries are compared, the run's identifier and extra texts included, so an
            // identical one queued meanwhile counts as carried.
            for (const PropertyList& s : sent.items()) carried = carried || s == item;
            if (!carried) rest.append(item);
        }
        if (rest.items().empty()) {
            if (state != QueueFile::Damaged) _clearScoreSubmissionQueue();
        } else {
            _saveScoreSubmissionQueue(rest);
        }
    }
    if (mFlushAgain) {
        // Cleared whatever the outcome, so a failed call is not repeated at once; its entries stay
        // in the file for a later flush.
        mFlushAgain = false;
        if (answer.ok() && canNetwork()) flushScoreQueue();
    }
}

// --- Uploads and downloads --------------------------------------------------------

void VexoUser::_sendData(const VexoUserDelegate& d, VexoBackendResponse& answer, const std::string& level,
                         bool ghostOnly)
{
    // Uploads of submitData report to the data callbacks, or to the ghost ones when no data
    // callback is set; with ghostOnly the data callbacks are passed over.
    if (answer.ok()) {
        if (!ghostOnly && d.dataSubmitSuccessForLevel) d.dataSubmitSuccessForLevel(level);
        else if (d.ghostSubmitSuccessForLevel) d.ghostSubmitSuccessForLevel(level);
    } else {
        const std::string error = failureText(answer);
        if (!ghostOnly && d.dataSubmitFailed) d.dataSubmitFailed(error, level);
        else if (d.ghostSubmitFailed) d.ghostSubmitFailed(error, level);
    }
}

void VexoUser::submitData(const std::string& bytes, const PropertyList& info)
{
    if (!canNetwork()) {
        _reachabilityFailed("submitData:info:");
        return;
    }
    VexoParameters parameters;
    if (info.isDictionary()) {
        // A value that is not a text goes out as an empty one here, while submitScore leaves it
        // out.
        for (const std::string& key : info.keys()) parameters[key] = textOf(info.find(key));
    }
    // After the loop, so the bytes replace an info entry named ghostdata.
    parameters["ghostdata"] = VexoParameter::data(bytes);
    const std::string level = info.isDictionary() ? textOf(info.find("level")) : std::string();
    auto call = manager().ghostConnection()->callRemoteMethod("upload_ghostdata", parameters);
    call->returnTarget(_guarded([level](VexoUser& u, VexoBackendResponse& a) {
        u._sendData(u.mDelegate, a, level, false);
    }));
}

void VexoUser::submitGhostData(const std::string& bytes, const std::string& level)
{
    if (!canNetwork()) {
        _reachabilityFailed("submitGhostData:forLevel:");
        return;
    }
    auto call = manager().ghostConnection()->callRemoteMethod(
        "upload_ghostdata", {{"level", level}, {"ghostdata", VexoParameter::data(bytes)}});
    call->returnTarget(_guarded([level](VexoUser& u, VexoBackendResponse& a) {
        u._sendData(u.mDelegate, a, level, true);
    }));
}

void VexoUser::submitGhostData(const std::string& bytes, const std::string& level, unsigned score)
{
    if (!canNetwork()) {
        _reachabilityFailed("submitGhostData:forLevel:andScore:");
        return;
    }
    auto call = manager().ghostConnection()->callRemoteMethod(
        "upload_ghostdata",
        {{"level", level}, {"score", std::to_string(score)}, {"ghostdata", VexoParameter::data(bytes)}});
    call->returnTarget(_guarded([level](VexoUser& u, VexoBackendResponse& a) {
        u._sendData(u.mDelegate, a, level, true);
    }));
}

void VexoUser::dataRequestWithURL(const std::string& url)
{
    if (!canNetwork()) {
        _reachabilityFailed("dataRequestWithURL:");
        return;
    }
    Platform::HttpClient::Request request;
    request.url = url;
    request.timeoutSec = VexoHTTPRequest::timeout();
    request.maxBodyBytes = kMaxDownloadBytes;
    std::shared_ptr<VexoHTTPRequest> transfer = VexoHTTPRequest::dataWithRequest(request);
    // Kept so that the destructor can cancel it; finish takes it out again.
    mDownloads.push_back(transfer);
    std::weak_ptr<VexoUser*> alive = mAlive;
    // Captures the weak pointer and the URL but not the transfer, because the transfer stores this
    // function: a shared_ptr to it here would make it hold itself.
    auto finish = [alive, url](VexoHTTPRequest& r) {
        const auto self = alive.lock();
        if (!self || *self == nullptr) return;
        VexoUser& u = **self;
        // Removed before the delegate is told; the transfer stays alive through its own hold while
        // its callbacks run.
        for (auto it = u.mDownloads.begin(); it != u.mDownloads.end(); ++it) {
            if (it->get() == &r) {
                u.mDownloads.erase(it);
                break;
            }
        }
        // One function serves both actions, so the error text tells a failed transfer from a
        // finished one. A finished one may still carry a status such as 404, which is reported as
        // the failure "HTTP Request Code 404".
        if (!r.errorText().empty()) {
            if (u.mDelegate.dataRequestFailed) u.mDelegate.dataRequestFailed(r.errorText(), url);
        } else if (r.lastResponseCode() > 399) {
            if (u.mDelegate.dataRequestFailed)
                u.mDelegate.dataRequestFailed("HTTP Request Code " + std::to_string(r.lastResponseCode()), url);
        } else if (u.mDelegate.dataRequestCompleted) {
            u.mDelegate.dataRequestCompleted(r.data(), url);
        }
    };
    transfer->setTarget(finish, finish);
    transfer->startRequest();
}

// --- Leaderboards, ticker, settings, pages -------------------------------------------

void VexoUser::leaderboardForLevel(const std::string& level)
{
    if (!canNetwork()) {
        _reachabilityFailed("leaderboardForLevel:");
        return;
    }
    auto call = manager().scoresConnection()->callRemoteMethod("get_leaderboard", {{"level", level}});
    call->returnTarget(_guarded([level](VexoUser& u, VexoBackendResponse& a) {
        if (a.ok()) {
            const PropertyList* content = a.content();
            // An answer without content still counts as success and gives an empty PropertyList.
            if (u.mDelegate.gotLeaderboard) u.mDelegate.gotLeaderboard(content ? *content : PropertyList(), level);
        } else if (u.mDelegate.leaderboardRequestFailed) {
            u.mDelegate.leaderboardRequestFailed(failureText(a), level);
        }
    }));
}

void VexoUser::loadNewsTicker()
{
    if (!canNetwork()) {
        _reachabilityFailed("loadNewsTicker");
        return;
    }
    auto call = manager().tickerConnection()->callRemoteMethod("news_ticker");
    call->returnTarget(_guarded([](VexoUser& u, VexoBackendResponse& a) { u._tickerDidComplete(a); }));
}

void VexoUser::_tickerDidComplete(VexoBackendResponse& answer)
{
    // Here and at the checks below, the old lines stay and the delegate hears nothing.
    if (!answer.ok()) return;
    const PropertyList* dictionary = answer.response();
    const PropertyList* data = dictionary != nullptr ? dictionary->find("data") : nullptr;
    if (data == nullptr || data->type() != PropertyList::Type::Array || data->items().empty()) return;
    // Just the first item is tested for "content"; after that a text title is what makes an item a
    // line, and items without one are skipped.
    const PropertyList& first = data->items().front();
    if (!first.isDictionary() || first.find("content") == nullptr) return;
    std::vector<std::string> lines;
    for (const PropertyList& item : data->items()) {
        const PropertyList* title = item.isDictionary() ? item.find("title") : nullptr;
        if (title != nullptr && title->isText()) lines.push_back(title->asText());
    }
    mTickerStrings = lines;
    if (mDelegate.newsTickerUpdated) mDelegate.newsTickerUpdated(lines);
}

void VexoUser::submitPushSettings(const PropertyList& settings)
{
    if (!canNetwork()) {
        _reachabilityFailed("submitPushSettings:");
        return;
    }
    VexoParameters parameters;
    if (settings.isDictionary()) {
        // As in submitData, a value that is not a text is sent as an empty one.
        for (const std::string& key : settings.keys()) parameters[key] = textOf(settings.find(key));
    }
    auto call = manager().settingsConnection()->callRemoteMethod("notification_settings", parameters);
    call->returnTarget(_guarded([](VexoUser& u, VexoBackendResponse& a) {
        if (a.ok()) {
            if (u.mDelegate.pushSettingsSubmitSucceeded) u.mDelegate.pushSettingsSubmitSucceeded();
        } else if (u.mDelegate.pushSettingsSubmitFailed) {
            u.mDelegate.pushSettingsSubmitFailed(failureText(a));
        }
    }));
}

void VexoUser::submitLocale(const PropertyList& settings)
{
    if (!canNetwork()) {
        _reachabilityFailed("submitLocale:");
        return;
    }
    VexoParameters parameters;
    if (settings.isDictionary()) {
        for (const std::string& key : settings.keys()) parameters[key] = textOf(settings.find(key));
    }
    auto call = manager().settingsConnection()->callRemoteMethod("locale_settings", parameters);
    call->returnTarget(_guarded([](VexoUser& u, VexoBackendResponse& a) {
        if (a.ok()) {
            if (u.mDelegate.localeSubmitSucceded) u.mDelegate.localeSubmitSucceded();
        } else if (u.mDelegate.localeSubmitFailed) {
            u.mDelegate.localeSubmitFailed(failureText(a));
        }
    }));
}

void VexoUser::setPreferredLanguage()
{
    PropertyList settings = PropertyList::dictionary();
    // English stands in when the environment gives no language code.
    settings.set("locale.language", PropertyList::text(mEnv.languageCode.empty() ? "en" : mEnv.languageCode));
    submitLocale(settings);
}

bool VexoUser::displayUserProfile(const WebView& view)
{
    return _displayPage("displayUserProfile:", VexoAppSettings::profileEndpoint(), view);
}

bool VexoUser::displayNewsFeed(const WebView& view)
{
    return _displayPage("displayNewsFeed:", VexoAppSettings::newsEndpoint(), view);
}

bool VexoUser::_displayPage(const std::string& operation, const std::string& url, const WebView& view)
{
    if (!canNetwork()) {
        _reachabilityFailed(operation);
        return false;
    }
    // Being offline is reported to the delegate; a missing address or view just gives false.
    if (url.empty() || !view) return false;
    view(url);
    // True means the view was handed the address, not that a page has loaded.
    return true;
}
