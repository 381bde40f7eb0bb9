// What a player of the game screen sees and hears: the impact thump and the
// pickup timer's warning through the sound recorder; platforms asleep out of
// view, the tilt help for a car on its roof, the high-speed reward, the
// camera's trigger focus and its glide to the goal through the screen's
// state; the fall line, pickup and goal icons, happy stars and the heads-up
// display through pixels read back from the real GL context.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plonko/Achievements/AchievementManager.h"
#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/GameCommand.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/Level.h"
#include "GameScreenFixture.h"
#include "GameScreenPeer.h"

namespace Screen_GameSeenTests {

namespace {

using Orvane::Color;
using Orvane::GameCommand;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::GameSoftBody;
using Plonko::Level;
using Plonko::Screen_Game;
using Image = std::vector<Color>;

// Playground objects by index (paths do not count).
constexpr int kCrate = 3;
constexpr int kSecondCrate = 4;
constexpr int kOvalPlatform = 5;
constexpr int kTurningPlank = 6;
constexpr int kTrigger = 7;
constexpr int kGoal = 8;

// The game screen's own state these tests set or read, kept in one place.
struct Inside {
    Screen_Game& game;
    Plonko::Car& car() const { return *GameScreenPeer(game).cars()[0]; }
    Level& level() const { return game.level(); }
    GameSoftBody& object(int i) const { return *game.level().objects()[static_cast<std::size_t>(i)]; }
    Vector2 cameraPos() const { return GameScreenPeer(game).cameraPos(); }
    Vector2 cameraSize() const { return GameScreenPeer(game).cameraSize(); }
    void setCamera(const Vector2& pos, const Vector2& size) const
    {
        GameScreenPeer(game).cameraPos() = pos;
        GameScreenPeer(game).cameraSize() = size;
    }
    Orvane::Widget_TimedButton& timedButton(int id) const
    {
        return dynamic_cast<Orvane::Widget_TimedButton&>(*game.mWidgetMgr->getWidget(id));
    }
    int triggerFocusDir() const { return GameScreenPeer(game).triggerFocusDir(); }
    float triggerFocusBlend() const { return GameScreenPeer(game).triggerFocusBlend(); }
    bool levelOver() const { return GameScreenPeer(game).levelOver(); }
    float levelEndTimer() const { return GameScreenPeer(game).levelEndTimer(); }
    // The fill animation steps with every level draw; pinned so that two draws compare.
    void pinFill() const
    {
        GameScreenPeer(game).fillFrame() = 0;
        GameScreenPeer(game).fillFrameDelay() = 4;
    }
    void hud(bool levelOver, bool newBest, float sinceFinish, int timeMs) const
    {
        GameScreenPeer(game).levelOver() = levelOver;
        GameScreenPeer(game).newBestTime() = newBest;
        GameScreenPeer(game).timeSinceFinish() = sinceFinish;
        GameScreenPeer(game).levelTimeMs() = timeMs;
        GameScreenPeer(game).starTimes() = {60000, 45000, 30000};
    }
    void notification(bool active, const std::string& text, float time) const
    {
        GameScreenPeer(game).notificationActive() = active;
        GameScreenPeer(game).notificationText() = text;
        GameScreenPeer(game).notificationTime() = time;
    }
    void tiltMeter(float tilt, float fullTiltTime) const
    {
        car().mChassis->mTiltInput = tilt;
        GameScreenPeer(game).fullTiltTime() = fullTiltTime;
    }
};

// Every point of the car's chassis and tires through f (a rigid move), at rest.
void moveCar(Plonko::Car& car, const std::function<Vector2(const Vector2&)>& f)
{
    std::vector<QuivoPhysics::Body*> bodies = {car.mChassis};
    for (Plonko::CarTire* tire : car.mTires) bodies.push_back(tire);
    for (QuivoPhysics::Body* body : bodies) {
        for (auto& point : body->mPointMasses) {
            point.Position = f(point.Position);
            point.Velocity = Vector2();
        }
    }
}

void setCarVelocity(Plonko::Car& car, const Vector2& velocity)
{
    car.mChassis->setVelocity(velocity);
    for (Plonko::CarTire* tire : car.mTires) tire->setVelocity(velocity);
}

void moveBody(QuivoPhysics::Body& body, const Vector2& delta)
{
    for (auto& point : body.mPointMasses) {
        point.Position += delta;
        point.Velocity = Vector2();
    }
}

bool differ(const Color& a, const Color& b)
{
    return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B) > 30;
}

bool reddish(const Color& c)
{
    return c.R > 150 && c.G < 110 && c.B < 110;
}

struct Changes {
    int count = 0;
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

class SeenTest : public PlonkoTest::GameScreenFixture {
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        // Enough groups for the thump (6) and the timer warning (14), a loop as in the game's content.
        const std::string folder = mFolder.path() + "/sounds24";
        std::filesystem::create_directories(folder);
        mSounds.reset();
        mSounds = std::make_unique<PlonkoTest::SoundRecorder>(folder, 24, std::vector<int>{14});
        auto* achievements = Orvane::AchievementManager::getInstancePtr();
        achievements->setDatabase(GameSettings::Database);
        achievements->loadAchievements("Achievements");
        Plonko::DrawOnTop::getInstancePtr()->init();
        Plonko::DrawOnTop::getInstancePtr()->mNotifyTime = -1.0f;
    }

