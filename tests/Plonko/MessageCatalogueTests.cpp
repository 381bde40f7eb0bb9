// The message catalogue: each class's category, id and payload as a receiver
// on the bus reads them, and answers given from inside a request's delivery.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plonko/Achievements/Message_AchievementUnlocked.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsCarChoiceEvent.h"
#include "Plonko/Message_AnalyticsCarSkinEvent.h"
#include "Plonko/Message_AnalyticsLevelEvent.h"
#include "Plonko/Message_AnalyticsMainMenuEvent.h"
#include "Plonko/Message_AnalyticsMySoundsEvent.h"
#include "Plonko/Message_AnalyticsRaceGhostEvent.h"
#include "Plonko/Message_AnalyticsRateAppEvent.h"
#include "Plonko/Message_AnalyticsReplayEvent.h"
#include "Plonko/Message_AnalyticsRewindEvent.h"
#include "Plonko/Message_ExportMaterialToPhotos.h"
#include "Plonko/Message_ExportMaterialToPhotosCompleted.h"
#include "Plonko/Message_FramerateCritical.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_NotifyFacebookLogin.h"
#include "Plonko/Message_NotifyLeaderboardFailed.h"
#include "Plonko/Message_NotifyLeaderboardForLevel.h"
#include "Plonko/Message_NotifyMicrophoneConnection.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_NotifyNewsTickerStrings.h"
#include "Plonko/Message_PostLevelTime.h"
#include "Plonko/Message_ProgressIndicator.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendRecommendEmail.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "Plonko/Message_ShowSimpleWebView.h"
#include "Plonko/Message_StartExportPDF.h"
#include "Plonko/Message_TextRequest.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/Message_UploadGhostRequest.h"
#include "Plonko/Message_VersionStringResult.h"
#include "Plonko/ProgressDatabaseTestHelpers.h"
#include "support/LogCapture.h"

