// The user session and its score queue against the loopback peer; the saved
// queue is read back by python's plistlib and hashlib, not by the client.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Vexo/Network/BackendFixture.h"
#include "Platform/Crypto.h"
#include "Platform/UserDefaults.h"
#include "Platform/WebCookieStore.h"
#include "Vexo/User/VexoJSON.h"
#include "Vexo/User/VexoUser.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace UserSessionTests {

using BackendTestSupport::BackendFixture;
using BackendTestSupport::LoggedRequest;
using BackendTestSupport::pumpUntil;
using Platform::PropertyList;

namespace {

// The system's interpreter when there is one: a version manager's shim costs seconds.
std::string python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::string runCommand(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    return out;
}

PropertyList info(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    PropertyList d = PropertyList::dictionary();
    for (const auto& [k, v] : pairs) d.set(k, PropertyList::text(v));
    return d;
}

class UserSession : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        defaults = std::make_unique<Platform::UserDefaults>(folder.file("defaults.plist"));
    }

    std::unique_ptr<VexoUser> makeUser()
    {
        VexoUser::Environment env;
        env.defaults = defaults.get();
        env.networkStatus = [this] { return network; };
        env.documentsPath = folder.path();
        VexoUserDelegate d;
        d.reachabilityFailed = [this](const std::string& op) { unreachable.push_back(op); };
        d.gotLeaderboard = [this](const PropertyList& c, const std::string& level) {
            boards.push_back(level + ":" + std::to_string(c.size()));
            lastBoard = c;
        };
        d.leaderboardRequestFailed = [this](const std::string& e, const std::string& l) {
            failuresSeen.push_back(l + ":" + e);
        };
        d.newsTickerUpdated = [this](const std::vector<std::string>& lines) { ticker = lines; };
        d.dataRequestCompleted = [this](const std::string& data, const std::string&) { downloads.push_back(data); };
        d.dataRequestFailed = [this](const std::string& e, const std::string&) { failuresSeen.push_back(e); };
        d.userDataUpdated = [this](const std::string& name) { names.push_back(name); };
        auto user = std::make_unique<VexoUser>(env, d);
        settle();
        return user;
    }

    // Lets every call in flight answer.
    static void settle() { pumpUntil([] { return VexoBackendResponse::inFlightCount() == 0; }, 10.0); }

    // The saved queue as python reads it.
    std::string savedQueue() const
    {
        const std::string path = folder.file(VexoUser::kSavedScoresFileName);
        if (!std::filesystem::exists(path)) return "none";
        const std::string script = (std::filesystem::path(__FILE__).parent_path() / "queue_reader.py").string();
        return runCommand(python() + " '" + script + "' '" + path + "' '" + BackendTestSupport::kQueueSignatureText +
                          "'");
    }

    // A signed queue of `count` entries "Q0".. (oldest first), written by python.
    void writeQueue(int count) const
    {
        const std::string script = (std::filesystem::path(__FILE__).parent_path() / "queue_writer.py").string();
        runCommand(python() + " '" + script + "' '" + folder.file(VexoUser::kSavedScoresFileName) + "' '" +
                   BackendTestSupport::kQueueSignatureText + "' " + std::to_string(count));
    }

    // The levels of the saved queue as python reads it, in order.
    std::string savedLevels() const
    {
        std::istringstream lines(savedQueue());
        std::string out;
        for (std::string line; std::getline(lines, line);) {
            out += (out.empty() ? "" : " ") + line.substr(0, line.find(' '));
        }
        return out;
    }

    std::vector<LoggedRequest> calls(const std::string& method)
    {
        std::vector<LoggedRequest> found;
        for (auto& r : peer->log()) {
            if (r.field("method") == method) found.push_back(r);
        }
        return found;
    }

    TestSupport::TempFolder folder;
    std::unique_ptr<Platform::UserDefaults> defaults;
    int network = 2;
    std::vector<std::string> unreachable;
    std::vector<std::string> boards;
    PropertyList lastBoard;
    std::vector<std::string> failuresSeen;
    std::vector<std::string> ticker;
    std::vector<std::string> downloads;
    std::vector<std::string> names;
};