    // The game settled on its start, the landing heard and forgotten.
    Inside settled()
    {
        Screen_Game* game = play();
        frames(90);
        mSounds->take();
        return Inside{*game};
    }

    // One draw of the given layers outside the frame loop, read back top row first.
    Image drawn(const Inside& in, bool level, bool hud)
    {
        in.pinFill();
        context().setScreenProjection();
        context().clear(mClearColor);
        if (level) in.game.draw(0);
        if (hud) in.game.draw(1);
        return context().readImage(0, 0, kWidth, kHeight);
    }

    static Changes changes(const Image& a, const Image& b, int maxX = kWidth)
    {
        Changes c;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < maxX; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
                if (!differ(a[i], b[i])) continue;
                ++c.count;
                c.minX = std::min(c.minX, x);
                c.maxX = std::max(c.maxX, x);
                c.minY = std::min(c.minY, y);
                c.maxY = std::max(c.maxY, y);
            }
        }
        return c;
    }

    // Whether group was heard within the next frames (each frame's start listened to).
    bool heardWithin(int group, int count, float* volume = nullptr)
    {
        for (int i = 0; i < count; ++i) {
            frame();
            for (const auto& played : mSounds->take()) {
                const float v = played.group >= 0
                                    ? played.volume
                                    : played.volume / static_cast<float>(PlonkoTest::SoundRecorder::valueOfGroup(group));
                if (played.group == group || (played.group < 0 && v > 0.29f && v < 1.01f)) {
                    if (volume != nullptr) *volume = v;
                    return true;
                }
            }
        }
        return false;
    }

    double achievement(const std::string& id) const
    {
        return std::stod(mDatabase->query("SELECT PercentComplete FROM Achievements WHERE ID='" + id + "'"));
    }
};

constexpr int kHitGroup = 6;
constexpr int kTimerWarnGroup = 14;

TEST_F(SeenTest, ImpactsThumpOncePerHalfSecondAndTheTimerWarnsInItsLastTenth)
{
    Inside in = settled();
    struct Impact {
        const char* what;
        float downSpeed; // 0: left resting
        int listen;      // frames
        bool heard;
    };
    const Impact impacts[] = {
        {"resting on the ground is silent", 0.0f, 30, false},
        {"slammed down thumps", 14.0f, 8, true},
        {"slammed again at once is silent", 14.0f, 12, false},
        {"resting again", 0.0f, 40, false},
        {"after half a second a slam thumps again", 14.0f, 8, true},
    };
    for (const Impact& impact : impacts) {
        SCOPED_TRACE(impact.what);
        if (impact.downSpeed > 0.0f) setCarVelocity(in.car(), Vector2(0.0f, -impact.downSpeed));
        float volume = 0.0f;
        EXPECT_EQ(heardWithin(kHitGroup, impact.listen, &volume), impact.heard);
        if (impact.heard) {
            EXPECT_FLOAT_EQ(volume, 1.0f) << "a hard hit plays at full volume";
        }
    }

    frames(60);
    mSounds->take();
    struct Warn {
        const char* what;
        int button;
        float seconds;
        bool running;
        bool heard;
    };
    const Warn warns[] = {
        {"half the balloon time left", Screen_Game::W_BALLOON_BUTTON, 15.0f, true, false},
        {"the balloon time's last tenth", Screen_Game::W_BALLOON_BUTTON, 2.0f, true, true},
        {"a stopped button does not warn", Screen_Game::W_BALLOON_BUTTON, 2.0f, false, false},
        {"the sticky time's last tenth", Screen_Game::W_STICKY_BUTTON, 2.0f, true, true},
    };
    for (const Warn& warn : warns) {
        SCOPED_TRACE(warn.what);
        for (int id : {Screen_Game::W_BALLOON_BUTTON, Screen_Game::W_STICKY_BUTTON}) {
            in.timedButton(id).setTimeRemaining(id == warn.button ? warn.seconds : 0.0f);
            in.timedButton(id).setRunning(id == warn.button && warn.running);
        }
        frame();
        mSounds->take(); // a change of state
        EXPECT_EQ(heardWithin(kTimerWarnGroup, 3), warn.heard);
    }
}

