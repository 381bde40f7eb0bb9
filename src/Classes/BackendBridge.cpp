/*
 * Turns bus messages into calls on a VexoUser client and the client's callbacks back into
 * broadcasts and GameSettings updates. messageRx is the way in for requests, and start() creates
 * the client and wires its callbacks to the private handlers; until then mUser is null and the
 * request paths fail, skip or answer with nothing. Ghost uploads and downloads each run in two
 * steps, metadata first and then the replay, and the member strings and result codes carry the
 * state from one callback to the next. Two stopwatches on one steady clock time the upload
 * watchdog and the news ticker refresh.
 */
#include "Classes/BackendBridge.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageCategory.h"
#include "Plonko/GameSettings.h"
#include "Plonko/HashWrapper.h"
#include "Plonko/LeaderboardEntry.h"
#include "Plonko/Message_AnalyticsCarChoiceEvent.h"
#include "Plonko/Message_AnalyticsCarSkinEvent.h"
#include "Plonko/Message_AnalyticsLevelEvent.h"
#include "Plonko/Message_AnalyticsMainMenuEvent.h"
#include "Plonko/Message_AnalyticsMySoundsEvent.h"
#include "Plonko/Message_AnalyticsRaceGhostEvent.h"
#include "Plonko/Message_AnalyticsRateAppEvent.h"
#include "Plonko/Message_AnalyticsReplayEvent.h"
#include "Plonko/Message_AnalyticsRewindEvent.h"
#include "Plonko/Message_FramerateCritical.h"
#include "Plonko/Message_NotifyLeaderboardFailed.h"
#include "Plonko/Message_NotifyLeaderboardForLevel.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_NotifyNewsTickerStrings.h"
#include "Plonko/Message_PostLevelTime.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/Message_UploadGhostRequest.h"
#include "Plonko/PlonkoMessageID.h"
#include "Vexo/Analytics/VexoAnalytics.h"
#include "Vexo/User/VexoUser.h"

using Orvane::Log;
using Platform::PropertyList;
using Plonko::GameSettings;
namespace QC = QuivoConstant;

namespace {

// A ghost's files are small; anything larger is not a ghost.
constexpr std::size_t kMaxGhostFileBytes = 4u * 1024u * 1024u;

void broadcast(const Orvane::Message& msg)
{
    Orvane::BroadcastManager::getInstancePtr()->messageTx(msg);
}

// Sends a platform message that carries nothing but its id, which is enough for the ghost download
// outcomes, where listeners only learn whether it worked.
void broadcastPlain(int id)
{
    broadcast(Orvane::Message(Orvane::MC_PLATFORM, id));
}

// The size cap is passed into the read, so a result of true means the bytes are there and within 4
// * 1024 * 1024 = 4194304 bytes. Callers treat false as a failed upload.
bool readSmallFile(const std::string& path, std::string& bytes)
{
    return Orvane::FileHelper::readWholeFile(path, bytes, kMaxGhostFileBytes);
}

// An id alone does not prove which class a message has, so the cast is checked at run time. It
// gives null for another type, and callers must test the result before reading fields.
template <class T>
const T* as(const Orvane::Message& msg)
{
    return dynamic_cast<const T*>(&msg);
}

PropertyList text(const std::string& s) { return PropertyList::text(s); }
PropertyList number(long long n) { return PropertyList::integer(n); }

bool isWebURL(const std::string& url)
{
    return url.compare(0, 8, "https://") == 0 || url.compare(0, 7, "http://") == 0;
}

} // namespace

