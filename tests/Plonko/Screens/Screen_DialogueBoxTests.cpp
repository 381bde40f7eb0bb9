// The dialogue box: its kinds and buttons, one callback per dialogue after
// its own pop, and how it looks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "ScreenHarness.h"

namespace Screen_DialogueBoxTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::Screen_DialogueBox;

// The screen that asks: records the buttons it is told about and what the
// screen stack looked like then.
class AskingScreen : public Plonko::PlonkoScreen {
public:
    AskingScreen() : PlonkoScreen(100) {}
    void exit() override {}
    void update(float dt, bool) override { mWidgetMgr->update(dt); }
    void draw(int) override {}
    void regainedTop() override { ++mRegained; }
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}

    void onDismissed(Screen_DialogueBox::ButtonName button)
    {
        mButtons.push_back(button);
        mStackAtCallback = ScreenManager::getScreenCount();
        mPopQueued = ScreenManager::isFlushRequested();
        if (mAskAgain) {
            mAskAgain = false;
            auto* again = new Screen_DialogueBox();
            again->setText("Again?", "");
            ScreenManager::prepPushScreen(again);
            ScreenManager::flushPrepScreens();
        }
    }

    std::vector<int> mButtons;
    int mStackAtCallback = 0;
    bool mPopQueued = false;
    bool mAskAgain = false;
    int mRegained = 0;
};

class DialogueBoxTest : public PlonkoTest::ScreenHarness {
protected:
    // Pushes the asking screen and a dialogue of the kind over it.
    Screen_DialogueBox* ask(int kind, const std::string& extra = "", bool bind = true)
    {
        mAsker = new AskingScreen();
        ScreenManager::prepPushScreen(mAsker);
        auto* dialogue = new Screen_DialogueBox();
        dialogue->setText("Quit the level?", "Your time will be lost.");
        dialogue->mDialogueKind = kind;
        dialogue->setExtraText(extra);
        if (bind) dialogue->setDismissedEvent(&AskingScreen::onDismissed, mAsker);
        ScreenManager::prepPushScreen(dialogue);
        ScreenManager::flushPrepScreens();
        frame();
        return dialogue;
    }

    static Orvane::Widget_PushButton* button(Screen_DialogueBox* d, int id)
    {
        return dynamic_cast<Orvane::Widget_PushButton*>(d->mWidgetMgr->getWidget(id));
    }

    AskingScreen* mAsker = nullptr;
};

TEST_F(DialogueBoxTest, KindsAndExtraTextsChooseTheButtons)
{
    struct Case {
        int kind;
        std::string extra;
        bool visible[3];
        std::string text[3]; // "" where not checked
    };
    const Case cases[] = {
        {Screen_DialogueBox::DK_ONE_BUTTON, "", {true, false, false}, {"OK", "", ""}},
        {Screen_DialogueBox::DK_LAYOUT_BUTTONS, "Maybe", {true, true, false}, {"Yes", "No", ""}},
        {Screen_DialogueBox::DK_GO_CLOSE, "Maybe", {true, true, false}, {"Go!", "Close", ""}},
        {Screen_DialogueBox::DK_YES_NO, "", {true, true, false}, {"Yes", "No", ""}},
        {Screen_DialogueBox::DK_YES_NO, "M", {true, true, false}, {"Yes", "No", ""}},
        {Screen_DialogueBox::DK_YES_NO, "Ma", {true, true, true}, {"Yes", "No", "Ma"}},
        {Screen_DialogueBox::DK_YES_NO, "Watch the replay", {true, true, true}, {"Yes", "No", "Watch the replay"}},
        {Screen_DialogueBox::DK_CUSTOM, "Maybe", {false, false, false}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " extra \"" << c.extra << "\"");
        Screen_DialogueBox* dialogue = ask(c.kind, c.extra);
        for (int id = 1; id <= 3; ++id) {
            Orvane::Widget_PushButton* b = button(dialogue, id);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->isVisible(), c.visible[id - 1]) << "button " << id;
            if (!c.text[id - 1].empty()) {
                EXPECT_EQ(b->getText(), c.text[id - 1]) << "button " << id;
            }
        }
        auto* label = dynamic_cast<Orvane::Widget_Label*>(dialogue->mWidgetMgr->getWidget(0));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->getTextLines().size(), 2u);
        if (c.kind == Screen_DialogueBox::DK_ONE_BUTTON) {
            EXPECT_FLOAT_EQ(button(dialogue, 1)->getPosition().X, kWidth / 2.0f);
        }
        emptyStack();
    }
}

