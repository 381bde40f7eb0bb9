// The main menu's camera moves and small services: the first-launch tour and
// its finger hint, the pack unlock presentation, the letterbox fade, the
// news ticker, the star counter's side and the rate prompt.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ScreenHarness.h"

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/Achievements/Message_AchievementUnlocked.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsRateAppEvent.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_NotifyNewsTickerStrings.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_MainMenu.h"

namespace Screen_MainMenuPresentationTests {

using namespace Plonko;
using Orvane::ScreenManager;
using Orvane::Vector2;
using MenuBlock = Screen_MenuBase::MenuBlock;

namespace {

// Puts the device kind back when a test that changes it ends, passed or not.
struct KeptPlatform {
    const Orvane::PlatformManager::PlatformType before =
        Orvane::PlatformManager::getInstancePtr()->getCurrentPlatform();
    ~KeptPlatform() { Orvane::PlatformManager::getInstancePtr()->setCurrentPlatform(before); }
};

const std::string kReviewPage = "https://reviews.example.net/plonko3?sort=latest";

class MainMenuPresentationTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        for (const char* table : {"MainMenuInfo", "LevelInfo", "LevelPackInfo"})
            mDatabase->exec(std::string("DELETE FROM ") + table);
        Screen_MainMenu::mFirstLaunch = false;
        Screen_MainMenu::mShownStory = false;
        GameSettings::LaunchCount = 5;
        GameSettings::ShouldPromptForRating = true;
        GameSettings::SignificantEventsCount = 0;
        Screen_MenuBase::mCamPos = Vector2(0.0f, -5.0f);
        GameSettings::BlockMenuCameraPos = Screen_MenuBase::mCamPos;
        reviewPage(kReviewPage);
        DrawOnTop::getInstancePtr()->init();
        DrawOnTop::getInstancePtr()->mStarCountShown = false;
        // The overlay outlives a test: a celebration or notification an earlier one started would cover the top.
        DrawOnTop::getInstancePtr()->mCelebrationTime = -1.0f;
        DrawOnTop::getInstancePtr()->mNotifyTime = -1.0f;
        // Nine columns of one fixed block each, as the real table has at least eight.
        for (int c = 0; c < 9; ++c) menuRow(c, 10, -1, "MENU_PLAY");
    }
    void TearDown() override
    {
        GameSettings::LaunchCount = 0;
        ScreenHarness::TearDown();
    }

    void menuRow(int column, int priority, int id, const std::string& name, const char* data = nullptr)
    {
        PlonkoTest::FixtureDatabase::Row row = {{"Column", std::to_string(column)},
                                                {"Priority", std::to_string(priority)},
                                                {"ID", std::to_string(id)},
                                                {"Name", name}};
        if (data != nullptr) row.emplace_back("Data", data);
        mDatabase->row("MainMenuInfo", row);
    }
    void lockedPack(const std::string& name, int starsRequired)
    {
        mDatabase->row("LevelPackInfo",
                       {{"PackName", name}, {"StarsRequired", std::to_string(starsRequired)}, {"Unlocked", "0"}});
    }
    bool packUnlocked(const std::string& name)
    {
        int required = 0;
        int total = 0;
        return !GameSettings::getLockedStatusForLevelPack(name, required, total);
    }

    // The review page in the user folder's configuration; none for an empty one.
    void reviewPage(const std::string& url)
    {
        mFolder.write("user/plonko.conf", url.empty() ? std::string() : "review_page_url = " + url + "\n");
    }
    void networkUp()
    {
        mPlatform.answer(QuivoConstant::MID_NETWORK_STATUS_REQUEST, [](const Orvane::Message&) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_NotifyNetworkConnection(true));
            return true;
        });
    }

    Screen_MainMenu* open()
    {
        auto* menu = new Screen_MainMenu();
        ScreenManager::prepPushScreen(menu);
        ScreenManager::flushPrepScreens();
        return menu;
    }
    static float columnX(Screen_MainMenu* menu, std::size_t c) { return menu->mColumns[c][0]->mDerivedPosition.X; }
    static bool starCountShown() { return DrawOnTop::getInstancePtr()->mStarCountShown; }
};

TEST_F(MainMenuPresentationTest, TheTourRunsOnTheFirstLaunchOnlyOnTheRunsFirstEntry)
{
    struct Case {
        int launchCount;
        bool shownStory;
        bool tours;
    };
    for (const Case& c : {Case{1, false, true}, Case{0, false, true}, Case{1, true, false}, Case{2, false, false}}) {
        SCOPED_TRACE(testing::Message() << "launch " << c.launchCount << " shown " << c.shownStory);
        emptyStack();
        GameSettings::LaunchCount = c.launchCount;
        Screen_MainMenu::mShownStory = c.shownStory;
        Screen_MainMenu::mFirstLaunch = true;
        Screen_MenuBase::mCamPos = Vector2(0.0f, -5.0f);
        Screen_MainMenu* menu = open();
        frame();
        EXPECT_EQ(menu->mTourStep == Screen_MainMenu::kNoTour, !c.tours);
        EXPECT_EQ(menu->mInputEnabled, !c.tours);
        EXPECT_EQ(menu->mShowFingerHint, c.tours);
        EXPECT_EQ(Screen_MainMenu::mShownStory, c.tours || c.shownStory);
        // A tour keeps the first-entry flag: the next entry places the camera on the play column.
        EXPECT_EQ(Screen_MainMenu::mFirstLaunch, c.tours);
        if (!c.tours) {
            EXPECT_NEAR(Screen_MenuBase::mCamPos.X, columnX(menu, 7), 1.0f);
        }
    }
}