TEST_F(SeenTest, PlatformsOutOfViewSleepAndWakeWithTheView)
{
    Inside in = settled();
    // At the start the camera shows the left of the level: the turning plank at x 20 is out of it.
    ASSERT_LT(in.cameraPos().X + in.cameraSize().X / 2.0f, 15.0f);
    EXPECT_TRUE(in.object(kTurningPlank).mBody->mIgnoreMe);
    EXPECT_FALSE(in.object(kTrigger).mBody->mIgnoreMe) << "a loose body may roll into view at any time";

    // A view wide enough for the whole level wakes it; the camera eases, so it stays wide for a frame.
    in.setCamera(Vector2(10.0f, 0.0f), Vector2(400.0f, 266.0f));
    frame();
    EXPECT_FALSE(in.object(kTurningPlank).mBody->mIgnoreMe);
    EXPECT_FALSE(in.object(kOvalPlatform).mBody->mIgnoreMe);

    // Directly on the level: material 1 stays awake anywhere, static ground is never touched.
    const Orvane::AABB far(Vector2(500.0f, 500.0f), Vector2(510.0f, 505.0f));
    for (int i : {kCrate, kSecondCrate}) in.object(i).mBody->mIgnoreMe = true;
    in.level().sleepOutOfView(far);
    for (int i : {kCrate, kSecondCrate}) EXPECT_FALSE(in.object(i).mBody->mIgnoreMe) << i;
    EXPECT_TRUE(in.object(kTurningPlank).mBody->mIgnoreMe);
    EXPECT_FALSE(in.object(0).mBody->mIgnoreMe);
}

TEST_F(SeenTest, ACarLeftOnItsRoofGetsTheTiltHelp)
{
    const std::string prompt = Orvane::TextManager::getString("HELP_TILT_PROMPT");
    ASSERT_NE(prompt, "HELP_TILT_PROMPT") << "the text table has it";
    struct Case {
        const char* what;
        bool onRoof;
        bool sticky;
        bool helped;
    };
    for (const Case& c : {Case{"on its roof", true, false, true}, Case{"on its roof but sticking", true, true, false},
                          Case{"on its wheels", false, false, false}}) {
        SCOPED_TRACE(c.what);
        Inside in = settled();
        Plonko::DrawOnTop* onTop = Plonko::DrawOnTop::getInstancePtr();
        onTop->mNotifyTime = -1.0f;
        if (c.onRoof) {
            const Vector2 centre = in.car().mChassis->mDerivedPosition + Vector2(0.0f, 1.0f);
            moveCar(in.car(), [&](const Vector2& p) { return centre * 2.0f - p; }); // half a turn
        }
        if (c.sticky) in.car().setStickyOn(true);
        // Not before two and a half seconds.
        frames(140);
        EXPECT_LE(onTop->mNotifyTime, 0.0f);
        frames(20);
        const bool shown = onTop->mNotifyTime > 0.0f && onTop->mNotifyId == 0 && onTop->mNotifyText == prompt;
        EXPECT_EQ(shown, c.helped);
        emptyStack();
    }
}

