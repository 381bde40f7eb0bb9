// The shell's backend bridge against the loopback peer: requests from the
// bus become backend calls, and the answers come back as messages.
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "Classes/BackendBridge.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Platform/UserDefaults.h"
#include "Plonko/GameSettings.h"
#include "Plonko/HashWrapper.h"
#include "Plonko/Message_AnalyticsCarChoiceEvent.h"
#include "Plonko/Message_AnalyticsLevelEvent.h"
#include "Plonko/Message_AnalyticsRaceGhostEvent.h"
#include "Plonko/Message_AnalyticsRewindEvent.h"
#include "Plonko/Message_NotifyLeaderboardFailed.h"
#include "Plonko/Message_NotifyLeaderboardForLevel.h"
#include "Plonko/Message_NotifyNewsTickerStrings.h"
#include "Plonko/Message_PostLevelTime.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/Message_UploadGhostRequest.h"
#include "Plonko/PlonkoMessageID.h"
#include "Vexo/Network/BackendFixture.h"
#include "Vexo/User/VexoJSON.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace BackendBridgeTests {

using BackendTestSupport::BackendFixture;
using BackendTestSupport::percentEncoded;
using BackendTestSupport::pumpUntil;
using Platform::PropertyList;
using Plonko::GameSettings;
namespace QC = QuivoConstant;

namespace {

// The bridge's answers leave over the broadcast bus, so the tests read them here. Ids and ticker
// lists pile up in order of arrival, while the board and the failure text hold only the latest
// answer of their kind.
class Recorder : public Orvane::MessageReceiver {
public:
    Recorder() : MessageReceiver(Orvane::MC_PLATFORM) {}
    bool messageRx(const Orvane::Message& m) override
    {
        ids.push_back(m.getID());
        // The type of the message decides here, not its id. The boards are copied out of the
        // message, so a test can read them long after the delivery has ended.
        if (auto* r = dynamic_cast<const Plonko::Message_NotifyLeaderboardForLevel*>(&m)) board = *r->mResult;
        if (auto* r = dynamic_cast<const Plonko::Message_NotifyLeaderboardFailed*>(&m)) failure = r->mFailureText;
        if (auto* r = dynamic_cast<const Plonko::Message_NotifyNewsTickerStrings*>(&m)) ticker.push_back(r->mStrings);
        return false;
    }
    // Looks through everything received since the ids were last cleared. A test that waits twice
    // for the same id must clear the list in between, or the second wait ends at once on the old
    // answer.
    bool saw(int id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    std::vector<int> ids;
    Plonko::Message_NotifyLeaderboardForLevel::Leaderboards board;
    std::string failure;
    std::vector<std::vector<std::string>> ticker;
};

// In these answers status code 1 is success. Any test that needs a refusal uses code 5 with a
// reason, and both parts show up in the failure text the leaderboard test expects.
const char* const kOk = "<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict></dict></plist>";
const char* const kRefused =
    "<plist><dict><key>status</key><dict><key>code</key><integer>5</integer><key>reason</key>"
    "<string>no</string></dict></dict></plist>";

// Runs a real bridge in surroundings the test controls. A test puts a message in through rx(),
// scripts the peer's answers beforehand, pumps until the calls are done, and then looks at the
// recorder, the peer's log or the shown pages.
class Bridge : public BackendFixture {
protected:
    // The base fixture comes first because the peer is used further down. Calls made by start()
    // itself are waited for and then wiped from the peer's log, so a test that reads log entry 0
    // sees its own first request.
    void SetUp() override
    {
        BackendFixture::SetUp();
        GameSettings::UserStoreBasePath = folder.path();
        BackendBridge::Environment env;
        env.defaults = &defaults;
        // The hooks read the fixture's fields each time they are called, so a test changes the
        // network or the clock by plain assignment, even after the bridge has started.
        env.networkStatus = [this] { return network; };
        env.userStorePath = folder.path();
        env.steadySeconds = [this] { return now; };
        env.showWebPage = [this](const std::string& url) { pages.push_back(url); };
        bridge = std::make_unique<BackendBridge>(env);
        bridge->start();
        settle();
        peer->clear();
    }