// The levels of a "scores" text as the peer received it, in order.
std::string levelsIn(const std::string& scores)
{
    const std::string key = "\"level\":\"";
    std::string out;
    for (std::size_t at = scores.find(key); at != std::string::npos; at = scores.find(key, at)) {
        at += key.size();
        out += (out.empty() ? "" : " ") + scores.substr(at, scores.find('"', at) - at);
    }
    return out;
}

// "Q<from> .. Q<to - 1>".
std::string queueLevels(int from, int to)
{
    std::string out;
    for (int i = from; i < to; ++i) out += (out.empty() ? "Q" : " Q") + std::to_string(i);
    return out;
}

// A cookie store with no cookie that records the pages it is asked to load.
class RecordingCookieStore : public Platform::WebCookieStore {
public:
    std::optional<std::string> cookie(const std::string&, const std::string&) override { return std::nullopt; }
    bool loadHidden(const std::string& url) override
    {
        loaded.push_back(url);
        return true;
    }
    void deleteCookie(const std::string&, const std::string&) override {}
    std::vector<std::string> loaded;
};

// What lies beside the queue file under a backup's name: "backup" for a name
// of the backups' form (else the name itself), and the bytes (or "<fifo>",
// "<folder>", "<large>").
std::map<std::string, std::string> backupsIn(const std::string& folder)
{
    const std::regex name(std::string(VexoUser::kSavedScoresFileName) + "\\.backup-\\d{8}-\\d{6}(-\\d+)?");
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file.find(".backup-") == std::string::npos) continue;
        const std::string key = std::regex_match(file, name) ? "backup" : file;
        const auto kind = entry.symlink_status().type();
        if (kind == std::filesystem::file_type::fifo) found[key] = "<fifo>";
        else if (kind == std::filesystem::file_type::directory) found[key] = "<folder>";
        else if (entry.file_size() > VexoUser::kMaxQueueFileBytes) found[key] = "<large>";
        else found[key] = TestSupport::readFileBytes(entry.path());
    }
    return found;
}

} // namespace

TEST(VexoJSONTest, BothLayoutsAndEscaping)
{
    PropertyList one = PropertyList::dictionary();
    one.set("a", PropertyList::integer(1));
    PropertyList two = PropertyList::dictionary();
    two.set("k", PropertyList::text("say \"hi\"\n"));
    two.set("n", PropertyList::array());
    PropertyList list = PropertyList::array();
    list.append(two);
    const struct {
        PropertyList value;
        VexoJSON::Layout layout;
        const char* expected;
    } cases[] = {
        {one, VexoJSON::Layout::Spaced, "{ \"a\" : 1  }"},
        {PropertyList::dictionary(), VexoJSON::Layout::Spaced, "{  }"},
        {one, VexoJSON::Layout::Compact, "{\"a\":1}"},
        {list, VexoJSON::Layout::Compact, "[{\"k\":\"say \\\"hi\\\"\\n\",\"n\":[]}]"},
        {two, VexoJSON::Layout::Spaced, "{ \"k\" : \"say \\\"hi\\\"\\n\", \"n\" : [  ]  }"},
        {PropertyList::text("x"), VexoJSON::Layout::Compact, ""},
    };
    for (const auto& c : cases) {
        const std::string json = VexoJSON::JSONString(c.value, c.layout);
        EXPECT_EQ(json, c.expected);
        if (json.empty()) continue;
        // Python's reader takes what was written, quotes and line breaks included.
        std::ofstream(std::filesystem::temp_directory_path() / "vexo-json-check.json") << json;
        EXPECT_EQ(runCommand(python() + " -c \"import json,sys;json.load(open(sys.argv[1]));print('ok')\" " +
                             (std::filesystem::temp_directory_path() / "vexo-json-check.json").string()),
                  "ok\n")
            << json;
    }
}