// The tilt help names what rolls the car back over, the keys and the
// controller's stick (its picture: GameTest.TheTiltHelpShowsItsPicture), on
// a bar clear of every button of the level and the key named under it, and
// of what the level reads out; a card over the level (the pause card) is
// drawn with no help over it.
TEST_F(SeenTest, TheTiltHelpNamesTheKeysAndTheStickClearOfTheButtonsAndOverNoCard)
{
    Inside in = settled();
    Plonko::DrawOnTop* onTop = Plonko::DrawOnTop::getInstancePtr();
    const Vector2 centre = in.car().mChassis->mDerivedPosition + Vector2(0.0f, 1.0f);
    moveCar(in.car(), [&](const Vector2& p) { return centre * 2.0f - p; });  // half a turn: on its roof
    ASSERT_TRUE(framesUntil([&] { return onTop->isNotificationShown() && onTop->mNotifyId == 0; }, 200));
    frames(40);  // slid in
    for (const char* named : {"Left/Right", "A/D", "stick"}) {
        EXPECT_NE(onTop->mNotifyText.find(named), std::string::npos) << named << " in " << onTop->mNotifyText;
    }
    // What the help draws: the pixels that change when it is taken away.
    const auto helpDrawn = [&] {
        redraw();
        const Image with = context().readImage(0, 0, kWidth, kHeight);
        const float time = onTop->mNotifyTime;
        onTop->mNotifyTime = -1.0f;
        redraw();
        const Image without = context().readImage(0, 0, kWidth, kHeight);
        onTop->mNotifyTime = time;
        return changedBox(with, without);
    };
    const Orvane::AABB drawnBox = helpDrawn();
    redraw();
    snapshot("tilt_help");
    ASSERT_TRUE(drawnBox.isValid()) << "the help is drawn";
    // Clear of every control the level names a key for, that key's picture
    // included, and of what the level reads out (its timer, the tilt meter).
    std::vector<std::pair<std::string, Orvane::AABB>> keepClear;
    Orvane::WidgetManager& widgets = *in.game.mWidgetMgr;
    for (Orvane::Widget* w = widgets.getFirstWidget(); w != nullptr; w = widgets.getNextWidget()) {
        if (!w->isVisible() || w->getKeyCap() == nullptr) continue;
        Orvane::AABB box = w->getAABB();
        box.expandToInclude(w->getKeyCap()->boxFor(w->getPosition(), w->getSize()));
        keepClear.emplace_back(w->getKeyCap()->getText(), box);
    }
    ASSERT_GE(keepClear.size(), 2u) << "pause and transform, with Esc and Space";
    for (const Orvane::AABB& box : in.game.getReadoutBoxes()) keepClear.emplace_back("a readout", box);
    for (const auto& [what, box] : keepClear) {
        const bool apart = drawnBox.Max.Y < box.Min.Y || drawnBox.Min.Y > box.Max.Y || drawnBox.Max.X < box.Min.X ||
                           drawnBox.Min.X > box.Max.X;
        EXPECT_TRUE(apart) << what << " at " << box.Min.X << "," << box.Min.Y << " - " << box.Max.X << ","
                           << box.Max.Y << " under the help drawn over " << drawnBox.Min.Y << " - " << drawnBox.Max.Y;
    }
    // The pause card over the level: the help is not drawn over it.
    pressCommand(GameCommand::Pause);
    ASSERT_NE(Orvane::ScreenManager::peekTop(), &in.game) << "paused";
    onTop->mNotifyTime = 3.0f;
    EXPECT_FALSE(helpDrawn().isValid()) << "nothing of the help over the card";
    emptyStack();
}

TEST_F(SeenTest, HighSpeedIsRewardedAfterHalfASecondAtFortyOrMore)
{
    Inside in = settled();
    frames(240); // the reward rests for the first five seconds of a level
    struct Step {
        const char* what;
        float speed;
        int count;
        bool rewarded;
    };
    const Step steps[] = {
        {"just below forty", 38.0f, 45, false},
        {"above forty for a third of a second", 45.0f, 20, false},
        {"a dip below forty starts the half second again", 30.0f, 1, false},
        {"another third of a second", 45.0f, 20, false},
        {"held past half a second", 45.0f, 15, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int i = 0; i < step.count; ++i) {
            setCarVelocity(in.car(), Vector2(0.0f, step.speed)); // straight up: nothing in the way
            frame();
        }
        EXPECT_EQ(achievement("ACH_HIGH_SPEED_NAME"), step.rewarded ? 100.0 : 0.0);
    }
}