    // The bridge goes before the base fixture is torn down, while the defaults it was given a
    // pointer to and the fields its hooks read still exist.
    void TearDown() override
    {
        bridge.reset();
        BackendFixture::TearDown();
    }

    // Returns when no backend call is in flight. A call that is only started by the handling of an
    // earlier answer may need a second settle(), as in the ghost upload test.
    static void settle() { pumpUntil([] { return VexoBackendResponse::inFlightCount() == 0; }, 10.0); }

    // Sends a message to the bridge as the dispatcher would.
    std::optional<bool> rx(const Orvane::Message& msg) { return bridge->messageRx(msg); }

    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before its path is handed out. Binary mode keeps the bytes as given.
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
        return folder.file(name);
    }

    // Counts the metadata and the data upload alike, since both use the same method name. The
    // count covers only requests logged since the last peer->clear().
    int uploads()
    {
        int n = 0;
        for (const auto& r : peer->log()) n += r.field("method") == "upload_ghostdata";
        return n;
    }

    // Must stay ahead of defaults, whose initializer already asks the folder for a path. Members
    // are built in the order of declaration.
    TestSupport::TempFolder folder;
    Platform::UserDefaults defaults{folder.file("defaults.plist")};
    // The tests use 2 for a reachable network and 0 for being offline.
    int network = 2;
    // The bridge's clock in seconds. It moves only when a test assigns it, so limits of minutes or
    // hours are tested to the millisecond without waiting.
    double now = 0.0;
    std::vector<std::string> pages;
    Recorder recorder;
    std::unique_ptr<BackendBridge> bridge;
};

// The type is a plain int so that the table can pass numbers such as 9. The table expects 9 to be
// reported as "Won", just as 0 is.
std::shared_ptr<Orvane::Message> levelEvent(int type, int played, int won, int secrets, int best)
{
    auto m = std::make_shared<Plonko::Message_AnalyticsLevelEvent>(
        "L1", static_cast<Plonko::Message_AnalyticsLevelEvent::EventType>(type));
    m->mTimesPlayed = played;
    m->mTimesFinished = won;
    m->mTimesSecretFound = secrets;
    m->mBestTime = best;
    return m;
}

} // namespace