TEST_F(DialogueBoxTest, CustomButtonsReuseTheLayoutsThreeThenMakeFramedOnes)
{
    Screen_DialogueBox* dialogue = ask(Screen_DialogueBox::DK_CUSTOM);
    const Vector2 places[4] = {{100, 200}, {240, 200}, {380, 200}, {240, 280}};
    const char* texts[4] = {"Retry", "Menu", "Next", "Share"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialogue->addCustomButton(places[i], texts[i]), i + 1);
    for (int id = 1; id <= 4; ++id) {
        Orvane::Widget_PushButton* b = button(dialogue, id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->getText(), texts[id - 1]);
        EXPECT_EQ(b->getPosition().X, places[id - 1].X);
        EXPECT_EQ(b->getPosition().Y, places[id - 1].Y);
    }
    Orvane::Widget_PushButton* framed = button(dialogue, 4);
    EXPECT_FLOAT_EQ(framed->getSize().X, 0.375f * kWidth);
    EXPECT_NE(framed->getTexture(), nullptr);
    EXPECT_EQ(framed->getLayer(), 1);

    // The fourth is pressed like the others.
    tapWidget(4);
    frame();
    EXPECT_EQ(mAsker->mButtons, std::vector<int>({4}));
}

// Each added button stands exactly where its caller asked, whatever was
// added before or after it, and the card's picture takes in every button's
// picture, above, below or beside the layout's card.
TEST_F(DialogueBoxTest, AddedButtonsStayWhereAskedAndTheCardTakesThemIn)
{
    const std::vector<std::vector<Vector2>> cases = {
        {{240, 80}, {240, 90}, {240, 100}},
        {{130, 200}, {350, 200}, {240, 250}},
        {{150, 40}, {330, 150}, {240, 200}, {240, 275}},
    };
    for (const auto& places : cases) {
        SCOPED_TRACE(testing::Message() << places.size() << " buttons from y " << places.front().Y);
        Screen_DialogueBox* dialogue = ask(Screen_DialogueBox::DK_CUSTOM);
        std::vector<int> ids;
        for (const Vector2& at : places) ids.push_back(dialogue->addCustomButton(at, "Answer"));
        frames(2);
        const Orvane::AABB card = footprint(*dialogue->mWidgetMgr, {0});
        ASSERT_TRUE(card.isValid());
        for (std::size_t i = 0; i < places.size(); ++i) {
            const Orvane::Widget* b = dialogue->mWidgetMgr->getWidget(ids[i]);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->getPosition().X, places[i].X) << "button " << ids[i];
            EXPECT_EQ(b->getPosition().Y, places[i].Y) << "button " << ids[i];
            const Orvane::AABB drawn = footprint(*dialogue->mWidgetMgr, {ids[i]});
            ASSERT_TRUE(drawn.isValid());
            EXPECT_TRUE(drawn.Min.X > card.Min.X && drawn.Min.Y > card.Min.Y && drawn.Max.X < card.Max.X &&
                        drawn.Max.Y < card.Max.Y)
                << "button " << ids[i] << " " << drawn.Min.X << "," << drawn.Min.Y << " - " << drawn.Max.X << ","
                << drawn.Max.Y << " off the card " << card.Min.X << "," << card.Min.Y << " - " << card.Max.X
                << "," << card.Max.Y;
        }
        emptyStack();
    }
}