TEST_F(MainMenuPresentationTest, TheTourSlidesOverThreeColumnsThenGivesTouchBack)
{
    GameSettings::LaunchCount = 1;
    Screen_MainMenu* menu = open();
    frames(299); // the first pause
    EXPECT_NEAR(Screen_MenuBase::mCamPos.X, columnX(menu, 0), 0.5f);
    frames(30); // half way through the first slide: eased, so at the middle
    EXPECT_NEAR(Screen_MenuBase::mCamPos.X, 0.5f * (columnX(menu, 0) + columnX(menu, 1)), 1.5f);
    frames(32);
    EXPECT_NEAR(Screen_MenuBase::mCamPos.X, columnX(menu, 1), 0.5f);
    EXPECT_EQ(menu->mTourStep, 1);
    EXPECT_FALSE(menu->mInputEnabled);
    frames(2 * 360);
    EXPECT_EQ(menu->mTourStep, 3);
    EXPECT_NEAR(Screen_MenuBase::mCamPos.X, columnX(menu, 3), 0.5f);
    EXPECT_TRUE(menu->mInputEnabled);
    EXPECT_GT(menu->mLetterboxAlpha, 110) << "the bars stood while touches were off";
    frames(70);
    EXPECT_EQ(menu->mLetterboxAlpha, 0) << "and fade within about a second";
}

TEST_F(MainMenuPresentationTest, TheFingerHintEndsWithADragOfFifteenMovesNotFourteen)
{
    GameSettings::LaunchCount = 1;
    Screen_MainMenu* menu = open();
    frame();
    menu->mTourStep = 3; // the tour is over
    menu->mInputEnabled = true;
    const auto drag = [&](int moves) {
        Vector2 p(400.0f, 200.0f);
        touchDown(p);
        for (int i = 0; i < moves; ++i) {
            const Vector2 next(p.X - 4.0f, p.Y);
            touchMoved(next, p);
            p = next;
            frame();
        }
        touchUp(p);
        frame();
    };
    drag(14);
    EXPECT_TRUE(menu->mShowFingerHint);
    drag(15);
    EXPECT_FALSE(menu->mShowFingerHint);
}

TEST_F(MainMenuPresentationTest, TheLetterboxFadesInAboutASecondAtAnyFrameLength)
{
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 240.0f}) {
        SCOPED_TRACE(dt);
        emptyStack();
        Screen_MainMenu* menu = open();
        frame(dt);
        menu->mInputEnabled = false;
        frames(static_cast<int>(0.9f / dt), dt);
        EXPECT_GT(menu->mLetterboxAlpha, 100);
        EXPECT_LT(menu->mLetterboxAlpha, Screen_MainMenu::kLetterboxMaxAlpha);
        frames(static_cast<int>(0.15f / dt), dt);
        EXPECT_EQ(menu->mLetterboxAlpha, Screen_MainMenu::kLetterboxMaxAlpha);
        menu->mInputEnabled = true;
        frames(static_cast<int>(1.05f / dt), dt);
        EXPECT_EQ(menu->mLetterboxAlpha, 0);
    }
}