// The mapping from message to event is a static function, so this test needs no bridge, peer or
// network.
TEST(BackendBridgeAnalytics, CategoryThirtyTwoTable)
{
    struct Case {
        std::shared_ptr<Orvane::Message> msg;
        const char* name;  // "" for no event
        const char* context;
    };
    // Two rows differ in the material's flags: with (false, true) the file name is hidden behind
    // "Custom", with (true, false) "red.png" is reported as it is. The last two rows are plain
    // messages in the analytics category that must give no event.
    const Case cases[] = {
        {levelEvent(0, 3, 2, 1, 9000), "Level",
         "{\"Action\":\"Won\",\"Level\":\"L1\",\"TimesPlayed\":3,\"TimesWon\":2,\"TimesSecretFound\":1,\"BestTime\":9000}"},
        {levelEvent(9, 0, 0, 0, 0), "Level",
         "{\"Action\":\"Won\",\"Level\":\"L1\",\"TimesPlayed\":0,\"TimesWon\":0,\"TimesSecretFound\":0,\"BestTime\":0}"},
        {levelEvent(3, 0, 0, 0, 0), "Level",
         "{\"Action\":\"OutOfBounds\",\"Level\":\"L1\",\"TimesPlayed\":0,\"TimesWon\":0,\"TimesSecretFound\":0,"
         "\"BestTime\":0}"},
        {std::make_shared<Plonko::Message_AnalyticsCarChoiceEvent>("jelly", Plonko::MaterialInfo("mine.png", false, true)), "CarChoice",
         "{\"Car\":\"jelly\",\"Material\":\"Custom\"}"},
        {std::make_shared<Plonko::Message_AnalyticsCarChoiceEvent>("jelly", Plonko::MaterialInfo("red.png", true, false)), "CarChoice",
         "{\"Car\":\"jelly\",\"Material\":\"red.png\"}"},
        {std::make_shared<Plonko::Message_AnalyticsRewindEvent>(Plonko::Message_AnalyticsRewindEvent::ET_REWINDED, "L2"), "Rewind",
         "{\"Action\":\"Rewinded\",\"Level\":\"L2\"}"},
        {std::make_shared<Plonko::Message_AnalyticsRewindEvent>(
             static_cast<Plonko::Message_AnalyticsRewindEvent::EventType>(1), "L2"), "Rewind",
         "{\"Action\":\"ExitedWithoutUsing\",\"Level\":\"L2\"}"},
        {std::make_shared<Plonko::Message_AnalyticsRaceGhostEvent>(1), "RaceGhost",
         "{\"GhostType\":\"GhostFromGlobalLeaderboard\"}"},
        {std::make_shared<Plonko::Message_AnalyticsRaceGhostEvent>(0), "RaceGhost",
         "{\"GhostType\":\"GhostFromFriendList\"}"},
        {std::make_shared<Orvane::Message>(Orvane::MC_ANALYTICS, 15), "", ""},
        {std::make_shared<Orvane::Message>(Orvane::MC_ANALYTICS, 22), "", ""},
    };
    for (const Case& c : cases) {
        std::string name;
        PropertyList context;
        const bool event = BackendBridge::analyticsEventFor(*c.msg, name, context);
        // An empty expected name has the terminator as its first character, so the comparison asks
        // for a false result. The id is printed because the rows have no label of their own.
        EXPECT_EQ(event, *c.name != '\0') << c.msg->getID();
        if (!event) continue;
        EXPECT_EQ(name, c.name);
        // Comparing the JSON text checks more than the values: the order of the keys and numbers
        // being written without quotes count too.
        EXPECT_EQ(VexoJSON::JSONStringFromDictionary(context), c.context);
    }
}

// The peer lists its scores out of order, with a tie at rank 2 and two times that do not fit.
// Friends arrive under key 1 and the general scores under key 0.
TEST_F(Bridge, LeaderboardAnswerKeepsTiesAndBothLists)
{
    peer->answerPlist("api", R"(<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict>
      <key>content</key><dict>
        <key>friends</key><array><dict><key>rank</key><string>1</string><key>name</key><string>Ann</string>
          <key>score</key><string>61234</string><key>ghost</key><string>https://g/a_ghost.dat</string></dict></array>
        <key>scores</key><array>
          <dict><key>rank</key><string>2</string><key>name</key><string>Cy</string><key>score</key><string>70000</string></dict>
          <dict><key>rank</key><string>1</string><key>name</key><string>Bob</string><key>score</key><string>60000</string></dict>
          <dict><key>rank</key><string>2</string><key>name</key><string>Di</string><key>score</key><string>70000</string></dict>
          <dict><key>rank</key><string>3</string><key>name</key><string>Ed</string><key>score</key><string>99999999999</string></dict>
          <dict><key>rank</key><string>4</string><key>name</key><string>Flo</string><key>score</key><string>-5</string></dict>
        </array></dict></dict></plist>)");
    EXPECT_EQ(rx(Plonko::Message_RequestLeaderboardForLevel("L1.xml")), std::optional<bool>(true));
    pumpUntil([&] { return recorder.saw(QC::MID_LEADERBOARD_RESULT); });
    // Both keys are asserted before they are indexed, because operator[] would quietly add an
    // empty board for a missing one.
    ASSERT_EQ(recorder.board.count(1), 1u);
    ASSERT_EQ(recorder.board.count(0), 1u);
    const auto& friends = recorder.board[1];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends.begin()->second.mPlayerName, "Ann");
    EXPECT_EQ(friends.begin()->second.mTimeText, GameSettings::timeToString(61234, false));
    EXPECT_EQ(friends.begin()->second.mGhostURL, "https://g/a_ghost.dat");
    std::vector<std::string> order;
    // Rank and name are joined so that one comparison shows order and ties. Bob comes first
    // although he was sent second, and Cy stays ahead of Di at rank 2, as the peer sent them.
    for (const auto& [rank, entry] : recorder.board[0]) order.push_back(std::to_string(rank) + entry.mPlayerName);
    EXPECT_EQ(order, (std::vector<std::string>{"1Bob", "2Cy", "2Di", "3Ed", "4Flo"}));
    // A time out of range shows as the nearest time there is, never as a negative one.
    EXPECT_EQ(recorder.board[0].find(3)->second.mTimeText, GameSettings::timeToString(INT_MAX, false));
    // The score of -5 is raised to zero before it is formatted.
    EXPECT_EQ(recorder.board[0].find(4)->second.mTimeText, "0:00.000");
    EXPECT_EQ(peer->log().at(0).field("level"), "L1.xml");

    // The second request is refused. It waits for a different id, so the recorder needs no
    // clearing, and the text is put together from the answer's reason "no" and its code 5.
    peer->answerPlist("api", kRefused);
    rx(Plonko::Message_RequestLeaderboardForLevel("L2.xml"));
    pumpUntil([&] { return recorder.saw(QC::MID_LEADERBOARD_FAILED); });
    EXPECT_EQ(recorder.failure, "Error: no (Error Code: 5)");
}