namespace MessageCatalogueTests {

using namespace Plonko;
using Orvane::Message;

namespace {

// Collects what a receiver on the bus reads during delivery: the category, the
// id and a text made of the payload (read through the class the id implies).
class PayloadReader : public Orvane::MessageReceiver {
public:
    // MC_ALL takes in both categories of the table, 16 and 32. No other registration call is made:
    // constructing the receiver is what puts it on the bus.
    PayloadReader() : Orvane::MessageReceiver(Orvane::MC_ALL) {}
    // Runs inside messageTx, while the message is sure to exist, so everything wanted later is
    // copied into the members here and no reference to the message is kept. Returning true marks
    // the message as consumed.
    bool messageRx(const Message& m) override
    {
        category = m.mCategory;
        id = m.mID;
        payload = describe ? describe(m) : "";
        return true;
    }
    // Must be set to the reader of the expected class before a message is sent. While it is empty,
    // the payload is recorded as an empty string.
    std::function<std::string(const Message&)> describe;
    // -1 is neither a category nor an id in the table, so a first message that never arrives can't
    // pass for a match.
    int category = -1;
    int id = -1;
    std::string payload;
};

// Checks the class behind a message at run time, so a message sent with the right id but built
// from another class fails the test. The reference points into the message itself and is good only
// as long as that message lives.
template <class T>
const T& as(const Message& m)
{
    const T* typed = dynamic_cast<const T*>(&m);
    EXPECT_NE(typed, nullptr);
    return *typed;
}

// Writes flags as words, so in a text such as "l 1 true" the flag can't be mistaken for the number
// beside it.
std::string b(bool v)
{
    return v ? "true" : "false";
}

// One message class with what a receiver should read from it. A row holds a factory and not the
// message, because the table is filled from an initializer list, which copies its elements: a
// std::function can be copied, a unique_ptr can't. It also delays building the message until the
// loop reaches its row.
struct Row {
    std::function<std::unique_ptr<Message>()> make;
    // Category and id stand in the table as plain numbers, not as the constants the classes use,
    // so a constant that changes its value makes its row fail.
    int category;
    int id;
    std::function<std::string(const Message&)> describe;
    // The text describe should produce. It also labels the row in the failure output, as rows have
    // no name of their own.
    std::string payload;
};

TEST(MessageCatalogue, EveryClassCarriesItsCategoryIdAndPayload)
{
    // Message_PostLevelTime is given only a time and takes level and car from these two statics
    // when it is built. They must be set before the loop calls the factories, or its row won't
    // read "lvl.scene 9.car 41234".
    GameSettings::SelectedLevel = "lvl.scene";
    GameSettings::SelectedCar = "9.car";
    // Two boards: number 1 holds a single entry under the key 2, and number 0 is created empty
    // just by being indexed. The row for this message therefore expects a size of 2 but reads only
    // one entry.
    auto boards = std::make_shared<Message_NotifyLeaderboardForLevel::Leaderboards>();
    (*boards)[1].insert({2u, LeaderboardEntry{"ann", "0:41.000", "http://x/a_ghost.dat"}});
    (*boards)[0];

    // Each row lists the factory, category, id, payload reader and expected text, in the order of
    // Row's members. A new message class needs a row of its own here; nothing finds it otherwise.
    const std::vector<Row> rows = {
        {[] { return std::make_unique<Orvane::Message_AchievementUnlocked>("ACH_X", 100.0f); }, 16, 0,
         [](const Message& m) {
             // std::to_string writes a float with six decimals, which is why 100.0f is expected as
             // "100.000000".
             auto& t = as<Orvane::Message_AchievementUnlocked>(m);
             return t.mAchievementID + " " + std::to_string(t.mPercentComplete);
         },
         "ACH_X 100.000000"},
        {[] { return std::make_unique<Message_TextRequest>("Name?", "FLIPBOOK"); }, 16, 2,
         [](const Message& m) { auto& t = as<Message_TextRequest>(m); return t.mPrompt + "/" + t.mDefaultText; },
         "Name?/FLIPBOOK"},
        {[] { return std::make_unique<Message_TextResult>("typed"); }, 16, 3,
         [](const Message& m) { return as<Message_TextResult>(m).mText; }, "typed"},
        {[] { return std::make_unique<Message_StartExportPDF>("doc"); }, 16, 6,
         [](const Message& m) { return as<Message_StartExportPDF>(m).mName; }, "doc"},
        {[] { auto p = std::make_unique<Message_ProgressIndicator>(); p->mShow = true; return p; }, 16, 10,
         [](const Message& m) { return b(as<Message_ProgressIndicator>(m).mShow); }, "true"},
        {[] { return std::make_unique<Message_AnalyticsReplayEvent>("l", Message_AnalyticsReplayEvent::ET_SAVED, true); },
         32, 12,
         [](const Message& m) {
             // The event type is printed as its number, so the row also pins the enumerator's
             // value: ET_SAVED is 1.
             auto& t = as<Message_AnalyticsReplayEvent>(m);
             return t.mLevel + " " + std::to_string(t.mEventType) + " " + b(t.mInGame);
         },
         "l 1 true"},
        {[] { return std::make_unique<Message_AnalyticsCarChoiceEvent>("8.car", MaterialInfo("3.png", false, true)); },
         32, 13,
         [](const Message& m) {
             // The message carries parts of the MaterialInfo as fields of its own. The two flags
             // are given opposite values, false for built in and true for editable, so mixing them
             // up would change the text.
             auto& t = as<Message_AnalyticsCarChoiceEvent>(m);
             return t.mCar + " " + t.mMaterialFilename + " " + b(t.mMaterialBuiltIn) + " " + b(t.mMaterialEditable);
         },
         "8.car 3.png false true"},
        {[] { return std::make_unique<Message_AnalyticsMainMenuEvent>("Play", 3); }, 32, 16,
         [](const Message& m) {
             // Button text first, then the id given as the second argument.
             auto& t = as<Message_AnalyticsMainMenuEvent>(m);
             return t.mButtonText + " " + std::to_string(t.mButtonID);
         },
         "Play 3"},
        {[] { return std::make_unique<Message_AnalyticsMySoundsEvent>(Message_AnalyticsMySoundsEvent::ET_RECORDED_SOUND,
                                                                      "HIT"); },
         32, 17,
         [](const Message& m) {
             // ET_RECORDED_SOUND must be 1. The sound name is passed second and read back
             // unchanged.
             auto& t = as<Message_AnalyticsMySoundsEvent>(m);
             return std::to_string(t.mEventType) + " " + t.mSoundName;
         },
         "1 HIT"},
        {[] { return std::make_unique<Message_AnalyticsRewindEvent>(Message_AnalyticsRewindEvent::ET_REWINDED, "l"); },
         32, 18,
         [](const Message& m) {
             // The constructor takes the event type before the level here, the other way round
             // from the replay event. ET_REWINDED must be 2.
             auto& t = as<Message_AnalyticsRewindEvent>(m);
             return std::to_string(t.mEventType) + " " + t.mLevel;
         },
         "2 l"},
        {[] { return std::make_unique<Message_AnalyticsRateAppEvent>("RemindLater"); }, 32, 19,
         [](const Message& m) { return as<Message_AnalyticsRateAppEvent>(m).mAnswer; }, "RemindLater"},
        {[] { return std::make_unique<Message_AnalyticsRaceGhostEvent>(1); }, 32, 20,
         [](const Message& m) { return std::to_string(as<Message_AnalyticsRaceGhostEvent>(m).mGhostType); }, "1"},
        {[] { return std::make_unique<Message_FramerateCritical>(true); }, 16, 21,
         [](const Message& m) { return b(as<Message_FramerateCritical>(m).mCritical); }, "true"},
        {[] { return std::make_unique<Message_ShowSimpleWebView>("flipbook.html"); }, 16, 22,
         [](const Message& m) { return as<Message_ShowSimpleWebView>(m).mPageName; }, "flipbook.html"},
        {[] { return std::make_unique<Message_SendURL>("https://a.example/", QuivoConstant::MID_OPEN_URL); }, 16, 30,
         [](const Message& m) { return as<Message_SendURL>(m).mURL; }, "https://a.example/"},
        {[] { return std::make_unique<Message_SendURL>("https://a.example/g_ghost.dat", QuivoConstant::MID_DOWNLOAD_GHOST); },
         16, 46, [](const Message& m) { return as<Message_SendURL>(m).mURL; }, "https://a.example/g_ghost.dat"},
        {[] { return std::make_unique<Message_NotifyNetworkConnection>(true); }, 16, 32,
         [](const Message& m) { return b(as<Message_NotifyNetworkConnection>(m).mNetworkReachable); }, "true"},
        {[] { return std::make_unique<Message_NotifyMicrophoneConnection>(); }, 16, 34,
         [](const Message& m) { return b(as<Message_NotifyMicrophoneConnection>(m).mMicrophoneAvailable); }, "false"},
        {[] { return std::make_unique<Message_SendRecommendEmail>("TEST_USERNAME"); }, 16, 35,
         [](const Message& m) { return as<Message_SendRecommendEmail>(m).mText; }, "TEST_USERNAME"},
        {[] { return std::make_unique<Message_RequestLeaderboardForLevel>("lvl.scene"); }, 16, 36,
         [](const Message& m) { return as<Message_RequestLeaderboardForLevel>(m).mLevel; }, "lvl.scene"},
        {[boards] { return std::make_unique<Message_NotifyLeaderboardForLevel>(boards); }, 16, 37,
         [](const Message& m) {
             // mResult points to the boards built at the top of the test; the message shares them
             // through the pointer. The text starts with the number of boards, 2, followed by the
             // entry with key 2 on board 1.
             auto& r = *as<Message_NotifyLeaderboardForLevel>(m).mResult;
             const LeaderboardEntry& e = r.at(1).find(2u)->second;
             return std::to_string(r.size()) + " " + e.mPlayerName + " " + e.mTimeText + " " + e.mGhostURL;
         },
         "2 ann 0:41.000 http://x/a_ghost.dat"},
        {[] { return std::make_unique<Message_NotifyLeaderboardFailed>("error 100", "lvl.scene"); }, 16, 38,
         [](const Message& m) {
             // The constructor takes two strings, so the compiler would accept them swapped; the
             // fixed order around the slash catches that.
             auto& t = as<Message_NotifyLeaderboardFailed>(m);
             return t.mFailureText + "/" + t.mLevel;
         },
         "error 100/lvl.scene"},
        {[] { return std::make_unique<Message_PostLevelTime>(41234); }, 16, 41,
         [](const Message& m) {
             // Only the time comes from the constructor's argument. The other two fields show that
             // the selection was copied into the message.
             auto& t = as<Message_PostLevelTime>(m);
             return t.mLevel + " " + t.mCar + " " + std::to_string(t.mTimeMs);
         },
         "lvl.scene 9.car 41234"},
        {[] { return std::make_unique<Message_UploadGhostRequest>("l", "c", "m", "d", "lh", "ch", 5000); }, 16, 42,
         [](const Message& m) {
             // Six strings in a row are easy to mix up, so each gets its own short value: l, c, m,
             // d, lh and ch must join to "lcmdlhch" in the order of the arguments.
             auto& t = as<Message_UploadGhostRequest>(m);
             return t.mLevel + t.mCar + t.mMetaDataPath + t.mGhostDataPath + t.mLevelHash + t.mCarHash + " " +
                    std::to_string(t.mBestTime);
         },
         "lcmdlhch 5000"},
        {[] { return std::make_unique<Message_NotifyNewsTickerStrings>(); }, 16, 45,
         [](const Message& m) { return std::to_string(as<Message_NotifyNewsTickerStrings>(m).mStrings.size()); }, "0"},
        {[] { return std::make_unique<Message_ExportMaterialToPhotos>("/u/Materials/0.png"); }, 16, 50,
         [](const Message& m) { return as<Message_ExportMaterialToPhotos>(m).mPath; }, "/u/Materials/0.png"},
        {[] { return std::make_unique<Message_ExportMaterialToPhotosCompleted>(); }, 16, 51,
         [](const Message& m) {
             // Built without arguments, so the row fixes the defaults: success with no error text.
             // The brackets make the empty text visible in "true[]".
             auto& t = as<Message_ExportMaterialToPhotosCompleted>(m);
             return b(t.mSuccess) + "[" + t.mErrorText + "]";
         },
         "true[]"},
        {[] { return std::make_unique<Message_ShowImportMaterialRequest>(1.0f, 2.0f, 30.0f, 40.0f); }, 16, 52,
         [](const Message& m) {
             // Packs the four numbers into one by giving each its own weight: 1 + 2 * 10 + 30 *
             // 100 + 40 * 1000 = 43021. Swapping two fields gives another number, for example
             // 43012 with x and y exchanged.
             auto& t = as<Message_ShowImportMaterialRequest>(m);
             return std::to_string(int(t.mX + t.mY * 10 + t.mWidth * 100 + t.mHeight * 1000));
         },
         "43021"},
        {[] { return std::make_unique<Message_ImportMaterialWithImg>("img.png"); }, 16, 53,
         [](const Message& m) { return as<Message_ImportMaterialWithImg>(m).mFilename; }, "img.png"},
        {[] { return std::make_unique<Message_NotifyFacebookLogin>(true); }, 16, 57,
         [](const Message& m) { return b(as<Message_NotifyFacebookLogin>(m).mLoggedIn); }, "true"},
        {[] { return std::make_unique<Message_VersionStringResult>("3.0"); }, 16, 60,
         [](const Message& m) { return as<Message_VersionStringResult>(m).mVersion; }, "3.0"},
    };

    // One reader serves all rows and keeps the values of the last message it got. As no id occurs
    // twice in the table, values left over from the row before would fail the id check.
    PayloadReader reader;
    for (const Row& row : rows) {
        // Has to come before the send, because the reader calls it while messageTx is still
        // running.
        reader.describe = row.describe;
        const std::unique_ptr<Message> message = row.make();
        // The message goes out as a reference to its base class and is not sliced, so the reader
        // can still cast it to its real class. Delivery is over when the call returns, and the
        // checks can follow without waiting.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(*message);
        EXPECT_EQ(reader.category, row.category) << row.payload;
        EXPECT_EQ(reader.id, row.id) << row.payload;
        EXPECT_EQ(reader.payload, row.payload);
    }
}

class AnalyticsFromRecords : public ::testing::Test {
protected:
    // Starts without level or skin rows; each test inserts what its event should find.
    TestSupport::EmptyProgressDatabase db;
};

// The event is built from a level name and a type alone. Its constructor looks up the counts, so
// the row must be in the database before the event is made.
TEST_F(AnalyticsFromRecords, LevelEventCarriesTheLevelsCountsOrMinusOne)
{
    db.exec("INSERT INTO LevelInfo (Name, Filename, BestTime, TimesSecretFound, TimesPlayed, TimesFinished,"
            " OneStarTime, TwoStarTime, ThreeStarTime, PackName) VALUES ('N', 'it''s.scene', 41000, 1, 7, 3, 3, 2, 1, 'p')");
    // The name is passed with a plain quote and still finds the row that the insert wrote with a
    // doubled one.
    const Message_AnalyticsLevelEvent known("it's.scene", Message_AnalyticsLevelEvent::ET_RETRY);
    EXPECT_EQ(known.mCategory, 32);
    EXPECT_EQ(known.mID, 11);
    // Pins the number of ET_RETRY, as the event type is sent as a plain value.
    EXPECT_EQ(known.mEventType, 4);
    EXPECT_EQ(known.mTimesPlayed, 7);
    EXPECT_EQ(known.mTimesFinished, 3);
    EXPECT_EQ(known.mTimesSecretFound, 1);
    EXPECT_EQ(known.mBestTime, 41000);

    // A level without a row still gives a usable event: name and type are kept, and each count is
    // -1, which can't be confused with a level played 0 times.
    const Message_AnalyticsLevelEvent unknown("nowhere.scene", Message_AnalyticsLevelEvent::ET_WON);
    EXPECT_EQ(unknown.mLevel, "nowhere.scene");
    EXPECT_EQ(unknown.mTimesPlayed, -1);
    EXPECT_EQ(unknown.mTimesFinished, -1);
    EXPECT_EQ(unknown.mTimesSecretFound, -1);
    EXPECT_EQ(unknown.mBestTime, -1);
}

TEST_F(AnalyticsFromRecords, SkinEventCountsOnlyThePlayersOwnSkins)
{
    // The expected count of 2 is made up of 0.png and 1.png. Hidden makes no difference: 1.png is
    // hidden and counts, while stripes.jpg is hidden too but built in and doesn't.
    db.exec("INSERT INTO CarMaterialInfo (Filename, BuiltIn, Hidden, Editable) VALUES"
            " ('car_classic.jpg', 1, 0, 0), ('stripes.jpg', 1, 1, 0), ('0.png', 0, 0, 1), ('1.png', 0, 1, 1)");
    const Message_AnalyticsCarSkinEvent event(Message_AnalyticsCarSkinEvent::ET_DELETED);
    EXPECT_EQ(event.mCategory, 32);
    EXPECT_EQ(event.mID, 14);
    EXPECT_EQ(event.mEventType, 2);
    EXPECT_EQ(event.mCustomSkinCount, 2);

    // With the database closed the count can't be read, and the event falls back to 0 instead of
    // failing to be built.
    GameSettings::closeDatabase();
    // Must be in scope before the event below is made, since the failing read happens in that
    // constructor.
    TestSupport::LogCapture quiet;
    EXPECT_EQ(Message_AnalyticsCarSkinEvent(Message_AnalyticsCarSkinEvent::ET_CREATED_NEW).mCustomSkinCount, 0);
}

// The platform layer answers some requests at once, from inside their delivery.
class Platform : public Orvane::MessageReceiver {
public:
    Platform() : Orvane::MessageReceiver(Orvane::MC_ALL) {}
    // The answer is sent from within the handling of the request, so one messageTx runs inside
    // another. Should the answer come round to this receiver too, it matches neither id and gets
    // false, so it is passed on and no loop arises.
    bool messageRx(const Message& m) override
    {
        if (m.mID == QuivoConstant::MID_PLAYER_ALIAS_REQUEST) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_TextResult("PlayerOne"));
            return true;
        }
        if (m.mID == QuivoConstant::MID_NEWS_TICKER_REQUEST) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_NotifyNewsTickerStrings());
            return true;
        }
        // Leaves all other messages unconsumed, so that the receivers after this one get them.
        return false;
    }
};