BackendBridge::BackendBridge(Environment environment) : mEnv(std::move(environment))
{
    // The default clock has to be in place before the first _now() below, because calling an empty
    // std::function throws. A steady clock is used since wall-clock changes would upset the
    // elapsed times.
    if (!mEnv.steadySeconds) {
        mEnv.steadySeconds = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    // Both stopwatches start with the bridge.
    mGhostUploadRequestStart = _now();
    mTickerRefreshStart = _now();
}

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// VexoUser, which the header only forward declares.
BackendBridge::~BackendBridge() = default;

double BackendBridge::_now() const
{
    return mEnv.steadySeconds();
}

// Any status other than 0 counts as reachable, so mobile (1) and WiFi (2) are treated alike.
// Without a networkStatus function the answer is false, as if offline.
bool BackendBridge::_reachable() const
{
    return mEnv.networkStatus && mEnv.networkStatus() != 0;
}

void BackendBridge::start()
{
    // A second call changes nothing: the existing client and its callbacks stay. The callbacks set
    // up below hold a raw this, so the bridge has to outlive the client, which it does by owning
    // it.
    if (mUser) return;
    VexoUser::Environment env;
    env.defaults = mEnv.defaults;
    env.networkStatus = mEnv.networkStatus;
    env.documentsPath = mEnv.userStorePath;
    env.languageCode = mEnv.languageCode;
    VexoUserDelegate d;
    d.gotLeaderboard = [this](const PropertyList& c, const std::string& l) { _gotLeaderboard(c, l); };
    d.leaderboardRequestFailed = [](const std::string& reason, const std::string& level) {
        broadcast(Plonko::Message_NotifyLeaderboardFailed(reason, level));
    };
    d.dataSubmitSuccessForLevel = [this](const std::string& l) { _dataSubmitSuccess(l); };
    d.dataSubmitFailed = [this](const std::string& e, const std::string& l) { _dataSubmitFailed(e, l); };
    d.dataRequestCompleted = [this](const std::string& data, const std::string& url) { _dataRequestCompleted(data, url); };
    d.dataRequestFailed = [this](const std::string& e, const std::string& url) { _dataRequestFailed(e, url); };
    d.newsTickerUpdated = [this](const std::vector<std::string>& lines) { _newsTickerUpdated(lines); };
    d.userDataUpdated = [this](const std::string& name) { _userDataUpdated(name); };
    d.wantsFirstRun = [this] { _wantsFirstRun(); };
    d.willPresentFirstRunWithRequest = [](const std::string&) { Log::info("willPresentFirstRunWithRequest"); };
    // Success stops _userDataUpdated from asking for registration again. The failure callback
    // clears the same flag, so the next user update that brings a name asks once more.
    d.pushSettingsSubmitSucceeded = [this] {
        Log::info("Submission of push settings to vexo user success!");
        mHasRegisteredForPush = true;
    };
    d.pushSettingsSubmitFailed = [this](const std::string& e) {
        Log::infof("Error on submitting push settings to vexo user! Error:%s", e.c_str());
        mHasRegisteredForPush = false;
    };
    mUser = std::make_unique<VexoUser>(env, std::move(d));
}

// --- Dispatch ------------------------------------------------------------------------

std::optional<bool> BackendBridge::messageRx(const Orvane::Message& msg)
{
    // Analytics messages are consumed here whether or not they map to an event, so an id that
    // analyticsEventFor refuses still does not travel on.
    if (msg.getCategory() == Orvane::MC_ANALYTICS) {
        std::string name;
        PropertyList context;
        if (analyticsEventFor(msg, name, context)) {
            // Without an analytics service (none configured) the event is dropped quietly.
            if (VexoAnalytics* analytics = VexoAnalytics::existing()) analytics->logAnalyticsEvent(name, context);
        }
        return true;
    }
    if (msg.getCategory() != Orvane::MC_PLATFORM) return std::nullopt;
    switch (msg.getID()) {
    // The flag must be cleared before _wantsFirstRun() is called, or the request would only be
    // queued again. mGameCenterQueued is set just when a first run was really waiting, and it
    // stays set until takeGameCenterQueued() collects it.
    case QC::MID_SPLASH_DONE:
        mShouldQueueFirstRun = false;
        if (mFirstRunQueued) {
            mFirstRunQueued = false;
            mGameCenterQueued = true;
            _wantsFirstRun();
        }
        return std::nullopt;  // the view controller has its own part
    // The analytics service keeps off the network while the frame rate is critical. Returning
    // false tells the caller that the message was served but not consumed, unlike nullopt, which
    // means it was not served at all.
    case QC::MID_FRAMERATE_CRITICAL:
        if (const auto* m = as<Plonko::Message_FramerateCritical>(msg)) {
            if (VexoAnalytics* analytics = VexoAnalytics::existing()) analytics->setCanUseNetwork(!m->mCritical);
        }
        return false;
    // The id decides that the message is consumed; a message with this id but another class is
    // swallowed without posting anything. The ghost download case below works the same way.
    case QC::MID_POST_LEVEL_TIME:
        if (const auto* m = as<Plonko::Message_PostLevelTime>(msg)) postScore(m->mTimeMs, m->mLevel, m->mCar);
        return true;
    case QC::MID_LEADERBOARD_REQUEST:
        // Reachability is tested before the client, so an offline player gets the caller's answer
        // even when no backend user exists. The broadcast below is for a working network without a
        // client.
        if (!_reachable()) return std::nullopt;  // the offline answer
        if (!mUser) {
            // No backend to ask: told as having no connection.
            broadcast(Plonko::Message_NotifyNetworkConnection(false));
            return true;
        }
        if (const auto* m = as<Plonko::Message_RequestLeaderboardForLevel>(msg)) mUser->leaderboardForLevel(m->mLevel);
        return true;
    case QC::MID_UPLOAD_GHOST:
        _uploadGhost(msg);
        return true;
    case QC::MID_GHOST_UPLOAD_BUSY:
        _uploadWatchdog();
        return true;
    case QC::MID_DOWNLOAD_GHOST:
        if (const auto* m = as<Plonko::Message_SendURL>(msg)) _downloadGhost(m->mURL);
        return true;
    case QC::MID_NEWS_TICKER_REQUEST:
        _newsTickerRequest();
        return true;
    case QC::MID_SHOW_REGISTRATION:
        goUserRegistration();
        return true;
    case QC::MID_SHOW_USER_PROFILE:
    case QC::MID_SHOW_NEWS: {
        // Not shown (no backend, no web host, or the network unreachable):
        // the shell tells the player.
        const bool shown = mUser && (msg.getID() == QC::MID_SHOW_NEWS ? mUser->displayNewsFeed(mEnv.showWebPage)
                                                                       : mUser->displayUserProfile(mEnv.showWebPage));
        if (!shown) return std::nullopt;
        return true;
    }
    default:
        return std::nullopt;
    }
}

// --- Scores and leaderboards -------------------------------------------------------------

void BackendBridge::postScore(int timeMs, const std::string& level, const std::string& car)
{
    // Without a client the time is dropped here and not kept for later.
    if (!mUser) return;
    PropertyList info = PropertyList::dictionary();
    info.set("car", text(car));
    info.set("level_hash", text(Plonko::hashLevelSTDString(level)));
    info.set("car_hash", text(Plonko::hashCarSTDString(car)));
    Log::infof("submitScore:%d forLevel:%s andCar:%s", timeMs, level.c_str(), car.c_str());
    // Negative times become 0 before the cast, since -1 as a 32-bit unsigned value would be
    // 4294967295 and be submitted as a huge time.
    mUser->submitScore(static_cast<unsigned>(timeMs < 0 ? 0 : timeMs), level, info);
}

// Builds one shared result with two lists, key 1 for friends and key 0 for everybody. Both lists
// are made before any row is read, so a reply without usable rows still sends a leaderboard
// message, with empty lists.
void BackendBridge::_gotLeaderboard(const PropertyList& content, const std::string& level)
{
    Log::infof("gotLeaderboard forLevel:%s", level.c_str());
    auto result = std::make_shared<Plonko::Message_NotifyLeaderboardForLevel::Leaderboards>();
    auto& friends = (*result)[1];
    auto& everybody = (*result)[0];
    // Reads one named array into a list. A reply that is not a dictionary, a missing key or a
    // value that is not an array leaves the list empty, and rows that are not dictionaries are
    // skipped without losing the others.
    auto fill = [&content](const char* key, std::multimap<unsigned int, Plonko::LeaderboardEntry>& list) {
        const PropertyList* rows = content.isDictionary() ? content.find(key) : nullptr;
        if (rows == nullptr || rows->type() != PropertyList::Type::Array) return;
        for (const PropertyList& row : rows->items()) {
            if (!row.isDictionary()) continue;
            // Accepts a field as text or as an integer and gives text for both, so the number
            // parsing below has one path. Absent fields and other types give an empty string.
            auto textAt = [&row](const char* k) {
                const PropertyList* v = row.find(k);
                if (v == nullptr) return std::string();
                if (v->isText()) return v->asText();
                if (v->type() == PropertyList::Type::Integer) return std::to_string(v->asInteger());
                return std::string();
            };
            // The backend's numbers are taken within range: a time past what an
            // int holds must not wrap round to a negative one.
            auto number = [&textAt](const char* k) {
                // For example "3000000000" comes out as 2147483647 and "-5" as 0. Text without
                // leading digits parses as 0, so a row that lacks its rank is stored under 0 and
                // sorts before rank 1.
                return static_cast<int>(
                    std::clamp<long>(std::strtol(textAt(k).c_str(), nullptr, 10), 0, std::numeric_limits<int>::max()));
            };
            const int rank = number("rank");
            const int ms = number("score");
            Plonko::LeaderboardEntry entry;
            entry.mPlayerName = textAt("name");
            // The score is a time in milliseconds here and is stored only as its formatted text;
            // the entry keeps no number.
            entry.mTimeText = GameSettings::timeToString(ms, false);
            entry.mGhostURL = textAt("ghost");
            // Equal ranks all stay, in arrival order (a multimap appends them).
            list.emplace(static_cast<unsigned int>(rank), entry);
        }
    };
    fill("friends", friends);
    fill("scores", everybody);
    broadcast(Plonko::Message_NotifyLeaderboardForLevel(result));
}

// --- Ghost upload --------------------------------------------------------------------------

void BackendBridge::_uploadGhost(const Orvane::Message& msg)
{
    const auto* m = as<Plonko::Message_UploadGhostRequest>(msg);
    if (m == nullptr) return;
    if (!_reachable() || !mUser) {
        GameSettings::ghostUploadFail(m->mLevel);
        return;
    }
    mUser->flushScoreQueue();
    std::string meta;
    // The metadata is read before any upload state is changed, so an unreadable file leaves the
    // members as they were.
    if (!readSmallFile(m->mMetaDataPath, meta)) {
        GameSettings::ghostUploadFail(m->mLevel);
        return;
    }
    // The members must be filled before submitData, because the answer handlers recognise the
    // metadata by comparing with mGhostUploadLevel and later read the replay's path and details
    // from here.
    mGhostUploadBinaryPath = m->mGhostDataPath;
    mGhostUploadInfoPath = m->mMetaDataPath;
    mGhostUploadLevel = m->mLevel;
    mGhostUploadCar = m->mCar;
    mGhostUploadLevelHash = m->mLevelHash;
    mGhostUploadCarHash = m->mCarHash;
    // Each result is 0 while open, 1 on success and -1 on failure. Both go back to 0 so that the
    // codes of an earlier upload cannot complete this one.
    mGhostUploadInfoResult = 0;
    mGhostUploadBinaryResult = 0;
    mGhostUploadLevelTime = static_cast<std::uint32_t>(m->mBestTime);
    // Restarts the stopwatch that _uploadWatchdog measures against, so the limit runs from this
    // request and not from the start of the bridge.
    mGhostUploadRequestStart = _now();
    PropertyList info = PropertyList::dictionary();
    // The suffix tells the two submissions apart when their answers return: for a level "Loop" the
    // metadata goes out as "Loop_info" and the replay as plain "Loop".
    info.set("level", text(m->mLevel + "_info"));
    info.set("level_hash", text(m->mLevelHash));
    info.set("car", text(m->mCar));
    info.set("car_hash", text(m->mCarHash));
    info.set("time", text(std::to_string(mGhostUploadLevelTime)));
    mUser->submitData(meta, info);
}

// Handles the answers to both halves. The metadata's answer triggers the replay's submission and
// leaves the upload open; an answer for another level name is taken as the replay's and leads to
// the final check.
void BackendBridge::_dataSubmitSuccess(const std::string& level)
{
    Log::infof("dataSubmitSuccessForLevel:%s", level.c_str());
    // The metadata's answer names the upload's level with "_info" added; a
    // level whose own name holds "_info" is still the replay.
    if (level == mGhostUploadLevel + "_info") {
        mGhostUploadInfoResult = 1;
        Log::info("uploaded META file, now upload the big binary file!");
        std::string replay;
        if (!readSmallFile(mGhostUploadBinaryPath, replay)) {
            // With the metadata at 1 and the replay at -1 the check sees both halves settled and
            // reports failure, so the upload does not wait for an answer to a file that was never
            // sent.
            mGhostUploadBinaryResult = -1;
            ghostSubmitCompleteCheck(mGhostUploadLevel);
            return;
        }
        PropertyList info = PropertyList::dictionary();
        info.set("level", text(mGhostUploadLevel));
        info.set("level_hash", text(mGhostUploadLevelHash));
        info.set("car", text(mGhostUploadCar));
        info.set("car_hash", text(mGhostUploadCarHash));
        info.set("time", text(std::to_string(mGhostUploadLevelTime)));
        mGhostUploadBinaryResult = 0;
        mUser->submitData(replay, info);
        return;
    }
    mGhostUploadBinaryResult = 1;
    ghostSubmitCompleteCheck(level);
}

void BackendBridge::_dataSubmitFailed(const std::string& error, const std::string& level)
{
    Log::infof("dataSubmitFailed:%s forLevel:%s", error.c_str(), level.c_str());
    // When the metadata fails the replay is never sent. The check then sees -1 and 0 and reports
    // the failure at once, under the plain level name without the suffix.
    if (level == mGhostUploadLevel + "_info") {
        mGhostUploadInfoResult = -1;
        ghostSubmitCompleteCheck(mGhostUploadLevel);
        return;
    }
    mGhostUploadBinaryResult = -1;
    ghostSubmitCompleteCheck(level);
}

// Called after each half settles. Codes 1 and 0 mean the replay is still open and nothing is
// reported; 1 and 1 report success; a -1 on either side reports failure, even if the other half is
// still at 0.
void BackendBridge::ghostSubmitCompleteCheck(const std::string& level)
{
    Log::infof("ghostSubmitCompleteCheck: %s  info[%d] binary[%d]", level.c_str(), mGhostUploadInfoResult,
               mGhostUploadBinaryResult);
    if (mGhostUploadInfoResult != 0 && mGhostUploadBinaryResult != 0) {
        Log::infof("both files done... info[%d]  binary[%d]", mGhostUploadInfoResult, mGhostUploadBinaryResult);
        if (mGhostUploadInfoResult == 1 && mGhostUploadBinaryResult == 1) {
            Log::infof("both files successful for level: %s", level.c_str());
            GameSettings::ghostUploadSuccess(level);
        } else {
            Log::infof("at least one file failed for level: %s", level.c_str());
            GameSettings::ghostUploadFail(level);
        }
    } else if (mGhostUploadInfoResult == -1 || mGhostUploadBinaryResult == -1) {
        Log::info("at least one file errored, mark failure!");
        GameSettings::ghostUploadFail(level);
    }
}

// Runs each time the game sends its upload-busy message, not on a timer of its own. Its failures
// carry an empty level name, as the message is not looked at here.
void BackendBridge::_uploadWatchdog()
{
    if (!_reachable()) {
        GameSettings::ghostUploadFail("");
        return;
    }
    const double elapsed = _now() - mGhostUploadRequestStart;
    Log::infof("confirm ghost upload in progress... timer value: %d", static_cast<int>(elapsed));
    if (mGhostUploadInfoResult != 0 && mGhostUploadBinaryResult != 0) {
        GameSettings::ghostUploadFail("");
        return;
    }
    // The limit itself still passes: at 180.0 seconds the upload goes on, at 180.5 it is failed.
    if (elapsed > kGhostUploadTimeoutSec) GameSettings::ghostUploadFail("");
}

// --- Ghost download ------------------------------------------------------------------------

void BackendBridge::_downloadGhost(const std::string& url)
{
    std::string meta = url;
    // Derives the metadata's name, so "lap_ghost.dat" becomes "lap_info_ghost.dat". The new text
    // contains "_ghost.dat" again, so the search must resume past all 15 inserted characters; here
    // the match is at 3 and the search goes on from 18. Resuming earlier would find the same name
    // again and never end.
    for (std::size_t at = meta.find("_ghost.dat"); at != std::string::npos; at = meta.find("_ghost.dat", at + 15)) {
        meta.replace(at, 10, "_info_ghost.dat");
    }
    Log::infof("caught RequestGhostCarDownload message with base URL: %s", url.c_str());
    Log::infof(" ->> calculated metadata URL: %s", meta.c_str());
    // A URL without "_ghost.dat" names the same file twice: the two parts
    // could not be told apart (and the download would never end).
    if (!mUser || meta == url || !isWebURL(url)) {
        if (meta == url) Log::warning("a ghost URL without its metadata name is refused");
        mGhostDownloadBinaryURL.clear();
        mGhostDownloadMetaURL.clear();
        broadcastPlain(QC::MID_GHOST_DOWNLOAD_FAILED);
        return;
    }
    // Both URLs are stored before the request, because the completion and failure handlers
    // recognise a ghost's answer by comparing against them.
    mGhostDownloadBinaryURL = url;
    mGhostDownloadMetaURL = meta;
    mUser->dataRequestWithURL(meta);
}

// Sorts finished downloads by URL: the metadata's answer starts the replay's download, the
// replay's answer ends the pair, and anything else goes to the other-download handler. The stored
// URLs must not be empty to match, so an idle bridge claims no answer.
void BackendBridge::_dataRequestCompleted(const std::string& data, const std::string& url)
{
    Log::infof("dataRequestCompleted:%d bytes forURL:%s", static_cast<int>(data.size()), url.c_str());
    const std::string folder = mEnv.userStorePath.empty() ? GameSettings::UserStoreBasePath : mEnv.userStorePath;
    if (!mGhostDownloadMetaURL.empty() && url == mGhostDownloadMetaURL) {
        // Checks run from cheap to costly: empty or oversized data is refused before anything is
        // written. The replay is requested only once the metadata is stored.
        if (!data.empty() && data.size() <= kMaxGhostFileBytes &&
            Orvane::FileHelper::replaceOwnFile(folder + "/ghostDL.metadata", data)) {
            Log::infof("got meta file, now requesting upload for full binary file (%s)...",
                       mGhostDownloadBinaryURL.c_str());
            mUser->dataRequestWithURL(mGhostDownloadBinaryURL);
        } else {
            broadcastPlain(QC::MID_GHOST_DOWNLOAD_FAILED);
            mGhostDownloadBinaryURL.clear();
            mGhostDownloadMetaURL.clear();
        }
        return;
    }
    if (!mGhostDownloadBinaryURL.empty() && url == mGhostDownloadBinaryURL) {
        // A replay is a zip archive; anything else is not raced.
        const bool zip = data.size() >= 4 && data.compare(0, 4, "PK\x03\x04") == 0;
        // The write comes last in the chain, so data without the zip signature or above the cap
        // never replaces the replay file already there.
        const bool ok = zip && data.size() <= kMaxGhostFileBytes &&
                        Orvane::FileHelper::replaceOwnFile(folder + "/ghostDL.bin", data);
        broadcastPlain(ok ? QC::MID_GHOST_DOWNLOADED : QC::MID_GHOST_DOWNLOAD_FAILED);
        mGhostDownloadBinaryURL.clear();
        mGhostDownloadMetaURL.clear();
        return;
    }
    if (mOtherDownload) mOtherDownload(url, true, data);
}

void BackendBridge::_dataRequestFailed(const std::string& error, const std::string& url)
{
    Log::infof("dataRequestFailed:%s forURL:%s", error.c_str(), url.c_str());
    // Either half failing ends the whole download. Clearing both URLs makes the bridge idle again,
    // so a late answer for one of them is no longer taken as a ghost's.
    if ((!mGhostDownloadMetaURL.empty() && url == mGhostDownloadMetaURL) ||
        (!mGhostDownloadBinaryURL.empty() && url == mGhostDownloadBinaryURL)) {
        broadcastPlain(QC::MID_GHOST_DOWNLOAD_FAILED);
        mGhostDownloadBinaryURL.clear();
        mGhostDownloadMetaURL.clear();
        return;
    }
    if (mOtherDownload) mOtherDownload(url, false, std::string());
}

// --- News ticker, first run, user --------------------------------------------------------------

void BackendBridge::_newsTickerRequest()
{
    Plonko::Message_NotifyNewsTickerStrings msg;
    if (mUser) msg.mStrings = mUser->tickerStrings();
    if (msg.mStrings.empty() && mUser) mUser->loadNewsTicker();
    broadcast(msg);
    const int interval = static_cast<int>(_now() - mTickerRefreshStart);
    Log::infof("interval: %d", interval);
    // 21600 seconds are six hours. The stopwatch restarts when new lines arrive, not when they are
    // requested.
    if (_now() - mTickerRefreshStart > kTickerRefreshSec && mUser) mUser->loadNewsTicker();
}

void BackendBridge::_newsTickerUpdated(const std::vector<std::string>& lines)
{
    Log::infof("newsTickerUpdated: %d lines", static_cast<int>(lines.size()));
    mTickerRefreshStart = _now();
    Plonko::Message_NotifyNewsTickerStrings msg;
    msg.mStrings = lines;
    broadcast(msg);
}

// While the splash runs the request is only remembered. It is a flag and not a count, so several
// requests lead to one page when the splash is done.
void BackendBridge::_wantsFirstRun()
{
    Log::infof("wantsFirstRun  shouldQueue[%d]  queued[%d]", mShouldQueueFirstRun ? 1 : 0, mFirstRunQueued ? 1 : 0);
    if (mShouldQueueFirstRun) mFirstRunQueued = true;
    else goUserRegistration();
}

void BackendBridge::goUserRegistration()
{
    Log::info("goUserRegistration");
    if (!_reachable()) {
        Log::info("no connection, skipping registration flow!");
        return;
    }
    // A page already open is left alone. Without a webPageOpen function none is taken to be open.
    if (!mUser || (mEnv.webPageOpen && mEnv.webPageOpen())) return;
    const std::string url = mUser->firstRunURLRequest();
    if (!url.empty() && mEnv.showWebPage) mEnv.showWebPage(url);
}

void BackendBridge::_userDataUpdated(const std::string& userName)
{
    Log::infof("userDataUpdated: %s", userName.c_str());
    if (!userName.empty()) {
        GameSettings::UserName = userName;
        // Registration for notifications waits until a user name is known, and is skipped once the
        // push settings have been accepted.
        if (!mHasRegisteredForPush && mEnv.registerForNotifications) mEnv.registerForNotifications();
    } else {
        Log::info("usrName is NIL!");
    }
    mGameCenterFromAuthUser = true;
}

// --- Analytics events ----------------------------------------------------------------------------

bool BackendBridge::analyticsEventFor(const Orvane::Message& msg, std::string& name, PropertyList& context)
{
    context = PropertyList::dictionary();
    // Looks a value up in a small table and falls back to a default name. For the level event 4
    // gives "Retry", while 0 or 9, not being listed, give "Won".
    auto pick = [](int value, std::initializer_list<std::pair<int, const char*>> table, const char* other) {
        for (const auto& [v, t] : table) {
            if (v == value) return std::string(t);
        }
        return std::string(other);
    };
    switch (msg.getID()) {
    case QC::MID_ANALYTICS_LEVEL:
        if (const auto* m = as<Plonko::Message_AnalyticsLevelEvent>(msg)) {
            name = "Level";
            context.set("Action", text(pick(m->mEventType, {{1, "FoundSecret"}, {2, "CarBroken"}, {3, "OutOfBounds"},
                                                             {4, "Retry"}, {5, "Exit"}}, "Won")));
            context.set("Level", text(m->mLevel));
            context.set("TimesPlayed", number(m->mTimesPlayed));
            context.set("TimesWon", number(m->mTimesFinished));
            context.set("TimesSecretFound", number(m->mTimesSecretFound));
            context.set("BestTime", number(m->mBestTime));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_REPLAY:
        if (const auto* m = as<Plonko::Message_AnalyticsReplayEvent>(msg)) {
            name = "Replay";
            context.set("Action", text(pick(m->mEventType, {{1, "Saved"}, {2, "ExportedFlipbook"}}, "Watched")));
            context.set("Level", text(m->mLevel));
            context.set("InGame", PropertyList::boolean(m->mInGame));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_CAR_CHOICE:
        if (const auto* m = as<Plonko::Message_AnalyticsCarChoiceEvent>(msg)) {
            name = "CarChoice";
            context.set("Car", text(m->mCar));
            // A player's own material is reported as "Custom", so its file name does not go into
            // the event; built-in ones are named.
            context.set("Material", text(m->mMaterialBuiltIn ? m->mMaterialFilename : "Custom"));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_CAR_SKIN:
        if (const auto* m = as<Plonko::Message_AnalyticsCarSkinEvent>(msg)) {
            name = "CarSkin";
            context.set("Action", text(pick(m->mEventType, {{1, "EditedExisting"}, {2, "Deleted"}}, "CreatedNew")));
            context.set("TotalCustomSkinCount", number(m->mCustomSkinCount));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_MAIN_MENU:
        if (const auto* m = as<Plonko::Message_AnalyticsMainMenuEvent>(msg)) {
            name = "MainMenu";
            context.set("Button", text(m->mButtonText));
            context.set("ButtonID", number(m->mButtonID));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_MY_SOUNDS:
        if (const auto* m = as<Plonko::Message_AnalyticsMySoundsEvent>(msg)) {
            name = "MySounds";
            context.set("Action", text(pick(m->mEventType, {{1, "RecordedSound"}}, "EnteredFeature")));
            context.set("SoundName", text(m->mSoundName));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_REWIND:
        if (const auto* m = as<Plonko::Message_AnalyticsRewindEvent>(msg)) {
            name = "Rewind";
            // Only 2 is listed, so 1 is reported as "ExitedWithoutUsing" just like 0.
            context.set("Action", text(pick(m->mEventType, {{2, "Rewinded"}}, "ExitedWithoutUsing")));
            context.set("Level", text(m->mLevel));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_RATE_APP:
        if (const auto* m = as<Plonko::Message_AnalyticsRateAppEvent>(msg)) {
            name = "RateApp";
            context.set("Action", text(m->mAnswer));
            return true;
        }
        break;
    case QC::MID_ANALYTICS_RACE_GHOST:
        if (const auto* m = as<Plonko::Message_AnalyticsRaceGhostEvent>(msg)) {
            name = "RaceGhost";
            context.set("GhostType",
                        text(pick(m->mGhostType, {{1, "GhostFromGlobalLeaderboard"}}, "GhostFromFriendList")));
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
