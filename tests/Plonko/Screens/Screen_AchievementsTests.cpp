// The achievements list: blocks built five a frame in sorted order, columns
// of a title and at most fifteen, earned, hidden and points, the zoom onto a
// block and back, and leaving through back during a zoom.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "ScreenHarness.h"

namespace Screen_AchievementsTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_Achievements;
using Block = Plonko::Screen_MenuBase::MenuBlock;

// Runs the achievements screen over records written straight into the database, then checks its
// columns, texts, colours, points and zoom. records() replaces the table and reloads the manager,
// so it has to run before a screen is built; answerAlias() has to be set before open() where the
// alias matters. Some tests step the preload of a screen held locally, others push one with open()
// and drive it with frames and taps. Camera and menu root are statics that outlive a screen, so
// SetUp puts both at zero for each test.
struct Record {
    std::string id;
    bool hidden;
    int percent;
    int points;
};

class AchievementsTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // The root position is a static, so the value found here is kept and put back in TearDown;
        // other tests would otherwise inherit the zero.
        mSavedRoot = GameSettings::BlockMenuRootPosition;
        GameSettings::BlockMenuRootPosition = Vector2(0.0f, 0.0f);
        Screen_Achievements::mCamPos = Vector2(0.0f, 0.0f);
        manager()->setDatabase(GameSettings::Database);
        manager()->setImageBasePath("Content/Textures/Achievements/");
        // An empty alias stands for a player who is not signed in. That is the default here; the
        // points test sets its own answers.
        answerAlias("");
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        // The manager is a singleton and outlives the test, so it must not keep this test's
        // database pointer.
        manager()->setDatabase(nullptr);
        GameSettings::BlockMenuRootPosition = mSavedRoot;
    }

    static Orvane::AchievementManager* manager() { return Orvane::AchievementManager::getInstancePtr(); }

    // The platform's answer to the alias request.
    void answerAlias(const std::string& alias)
    {
        // The alias is captured by value because the handler runs later, when the request comes,
        // and the parameter is gone by then. The answer is broadcast from inside the request.
        mPlatform.answer(QuivoConstant::MID_PLAYER_ALIAS_REQUEST, [alias](const Orvane::Message&) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_TextResult(alias));
            return true;
        });
    }

    // The table holds exactly these records, in this sorting order.
    void records(const std::vector<Record>& list)
    {
        mDatabase->exec("DELETE FROM Achievements");
        int group = 0;
        for (const Record& r : list) {
            // SortingGroup counts up from 1 in list order, so the records keep the order given
            // here, except that the screen puts earned ones ahead.
            mDatabase->row("Achievements", {{"ID", r.id},
                                            {"Hidden", r.hidden ? "1" : "0"},
                                            {"PreEarnedDescription", "ACH_COMPLETE_3_LEVELS_PRE"},
                                            {"EarnedDescription", "ACH_COMPLETE_3_LEVELS_DESC"},
                                            {"Image", "ach_complete_3.png"},
                                            {"Points", std::to_string(r.points)},
                                            {"PercentComplete", std::to_string(r.percent)},
                                            {"SortingGroup", std::to_string(++group)}});
        }
        // The rows were changed behind the manager's back; without this reload it would still hold
        // the previous set.
        manager()->loadAchievements("Achievements");
    }

    // Visible, unearned records R0, R1 and so on, 10 points each. The id is also the text key that
    // the tests look the block's name up with.
    static std::vector<Record> plain(int count)
    {
        std::vector<Record> list;
        for (int i = 0; i < count; ++i) list.push_back({"R" + std::to_string(i), false, 0, 10});
        return list;
    }

    Screen_Achievements* open()
    {
        auto* screen = new Screen_Achievements();
        // The stack takes the screen over, so nothing here deletes it, and the returned pointer is
        // good only while the screen stays on the stack. The flush carries out the queued push
        // before the first frame runs.
        ScreenManager::prepPushScreen(screen);
        ScreenManager::flushPrepScreens();
        frame();
        return screen;
    }

    // Taps the block where it hangs now.
    void tapBlock(Screen_Achievements* s, const Block* block)
    {
        // The block's position is in world units and the camera moves, so the conversion is made
        // at the moment of the tap; a point worked out before a zoom would miss.
        tap(s->_worldToScreen(block->mDerivedPosition));
    }

    // Pure red pixels: the points of earned achievements (the icons' red is softer).
    int redPixels() const
    {
        int count = 0;
        for (int y = 0; y < kHeight; y += 1) {
            for (int x = 0; x < kWidth; x += 1) {
                // A pixel of (255, 0, 0) counts, while one of (220, 60, 60) does not, which keeps
                // softer reds out of the count.
                const Orvane::Color c = pixel(x, y);
                if (c.R > 200 && c.G < 40 && c.B < 40) ++count;
            }
        }
        return count;
    }

    Vector2 mSavedRoot;
};