// An upload is two calls in a fixed order, first the metadata and then the replay data. The
// outcome is read from the log, and the number of calls shows at which step it stopped.
TEST_F(Bridge, GhostUploadMatrix)
{
    const std::string meta = writeFile("g.meta", "META");
    const std::string zip = writeFile("g.zip", std::string("PK\x03\x04", 4) + "replay");
    // A refused metadata call ends the upload after one request. A missing data file also gives
    // one, because the metadata has already gone out by the time the file is needed.
    const struct {
        const char* metaAnswer;
        const char* dataAnswer;  // null: never asked
        const char* dataPath;
        const char* expected;
        int calls;
    } cases[] = {
        {kOk, kOk, "g.zip", "ghostUploadSuccess: L_info_x", 2},
        {kOk, kRefused, "g.zip", "ghostUploadFail: L_info_x", 2},
        {kRefused, nullptr, "g.zip", "ghostUploadFail: L_info_x", 1},
        {kOk, nullptr, "missing.zip", "ghostUploadFail: L_info_x", 1},
    };
    for (const auto& c : cases) {
        peer->clear();
        peer->answerPlist("api", c.metaAnswer);
        // The peer's answers are used up in order, so the second one belongs to the data upload.
        // It is left out where that call must not happen.
        if (c.dataAnswer != nullptr) peer->answerPlist("api", c.dataAnswer);
        // A new capture for each case. Three cases expect the same failure line, and one left from
        // an earlier case would satisfy the check.
        TestSupport::LogCapture log;
        // A level whose own name holds "_info" is told from its metadata by the whole name.
        rx(Plonko::Message_UploadGhostRequest("L_info_x", "car", meta, folder.file(c.dataPath), "lh", "ch", 1234));
        // The data upload begins only once the metadata has been answered, so the first wait may
        // end between the two calls. The second wait covers the data upload.
        settle();
        settle();
        EXPECT_TRUE(log.has(c.expected)) << c.expected << "\n" << log.text();
        const int sent = uploads();
        EXPECT_EQ(sent, c.calls);
        const auto requests = peer->log();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].field("level"), "L_info_x_info");
        EXPECT_EQ(requests[0].field("time"), "1234");
        // "META" is four bytes long, so the length shows that the metadata file went out first and
        // not the ten-byte replay file.
        EXPECT_EQ(requests[0].files.at(0).length, 4u);
        if (c.calls == 2) {
            EXPECT_EQ(requests[1].field("level"), "L_info_x");
        }
    }
    (void)zip;

    // Offline, or with an unreadable metadata file: failed at once.
    network = 0;
    TestSupport::LogCapture log;
    rx(Plonko::Message_UploadGhostRequest("Off", "car", meta, zip, "lh", "ch", 1));
    // There is no settle() before this check: the failure has to be logged within the delivery of
    // the request.
    EXPECT_TRUE(log.has("ghostUploadFail: Off"));
}