TEST_F(UserSession, QueueDropAndReplaceRules)
{
    network = 0;
    auto user = makeUser();
    const std::string run = user->gameUniqueIdentifier().substr(0, 8);
    user->submitScore(30000, "a", info({{"car", "c"}}));
    user->submitScore(25000, "a");  // better: replaces the first
    user->submitScore(26000, "a");  // worse: both stay
    user->submitScore(40000, "b");
    EXPECT_EQ(savedQueue(), "a 25000 " + run + "\na 26000 " + run + "\nb 40000 " + run + "\n");
    EXPECT_EQ(unreachable.back(), "submitScore:");

    // Another run keeps the earlier run's entries for the same level.
    auto other = makeUser();
    other->submitScore(20000, "a");
    const std::string run2 = other->gameUniqueIdentifier().substr(0, 8);
    EXPECT_EQ(savedQueue(), "a 25000 " + run + "\na 26000 " + run + "\nb 40000 " + run + "\na 20000 " + run2 + "\n");

    // A missing level is refused and logged; the file stays as it was.
    TestSupport::LogCapture log;
    other->submitScore(1, "");
    EXPECT_TRUE(log.has("ERROR submitScore:forLevel: will not submit score for missing/invalid level."));

    // At 50 entries the oldest 41 go: 9 plus the new one remain.
    for (int i = 4; i < 50; ++i) other->submitScore(100000 + static_cast<unsigned>(i), "l" + std::to_string(i));
    EXPECT_EQ(other->queuedScoreSubmissions().items().size(), 50u);
    other->submitScore(7, "last");
    const PropertyList left = other->queuedScoreSubmissions();
    ASSERT_EQ(left.items().size(), 10u);
    EXPECT_EQ(left.items().front().find("level")->asText(), "l41");
    EXPECT_EQ(left.items().back().find("score_hash")->asText(),
              Platform::Crypto::md5Hex(std::string(BackendTestSupport::kScoreHashText) + "7/last"));
}

// A saved queue longer than the game keeps (left by another run) is read
// whole: the next submission drops its oldest 41 and keeps the newest, and a
// flush sends every entry.
TEST_F(UserSession, LongSavedQueueKeepsItsNewestEntries)
{
    writeQueue(60);
    ASSERT_EQ(savedLevels(), queueLevels(0, 60));
    network = 0;
    auto user = makeUser();
    user->submitScore(7, "new");
    EXPECT_EQ(savedLevels(), queueLevels(41, 60) + " new");

    network = 2;
    peer->clear();
    user->flushScoreQueue();
    settle();
    auto sent = calls("scores_add");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(levelsIn(sent[0].field("scores")), queueLevels(41, 60) + " new");
    EXPECT_EQ(savedQueue(), "none");

    writeQueue(60);
    peer->clear();
    user->flushScoreQueue();
    settle();
    sent = calls("scores_add");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(levelsIn(sent[0].field("scores")), queueLevels(0, 60));
    EXPECT_EQ(savedQueue(), "none");
}

// A score whose send fails stays in the saved queue, and the next flush
// sends it again.
TEST_F(UserSession, FailedSendKeepsTheScoreForTheNextFlush)
{
    const std::string ok = BackendTestSupport::percentEncoded(
        "<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict></dict></plist>");
    const std::string refused = BackendTestSupport::percentEncoded(
        "<plist><dict><key>status</key><dict><key>code</key><integer>0</integer>"
        "<key>reason</key><string>try later</string></dict></dict></plist>");
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"transfer dropped", "format=xml drop_after=20 body=" + ok},
        {"status 0", "format=xml body=" + refused},
        {"server error", "status=500 format=raw body=oops"},
    };
    auto user = makeUser();
    const std::string run = user->gameUniqueIdentifier().substr(0, 8);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string level = "fail" + std::to_string(n++);
        peer->clear();
        peer->answer("api", c.answer);
        user->submitScore(4000, level);
        settle();
        auto sent = calls("scores_add");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(levelsIn(sent[0].field("scores")), level);
        EXPECT_EQ(savedQueue(), level + " 4000 " + run + "\n");

        peer->clear();
        user->flushScoreQueue();
        settle();
        sent = calls("scores_add");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(levelsIn(sent[0].field("scores")), level);
        EXPECT_EQ(savedQueue(), "none");
    }
}

TEST_F(UserSession, TamperedQueueReadsEmpty)
{
    network = 0;
    auto user = makeUser();
    user->submitScore(1000, "a");
    const std::string path = folder.file(VexoUser::kSavedScoresFileName);
    std::string text;
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    const auto at = text.find("<string>");
    ASSERT_NE(at, std::string::npos);
    for (std::size_t i = at + 8; i < at + 40; ++i) text[i] = static_cast<char>(std::toupper(text[i]));
    std::ofstream(path) << text;
    EXPECT_EQ(user->queuedScoreSubmissions().items().size(), 0u);
    EXPECT_EQ(savedQueue(), "bad signature\n");
}