TEST_F(SeenTest, TheCameraTakesInATriggersTargetsOnlyAfterSixteenFrames)
{
    Inside in = settled();
    GameSoftBody& trigger = in.object(kTrigger);
    const Vector2 home = trigger.mBody->mDerivedPosition;
    // The switch held against the car's roof for frames in a row, then put back.
    auto touchFor = [&](int count) {
        for (int i = 0; i < count; ++i) {
            moveBody(*trigger.mBody, in.car().mChassis->mDerivedPosition + Vector2(0.0f, 0.4f) -
                                         trigger.mBody->mDerivedPosition);
            frame();
        }
        moveBody(*trigger.mBody, home - trigger.mBody->mDerivedPosition);
        frame();
    };
    touchFor(15);
    EXPECT_EQ(in.triggerFocusDir(), 0);
    frames(5);
    EXPECT_EQ(in.triggerFocusBlend(), 0.0f);
    const float plainWidth = in.cameraSize().X;

    touchFor(16);
    EXPECT_EQ(in.triggerFocusDir(), 1);
    EXPECT_GT(in.triggerFocusBlend(), 0.0f);
    // The view grows toward the plank the switch turns, 14 units right of it.
    frames(30);
    EXPECT_GT(in.cameraSize().X, plainWidth + 1.0f);
}

TEST_F(SeenTest, AfterTheFinishTheCameraGlidesToTheGoalAndHappyStarsShow)
{
    Inside in = settled();
    const Vector2 start = in.car().mChassis->mDerivedPosition;
    GameSoftBody& goal = in.object(kGoal);
    const Orvane::AABB goalBox = goal.mBody->mAABB;
    const Vector2 goalCentre = (goalBox.Min + goalBox.Max) * 0.5f;
    // Put into the goal for a frame, then back at the start, far from it.
    const Vector2 toGoal = goalCentre - start;
    moveCar(in.car(), [&](const Vector2& p) { return p + toGoal; });
    frame();
    ASSERT_TRUE(in.levelOver());
    moveCar(in.car(), [&](const Vector2& p) { return p - toGoal; });

    // The first second after the finish the camera still follows the car.
    ASSERT_TRUE(framesUntil([&] { return in.levelEndTimer() <= 4.1f; }, 120));
    EXPECT_GT((in.cameraPos() - goalCentre).length(), 15.0f);
    // Four seconds after it the view is 20 units wide on the goal.
    ASSERT_TRUE(framesUntil([&] { return in.levelEndTimer() <= 0.9f; }, 400));
    const Orvane::AABB nowBox = goal.mBody->mAABB; // the goal may sag a little on its springs
    const Vector2 goalNow = (nowBox.Min + nowBox.Max) * 0.5f;
    EXPECT_NEAR(in.cameraPos().X, goalNow.X, 1e-3f);
    EXPECT_NEAR(in.cameraPos().Y, goalNow.Y, 1e-3f);
    EXPECT_FLOAT_EQ(in.cameraSize().X, 20.0f);

    // The happy stars show around the goal while recording, not in a replay.
    const Image recording = drawn(in, true, false);
    mReplays.mMode = Orvane::ReplayManager::MODE_PLAYBACK;
    const Image playback = drawn(in, true, false);
    mReplays.mMode = Orvane::ReplayManager::MODE_RECORD;
    const Changes stars = changes(recording, playback);
    EXPECT_GT(stars.count, 100);
    const Vector2 at = in.game.worldToScreen(goalCentre);
    EXPECT_LT(std::abs((stars.minX + stars.maxX) / 2 - static_cast<int>(at.X)), kWidth / 5);
}