// The limit counts from the start of the upload. At 190.0 s exactly 180 s have passed and the mark
// stays; at 190.001 s the limit is exceeded and the mark is cleared. The bridge checks this when
// the busy message arrives.
TEST_F(Bridge, UploadWatchdogAtOneHundredEightySeconds)
{
    const std::string meta = writeFile("g.meta", "META");
    // The upload starts at 10 s and its answers have not come yet.
    now = 10.0;
    rx(Plonko::Message_UploadGhostRequest("L", "car", meta, meta, "lh", "ch", 1));
    for (const auto& [at, fails] : std::vector<std::pair<double, bool>>{{190.0, false}, {190.001, true}}) {
        now = at;
        // Set by hand before each busy message, so what is left afterwards is the effect of that
        // message alone.
        GameSettings::GhostUploadInProgress = true;
        rx(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_GHOST_UPLOAD_BUSY));
        EXPECT_EQ(GameSettings::GhostUploadInProgress, !fails) << at;
    }
    // Offline, the watchdog clears the mark at once.
    network = 0;
    // Back to one second after the start, so the time limit cannot be what clears the mark.
    now = 11.0;
    GameSettings::GhostUploadInProgress = true;
    rx(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_GHOST_UPLOAD_BUSY));
    EXPECT_FALSE(GameSettings::GhostUploadInProgress);
    // Lets the calls of the upload come to an end while the bridge still exists.
    settle();
}

// A friend's ghost is two downloads: the metadata, whose address is made by turning "_ghost.dat"
// into "_info_ghost.dat", and then the replay itself. An address without that ending is refused
// before anything is requested.
TEST_F(Bridge, FriendGhostDownloadAndItsRefusals)
{
    // The first four bytes are the signature of a zip file, which the second case's answer lacks.
    // No byte is zero, so passing the text on as a C string keeps all of it.
    const std::string zip = std::string("PK\x03\x04", 4) + "replay bytes";
    const struct {
        const char* path;
        const char* meta;   // the peer's answers, in order (null: none)
        const char* data;
        int expected;
    } cases[] = {
        {"/f/ann_ghost.dat", "META", zip.c_str(), QC::MID_GHOST_DOWNLOADED},
        {"/f/ann_ghost.dat", "META", "not a zip", QC::MID_GHOST_DOWNLOAD_FAILED},
        {"/f/ann.bin", nullptr, nullptr, QC::MID_GHOST_DOWNLOAD_FAILED},
    };
    for (const auto& c : cases) {
        peer->clear();
        // The last two cases wait for the same failure id, so the third would otherwise pass on
        // the second one's message.
        recorder.ids.clear();
        // A file left by the successful case would make the next one look successful too.
        std::filesystem::remove(folder.file("ghostDL.bin"));
        if (c.meta != nullptr) peer->answer("web", std::string("format=raw body=") + percentEncoded(c.meta));
        if (c.data != nullptr) peer->answer("web", "format=raw body=" + percentEncoded(c.data));
        rx(Plonko::Message_SendURL(peer->webHost() + c.path, QC::MID_DOWNLOAD_GHOST));
        pumpUntil([&] { return recorder.saw(c.expected); });
        EXPECT_TRUE(recorder.saw(c.expected)) << c.path;
        const auto requests = peer->log();
        if (c.meta == nullptr) {
            EXPECT_TRUE(requests.empty());
            continue;
        }
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].path, "/f/ann_info_ghost.dat");
        EXPECT_EQ(requests[1].path, "/f/ann_ghost.dat");
        EXPECT_EQ(std::filesystem::exists(folder.file("ghostDL.bin")), c.expected == QC::MID_GHOST_DOWNLOADED);
        // The address of the replay is kept only while a download runs and must be empty after
        // success and failure alike.
        EXPECT_TRUE(bridge->ghostDownloadBinaryURL().empty());
    }
}