TEST_F(MainMenuPresentationTest, TwoUnlockablePacksAreVisitedInLoadOrderEachUnlockedOnce)
{
    mDatabase->exec("DELETE FROM MainMenuInfo WHERE Column = 8");
    menuRow(8, 10, 12, "PACK_ADVENTURE", "b_adventure");
    menuRow(8, 9, 12, "PACK_CLASSIC", "zz_homemade");
    lockedPack("b_adventure", 0);
    lockedPack("zz_homemade", 0);
    mDatabase->exec("INSERT OR REPLACE INTO Achievements (ID, Hidden, PreEarnedDescription, EarnedDescription, Image, "
                    "Points, SortingGroup) VALUES ('ACH_UNLOCK_ADVENTURE_NAME', 0, 'A', 'B', 'a.png', 10, 1)");
    Orvane::AchievementManager* achievementManager = Orvane::AchievementManager::getInstancePtr();
    achievementManager->setDatabase(GameSettings::Database);
    achievementManager->loadAchievements("Achievements");
    // A recorder with the group of the win sound.
    mSounds.reset();
    std::filesystem::create_directories(mFolder.file("sounds"));
    mSounds = std::make_unique<PlonkoTest::SoundRecorder>(mFolder.file("sounds"), 24);
    std::vector<std::string> achievements;
    mPlatform.answer(QuivoConstant::MID_ACHIEVEMENT_UNLOCKED, [&](const Orvane::Message& m) {
        if (const auto* a = dynamic_cast<const Orvane::Message_AchievementUnlocked*>(&m))
            achievements.push_back(a->mAchievementID);
        return false;
    });

    Screen_MainMenu* menu = open();
    MenuBlock* first = menu->mColumns[8][0];
    MenuBlock* second = menu->mColumns[8][1];
    ASSERT_EQ(menu->mUnlockQueue, (std::vector<MenuBlock*>{first, second}));

    struct Event {
        int frame;
        std::string what;
    };
    std::vector<Event> events;
    const int winGroup = GameSettings::getCustomizableSoundSetting("WIN") ? QuivoConstant::CustomSoundGroupNames[1]
                                                                           : QuivoConstant::CustomSoundOriginalGroupNames[1];
    for (int f = 1; f <= 700; ++f) {
        frame(kStep);
        const auto seen = [&](const std::string& what) {
            return std::any_of(events.begin(), events.end(), [&](const Event& e) { return e.what == what; });
        };
        for (const char* pack : {"b_adventure", "zz_homemade"}) {
            if (packUnlocked(pack) && !seen(std::string("db ") + pack)) events.push_back({f, std::string("db ") + pack});
        }
        for (const auto& played : mSounds->take())
            if (played.group == winGroup) events.push_back({f, "win"});
        if (f == 60) {
            EXPECT_FALSE(menu->mInputEnabled) << "touches are off during the presentation";
            EXPECT_LT(menu->mCamSize.X, 30.0f) << "zoomed in on the pack";
        }
    }
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].what, "db b_adventure");
    EXPECT_EQ(events[1].what, "win");
    EXPECT_EQ(events[2].what, "db zz_homemade");
    EXPECT_EQ(events[3].what, "win");
    // A second to slide, half a second to the unlock; the next pack four seconds later.
    EXPECT_NEAR(events[0].frame, 91, 2);
    EXPECT_NEAR(events[2].frame - events[0].frame, 300, 3);
    EXPECT_EQ(achievements, (std::vector<std::string>{"ACH_UNLOCK_ADVENTURE_NAME"}))
        << "only the packs the game knows earn an achievement";
    achievementManager->setDatabase(nullptr);
    achievementManager->loadAchievements("Achievements");
    EXPECT_FALSE(menu->mLevelPackInfo.at(first).locked);
    EXPECT_FALSE(menu->mLevelPackInfo.at(second).locked);
    EXPECT_TRUE(menu->mUnlockQueue.empty());
    EXPECT_EQ(menu->mUnlockIndex, -1);
    EXPECT_TRUE(menu->mInputEnabled);
    EXPECT_TRUE(starCountShown());
    EXPECT_NEAR(menu->mCamSize.X, 44.4f, 0.1f) << "zoomed back out";
    EXPECT_EQ(DrawOnTop::getInstancePtr()->mCelebrationText,
              Orvane::TextFormat::format(Orvane::TextManager::getString("LEVELPACK_UNLOCKED_CONGRATS"),
                                         {Orvane::TextManager::getString("PACK_CLASSIC")}));
}

TEST_F(MainMenuPresentationTest, TheStarCounterAndTickerSwitchOnlyAtRealCrossings)
{
    mPlatform.answer(QuivoConstant::MID_NEWS_TICKER_REQUEST, [](const Orvane::Message&) {
        Message_NotifyNewsTickerStrings news;
        news.mStrings = {"Two new levels this week"};
        Orvane::BroadcastManager::getInstancePtr()->messageTx(news);
        return true;
    });
    Screen_MainMenu* menu = open();
    frame();
    ASSERT_NE(menu->mTicker, nullptr);
    EXPECT_FALSE(menu->mTickerEmpty);
    EXPECT_EQ(menu->mTicker->getStrings().size(), 1u);
    const float threshold = menu->mStarCountThreshold;
    EXPECT_NEAR(threshold, columnX(menu, 7) - 15.0f, 1e-3f);

    Screen_MenuBase::mCamPos.X = columnX(menu, 5);
    frames(40);
    EXPECT_FALSE(starCountShown());
    Screen_MenuBase::mCamPos.X = columnX(menu, 7);
    frame();
    EXPECT_TRUE(starCountShown());
    EXPECT_TRUE(menu->mTickerShown);
    const float slide = menu->mTickerSlideTimer;
    EXPECT_GT(slide, 0.0f);
    // Further right is no crossing: the slide goes on, not started again.
    Screen_MenuBase::mCamPos.X = columnX(menu, 8);
    frame();
    EXPECT_LT(menu->mTickerSlideTimer, slide);
    frames(40);
    EXPECT_NEAR(menu->mTicker->getPosition().Y, menu->mTickerBasePos.Y, 1.0f) << "slid in to its place";

    Screen_MenuBase::mCamPos.X = columnX(menu, 4);
    frame();
    EXPECT_FALSE(starCountShown());
    EXPECT_FALSE(menu->mTickerShown);
    frames(40);
    EXPECT_LT(menu->mTicker->getPosition().Y, 0.0f) << "slid out above the screen";

    // An empty list slides it out even while hidden; a tap on it asks for the news page.
    Message_NotifyNewsTickerStrings none;
    Orvane::BroadcastManager::getInstancePtr()->messageTx(none);
    EXPECT_TRUE(menu->mTickerEmpty);
    EXPECT_GT(menu->mTickerSlideTimer, 0.0f);
    mPlatform.clear();
    menu->handleEvent(Screen_MainMenu::kTickerWidgetId, Orvane::Widget::WidgetActionRet(), menu->mTicker);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_SHOW_NEWS), 1);
}