TEST_F(SeenTest, TheCarIsDrawnAsARoundJellyBody)
{
    // The car seen close up, then drawn again moved out of view: the pixels
    // that change are the car. Along its middle half, the top of that
    // silhouette rises and falls smoothly (a round body), with no cabin
    // corner or pillar.
    Inside in = settled();
    const float unitsAcross = 8.0f;
    const Vector2 centre = in.car().mChassis->mDerivedPosition;
    in.setCamera(centre, Vector2(unitsAcross, unitsAcross * kHeight / kWidth));
    const Image withCar = drawn(in, true, false);
    snapshot("round-car");
    const Vector2 away(0.0f, 60.0f);
    moveCar(in.car(), [&](const Vector2& p) { return p + away; });
    const Image without = drawn(in, true, false);
    moveCar(in.car(), [&](const Vector2& p) { return p - away; });

    auto isCar = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
        return differ(withCar[i], without[i]);
    };
    auto topOf = [&](int x) {
        for (int y = 0; y < kHeight; ++y) {
            if (isCar(x, y)) return y;
        }
        return -1;
    };
    const Changes car = changes(withCar, without);
    ASSERT_GT(car.maxX - car.minX, kWidth / 4) << "the car shows large in the view";
    const int step = 6;
    int worst = 0;
    int previous = -1;
    for (int x = car.minX + (car.maxX - car.minX) / 4; x <= car.maxX - (car.maxX - car.minX) / 4; x += step) {
        const int top = topOf(x);
        ASSERT_GE(top, 0) << "column " << x;
        if (previous >= 0) worst = std::max(worst, std::abs(top - previous));
        previous = top;
    }
    // A straight slope of one unit in two across (the steepest a round top
    // has away from its ends); the physics outline's pillars climb more than
    // one in one.
    EXPECT_LE(worst, step / 2 + 1) << "the top of the car steps " << worst << " pixels, like a corner";
}

TEST_F(SeenTest, TheFallLineIsDashedInRedAtItsHeight)
{
    Inside in = settled();
    const float line = in.level().fallLine();
    in.setCamera(Vector2(6.0f, line), Vector2(20.0f, 20.0f * kHeight / kWidth));
    const Image image = drawn(in, true, false);
    struct Probe {
        float x;
        bool red; // dashes 2.5 long with 2.5 gaps, fixed in the world from x 0
    };
    for (const Probe& p : {Probe{1.25f, true}, Probe{3.75f, false}, Probe{6.25f, true}, Probe{8.75f, false},
                           Probe{11.25f, true}, Probe{-1.25f, false}}) {
        const Vector2 at = in.game.worldToScreen(Vector2(p.x, line));
        bool red = false;
        for (int dy = -3; dy <= 3; ++dy) {
            const int y = static_cast<int>(at.Y) + dy;
            red = red || reddish(image[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(at.X)]);
        }
        EXPECT_EQ(red, p.red) << p.x;
    }
    // Away from the line nothing is red.
    const Vector2 above = in.game.worldToScreen(Vector2(1.25f, line + 3.0f));
    EXPECT_FALSE(reddish(image[static_cast<std::size_t>(above.Y) * kWidth + static_cast<std::size_t>(above.X)]));
}