TEST_F(UserSession, ADamagedQueueIsKeptAsideOnceBeforeTheNextSaveAndAnIntactOneIsNot)
{
    network = 0;
    const std::string path = folder.file(VexoUser::kSavedScoresFileName);
    writeQueue(2);
    const std::string good = TestSupport::readFileBytes(path);
    ASSERT_NE(good.find("<key>signature</key>"), std::string::npos);
    std::string tampered = good;
    const std::size_t at = tampered.find("<string>") + 8;
    for (std::size_t i = at; i < at + 32; ++i) tampered[i] = static_cast<char>(std::toupper(tampered[i]));
    const std::string unsigned_ =
        std::regex_replace(good, std::regex("<key>signature</key>\\s*<string>[^<]*</string>"), "");
    ASSERT_NE(unsigned_, good);

    struct Case {
        const char* what;
        std::function<void()> make;
        std::optional<std::string> kept;  // the backup's bytes; none for an intact or missing queue
        std::string levels;               // the queue after two new scores
    };
    auto write = [&](std::string bytes) { return [&, bytes] { folder.write(VexoUser::kSavedScoresFileName, bytes); }; };
    const std::string garbage("\x00garbage\xff", 9);
    const Case cases[] = {
        {"missing", [] {}, std::nullopt, "new next"},
        {"intact", write(good), std::nullopt, "Q0 Q1 new next"},
        {"not a property list", write(garbage), garbage, "new next"},
        {"cut short", write(good.substr(0, good.size() / 2)), good.substr(0, good.size() / 2), "new next"},
        {"a signature that does not match", write(tampered), tampered, "new next"},
        {"no signature", write(unsigned_), unsigned_, "new next"},
        {"larger than any queue",
         [&] {
             folder.write(VexoUser::kSavedScoresFileName, good);
             ASSERT_EQ(::truncate(path.c_str(), VexoUser::kMaxQueueFileBytes + 1), 0);
         },
         "<large>", "new next"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "<fifo>", "new next"},
        {"a folder", [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, "<folder>", "new next"},
    };
    for (const Case& c : cases) {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.path().filename().string().rfind(VexoUser::kSavedScoresFileName, 0) == 0)
                std::filesystem::remove_all(entry.path());
        }
        c.make();
        auto user = makeUser();
        EXPECT_TRUE(backupsIn(folder.path()).empty()) << c.what << ": reading alone moves nothing";
        std::map<std::string, std::string> expected;
        if (c.kept) expected["backup"] = *c.kept;
        user->submitScore(1000, "new");
        EXPECT_EQ(backupsIn(folder.path()), expected) << c.what;
        // Moved aside once: the next save finds its own queue.
        user->submitScore(1001, "next");
        EXPECT_EQ(backupsIn(folder.path()), expected) << c.what;
        std::string levels;
        const PropertyList queue = user->queuedScoreSubmissions();
        for (const PropertyList& e : queue.items())
            levels += (levels.empty() ? "" : " ") + e.find("level")->asText();
        EXPECT_EQ(levels, c.levels) << c.what;
    }
    EXPECT_EQ(savedLevels(), "new next") << "the last queue as python reads it";
}

TEST_F(UserSession, AQueueDamagedWhileItsScoresAreSentIsKeptAsideNotCleared)
{
    auto user = makeUser();
    peer->answer("api", "format=xml delay=0.4 body=" + BackendTestSupport::percentEncoded(
        "<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict></dict></plist>"));
    user->submitScore(5000, "first");
    ASSERT_TRUE(user->scoreFlushInFlight());
    folder.write(VexoUser::kSavedScoresFileName, "damaged since");
    settle();
    EXPECT_EQ(calls("scores_add").size(), 1u);
    EXPECT_EQ(backupsIn(folder.path()), (std::map<std::string, std::string>{{"backup", "damaged since"}}));
    EXPECT_EQ(savedQueue(), "none");
}