TEST_F(MainMenuPresentationTest, TheRatePromptIsOfferedByNetworkFlagEventsAndQueue)
{
    struct Case {
        bool network;
        bool flag;
        int events;
        bool packWaits;
        bool offered;
        std::string reviewPage = kReviewPage;
    };
    // Only a review page that a desktop can open makes the prompt worth offering.
    const std::vector<Case> cases = {
        {true, true, 10, false, true},  {false, true, 10, false, false}, {true, false, 10, false, false},
        {true, true, 9, false, false},  {true, true, 10, true, false},   {true, true, 10, false, false, ""},
        {true, true, 10, false, false, "itms-apps://itunes.example.com/app/id1?action=write-review"},
        {true, true, 10, false, false, "http://reviews.example.net/plonko3"},
        {true, true, 10, false, true, "HTTPS://reviews.example.net/plonko3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.network << c.flag << c.events << c.packWaits << " " << c.reviewPage);
        emptyStack();
        reviewPage(c.reviewPage);
        mDatabase->exec("DELETE FROM MainMenuInfo WHERE Column = 8");
        mDatabase->exec("DELETE FROM LevelPackInfo");
        menuRow(8, 10, c.packWaits ? 12 : 0, "MENU_PLAY", "ready");
        lockedPack("ready", 0);
        mPlatform.answer(QuivoConstant::MID_NETWORK_STATUS_REQUEST, [&](const Orvane::Message&) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_NotifyNetworkConnection(c.network));
            return true;
        });
        GameSettings::ShouldPromptForRating = c.flag;
        GameSettings::SignificantEventsCount = c.events;
        open();
        frame();
        auto* dialogue = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
        EXPECT_EQ(dialogue != nullptr, c.offered);
        if (dialogue != nullptr) {
            EXPECT_EQ(dialogue->mKind, Screen_DialogueBox::DK_CUSTOM);
            EXPECT_EQ(dialogue->mLine1, Orvane::TextManager::getString("RATE_PLONKO3_1"));
        }
    }
}

TEST_F(MainMenuPresentationTest, RatePromptAnswersAreSavedAtOnce)
{
    mPlatform.answer(QuivoConstant::MID_NETWORK_STATUS_REQUEST, [](const Orvane::Message&) {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_NotifyNetworkConnection(true));
        return true;
    });
    struct Case {
        int button; // 0 no, 1 yes, 2 later
        const char* answer;
        bool promptAfter;
        int eventsAfter;
        int urls;
    };
    std::vector<std::string> answers;
    mPlatform.answer(QuivoConstant::MID_ANALYTICS_RATE_APP, [&](const Orvane::Message& m) {
        if (const auto* a = dynamic_cast<const Message_AnalyticsRateAppEvent*>(&m)) answers.push_back(a->mAnswer);
        return false;
    });
    for (const Case& c : {Case{0, "No", false, 12, 0}, Case{1, "Yes", false, 0, 1}, Case{2, "RemindLater", true, 0, 0}}) {
        SCOPED_TRACE(c.answer);
        emptyStack();
        GameSettings::ShouldPromptForRating = true;
        GameSettings::SignificantEventsCount = 12;
        Screen_MainMenu* menu = open();
        frame();
        ASSERT_NE(dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
        answers.clear();
        mPlatform.clear();
        const int button = c.button == 0 ? menu->mRateNoButton : c.button == 1 ? menu->mRateYesButton : 9;
        menu->_handleRateAppPrompt(button);
        EXPECT_EQ(answers, (std::vector<std::string>{c.answer}));
        EXPECT_EQ(mPlatform.count(QuivoConstant::MID_OPEN_URL), c.urls);
        // What the settings file holds now, without another save.
        GameSettings::ShouldPromptForRating = !c.promptAfter;
        GameSettings::SignificantEventsCount = 99;
        GameSettings::loadSettings();
        EXPECT_EQ(GameSettings::ShouldPromptForRating, c.promptAfter);
        EXPECT_EQ(GameSettings::SignificantEventsCount, c.eventsAfter);
    }
}