TEST_F(AchievementsTest, BlocksAreBuiltFiveAStepInSortedOrderIntoColumnsOfFifteen)
{
    // Twenty records; the 4th and the 18th are earned and come first.
    std::vector<Record> list = plain(20);
    list[3].percent = 100;
    list[17].percent = 100;
    records(list);

    Screen_Achievements s;
    s.prepPreload();
    ASSERT_EQ(s.mColumns.size(), 1u) << "the title block";
    std::vector<float> progress;
    // Five of twenty records a step gives 5/20 = 0.25, so four steps reach 1. The limit of ten
    // keeps a preload that stops advancing from hanging the test.
    for (int i = 0; i < 10 && (progress.empty() || progress.back() < 1.0f); ++i) progress.push_back(s.preloadStep(0));
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(s.preloadStep(1), 1.0f);

    ASSERT_EQ(s.mColumns.size(), 2u);
    // Sixteen is the title and fifteen records; the other column holds its own title and the
    // remaining five.
    ASSERT_EQ(s.mColumns[0].size(), 16u);
    ASSERT_EQ(s.mColumns[1].size(), 6u);
    EXPECT_EQ(s.mColumns[0][0]->mID, 0);
    EXPECT_EQ(s.mColumns[1][0]->mID, 0);
    EXPECT_EQ(s.mColumns[0][0]->mText, "ACHIEVEMENTS");
    EXPECT_NEAR(s.mColumns[1][0]->mDerivedPosition.X - s.mColumns[0][0]->mDerivedPosition.X, 30.0f, 1e-4f);
    EXPECT_NEAR(s.mColumns[1][0]->mDerivedPosition.Y, s.mColumns[0][0]->mDerivedPosition.Y, 1e-4f);

    // Block ids follow the list; each record appears once, earned ones first.
    std::vector<std::string> names;
    int id = 1;
    for (const auto& column : s.mColumns) {
        // Index 0 is the column's title, whose id is 0 in both columns. Record ids run on across
        // columns: 1 to 15 in the first, 16 to 20 in the second.
        for (std::size_t i = 1; i < column.size(); ++i) {
            EXPECT_EQ(column[i]->mID, id++);
            names.push_back(column[i]->mText);
        }
    }
    ASSERT_EQ(names.size(), 20u);
    const auto name = [](const char* id) { return Orvane::TextManager::getString(id); };
    EXPECT_EQ(names[0], name("R3"));
    EXPECT_EQ(names[1], name("R17"));
    EXPECT_EQ(names[2], name("R0"));
    EXPECT_EQ(names[19], name("R19"));
    // Block 1 is R3, which is earned; block 3 is R0, the first of the unearned ones.
    EXPECT_TRUE(s.mUnlockedByBlock.at(1));
    EXPECT_FALSE(s.mUnlockedByBlock.at(3));
}

TEST_F(AchievementsTest, AFullColumnLeavesNoColumnWithATitleAlone)
{
    // These counts sit on the edge of a full column: 15 gives (15 + 14) / 15 = 1 column, 16 gives
    // 2, and 30 gives 44 / 15 = 2. A column begun as soon as the last one fills would show up at
    // 15 and 30 as a title with nothing under it.
    for (int count : {15, 16, 30}) {
        SCOPED_TRACE(count);
        records(plain(count));
        Screen_Achievements s;
        s.prepPreload();
        while (s.preloadStep(0) < 1.0f) {
        }
        EXPECT_EQ(s.mColumns.size(), static_cast<std::size_t>((count + 14) / 15));
        for (const auto& column : s.mColumns) EXPECT_GT(column.size(), 1u);
    }
}