// Stands for the side that waits for answers. It listens to MC_PLATFORM, category 16, so events of
// category 32 are filtered out before messageRx is called.
class Screen : public Orvane::MessageReceiver {
public:
    Screen() : Orvane::MessageReceiver(Orvane::MC_PLATFORM) {}
    bool messageRx(const Message& m) override
    {
        // Noted before anything is decided, so a message this receiver doesn't consume would show
        // up in the list as well.
        seen.push_back(m.mID);
        if (m.mID == QuivoConstant::MID_TEXT_RESULT) alias = as<Message_TextResult>(m).mText;
        if (m.mID == QuivoConstant::MID_NEWS_TICKER_STRINGS) {
            tickerLines = static_cast<int>(as<Message_NotifyNewsTickerStrings>(m).mStrings.size());
        }
        // Consumes just the two answers it understands.
        return m.mID == QuivoConstant::MID_TEXT_RESULT || m.mID == QuivoConstant::MID_NEWS_TICKER_STRINGS;
    }
    std::vector<int> seen;
    std::string alias;
    // -1 means no ticker answer has come, which 0 couldn't express: an answer with no lines sets
    // it to 0.
    int tickerLines = -1;
};

TEST(MessageDelivery, AnAnswerArrivesBeforeTheRequestsSendReturns)
{
    // The check on seen holds only if the platform is offered the request before the screen is,
    // because the screen would record the request's id too.
    Platform platform;
    Screen screen;
    // The request needs no payload, so a plain Message with category and id is enough. When this
    // call returns, the nested send of the answer has finished as well, and the screen can be
    // checked at once.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Message(Orvane::MC_PLATFORM, QuivoConstant::MID_PLAYER_ALIAS_REQUEST));
    // The request itself was consumed by the platform; only the answer reached the screen.
    EXPECT_EQ(screen.seen, std::vector<int>{QuivoConstant::MID_TEXT_RESULT});
    EXPECT_EQ(screen.alias, "PlayerOne");

    // With nothing known yet the ticker answer still comes, with no lines.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Message(Orvane::MC_PLATFORM, QuivoConstant::MID_NEWS_TICKER_REQUEST));
    EXPECT_EQ(screen.tickerLines, 0);

    // Analytics events do not reach a receiver listening to category 16 only.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_AnalyticsRateAppEvent("Yes"));
    // The two entries are the text result and the ticker strings. Neither request is among them,
    // and the event just sent added nothing.
    EXPECT_EQ(screen.seen.size(), 2u);
}

} // namespace

} // namespace MessageCatalogueTests
