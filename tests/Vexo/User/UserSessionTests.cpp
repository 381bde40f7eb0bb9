// The user session and its score queue against the loopback peer; the saved
// queue is read back by python's plistlib and hashlib, not by the client.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Vexo/Network/BackendFixture.h"
#include "Platform/Crypto.h"
#include "Platform/UserDefaults.h"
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
    pumpUntil([&] { return failuresSeen.size() == 2; }, 20.0);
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