// The card's border keeps a plain card's room from every button's border
// on every side, as the pixels show, however far out the buttons were added;
// where they reach past the layout's card that room is all it keeps. The
// extra text's button raised under the row keeps it too.
TEST_F(DialogueBoxTest, TheCardKeepsAPlainCardsRoomRoundEveryButton)
{
    // Each picture read from its own file, then from the atlases the game
    // draws them from.
    for (const bool atlases : {false, true}) {
        SCOPED_TRACE(atlases ? "the game's atlases" : "each picture's own file");
        if (atlases) useGameAtlases();
        const int margin = plainCardMargin();
        ASSERT_GT(margin, 4);
        const std::vector<std::vector<Vector2>> cases = {
            {{240, 260}},
            {{80, 150}, {400, 150}},
            {{240, 40}, {240, 120}},
            {{130, 200}, {350, 200}, {240, 280}},
        };
        const int ways[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& places : cases) {
            SCOPED_TRACE(testing::Message() << places.size() << " buttons from " << places.front().X << ","
                                            << places.front().Y);
            Screen_DialogueBox* dialogue = ask(Screen_DialogueBox::DK_CUSTOM);
            // No text lines: the way up from a button meets nothing but the card's border.
            dialogue->setText("", "");
            std::vector<int> ids;
            for (const Vector2& at : places) ids.push_back(dialogue->addCustomButton(at, "Answer"));
            frames(2);
            int least = kWidth;
            for (const int id : ids) {
                // Alone on the card, so that every way from it leads to the card's border.
                for (const int other : ids) dialogue->mWidgetMgr->getWidget(other)->setVisible(other == id);
                redraw();
                for (const auto& way : ways) {
                    const int gap = inkGap(widgetCentre(*dialogue->mWidgetMgr, id), way[0], way[1]);
                    EXPECT_GE(gap, margin - 1) << "button " << id << " way " << way[0] << "," << way[1];
                    least = std::min(least, gap);
                }
            }
            EXPECT_LE(least, margin + 1) << "the card grew further than the room it keeps";
            emptyStack();
        }

        ask(Screen_DialogueBox::DK_YES_NO, "Watch the replay");
        frames(2);
        const int below = inkGap(topWidgetCentre(3), 0, 1);
        EXPECT_GE(below, margin - 1);
        EXPECT_LE(below, margin + 1);
    }
}

TEST_F(DialogueBoxTest, APressPopsTheDialogueThenReportsTheButtonOnce)
{
    ask(Screen_DialogueBox::DK_YES_NO);
    tapWidget(2);
    ASSERT_EQ(mAsker->mButtons, std::vector<int>({2}));
    // The callback ran with the pop queued and the dialogue still stacked.
    EXPECT_EQ(mAsker->mStackAtCallback, 2);
    EXPECT_TRUE(mAsker->mPopQueued);
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop(), mAsker);
    EXPECT_EQ(mAsker->mRegained, 1);
}

TEST_F(DialogueBoxTest, TwoFingersOnTwoButtonsPopOneScreenAndReportOnce)
{
    Screen_DialogueBox* dialogue = ask(Screen_DialogueBox::DK_YES_NO);
    const Vector2 yes = widgetCentre(*dialogue->mWidgetMgr, 1);
    const Vector2 no = widgetCentre(*dialogue->mWidgetMgr, 2);
    touchDown(yes, 0);
    touchDown(no, 1);
    frame();
    touchUp(yes, 0);
    touchUp(no, 1);
    frames(3);
    EXPECT_EQ(mAsker->mButtons.size(), 1u);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop(), mAsker);
}

TEST_F(DialogueBoxTest, APressInTheFrameAPushIsQueuedClosesTheDialogueAndKeepsThePushedScreen)
{
    Screen_DialogueBox* dialogue = ask(Screen_DialogueBox::DK_YES_NO);
    const Vector2 yes = widgetCentre(*dialogue->mWidgetMgr, 1);
    touchDown(yes);
    frame();
    touchUp(yes);
    // Queued before the press is seen in the next frame's update.
    auto* pushed = new AskingScreen();
    ScreenManager::prepPushScreen(pushed);
    frames(2);
    EXPECT_EQ(mAsker->mButtons, std::vector<int>({1}));
    ASSERT_EQ(ScreenManager::getScreenCount(), 2);
    EXPECT_EQ(ScreenManager::getScreenAt(0), mAsker);
    EXPECT_EQ(ScreenManager::peekTop(), pushed);
}