TEST_F(UserSession, TheIdentityPageAndTheProfileAndNewsPagesWaitForTheNetwork)
{
    RecordingCookieStore store;
    VexoBackendConnectionManager::setCookieStore(&store);
    std::vector<std::string> shown;
    const VexoUser::WebView view = [&](const std::string& url) { shown.push_back(url); };

    network = 0;
    auto offline = makeUser();
    EXPECT_TRUE(store.loaded.empty()) << "no identity page while unreachable";
    EXPECT_FALSE(offline->displayUserProfile(view));
    EXPECT_FALSE(offline->displayNewsFeed(view));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(unreachable, (std::vector<std::string>{"checkUserAuthentication", "displayUserProfile:",
                                                     "displayNewsFeed:"}));
    EXPECT_TRUE(peer->log().empty()) << "nothing sent";

    network = 2;
    unreachable.clear();
    auto online = makeUser();
    ASSERT_EQ(store.loaded.size(), 1u);
    EXPECT_EQ(store.loaded[0].rfind(peer->webHost() + "/platform/auth/identcheck?d=", 0), 0u) << store.loaded[0];
    EXPECT_TRUE(online->displayUserProfile(view));
    EXPECT_TRUE(online->displayNewsFeed(view));
    EXPECT_FALSE(online->displayNewsFeed(nullptr)) << "no web view: nothing";
    EXPECT_EQ(shown, (std::vector<std::string>{VexoAppSettings::profileEndpoint(), VexoAppSettings::newsEndpoint()}));
    EXPECT_TRUE(unreachable.empty());
    VexoBackendConnectionManager::setCookieStore(nullptr);
}

TEST_F(UserSession, OfflineScoreSurvivesRestartAndIsSentOnce)
{
    network = 0;
    {
        auto user = makeUser();
        user->submitScore(31234, "L1_info", info({{"car", "jelly"}, {"level_hash", "h\"1"}}));
    }
    // A new start: still offline, the entry is on disk.
    network = 2;
    peer->clear();
    auto user = makeUser();
    EXPECT_TRUE(calls("scores_add").empty());
    user->flushScoreQueue();
    settle();
    user->flushScoreQueue();
    settle();
    const auto sent = calls("scores_add");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sig, "ok");
    EXPECT_EQ(sent[0].errors, "");
    const std::string scores = sent[0].field("scores");
    EXPECT_NE(scores.find("\"level_hash\":\"h\\\"1\""), std::string::npos) << scores;
    EXPECT_NE(scores.find("\"level\":\"L1_info\""), std::string::npos) << scores;
    EXPECT_EQ(savedQueue(), "none");
}

TEST_F(UserSession, OkForEarlierFlushKeepsLaterEntriesAndOldQueueIsNotReplayed)
{
    auto user = makeUser();
    peer->clear();
    // The first call answers late; a second score arrives meanwhile.
    peer->answer("api", "format=xml delay=0.4 body=" + BackendTestSupport::percentEncoded(
        "<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict></dict></plist>"));
    user->submitScore(5000, "first");
    std::string copy;
    {
        std::ifstream in(folder.file(VexoUser::kSavedScoresFileName), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        copy = s.str();
    }
    user->submitScore(6000, "second");
    EXPECT_TRUE(user->scoreFlushInFlight());
    settle();
    // Two calls, one after the other; each entry sent once.
    const auto sent = calls("scores_add");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].field("scores").find("first"), std::string::npos);
    EXPECT_EQ(sent[0].field("scores").find("second"), std::string::npos);
    EXPECT_EQ(sent[1].field("scores").find("first"), std::string::npos);
    EXPECT_NE(sent[1].field("scores").find("second"), std::string::npos);
    EXPECT_EQ(savedQueue(), "none");

    // The very file the backend took, put back, is not sent again.
    std::ofstream(folder.file(VexoUser::kSavedScoresFileName), std::ios::binary) << copy;
    auto restarted = makeUser();
    (void)restarted;
    EXPECT_EQ(restarted->queuedScoreSubmissions().items().size(), 0u);
}