TEST_F(AchievementsTest, NoAchievementsFinishLoadingWithTheTitleBlock)
{
    records({});
    Screen_Achievements s;
    s.prepPreload();
    // There is no share to work out from zero records, yet the first step must report 1, or a loop
    // waiting for completion would not end.
    EXPECT_EQ(s.preloadStep(0), 1.0f);
    ASSERT_EQ(s.mColumns.size(), 1u);
    EXPECT_EQ(s.mColumns[0].size(), 1u);

    // Also on screen: it opens and zooms onto the lone title.
    emptyStack();
    Screen_Achievements* shown = open();
    frames(30);
    EXPECT_EQ(shown->mZoomState, Screen_Achievements::ZS_STILL);
}

TEST_F(AchievementsTest, HiddenAndEarnedPickTheirDescriptionIconAndColour)
{
    // H2 is both hidden and earned, to show that earning wins: it gets the earned text, its own
    // icon and the earned colour. H1 is hidden and unearned, P is plain.
    records({{"H1", true, 0, 10}, {"H2", true, 100, 10}, {"P", false, 0, 10}});
    Screen_Achievements s;
    s.prepPreload();
    while (s.preloadStep(0) < 1.0f) {
    }
    ASSERT_EQ(s.mColumns[0].size(), 4u);
    // Earned first: H2, then H1 and P.
    const Block* earned = s.mColumns[0][1];
    const Block* hidden = s.mColumns[0][2];
    const Block* open = s.mColumns[0][3];
    EXPECT_EQ(earned->mText, Orvane::TextManager::getString("H2"));
    EXPECT_EQ(earned->mData, Orvane::TextManager::getString("ACH_COMPLETE_3_LEVELS_DESC"));
    EXPECT_EQ(hidden->mText, Orvane::TextManager::getString("H1")) << "a hidden achievement still shows its name";
    EXPECT_EQ(hidden->mData, Orvane::TextManager::getString("HIDDEN_ACHIEVEMENT_DESC"));
    EXPECT_EQ(open->mData, Orvane::TextManager::getString("ACH_COMPLETE_3_LEVELS_PRE"));

    // Icons are compared as texture handles, not as pixels. This relies on loadTexture giving the
    // same texture again for the same path.
    const auto own = Plonko::PlonkoScreen::loadTexture("Content/Textures/Achievements/ach_complete_3.png");
    const auto secret = Plonko::PlonkoScreen::loadTexture("Content/Textures/Achievements/AC_HIDDEN.png");
    ASSERT_TRUE(own);
    ASSERT_TRUE(secret);
    EXPECT_EQ(s.mIconByBlock.at(1), own);
    EXPECT_EQ(s.mIconByBlock.at(2), secret);
    EXPECT_EQ(s.mIconByBlock.at(3), own);

    EXPECT_EQ(earned->mColor, Orvane::Color(113, 244, 33, 255));
    EXPECT_EQ(hidden->mColor, Orvane::Color(160, 160, 160, 255));
    EXPECT_EQ(s.mColumns[0][0]->mColor, GameSettings::BlockMenuRootColor);
}

