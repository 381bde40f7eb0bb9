// The rewind point chooser over a paused level: the list it offers, its
// buttons, the replay's approach to the chosen time, the countdown with its
// sounds, and the rewind at its end.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GameScreenFixture.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Math/AABB.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_RewindPointChooser.h"
#include "GameScreenPeer.h"

namespace Screen_RewindPointChooserTests {

namespace {

using Orvane::ScreenManager;
using Plonko::GameScreenPeer;
using Plonko::Screen_Game;
using Plonko::Screen_RewindPointChooser;

class RewindChooserTest : public PlonkoTest::GameScreenFixture {
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        // Groups up to the rewind's sound.
        const std::string folder = mFolder.path() + "/sounds20";
        std::filesystem::create_directories(folder);
        mSounds.reset();
        mSounds = std::make_unique<PlonkoTest::SoundRecorder>(folder, 20);
    }

    // A level driven until it holds three rewind points, then paused.
    Screen_Game* pausedWithThreePoints()
    {
        Screen_Game* game = play();
        EXPECT_TRUE(framesUntil(
            [&] {
                GameScreenPeer(game).carTorque()[0] = 1.0f;
                return game->getRewindPointTimeList().size() >= 3;
            },
            2000));
        drive(*game, 10);
        game->goPause();
        frame();
        return game;
    }

    // The chooser in place of the pause overlay, as the overlay swaps it in.
    Screen_RewindPointChooser* openChooser(int setup, Screen_RewindPointChooser* chooser = nullptr)
    {
        if (chooser == nullptr) chooser = new Screen_RewindPointChooser();
        chooser->mPauseSetup = setup;
        ScreenManager::prepSwapScreen(chooser);
        ScreenManager::flushPrepScreens();
        frame();
        mSounds->take();
        mPlatform.clear();
        return chooser;
    }

    static std::string labelText(Screen_RewindPointChooser& chooser, int id)
    {
        auto* label = dynamic_cast<Orvane::Widget_Label*>(chooser.mWidgetMgr->getWidget(id));
        if (label == nullptr || label->getTextLines().empty()) return std::string();
        return label->getTextLines()[0].mText;
    }
};

TEST_F(RewindChooserTest, PlainPauseListsThePresentThenThePointsAndButtonsStopAtTheEnds)
{
    Screen_Game* game = pausedWithThreePoints();
    const std::vector<float> points = game->getRewindPointTimeList();
    const float end = mReplays.getLength();
    Screen_RewindPointChooser* chooser = openChooser(0);
    ASSERT_EQ(chooser->mTimes.size(), 4u);
    EXPECT_EQ(chooser->mTimes[0], end);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(chooser->mTimes[i + 1], points[i]);
    EXPECT_EQ(chooser->mSelected, 0);
    EXPECT_EQ(chooser->mGame, game);
    frames(20);
    snapshot("rewind_chooser");
    EXPECT_EQ(mReplays.getTime(), end) << "the replay waits for a choice";

    Orvane::Widget* older = chooser->mWidgetMgr->getWidget(Screen_RewindPointChooser::W_OLDER);
    Orvane::Widget* newer = chooser->mWidgetMgr->getWidget(Screen_RewindPointChooser::W_NEWER);
    for (int expected : {1, 2, 3}) {
        tapWidget(Screen_RewindPointChooser::W_OLDER);
        EXPECT_EQ(chooser->mSelected, expected);
    }
    EXPECT_FALSE(older->isEnabled());
    EXPECT_TRUE(newer->isEnabled());
    // The replay (and the ghosts with it) arrives at the oldest point.
    EXPECT_TRUE(framesUntil([&] { return mReplays.getTime() == points[2]; }, 600));
    for (int expected : {2, 1, 0}) {
        tapWidget(Screen_RewindPointChooser::W_NEWER);
        EXPECT_EQ(chooser->mSelected, expected);
    }
    EXPECT_FALSE(newer->isEnabled());
    EXPECT_TRUE(older->isEnabled());
}

TEST_F(RewindChooserTest, ThePresentResumesAtOnceWithoutAQuestion)
{
    Screen_Game* game = pausedWithThreePoints();
    openChooser(0);
    tapWidget(Screen_RewindPointChooser::W_GO);
    frame();
    EXPECT_EQ(ScreenManager::peekTop(), game);
    EXPECT_EQ(GameScreenPeer(game).resumeAction(), 0); // taken by regainedTop
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_REWIND), 1);
    EXPECT_EQ(mReplays.mMode, Orvane::ReplayManager::MODE_RECORD);
    EXPECT_EQ(game->getRewindPointTimeList().size(), 3u) << "no rewind happened";
}