TEST_F(UserSession, ServicesPassAnswersThrough)
{
    auto user = makeUser();
    peer->answerPlist("api", R"(<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict>
        <key>content</key><dict><key>scores</key><array><dict><key>rank</key><string>1</string></dict></array>
        <key>friends</key><array/></dict></dict></plist>)");
    user->leaderboardForLevel("L2");
    settle();
    peer->answerPlist("api", R"(<plist><dict><key>status</key><dict><key>code</key><integer>7</integer>
        <key>reason</key><string>nope</string></dict></dict></plist>)");
    user->leaderboardForLevel("L3");
    settle();
    EXPECT_EQ(boards, std::vector<std::string>{"L2:2"});
    EXPECT_EQ(failuresSeen, std::vector<std::string>{"L3:Error: nope (Error Code: 7)"});

    // Ticker: titles in order; a first element without "content" changes nothing.
    peer->answerPlist("web", R"(<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict>
        <key>data</key><array><dict><key>title</key><string>One</string><key>content</key><string>x</string></dict>
        <dict><key>nothing</key><string>y</string></dict><dict><key>title</key><string>Two</string></dict>
        </array></dict></plist>)");
    user->loadNewsTicker();
    settle();
    EXPECT_EQ(ticker, (std::vector<std::string>{"One", "Two"}));
    peer->answerPlist("web", R"(<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict>
        <key>data</key><array><dict><key>title</key><string>Three</string></dict></array></dict></plist>)");
    user->loadNewsTicker();
    settle();
    EXPECT_EQ(user->tickerStrings(), (std::vector<std::string>{"One", "Two"}));

    // Hostile answers: truncated, wrong types, too big; none crashes or is taken.
    failuresSeen.clear();
    peer->answer("api", "format=raw body=" + BackendTestSupport::percentEncoded("<?xml version=\"1.0\"?><plist><di"));
    user->leaderboardForLevel("T");
    settle();
    peer->answerPlist("api", "<plist><array><string>not a dictionary</string></array></plist>");
    user->leaderboardForLevel("W");
    settle();
    peer->answer("api", "format=raw size=2000000");
    user->leaderboardForLevel("H");
    settle();
    EXPECT_EQ(failuresSeen.size(), 3u);
    for (const auto& f : failuresSeen) EXPECT_NE(f.find("Error: (null) (Error Code: 0)"), std::string::npos) << f;

    // Downloads: a body, a 404, one over the cap.
    failuresSeen.clear();
    peer->answer("web", "format=raw body=GHOST");
    user->dataRequestWithURL(peer->webHost() + "/g_ghost.dat");
    pumpUntil([&] { return downloads.size() == 1; });
    peer->answer("web", "status=404 format=raw body=gone");
    user->dataRequestWithURL(peer->webHost() + "/h_ghost.dat");
    pumpUntil([&] { return failuresSeen.size() == 1; });
    peer->answer("web", "format=raw size=" + std::to_string(VexoUser::kMaxDownloadBytes + 1));
    user->dataRequestWithURL(peer->webHost() + "/big_ghost.dat");
    pumpUntil([&] { return failuresSeen.size() == 2; });
    EXPECT_EQ(downloads, std::vector<std::string>{"GHOST"});
    ASSERT_EQ(failuresSeen.size(), 2u);
    EXPECT_EQ(failuresSeen[0], "HTTP Request Code 404");
}

TEST_F(UserSession, AuthenticationNamesTheUserAndStoresIt)
{
    peer->answerPlist("api", R"(<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict>
        <key>authenticated</key><string>Ann</string><key>authenticated_id</key><string>42</string></dict></plist>)");
    auto user = makeUser();
    EXPECT_EQ(user->userName(), "Ann");
    EXPECT_EQ(user->playerID(), "42");
    EXPECT_EQ(user->profileLoadStatus(), 2);
    EXPECT_EQ(names, std::vector<std::string>{"Ann"});
    const auto auth = calls("authentic_user");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].field("authentic_status"), "no");
    EXPECT_EQ(calls("locale_settings").at(0).field("locale.language"), "en");

    // The next start, offline, takes the name from the defaults.
    network = 0;
    auto later = makeUser();
    EXPECT_EQ(later->userName(), "Ann");
    EXPECT_EQ(later->profileLoadStatus(), 1);
    EXPECT_EQ(unreachable.front(), "checkUserAuthentication");
}

} // namespace UserSessionTests