TEST_F(DialogueBoxTest, APressWhoseCloseWasDroppedLetsTheNextPressClose)
{
    ask(Screen_DialogueBox::DK_YES_NO);
    tapWidget(2);
    // Something dropped every queued change (a new game does) before it was carried out.
    ScreenManager::clearPrepScreens();
    frame();
    ASSERT_EQ(ScreenManager::peekTop()->getName(), Screen_DialogueBox::kScreenId);
    tapWidget(1);
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop(), mAsker);
    EXPECT_EQ(mAsker->mButtons, std::vector<int>({2, 1}));
}

TEST_F(DialogueBoxTest, WhatTheHandlerQueuesHappensAfterThePop)
{
    ask(Screen_DialogueBox::DK_LAYOUT_BUTTONS);
    mAsker->mAskAgain = true;
    tapWidget(1);
    frame();
    ASSERT_EQ(ScreenManager::getScreenCount(), 2);
    EXPECT_EQ(ScreenManager::getScreenAt(0), mAsker);
    EXPECT_EQ(ScreenManager::peekTop()->getName(), Screen_DialogueBox::kScreenId);
}

TEST_F(DialogueBoxTest, WithoutACallbackAnyButtonJustCloses)
{
    Screen_DialogueBox* dialogue = ask(Screen_DialogueBox::DK_ONE_BUTTON, "", false);
    EXPECT_EQ(dialogue->mKind, Screen_DialogueBox::DK_ONE_BUTTON);
    tapWidget(1);
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_TRUE(mAsker->mButtons.empty());
}

TEST_F(DialogueBoxTest, DrawsTheDimmedScreenTheCardAndTheButtons)
{
    Screen_DialogueBox* dialogue = ask(Screen_DialogueBox::DK_YES_NO, "Watch the replay");
    frames(3);
    snapshot("dialogue_yes_no");
    // The clear colour (magenta) behind half-transparent black.
    const Orvane::Color corner = pixel(3, 3);
    EXPECT_NEAR(corner.R, 128, 4);
    EXPECT_LE(corner.G, 4);
    EXPECT_NEAR(corner.B, 128, 4);
    // The card is paper coloured between its text lines' rules; the button is blue at its left end.
    const float cardTop = dialogue->mWidgetMgr->getWidget(0)->getAABB().Min.Y;
    const Orvane::Color card = pixel(kWidth / 2 - 150, static_cast<int>(cardTop) + 20);
    EXPECT_GT(card.R, 200);
    EXPECT_GT(card.G, 200);
    const Vector2 yes = widgetCentre(*dialogue->mWidgetMgr, 1);
    const Orvane::Color blue = pixel(static_cast<int>(yes.X) - 60, static_cast<int>(yes.Y));
    EXPECT_GT(blue.B, blue.R + 60);
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front();
}

TEST_F(DialogueBoxTest, AMissingPictureIsLoggedNotThrown)
{
    // A content folder whose dialogue layout names pictures that do not exist.
    const std::string content = mFolder.file("content");
    std::filesystem::create_directories(content + "/Data");
    std::string layout = TestSupport::readFileBytes(contentPath("Data/SN_DialogBox.xml"));
    const std::string from = "Content/Textures/UI/";
    layout.replace(layout.find(from), from.size(), "Content/Textures/Missing/");
    std::ofstream(content + "/Data/SN_DialogBox.xml") << layout;
    Plonko::GameSettings::ContentBasePath = content;

    ask(Screen_DialogueBox::DK_YES_NO);
    frames(3);
    ASSERT_FALSE(loggedProblems().empty());
    EXPECT_NE(loggedProblems().front().find("SN_DialogBox.xml"), std::string::npos) << loggedProblems().front();
    EXPECT_EQ(ScreenManager::peekTop()->getName(), Screen_DialogueBox::kScreenId);
}

} // namespace

} // namespace Screen_DialogueBoxTests