TEST_F(SeenTest, PickupAndGoalIconsShowWhereTheirBodiesAre)
{
    Inside in = settled();
    struct Case {
        const char* what;
        int object;
        int tag;
        bool inWorld;
        bool shown;
    };
    const Case cases[] = {
        {"a balloon pickup", kCrate, Level::TAG_BALLOON_PICKUP, true, true},
        {"a taken balloon pickup", kCrate, Level::TAG_BALLOON_PICKUP, false, false},
        {"a sticky pickup", kCrate, Level::TAG_STICKY_PICKUP, true, true},
        {"a taken sticky pickup", kCrate, Level::TAG_STICKY_PICKUP, false, false},
        {"the goal", kGoal, Level::TAG_GOAL, true, true},
        {"a secret exit", kGoal, Level::TAG_SECRET_GOAL, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSoftBody& object = in.object(c.object);
        const int tag = object.mBody->mTag;
        in.setCamera(object.mBody->mDerivedPosition + Vector2(2.0f, 1.0f), Vector2(20.0f, 20.0f * kHeight / kWidth));
        // Nothing of it drawn: a taken pickup.
        object.mBody->mTag = Level::TAG_BALLOON_PICKUP;
        object.mInWorld = false;
        const Image without = drawn(in, true, false);
        object.mBody->mTag = c.tag;
        object.mInWorld = c.inWorld;
        const Image with = drawn(in, true, false);
        object.mBody->mTag = tag;
        object.mInWorld = true;

        const Changes icon = changes(without, with);
        EXPECT_EQ(icon.count > 40, c.shown) << icon.count;
        if (!c.shown) continue;
        // A 3 x 3 icon on the body: 72 pixels wide at this zoom.
        const Vector2 at = in.game.worldToScreen(object.mBody->mDerivedPosition);
        const int half = static_cast<int>(1.5f * kWidth / 20.0f) + 2;
        EXPECT_GE(icon.minX, static_cast<int>(at.X) - half);
        EXPECT_LE(icon.maxX, static_cast<int>(at.X) + half);
        EXPECT_GE(icon.minY, static_cast<int>(at.Y) - half);
        EXPECT_LE(icon.maxY, static_cast<int>(at.Y) + half);
        EXPECT_GT(icon.maxX - icon.minX, half / 2) << "about the icon's size, not a speck";
    }
}

TEST_F(SeenTest, TheHudShowsTheBannerStarsMeterAndNotification)
{
    Inside in = settled();
    const int timeX = static_cast<int>(0.7f * kWidth); // the time starts here; the star icon ends here

    // Star rating: the icon left of the time changes as the clock passes each star time.
    in.hud(false, false, 0.0f, 60001);
    const Image noStars = drawn(in, false, true);
    std::vector<Image> icons;
    for (int ms : {45001, 30001, 30000}) {
        SCOPED_TRACE(ms);
        in.hud(false, false, 0.0f, ms);
        icons.push_back(drawn(in, false, true));
        const Changes icon = changes(noStars, icons.back(), timeX - 1);
        EXPECT_GT(icon.count, 20);
        EXPECT_LT(icon.maxY, kHeight / 5) << "at the top of the screen";
    }
    EXPECT_GT(changes(icons[0], icons[1], timeX - 1).count, 0) << "one star against two";
    EXPECT_GT(changes(icons[1], icons[2], timeX - 1).count, 0) << "two stars against three";

    // The tilt meter at the bottom centre turns with the tilt and swells and reddens at full tilt.
    in.hud(false, false, 0.0f, 60001);
    in.tiltMeter(0.0f, 0.0f);
    const Image level = drawn(in, false, true);
    in.tiltMeter(0.5f, 0.0f);
    const Changes turned = changes(level, drawn(in, false, true));
    EXPECT_GT(turned.count, 20);
    EXPECT_GT(turned.minY, kHeight * 3 / 4);
    EXPECT_NEAR((turned.minX + turned.maxX) / 2, kWidth / 2, 10);
    in.tiltMeter(1.0f, 0.0f);
    const Image tilted = drawn(in, false, true);
    in.tiltMeter(1.0f, 0.1f);
    const Image pulsing = drawn(in, false, true);
    const Changes pulse = changes(tilted, pulsing);
    EXPECT_GT(pulse.count, 20);
    int redBefore = 0, redAfter = 0;
    for (std::size_t i = 0; i < tilted.size(); ++i) {
        redBefore += reddish(tilted[i]) ? 1 : 0;
        redAfter += reddish(pulsing[i]) ? 1 : 0;
    }
    EXPECT_GT(redAfter, redBefore + 20);
    in.tiltMeter(0.0f, 0.0f);

    // The notification line, centred.
    in.notification(true, "Plonk plonk plonk", 1.0f);
    const Changes line = changes(level, drawn(in, false, true));
    in.notification(false, "", 0.0f);
    EXPECT_GT(line.count, 20);
    EXPECT_NEAR((line.minX + line.maxX) / 2, kWidth / 2, kWidth / 10);

    // The new-best banner after a finish: yellow, centred, only while recording.
    in.hud(true, false, 3.0f, 60001);
    const Image finished = drawn(in, false, true);
    in.hud(true, true, 3.0f, 60001);
    const Image best = drawn(in, false, true);
    const Changes banner = changes(finished, best);
    EXPECT_GT(banner.count, 100);
    EXPECT_NEAR((banner.minX + banner.maxX) / 2, kWidth / 2, kWidth / 10);
    int yellow = 0;
    for (const Color& c : best) yellow += (c.R > 200 && c.G > 200 && c.B < 90) ? 1 : 0;
    EXPECT_GT(yellow, 50);
    mReplays.mMode = Orvane::ReplayManager::MODE_PLAYBACK;
    EXPECT_EQ(changes(finished, drawn(in, false, true)).count, 0) << "no banner in a replay";
    mReplays.mMode = Orvane::ReplayManager::MODE_RECORD;
    in.hud(false, false, 0.0f, 0);
}

} // namespace

} // namespace Screen_GameSeenTests