// The prompt adds No, Yes and Remind later in that order, each at its own
// place on the screen (the tablet's places on a tablet), so No and Yes keep
// ids 1 and 2; its card takes all three in, as the pixels show, with at
// least a plain card's room between each button's border and its own on the
// sides they face, and a tap on each gives its answer, Yes opening the
// configured review page.
TEST_F(MainMenuPresentationTest, TheRatePromptsAnswersStandAtTheirPlacesOnItsCardAndEachAnswersItsTap)
{
    networkUp();
    std::vector<std::string> answers;
    mPlatform.answer(QuivoConstant::MID_ANALYTICS_RATE_APP, [&](const Orvane::Message& m) {
        if (const auto* a = dynamic_cast<const Message_AnalyticsRateAppEvent*>(&m)) answers.push_back(a->mAnswer);
        return false;
    });
    std::vector<std::string> opened;
    mPlatform.answer(QuivoConstant::MID_OPEN_URL, [&](const Orvane::Message& m) {
        if (const auto* url = dynamic_cast<const Message_SendURL*>(&m)) opened.push_back(url->mURL);
        return true;
    });
    struct Answer {
        const char* text;
        const char* answer;
        int id;
        Vector2 phone;
        Vector2 tablet;
        int outX, outY; // towards the card's border it faces
    };
    const Answer table[] = {
        {"RATE_PLONKO3_NO", "No", 1, {0.5f, 0.75f}, {0.5f, 0.7f}, 0, 1},
        {"RATE_PLONKO3_YES", "Yes", 2, {0.7f, 0.6f}, {0.65f, 0.6f}, 1, 0},
        {"RATE_PLONKO3_REMIND_LATER", "RemindLater", 3, {0.3f, 0.6f}, {0.35f, 0.6f}, -1, 0},
    };
    const KeptPlatform kept;
    // Each picture read from its own file, then from the atlases the game
    // draws them from.
    for (const bool atlases : {false, true}) {
        SCOPED_TRACE(atlases ? "the game's atlases" : "each picture's own file");
        if (atlases) useGameAtlases();
        const int margin = plainCardMargin();
        ASSERT_GT(margin, 4);
        for (const bool tablet : {false, true}) {
            Orvane::PlatformManager::getInstancePtr()->setCurrentPlatform(tablet ? Orvane::PlatformManager::PT_TABLET
                                                                                 : kept.before);
            for (const Answer& tapped : table) {
                SCOPED_TRACE(testing::Message() << (tablet ? "tablet " : "phone ") << tapped.text);
                emptyStack();
                GameSettings::ShouldPromptForRating = true;
                GameSettings::SignificantEventsCount = 12;
                Screen_MainMenu* menu = open();
                frame();
                auto* prompt = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
                ASSERT_NE(prompt, nullptr);
                EXPECT_EQ(menu->mRateNoButton, 1);
                EXPECT_EQ(menu->mRateYesButton, 2);
                frames(3);
                const Orvane::AABB card = footprint(*prompt->mWidgetMgr, {0});
                ASSERT_TRUE(card.isValid());
                for (const Answer& a : table) {
                    const auto* button =
                        dynamic_cast<const Orvane::Widget_PushButton*>(prompt->mWidgetMgr->getWidget(a.id));
                    ASSERT_NE(button, nullptr) << a.text;
                    EXPECT_TRUE(button->isVisible()) << a.text;
                    EXPECT_EQ(button->getText(), Orvane::TextManager::getString(a.text));
                    const Vector2 place = tablet ? a.tablet : a.phone;
                    EXPECT_NEAR(button->getPosition().X, place.X * kWidth, 0.01f) << a.text;
                    EXPECT_NEAR(button->getPosition().Y, place.Y * kHeight, 0.01f) << a.text;
                    const Orvane::AABB drawn = footprint(*prompt->mWidgetMgr, {a.id});
                    ASSERT_TRUE(drawn.isValid()) << a.text;
                    EXPECT_TRUE(drawn.Min.X >= card.Min.X && drawn.Min.Y >= card.Min.Y && drawn.Max.X <= card.Max.X &&
                                drawn.Max.Y <= card.Max.Y)
                        << a.text << " " << drawn.Min.X << "," << drawn.Min.Y << " - " << drawn.Max.X << ","
                        << drawn.Max.Y << " off the card " << card.Min.X << "," << card.Min.Y << " - " << card.Max.X
                        << "," << card.Max.Y;
                }
                redraw();
                for (const Answer& a : table) {
                    const int gap = inkGap(widgetCentre(*prompt->mWidgetMgr, a.id), a.outX, a.outY);
                    EXPECT_GE(gap, margin - 1) << a.text << " from the card's border; a plain card keeps " << margin;
                }
                answers.clear();
                opened.clear();
                tapWidget(tapped.id);
                frame();
                EXPECT_EQ(answers, (std::vector<std::string>{tapped.answer}));
                EXPECT_EQ(opened, tapped.id == 2 ? std::vector<std::string>{kReviewPage} : std::vector<std::string>{});
                EXPECT_EQ(dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr) << "the prompt closed";
            }
        }
    }
}