TEST_F(RewindChooserTest, AfterALossThePresentIsNotOfferedAndGoAsks)
{
    Screen_Game* game = pausedWithThreePoints();
    Screen_RewindPointChooser* chooser = openChooser(1);
    EXPECT_EQ(chooser->mTimes, game->getRewindPointTimeList());
    tapWidget(Screen_RewindPointChooser::W_GO);
    frame();
    EXPECT_NE(dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
    // A NO leaves the chooser as it was.
    chooser->_confirmGoRewind(2);
    EXPECT_EQ(chooser->mCountdown, 0.0f);
}

// The question's card holds its Yes and No, and neither lies over the
// chooser's arrows: the footprints are the pixels that change when a widget
// is hidden and the stack drawn again.
TEST_F(RewindChooserTest, TheQuestionsButtonsLieOnItsCardClearOfTheArrows)
{
    Screen_Game* game = pausedWithThreePoints();
    Screen_RewindPointChooser* chooser = openChooser(1);
    tapWidget(Screen_RewindPointChooser::W_GO);
    frame();
    auto* question = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
    ASSERT_NE(question, nullptr);
    frames(3);
    snapshot("rewind_question");
    // The level's fill keeps its picture through the redraws below.
    GameScreenPeer(game).fillFrameDelay() = 1 << 20;

    const auto inside = [](const Orvane::AABB& inner, const Orvane::AABB& outer) {
        return inner.Min.X >= outer.Min.X && inner.Min.Y >= outer.Min.Y && inner.Max.X <= outer.Max.X &&
               inner.Max.Y <= outer.Max.Y;
    };
    Orvane::WidgetManager& asked = *question->mWidgetMgr;
    const Orvane::AABB yes = footprint(asked, {1});
    const Orvane::AABB no = footprint(asked, {2});
    const Orvane::AABB card = footprint(asked, {0});
    const Orvane::AABB older = footprint(*chooser->mWidgetMgr, {Screen_RewindPointChooser::W_OLDER});
    const Orvane::AABB newer = footprint(*chooser->mWidgetMgr, {Screen_RewindPointChooser::W_NEWER});
    for (const Orvane::AABB* box : {&yes, &no, &card, &older, &newer}) ASSERT_TRUE(box->isValid());
    for (const auto& [name, button] : {std::pair{"yes", yes}, std::pair{"no", no}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(inside(button, card)) << "button " << button.Min.X << "," << button.Min.Y << " - "
                                          << button.Max.X << "," << button.Max.Y << ", card " << card.Min.X << ","
                                          << card.Min.Y << " - " << card.Max.X << "," << card.Max.Y;
        EXPECT_FALSE(button.intersects(older));
        EXPECT_FALSE(button.intersects(newer));
    }
}

TEST_F(RewindChooserTest, CountdownShowsThreeTwoOneWithTicksThenRewinds)
{
    Screen_Game* game = pausedWithThreePoints();
    const float target = game->getRewindPointTimeList()[1];
    Screen_RewindPointChooser* chooser = openChooser(0);
    tapWidget(Screen_RewindPointChooser::W_OLDER);
    tapWidget(Screen_RewindPointChooser::W_OLDER);
    ASSERT_EQ(chooser->mTimes[static_cast<std::size_t>(chooser->mSelected)], target);
    tapWidget(Screen_RewindPointChooser::W_GO);
    frame();
    ASSERT_NE(dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
    ScreenManager::prepPopScreen(1);
    ScreenManager::flushPrepScreens();
    chooser->_confirmGoRewind(1);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_REWIND), 1);
    for (int id = 0; id <= 6; ++id) {
        Orvane::Widget* widget = chooser->mWidgetMgr->getWidget(id);
        if (widget != nullptr) {
            EXPECT_FALSE(widget->isVisible()) << id;
        }
    }
    EXPECT_TRUE(chooser->mWidgetMgr->getWidget(Screen_RewindPointChooser::W_COUNTDOWN)->isVisible());
    mSounds->take();

    // Label and sound of every frame until the chooser is gone.
    std::vector<std::string> labels;
    std::vector<int> sounds;
    // The first frame also carries out the answered question's pop.
    for (int i = 0; i < 400; ++i) {
        frame();
        const auto played = mSounds->take();
        sounds.push_back(played.empty() ? -1 : played[0].group);
        const bool shown = ScreenManager::peekTop() == chooser;
        labels.push_back(shown ? labelText(*chooser, 8) : std::string("gone"));
        if (labels.size() == 30) snapshot("rewind_chooser_countdown");
        if (!shown) break;
    }
    ASSERT_GT(labels.size(), 10u);
    EXPECT_EQ(labels[0], "3");
    EXPECT_EQ(sounds[0], -1);
    std::vector<std::pair<std::string, int>> changes;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (sounds[i] != -1) changes.emplace_back(labels[i], sounds[i]);
    }
    const std::vector<std::pair<std::string, int>> expected = {{"2", 18}, {"1", 18}, {"0", 19}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(labels[labels.size() - 2], "0");
    // At 1/60 s a frame the 3 s take 180 frames, then one more carries out the pop.
    EXPECT_NEAR(static_cast<double>(labels.size()), 181.0, 2.0);
    EXPECT_EQ(ScreenManager::peekTop(), game);
    EXPECT_TRUE(game->getRewindPointTimeList().empty());
    // The recording was cut at the point; the frame that popped the chooser already drove on.
    EXPECT_GE(mReplays.getLength(), target);
    EXPECT_LE(mReplays.getLength(), target + 0.05f);
}

TEST_F(RewindChooserTest, ApproachCapsAtTenSecondsAndLandsExactly)
{
    for (const float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
        // 20 s away: capped at 10 s of replay per second while the gap is 20 dt or more.
        float cur = 0.0f;
        const float target = 20.0f;
        int frames = 0;
        float previousGap = target;
        while (cur != target && frames < 10000) {
            const float next = Screen_RewindPointChooser::approach(cur, target, dt);
            const float step = next - cur;
            const float gap = target - cur;
            if (gap >= 20.0f * dt) {
                EXPECT_NEAR(step, 10.0f * dt, 1e-5f) << "gap " << gap;
            } else if (gap * 0.5f >= 0.2f * dt && next != target) {
                EXPECT_NEAR(step, gap * 0.5f, 1e-5f) << "gap " << gap;
            } else if (next != target) {
                EXPECT_NEAR(step, 0.2f * dt, 1e-5f) << "gap " << gap;
            }
            EXPECT_LE(target - next, previousGap);
            previousGap = target - next;
            cur = next;
            ++frames;
        }
        EXPECT_EQ(cur, target);
        EXPECT_LT(frames, static_cast<int>(20.0f / (10.0f * dt)) + 20);
        // Backwards the same, and a gap of 0.001 s closes in one frame.
        EXPECT_FLOAT_EQ(Screen_RewindPointChooser::approach(20.0f, 0.0f, dt), 20.0f - 10.0f * dt);
        EXPECT_EQ(Screen_RewindPointChooser::approach(5.0f, 5.001f, dt), 5.001f);
        EXPECT_EQ(Screen_RewindPointChooser::approach(5.0f, 5.0f, dt), 5.0f);
    }
}

TEST_F(RewindChooserTest, RestoredSelectionSurvivesEnter)
{
    pausedWithThreePoints();
    auto* chooser = new Screen_RewindPointChooser();
    std::stringstream record;
    {
        Orvane::BinaryWriter writer(record);
        writer.Write(static_cast<std::int32_t>(2));
        writer.Write(static_cast<std::int32_t>(0));
    }
    {
        Orvane::BinaryReader reader(record);
        chooser->restoreState(reader);
    }
    openChooser(0, chooser);
    EXPECT_EQ(chooser->mSelected, 2);
    std::stringstream again;
    {
        Orvane::BinaryWriter writer(again);
        chooser->saveState(writer);
    }
    EXPECT_TRUE(again.str() == record.str());

    // A record naming an overlay that does not exist is refused.
    std::stringstream bad;
    {
        Orvane::BinaryWriter writer(bad);
        writer.Write(static_cast<std::int32_t>(0));
        writer.Write(static_cast<std::int32_t>(9));
    }
    Screen_RewindPointChooser other;
    Orvane::BinaryReader reader(bad);
    EXPECT_THROW(other.restoreState(reader), std::exception);
}

} // namespace

} // namespace Screen_RewindPointChooserTests