TEST_F(AchievementsTest, PointsShowOnlyWithAGameServiceAlias)
{
    // Two records are earned and one is not, so there are points to be drawn in red once the
    // player is signed in.
    records({{"ACH_COMPLETE_3_LEVELS_NAME", false, 100, 10}, {"ACH_FLIPPER_NAME", false, 100, 20},
             {"ACH_WHEELIE_NAME", false, 0, 20}});
    for (const std::string alias : {"", "Pat"}) {
        SCOPED_TRACE(alias);
        emptyStack();
        // The answer must be in place before open(), since the screen goes by the first alias it
        // receives.
        answerAlias(alias);
        Screen_Achievements* s = open();
        frames(40);
        EXPECT_EQ(s->mSignedIn, !alias.empty());
        if (alias.empty()) {
            EXPECT_EQ(redPixels(), 0);
        }
        else EXPECT_GT(redPixels(), 20);
        snapshot(alias.empty() ? "achievements" : "achievements_signed_in");

        // A second answer changes nothing.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_TextResult(alias.empty() ? "X" : ""));
        // The late answer says the opposite of the first, "X" after an empty alias and empty after
        // "Pat", so a screen still listening would flip here.
        EXPECT_EQ(s->mSignedIn, !alias.empty());
    }
}

TEST_F(AchievementsTest, ATapZoomsOntoABlockAndATouchZoomsBackOut)
{
    records(plain(5));
    Screen_Achievements* s = open();
    frames(30);
    ASSERT_EQ(s->mZoomState, Screen_Achievements::ZS_STILL);
    const Vector2 listSize = s->viewSize(Screen_Achievements::kListWidth);
    EXPECT_NEAR(Screen_Achievements::mCamSize.X, listSize.X, 0.05f * listSize.X);

    // The title block is no button.
    tapBlock(s, s->mColumns[0][0]);
    EXPECT_FALSE(s->mZoomInRequested);
    EXPECT_EQ(s->mZoomState, Screen_Achievements::ZS_STILL);

    tapBlock(s, s->mColumns[0][2]);
    // The tap itself only records the request; the zoom runs over the frames that follow, and
    // mZoomedIn is checked after those.
    EXPECT_TRUE(s->mZoomInRequested);
    frames(30);
    EXPECT_TRUE(s->mZoomedIn);
    const Vector2 closeUp = s->viewSize(Screen_Achievements::kCloseUpWidth);
    EXPECT_NEAR(Screen_Achievements::mCamSize.X, closeUp.X, 0.05f * closeUp.X);
    snapshot("achievements_close_up");

    // Kept from the close-up to compare with after zooming out: the view widens again, but the
    // camera's X must stay within half a unit.
    const Vector2 at = Screen_Achievements::mCamPos;
    tap(Vector2(100.0f, 250.0f));
    frames(30);
    EXPECT_FALSE(s->mZoomedIn);
    EXPECT_NEAR(Screen_Achievements::mCamSize.X, listSize.X, 0.05f * listSize.X);
    EXPECT_NEAR(Screen_Achievements::mCamPos.X, at.X, 0.5f) << "the zoom out stays around the block";
}

TEST_F(AchievementsTest, BackDuringAZoomZoomsOutAndEndsInTheMainMenu)
{
    records(plain(5));
    Screen_Achievements* s = open();
    frames(30);
    tapBlock(s, s->mColumns[0][1]);
    // Eight frames stop partway through the zoom, which the test above gives thirty to finish. The
    // assert below guards that timing.
    frames(8);
    ASSERT_EQ(s->mZoomState, Screen_Achievements::ZS_IN);
    // Read before the tap on back, so a zoom out that started from the full close-up size instead
    // would be noticed. The tolerance of 2 allows for camera movement while the tap is handled.
    const float sizeAtBack = Screen_Achievements::mCamSize.X;
    tapWidget(Screen_Achievements::kBackButtonId);
    EXPECT_EQ(s->mZoomState, Screen_Achievements::ZS_OUT);
    EXPECT_TRUE(s->mBackRequested);
    EXPECT_NEAR(s->mZoomStartSize.X, sizeAtBack, 2.0f) << "the zoom out starts from where the camera is";
    // A block tapped now does not cancel leaving.
    tapBlock(s, s->mColumns[0][2]);
    // Name 0 is the main menu. The achievements screen has left the stack by then, so s must not
    // be used after this wait.
    ASSERT_TRUE(framesUntil([] { return ScreenManager::getScreenCount() == 1 &&
                                        ScreenManager::peekTop()->getName() == 0u; },
                            60));
}

} // namespace

} // namespace Screen_AchievementsTests