// Nothing of the menu shows over a dialogue: the star counter, drawn above
// every screen, leaves no pixel of its own while the rate prompt is up, nor
// while a question asked over the menu comes in and stays (its slide out
// included), the camera on the side where the menu shows it.
TEST_F(MainMenuPresentationTest, TheStarCounterShowsNothingOverADialogue)
{
    networkUp();
    Screen_MainMenu* menu = open();
    frame();
    Screen_MenuBase::mCamPos.X = columnX(menu, 7);
    GameSettings::BlockMenuCameraPos = Screen_MenuBase::mCamPos;
    DrawOnTop* onTop = DrawOnTop::getInstancePtr();
    for (const bool prompt : {true, false}) {
        SCOPED_TRACE(prompt ? "the rate prompt" : "a question over the menu");
        emptyStack();
        // Hooked again: the empty stack unhooked it.
        onTop->init();
        onTop->mStarCountShown = false;
        GameSettings::ShouldPromptForRating = prompt;
        GameSettings::SignificantEventsCount = 12;
        open();
        if (!prompt) {
            frames(40);
            ASSERT_TRUE(footprint(*onTop->mStarCountWidgets, {0}).isValid()) << "the counter shows over the menu";
            auto* question = new Screen_DialogueBox();
            question->setText("Quit the level?", "Your time will be lost.");
            question->mDialogueKind = Screen_DialogueBox::DK_YES_NO;
            question->setExtraText("Watch the replay");
            ScreenManager::prepPushScreen(question);
            ScreenManager::flushPrepScreens();
        }
        std::string shown;
        for (int i = 0; i < 40; ++i) {
            frame();
            ASSERT_NE(dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
            const Orvane::AABB counter = footprint(*onTop->mStarCountWidgets, {0});
            if (counter.isValid()) {
                shown += testing::PrintToString(i) + ": " + testing::PrintToString(counter.Min.X) + "," +
                         testing::PrintToString(counter.Min.Y) + " - " + testing::PrintToString(counter.Max.X) +
                         "," + testing::PrintToString(counter.Max.Y) + "; ";
            }
        }
        EXPECT_TRUE(shown.empty()) << "the counter shows in frames " << shown;
        snapshot(prompt ? "rate_prompt_over_menu" : "yes_no_over_menu");
    }
}

TEST_F(MainMenuPresentationTest, TheSecretLevelButtonRidesWithTheCameraAndStartsTheLevelUnscored)
{
    // A content folder without the level gives no button.
    const std::string content = mFolder.file("content");
    std::filesystem::create_directories(content + "/ScenesCompiled");
    const std::string savedContent = GameSettings::ContentBasePath;
    GameSettings::ContentBasePath = content;
    Screen_MainMenu* menu = open();
    frame();
    GameSettings::ContentBasePath = savedContent;
    EXPECT_EQ(menu->mWidgetMgr->getWidget(1), nullptr);
    emptyStack();

    // The built content has Three.scene (and no test level).
    menu = open();
    frame();
    Orvane::Widget* button = menu->mWidgetMgr->getWidget(1);
    ASSERT_NE(button, nullptr) << "the content has Three.scene: its button is there";
    EXPECT_EQ(menu->mWidgetMgr->getWidget(2), nullptr) << "the content has no test level: no button";
    EXPECT_EQ(menu->mSecretLevels.at(1).sceneFile, "Three.scene");

    // A finger holds the menu dragged over the cloud (let go, the view would
    // settle on the nearest column).
    const Vector2 hold(20.0f, 310.0f);
    touchDown(hold, 0);
    Screen_MenuBase::mCamPos.X = menu->mSecretLevels.at(1).worldPosition.X;
    frames(2);
    const Vector2 expected = menu->_worldToScreen(menu->mSecretLevels.at(1).worldPosition);
    EXPECT_NEAR(button->getPosition().X, expected.X, 1.0f);
    EXPECT_NEAR(button->getPosition().Y, expected.Y, 1.0f);
    snapshot("main_menu_secret_button");

    // The cloud is drawn there: its pixels change when it is hidden.
    const Vector2 centre = widgetCentre(*menu->mWidgetMgr, 1);
    auto around = [&] {
        std::vector<Orvane::Color> out;
        for (int y = static_cast<int>(centre.Y) - 8; y <= static_cast<int>(centre.Y) + 8; ++y) {
            for (int x = static_cast<int>(centre.X) - 12; x <= static_cast<int>(centre.X) + 12; ++x) out.push_back(pixel(x, y));
        }
        return out;
    };
    const std::vector<Orvane::Color> shown = around();
    button->setVisible(false);
    frame();
    const std::vector<Orvane::Color> hidden = around();
    button->setVisible(true);
    int changed = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) changed += !(shown[i] == hidden[i]);
    EXPECT_GT(changed, 20) << "no cloud drawn where the button is";

    // Tapped with a second finger: the level starts for fun, its score not kept.
    GameSettings::LaunchedGameplayFromScreen = 5;
    tap(widgetCentre(*menu->mWidgetMgr, 1), 1);
    touchUp(hold, 0);
    EXPECT_EQ(GameSettings::SelectedLevel, "Three.scene");
    EXPECT_TRUE(GameSettings::IgnoreScoring);
    EXPECT_EQ(GameSettings::LaunchedGameplayFromScreen, 0);
}

int rowDifference(const std::vector<Orvane::Color>& a, const std::vector<Orvane::Color>& b)
{
    int most = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        most = std::max({most, std::abs(a[i].R - b[i].R), std::abs(a[i].G - b[i].G), std::abs(a[i].B - b[i].B)});
    }
    return most;
}

TEST_F(MainMenuPresentationTest, TheStoryStripScrollsOneWidthEveryOneAndAQuarterSeconds)
{
    Screen_MainMenu* menu = open();
    // The strip behind the third story picture, read back along a row
    // through its window (the sky with the cloud, above the car).
    const auto stripRow = [&]() {
        std::vector<Orvane::Color> row;
        for (float x = 61.8f; x <= 67.2f; x += 0.3f) {
            const Vector2 p = menu->_worldToScreen(Vector2(x, 0.3f));
            row.push_back(pixel(static_cast<int>(p.X), static_cast<int>(p.Y)));
        }
        return row;
    };
    Screen_MenuBase::mCamPos.X = columnX(menu, 2);
    frames(60);
    const std::vector<Orvane::Color> start = stripRow();
    int moved = 0;
    for (int i = 0; i < 4; ++i) {
        frames(15);
        moved = std::max(moved, rowDifference(start, stripRow()));
    }
    EXPECT_GT(moved, 40) << "the cloud moves through the window";
    frames(15); // 75 frames: 1.25 s
    EXPECT_LE(rowDifference(start, stripRow()), 8) << "one texture width on, it looks the same";
}

TEST_F(MainMenuPresentationTest, LetterboxBarsDarkenTheTopAndBottomWhileTouchesAreOff)
{
    Screen_MainMenu* menu = open();
    frames(5);
    const Orvane::Color top = pixel(240, 2);
    const Orvane::Color middle = pixel(240, 40);
    menu->mInputEnabled = false;
    frames(70);
    const Orvane::Color barTop = pixel(240, 2);
    const Orvane::Color barBottom = pixel(240, kHeight - 3);
    EXPECT_NEAR(barTop.G, top.G / 2, 6) << "black at half alpha over the paper";
    EXPECT_LT(barBottom.G, 150);
    EXPECT_GT(pixel(240, 40).G, middle.G - 20) << "the middle of the screen stays clear";
}

