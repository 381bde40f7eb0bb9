#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/PropertyList.h"
#include "Vexo/User/VexoUserDelegate.h"

class VexoBackendConnection;
class VexoBackendResponse;
class VexoHTTPRequest;

namespace Platform {
class UserDefaults;
}

// The game's session with the publisher backend: the signed-in user, the
// first-run page, best times through a signed queue kept on disk across
// launches ("SavedScoreSubmissions.plist"), ghost and data uploads,
// downloads, leaderboards, the news ticker and the settings calls. Every
// operation that needs the network asks the reachability first. Main thread;
// made once and kept for the life of the program.
class VexoUser {
public:
    static const char* const kStoredUserIDKey;        // "kVexoStoredUserID"
    static const char* const kSavedScoresFileName;    // "SavedScoreSubmissions.plist"
    // The queue keeps at most this many entries; at the limit the oldest
    // kQueueDropCount go.
    static constexpr std::size_t kQueueLimit = 50;
    static constexpr std::size_t kQueueDropCount = 41;
    // The signed file is read whole, but a file or queue beyond these bounds
    // (far above the kQueueLimit entries the game itself keeps) is not taken
    // as it is: a larger file is not read, and of a longer queue only the
    // newest kMaxQueueEntries count.
    static constexpr std::size_t kMaxQueueFileBytes = 4u * 1024u * 1024u;
    static constexpr std::size_t kMaxQueueEntries = 4096;
    // The largest file a download may bring.
    static constexpr std::size_t kMaxDownloadBytes = 8u * 1024u * 1024u;

    struct Environment {
        Platform::UserDefaults* defaults = nullptr;
        // 0 none, 1 mobile, 2 WiFi.
        std::function<int()> networkStatus;
        // The folder of SavedScoreSubmissions.plist (the user store).
        std::string documentsPath;
        // The language code for "locale.language"; empty: "en".
        std::string languageCode;
    };

    // Runs the start: stored name, identity cookie, the authentication check
    // and the first-run page when due.
    VexoUser(Environment environment, VexoUserDelegate delegate);
    ~VexoUser();
    VexoUser(const VexoUser&) = delete;
    VexoUser& operator=(const VexoUser&) = delete;

    void setDelegate(VexoUserDelegate delegate) { mDelegate = std::move(delegate); }
    const VexoUserDelegate& delegate() const { return mDelegate; }

    // --- Session ---------------------------------------------------------------
    const std::string& userName() const { return mPlayerName; }
    const std::string& playerID() const { return mPlayerID; }
    int profileLoadStatus() const { return mProfileLoadStatus; }
    void setProfileLoadStatus(int status) { mProfileLoadStatus = status; }
    void checkUserAuthentication();
    bool shouldShowFirstRun() const;
    bool showFirstRunIfNeeded();
    // Marks the first run as shown; the page's URL (empty when there is no web host).
    std::string firstRunURLRequest();
    bool canNetwork() const;
    const std::string& gameUniqueIdentifier() const { return mGameUniqueIdentifier; }

    // --- Scores ------------------------------------------------------------------
    // info: a dictionary of texts (or None). An empty level is refused.
    void submitScore(unsigned score, const std::string& level, const Platform::PropertyList& info);
    void submitScore(unsigned score, const std::string& level);
    // Sends the saved queue; one "scores_add" at a time: a flush asked for
    // while one is in flight runs when that one has answered.
    void flushScoreQueue();
    bool scoreFlushInFlight() const { return mFlushInFlight != nullptr; }

    // The saved queue (an empty array when missing, tampered or broken).
    // Before the next save a damaged file is moved aside (".backup-" and a
    // time stamp), never overwritten.
    Platform::PropertyList queuedScoreSubmissions() const;
    std::string savedScoresPath() const;
    // MD5 hex of the fixed text, the score, "/" and the level.
    static std::string scoreHash(const std::string& score, const std::string& level);
    // "<" hex bytes in groups of four, blank separated ">".
    static std::string dataDescription(const std::string& bytes);
    // The signature of queue data.
    static std::string queueSignature(const std::string& qdata);

    // --- Uploads and downloads -----------------------------------------------------
    void submitData(const std::string& bytes, const Platform::PropertyList& info);
    void submitGhostData(const std::string& bytes, const Platform::PropertyList& info) { submitData(bytes, info); }
    void submitGhostData(const std::string& bytes, const std::string& level);
    void submitGhostData(const std::string& bytes, const std::string& level, unsigned score);
    // Downloads a URL (http or https, at most kMaxDownloadBytes); the answer
    // reaches dataRequestCompleted or dataRequestFailed, exactly once.
    void dataRequestWithURL(const std::string& url);

    // --- Leaderboards, ticker, settings, pages -------------------------------------
    void leaderboardForLevel(const std::string& level);
    void loadNewsTicker();
    const std::vector<std::string>& tickerStrings() const { return mTickerStrings; }
    void submitPushSettings(const Platform::PropertyList& settings);
    void submitLocale(const Platform::PropertyList& settings);
    void setPreferredLanguage();
    // Loads a page into a web view.
    using WebView = std::function<void(const std::string& url)>;
    // The profile and news pages, loaded into the view when the network is
    // reachable and there is a web host; whether it was loaded.
    bool displayUserProfile(const WebView& view);
    bool displayNewsFeed(const WebView& view);

    // The failure text of an answer: "Error: %@ (Error Code: %ld)".
    static std::string failureText(VexoBackendResponse& answer);

private:
    void _authenticationResponse(VexoBackendResponse& answer);
    void _setStoredUserID(const std::string& name);
    std::string _storedUserID() const;
    void _setAuthCookie();
    void _submitScoreEntry(Platform::PropertyList entry);
    enum class QueueFile { Missing, Intact, Damaged };
    // The queue and the state of its file: one that exists but cannot be
    // read, parsed or verified is damaged.
    Platform::PropertyList _readScoreSubmissionQueue(QueueFile& state) const;
    void _keepDamagedQueueAside();
    void _enqueueScoreSubmission(const Platform::PropertyList& entry);
    bool _saveScoreSubmissionQueue(const Platform::PropertyList& queue);
    void _clearScoreSubmissionQueue();
    void _submitScoreCallDidComplete(VexoBackendResponse& answer, const Platform::PropertyList& sent,
                                     const std::string& sentSignature);
    std::string _savedQueueSignature() const;
    void _sendData(const VexoUserDelegate& d, VexoBackendResponse& answer, const std::string& level, bool ghostOnly);
    void _tickerDidComplete(VexoBackendResponse& answer);
    void _reachabilityFailed(const std::string& operation);
    bool _displayPage(const std::string& operation, const std::string& url, const WebView& view);
    // Runs f with this session unless it has gone.
    std::function<void(VexoBackendResponse&)> _guarded(std::function<void(VexoUser&, VexoBackendResponse&)> f);

    Environment mEnv;
    VexoUserDelegate mDelegate;
    std::string mPlayerName;
    std::string mPlayerID;
    std::vector<std::string> mTickerStrings;
    std::shared_ptr<VexoBackendConnection> mBackendConnection;
    std::string mGameUniqueIdentifier;
    bool mReceivedProfileResponse = false;
    bool mFirstRunShown = false;
    bool mSimulateFirstRun = false;
    int mProfileLoadStatus = 0;
    std::shared_ptr<VexoBackendResponse> mFlushInFlight;
    bool mFlushAgain = false;
    std::vector<std::shared_ptr<VexoHTTPRequest>> mDownloads;
    std::shared_ptr<VexoUser*> mAlive;
};