// The first request is answered twice, once with what is there already, which is nothing, and
// again when the lines have loaded. The second item has no content text and still counts, since
// the titles are what is shown.
TEST_F(Bridge, NewsTickerFetchedAndRefreshedAfterSixHours)
{
    peer->answerPlist("web", R"(<plist><dict><key>status</key><dict><key>code</key><integer>1</integer></dict>
        <key>data</key><array><dict><key>title</key><string>Hello</string><key>content</key><string>c</string></dict>
        <dict><key>title</key><string>World</string></dict></array></dict></plist>)");
    rx(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_NEWS_TICKER_REQUEST));
    pumpUntil([&] { return recorder.ticker.size() == 2; });
    ASSERT_EQ(recorder.ticker.size(), 2u);
    EXPECT_TRUE(recorder.ticker[0].empty());  // answered at once, empty
    EXPECT_EQ(recorder.ticker[1], (std::vector<std::string>{"Hello", "World"}));

    // Kept lines answer at once; a reload only after more than six hours.
    auto tickerCalls = [&] {
        int n = 0;
        for (const auto& r : peer->log()) n += r.field("method") == "news_ticker";
        return n;
    };
    // The first load happened at time 0 and is still in the peer's log, hence one call to begin
    // with. 21600 s is exactly six hours and asks for nothing new; a millisecond more does. The
    // kept lines are still sent in both steps.
    for (const auto& [at, calls] : std::vector<std::pair<double, int>>{{21600.0, 1}, {21600.001, 2}}) {
        now = at;
        rx(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_NEWS_TICKER_REQUEST));
        settle();
        EXPECT_EQ(recorder.ticker.back().size(), 2u);
        EXPECT_EQ(tickerCalls(), calls) << at;
    }
}

// A posted level time reaches the backend with the digests of the very car
// and level it was driven with: HMAC-SHA1 under the API secret of the file's
// text and the fixed text, as python's hmac computes them at the peer. Two
// cars and two levels (one of each only in the user store), so a swapped,
// constant or misplaced digest shows.
TEST_F(Bridge, PostedTimeCarriesTheDigestsOfItsCarAndLevel)
{
    // Puts the settings and the keys back however the test ends.
    struct Restore {
        std::string content = GameSettings::ContentBasePath;
        std::string level = GameSettings::SelectedLevel;
        std::string car = GameSettings::SelectedCar;
        // The fields took the old values when the object was made, which is why it stands ahead of
        // the first change below. The destructor also runs when an ASSERT leaves the test early.
        ~Restore()
        {
            Plonko::HashWrapper::clearKeys();
            unsetenv("PLONKO_API_SECRET");
            unsetenv("PLONKO_CONTENT_HASH_TEXT");
            GameSettings::ContentBasePath = content;
            GameSettings::SelectedLevel = level;
            GameSettings::SelectedCar = car;
        }
    } restore;
    GameSettings::ContentBasePath = folder.file("content");
    setenv("PLONKO_API_SECRET", BackendTestSupport::BackendPeer::kApiSecret, 1);
    setenv("PLONKO_CONTENT_HASH_TEXT", BackendTestSupport::kQueueSignatureText, 1);
    // Cleared after both variables are set, so that no key kept from an earlier test is used in
    // place of these.
    Plonko::HashWrapper::clearKeys();
    // Writes the file and hands its text back, so each row of the table below creates its files
    // while it is built and keeps the exact text for the expected digest.
    auto put = [this](const std::string& relative, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(folder.file(relative)).parent_path());
        std::ofstream(folder.file(relative), std::ios::binary) << text;
        return text;
    };
    const struct {
        const char* level;
        const char* car;
        std::string levelText;
        std::string carText;
    } cases[] = {
        {"L1", "a.car", put("content/ScenesCompiled/L1", "level one\n"), put("content/Cars/a.car", "car a\n")},
        {"L2", "b.car", put("Scenes/L2", "level two, from the user store\n"), put("Cars/b.car", "car b\n")},
    };
    // The value of a key in the one entry of a "scores" text.
    auto valueOf = [](const std::string& scores, const std::string& key) {
        // The closing quote and the colon are part of the search, so "level" does not stop at
        // "level_hash". For "car":"a.car" the value runs from behind the opening quote to the next
        // one and gives a.car.
        const std::string quoted = "\"" + key + "\":\"";
        const auto at = scores.find(quoted);
        if (at == std::string::npos) return std::string("<absent>");
        const auto from = at + quoted.size();
        return scores.substr(from, scores.find('"', from) - from);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        peer->clear();
        GameSettings::SelectedLevel = c.level;
        GameSettings::SelectedCar = c.car;
        rx(Plonko::Message_PostLevelTime(31250));
        settle();
        std::string scores;
        for (const auto& r : peer->log()) {
            if (r.field("method") == "scores_add") scores = r.field("scores");
        }
        // Stays empty if no scores_add call was made, and the checks below would then say nothing
        // useful.
        ASSERT_FALSE(scores.empty());
        EXPECT_EQ(valueOf(scores, "level"), c.level);
        EXPECT_EQ(valueOf(scores, "car"), c.car);
        const std::string secret = BackendTestSupport::BackendPeer::kApiSecret;
        const std::string levelHash = peer->hmac(secret, c.levelText + BackendTestSupport::kQueueSignatureText);
        const std::string carHash = peer->hmac(secret, c.carText + BackendTestSupport::kQueueSignatureText);
        // A SHA-1 digest has 20 bytes, which Base64 writes as seven groups of four, 28 characters.
        // This rules out an empty digest from the peer matching an equally empty field.
        ASSERT_EQ(levelHash.size(), 28u);
        EXPECT_EQ(valueOf(scores, "level_hash"), levelHash);
        EXPECT_EQ(valueOf(scores, "car_hash"), carHash);
    }
}