// The game's own menu table: the story columns, then Play, the packs, the
// garage and the friends, on a first launch whose tour is over.
class MainMenuFingerHintTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        Screen_MainMenu::mFirstLaunch = true;
        Screen_MainMenu::mShownStory = false;
        GameSettings::LaunchCount = 1;
        DrawOnTop::getInstancePtr()->init();
    }
    void TearDown() override
    {
        GameSettings::LaunchCount = 0;
        Screen_MainMenu::mFirstLaunch = false;
        ScreenHarness::TearDown();
    }

    // The box of the screen's pixels the finger adds: the last frame drawn
    // again without the hint and compared; empty when it draws nothing.
    Orvane::AABB fingerFootprint(Screen_MainMenu* menu)
    {
        const std::vector<Orvane::Color> with = context().readImage(0, 0, kWidth, kHeight);
        menu->mShowFingerHint = false;
        redraw();
        const std::vector<Orvane::Color> without = context().readImage(0, 0, kWidth, kHeight);
        menu->mShowFingerHint = true;
        return changedBox(with, without);
    }
    // The box of the screen's pixels the story's captions add: the last frame
    // drawn again, the finger hidden, with and without their texts.
    Orvane::AABB captionFootprint(Screen_MainMenu* menu)
    {
        menu->mShowFingerHint = false;
        redraw();
        const std::vector<Orvane::Color> with = context().readImage(0, 0, kWidth, kHeight);
        auto& texts = Orvane::TextManager::mDictionary[Orvane::TextManager::mCurrentLanguage];
        std::map<std::string, std::string> kept;
        for (const std::string& key : QuivoConstant::MenuHelpText) {
            if (key.empty()) continue;
            kept[key] = texts[key];
            texts[key].clear();
        }
        redraw();
        const std::vector<Orvane::Color> without = context().readImage(0, 0, kWidth, kHeight);
        for (const auto& [key, text] : kept) texts[key] = text;
        menu->mShowFingerHint = true;
        return changedBox(with, without);
    }
    // Every block on the screen the player can tap, and every push button shown, as screen boxes.
    static std::vector<std::pair<std::string, Orvane::AABB>> buttons(Screen_MainMenu* menu)
    {
        const Orvane::AABB screen(Vector2(0.0f, 0.0f), Vector2(kWidth, kHeight));
        std::vector<std::pair<std::string, Orvane::AABB>> found;
        for (const auto& column : menu->mColumns) {
            for (const MenuBlock* block : column) {
                if (block->mID == Screen_MainMenu::BA_DECORATION || block->mID == MenuBlock::HeaderID ||
                    block->mID == Screen_MainMenu::BA_CAPTION)
                    continue;
                Orvane::AABB box;
                box.expandToInclude(menu->_worldToScreen(block->mAABB.Min));
                box.expandToInclude(menu->_worldToScreen(block->mAABB.Max));
                if (box.intersects(screen)) found.emplace_back(block->mText, box);
            }
        }
        for (const Orvane::Widget* widget : menu->mWidgetMgr->getWidgetsInOrder()) {
            if (widget->isVisible() && dynamic_cast<const Orvane::Widget_PushButton*>(widget) != nullptr &&
                widget->getAABB().intersects(screen))
                found.emplace_back("widget " + std::to_string(widget->getId()), widget->getAABB());
        }
        return found;
    }
    // What of the finger lies over a button, as a message; empty when nothing does.
    static std::string overlaps(const Orvane::AABB& finger, const std::vector<std::pair<std::string, Orvane::AABB>>& shown)
    {
        std::string out;
        if (!finger.isValid()) return out;
        for (const auto& [name, box] : shown) {
            if (finger.intersects(box)) {
                out += name + " (" + std::to_string(box.Min.X) + "," + std::to_string(box.Min.Y) + ")-(" +
                       std::to_string(box.Max.X) + "," + std::to_string(box.Max.Y) + ") ";
            }
        }
        return out;
    }
};