TEST_F(Bridge, ProfileAndNewsOpenOnlyWhenTheNetworkIsReachable)
{
    const struct {
        int network;
        int id;
        std::string page;  // empty: not shown, left to the shell's notice
    } cases[] = {
        {2, QC::MID_SHOW_USER_PROFILE, VexoAppSettings::profileEndpoint()},
        {2, QC::MID_SHOW_NEWS, VexoAppSettings::newsEndpoint()},
        {0, QC::MID_SHOW_USER_PROFILE, ""},
        {0, QC::MID_SHOW_NEWS, ""},
    };
    for (const auto& c : cases) {
        network = c.network;
        pages.clear();
        const std::optional<bool> consumed = rx(Orvane::Message(Orvane::MC_PLATFORM, c.id));
        // No value means that the bridge leaves the request to the shell; true means that it has
        // shown the page and the request is done with.
        EXPECT_EQ(consumed, c.page.empty() ? std::nullopt : std::optional<bool>(true)) << c.network << " " << c.id;
        EXPECT_EQ(pages, c.page.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.page});
    }
}

// Follows one chain of states: the start queues the registration page, the end of the splash shows
// it and queues the sign-in, and taking the sign-in empties that queue. The bridge was already
// started in SetUp().
TEST_F(Bridge, FirstRunWaitsForTheSplashThenOpensOnce)
{
    // The start found no user: the registration page was asked for during the splash.
    EXPECT_TRUE(bridge->firstRunQueued());
    EXPECT_TRUE(pages.empty());
    rx(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_SPLASH_DONE));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], VexoAppSettings::firstRunEndpoint());
    EXPECT_TRUE(bridge->gameCenterQueued());
    EXPECT_FALSE(bridge->firstRunQueued());
    // The page's host takes the waiting sign-in when the page closes: once.
    EXPECT_TRUE(bridge->takeGameCenterQueued());
    EXPECT_FALSE(bridge->takeGameCenterQueued());
    // Shown once: a later score does not ask again.
    rx(Plonko::Message_RequestLeaderboardForLevel("x"));
    settle();
    EXPECT_EQ(pages.size(), 1u);

    // Offline, the registration request is skipped.
    network = 0;
    rx(Orvane::Message(Orvane::MC_PLATFORM, QC::MID_SHOW_REGISTRATION));
    EXPECT_EQ(pages.size(), 1u);
}

} // namespace BackendBridgeTests