// The intro cards teach how to roll and how to change shape. With a touch
// screen their captions and the first card's picture speak of a tilt and a
// touch (a phone and a thumb); with none present they name the keys, the
// controller's buttons and a click, and the first card shows the arrow keys.
// Which text is drawn is read from the screen: taking it away changes the
// pixels, taking the other away changes none.
TEST_F(MainMenuFingerHintTest, WithNoTouchScreenTheIntroCardsNameKeysAndClicks)
{
    auto* menu = new Screen_MainMenu();
    ScreenManager::prepPushScreen(menu);
    ScreenManager::flushPrepScreens();
    frame();
    menu->mTourStep = 3;
    menu->mShowFingerHint = false;
    auto& texts = Orvane::TextManager::mDictionary[Orvane::TextManager::mCurrentLanguage];
    const auto textDrawn = [&](const std::string& key) {
        redraw();
        const std::vector<Orvane::Color> with = context().readImage(0, 0, kWidth, kHeight);
        const std::string kept = texts[key];
        texts[key].clear();
        redraw();
        const std::vector<Orvane::Color> without = context().readImage(0, 0, kWidth, kHeight);
        texts[key] = kept;
        return with != without;
    };
    // Pixels of the colours of the first card's pictures: the keys' grey
    // fronts, the thumb's skin.
    const auto pictureColours = [&] {
        redraw();
        int grey = 0, skin = 0;
        for (const Orvane::Color& c : context().readImage(0, 0, kWidth, kHeight)) {
            if (std::abs(c.R - 0x9a) < 10 && std::abs(c.G - 0x96) < 10 && std::abs(c.B - 0x8c) < 10) ++grey;
            if (std::abs(c.R - 0xf0) < 10 && std::abs(c.G - 0xc8) < 10 && std::abs(c.B - 0xa0) < 10) ++skin;
        }
        return std::make_pair(grey, skin);
    };
    std::pair<int, int> colours[2];
    for (const bool touch : {true, false}) {
        SCOPED_TRACE(touch ? "a touch screen" : "none");
        Plonko::DesktopVariant::setTouchScreen(touch);
        for (const std::size_t column : {4u, 5u}) {
            SCOPED_TRACE(testing::Message() << "column " << column);
            Screen_MenuBase::mCamPos.X = menu->mColumns[column][0]->mDerivedPosition.X;
            menu->mCamVelocity = Vector2();
            frames(40);
            const std::string key = QuivoConstant::MenuHelpText[column];
            EXPECT_EQ(textDrawn(key), touch);
            EXPECT_EQ(textDrawn(key + "_DESKTOP"), !touch);
            const std::string words = Plonko::DesktopVariant::text(key);
            if (!touch) {
                for (const char* touchWord : {"Tap", "touch", "Tilt", "thumb"}) {
                    EXPECT_EQ(words.find(touchWord), std::string::npos) << words;
                }
                EXPECT_TRUE(words.find("click") != std::string::npos && words.find("Pad ") != std::string::npos)
                    << words;
            }
            if (column == 4u) colours[touch ? 0 : 1] = pictureColours();
        }
    }
    EXPECT_GT(colours[1].first, colours[0].first + 1000) << "the arrow keys on the desktop's card";
    EXPECT_GT(colours[0].second, 200) << "the thumb on the touch screen's card";
    EXPECT_LT(colours[1].second, colours[0].second / 10) << "no thumb on the desktop's";
}

TEST_F(MainMenuFingerHintTest, TheSwipeHintsFingerLiesOverNoButtonOrCaptionOnAnyColumnNorWhileTheMenuIsDragged)
{
    auto* menu = new Screen_MainMenu();
    ScreenManager::prepPushScreen(menu);
    ScreenManager::flushPrepScreens();
    frame();
    ASSERT_TRUE(menu->mShowFingerHint) << "a first launch tours the story and shows the hint";
    menu->mTourStep = 3; // the tour is over: touches are back
    menu->mInputEnabled = true;
    ASSERT_GE(menu->mColumns.size(), 11u);

    for (std::size_t c = 0; c < menu->mColumns.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        Screen_MenuBase::mCamPos.X = menu->mColumns[c][0]->mDerivedPosition.X;
        menu->mCamVelocity = Vector2();
        frames(40); // the view settles on the column
        // The captions under the story pictures are what the hint's columns teach: read whole.
        std::vector<std::pair<std::string, Orvane::AABB>> shown = buttons(menu);
        const Orvane::AABB captions = captionFootprint(menu);
        if (captions.isValid()) shown.emplace_back("captions", captions);
        if (c >= 4 && c <= 6) {
            EXPECT_TRUE(captions.isValid()) << "the column's caption is drawn";
        }
        bool seen = false;
        // Over a whole cycle of the hint (it rests, swipes and rests again).
        for (int sample = 0; sample < 14; ++sample) {
            frames(12);
            const Orvane::AABB finger = fingerFootprint(menu);
            seen |= finger.isValid();
            EXPECT_EQ(overlaps(finger, shown), "") << "at frame " << mFrameCount << " finger " << finger.Min.X << "," << finger.Min.Y << " " << finger.Max.X << "," << finger.Max.Y;
        }
        // The hint still shows where it teaches the swipe: over the story (columns 3 to 6).
        if (c >= 3 && c <= 6) {
            EXPECT_TRUE(seen);
        }
    }

    // Dragged from the last story column to Play, the blocks sliding in under it.
    Screen_MenuBase::mCamPos.X = menu->mColumns[6][0]->mDerivedPosition.X;
    menu->mCamVelocity = Vector2();
    frames(40);
    Vector2 at(440.0f, 200.0f);
    touchDown(at);
    frame();
    for (int move = 0; move < 12; ++move) {
        const Vector2 next(at.X - 30.0f, at.Y);
        touchMoved(next, at);
        at = next;
        frame();
        const Orvane::AABB finger = fingerFootprint(menu);  // of the frame just drawn: first
        std::vector<std::pair<std::string, Orvane::AABB>> shown = buttons(menu);
        const Orvane::AABB captions = captionFootprint(menu);
        if (captions.isValid()) shown.emplace_back("captions", captions);
        EXPECT_EQ(overlaps(finger, shown), "") << "after " << move + 1 << " moves";
    }
    touchUp(at);
    frame();
    EXPECT_TRUE(menu->mShowFingerHint) << "a drag of twelve moves leaves the hint on";
}

} // namespace

} // namespace Screen_MainMenuPresentationTests
