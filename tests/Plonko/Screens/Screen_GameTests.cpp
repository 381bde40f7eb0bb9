// The game screen: its preload states, the world's material rules, scene
// assembly, the fixed-step clock, the camera and tilt mapping, the collision
// filters, the retry and its helper-ghost offer, the control layout file,
// and the level and heads-up display drawn in a real GL context.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Level.h"
#include "Plonko/World/CameraReplay.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/GamePath.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/KinematicPlatform.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "QuivoPhysics/World.h"
#include "AchievementOverlay.h"
#include "GameScreenFixture.h"
#include "GameScreenPeer.h"

namespace Screen_GameTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::GameSoftBody;
using Plonko::Screen_Game;

class GameTest : public PlonkoTest::GameScreenFixture {};

TEST_F(GameTest, PreloadStatesReportTheirProgressInOrder)
{
    Screen_Game game;
    EXPECT_EQ(game.getNumPreloadStates(), 5);
    for (int state : {0, 3, 4, 7, -1}) EXPECT_EQ(game.getPreloadStateString(state), "LOADING");

    game.prepPreload();
    ASSERT_EQ(GameScreenPeer(game).texturesToLoad().size(), 17u);
    ASSERT_EQ(GameScreenPeer(game).curvesToLoad().size(), 5u);
    EXPECT_FALSE(GameScreenPeer(game).uiTextureNames().empty());

    EXPECT_FLOAT_EQ(game.preloadStep(0), 1.0f);
    std::vector<float> progress;
    for (int i = 0; i < 10; ++i) {
        progress.push_back(game.preloadStep(1));
        if (progress.back() >= 1.0f) break;
    }
    const std::vector<float> expected = {4.0f / 17, 8.0f / 17, 12.0f / 17, 16.0f / 17, 1.0f};
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(progress[i], expected[i]) << i;
    EXPECT_TRUE(GameScreenPeer(game).texturesToLoad().empty());
    // Every texture job found its picture, so the level draws what it names.
    const GameScreenPeer peer(game);
    for (const auto* t : {&peer.goalTexture(), &peer.triggerPortalTexture(), &peer.happyStarTexture(), &game.mBGTexture}) {
        EXPECT_NE(*t, nullptr);
    }
    for (const auto& t : GameScreenPeer(game).fillTextures()) EXPECT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(game.preloadStep(2), 1.0f);
    EXPECT_FLOAT_EQ(game.preloadStep(3), 1.0f);
    ASSERT_TRUE(game.level().isLoaded());
    const std::size_t objects = game.level().objects().size();
    EXPECT_FLOAT_EQ(game.preloadStep(3), 1.0f); // a second physics step builds nothing
    EXPECT_EQ(game.level().objects().size(), objects);
    EXPECT_FLOAT_EQ(game.preloadStep(4), 1.0f);
    EXPECT_FLOAT_EQ(game.preloadStep(9), 1.0f);
    EXPECT_TRUE(GameScreenPeer(game).loadError().empty()) << GameScreenPeer(game).loadError();
}

TEST_F(GameTest, MaterialPairsFollowTheGameRulesOverAll49Pairs)
{
    Screen_Game game;
    game.prepPreload();
    game.preloadStep(3);
    ASSERT_EQ(game.level().world().mMaterialCount, 7);

    // The rules as the design states them, written out independently of the load code.
    auto collides = [](int a, int b) {
        if (a > b) std::swap(a, b);
        if (a == 5 || b == 5) return false;                     // 5 touches nothing
        if (b == 6) return a == 2 || a == 3;                    // 6 only chassis and tires
        if (a == 2 && b == 3) return false;                     // the car never touches itself
        if (a == 0 && b == 0) return false;
        if (b == 4) return a == 1 || a == 2 || a == 3;          // 4 touches 1, 2, 3
        return true;
    };
    for (int a = 0; a < 7; ++a) {
        for (int b = 0; b < 7; ++b) {
            const QuivoPhysics::MaterialPair* pair = game.level().world().getMaterialPair(a, b);
            ASSERT_NE(pair, nullptr);
            EXPECT_EQ(pair->Collide, collides(a, b)) << a << "-" << b;
        }
    }
    struct Data {
        int a, b;
        float friction, elasticity;
    };
    for (const Data& d : {Data{0, 3, 1.0f, 0.0f}, Data{1, 3, 1.0f, 0.0f}, Data{0, 1, 0.4f, 1.0f},
                          Data{3, 4, 0.0f, 0.0f}, Data{2, 4, 0.0f, 0.0f}, Data{1, 4, 0.0f, 0.0f}}) {
        const QuivoPhysics::MaterialPair* pair = game.level().world().getMaterialPair(d.b, d.a);
        EXPECT_FLOAT_EQ(pair->Friction, d.friction) << d.a << "-" << d.b;
        EXPECT_FLOAT_EQ(pair->Elasticity, d.elasticity) << d.a << "-" << d.b;
    }
    // The filters: chassis and tires against 0, 1, 4, 6 and tire against tire; nothing else.
    for (int a = 0; a < 7; ++a) {
        for (int b = 0; b < 7; ++b) {
            const auto* pair = game.level().world().getMaterialPair(a, b);
            const bool level = a == 0 || a == 1 || a == 4 || a == 6;
            const bool levelB = b == 0 || b == 1 || b == 4 || b == 6;
            QuivoPhysics::CollisionCallback wanted = nullptr;
            if ((b == 2 && level) || (a == 2 && levelB)) wanted = &Plonko::Level::_staticChassisCollision;
            if ((b == 3 && level) || (a == 3 && levelB)) wanted = &Plonko::Level::_staticTireCollision;
            if (a == 3 && b == 3) wanted = &Plonko::Level::_staticTireTireCollision;
            if (wanted != nullptr) {
                EXPECT_EQ(pair->Callback, wanted) << a << "-" << b;
                EXPECT_EQ(pair->CallbackUserData, &game.level());
            } else {
                EXPECT_NE(pair->CallbackUserData, &game.level()) << a << "-" << b;
            }
        }
    }
}

TEST_F(GameTest, PlaygroundAssemblesWithRolesLinksAndBounds)
{
    Screen_Game* game = play();
    ASSERT_TRUE(GameScreenPeer(game).loadError().empty()) << GameScreenPeer(game).loadError();
    ASSERT_EQ(game->level().objects().size(), 9u);
    ASSERT_EQ(game->level().paths().size(), 1u);
    ASSERT_NE(GameScreenPeer(game).cars()[0], nullptr);
    EXPECT_EQ(GameScreenPeer(game).carStartPositions()[0], Vector2(-7.0f, 2.0f));
    EXPECT_FLOAT_EQ(game->level().fallLine(), -15.0f);
    EXPECT_EQ(GameScreenPeer(game).cars()[0]->mOwner, game);
    ASSERT_NE(GameScreenPeer(game).cars()[0]->mChassis->mTiltGoalOmegaCurve, nullptr);
    EXPECT_FALSE(GameScreenPeer(game).cars()[0]->mChassis->mTiltGoalOmegaCurve->getKeys().empty());
    EXPECT_NE(GameScreenPeer(game).cars()[0]->mTexture, nullptr);

    GameSoftBody* goal = game->level().objects()[8].get();
    EXPECT_EQ(goal->mBody->mTag, Plonko::Level::TAG_GOAL);
    EXPECT_EQ(goal->mBody->mMaterial, 6);
    EXPECT_EQ(game->level().objects()[0].get()->mBody->mTag, Plonko::Level::TAG_OBJECT);

    // The switch crate (entry 8) drives the turning plank (entry 7).
    GameSoftBody* source = game->level().objects()[7].get();
    ASSERT_EQ(source->mTriggerTargets.size(), 1u);
    EXPECT_EQ(source->mTriggerTargets[0], game->level().objects()[6].get());
    // The swinging plank rides the oval path.
    auto* platform =
        dynamic_cast<GameSoftBody::KinematicPlatform*>(game->level().objects()[5].get()->getKinematicControl(GameSoftBody::KCT_PLATFORM));
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->mPath, game->level().paths()[0].get());

    // The bounds hold every object's reach, the path's sweep included, and
    // loose bodies are never ignored inside them.
    const Orvane::AABB& limits = game->level().worldLimits();
    for (const auto& object : game->level().objects()) {
        const Orvane::AABB box = object->getIgnoreAABB();
        EXPECT_TRUE(limits.Min.X <= box.Min.X && limits.Min.Y <= box.Min.Y && box.Max.X <= limits.Max.X &&
                    box.Max.Y <= limits.Max.Y);
        if (!object->mBody->mIsStatic && !object->mBody->mKinematic) {
            EXPECT_EQ(object->mIgnoreAABB.Min, limits.Min);
            EXPECT_EQ(object->mIgnoreAABB.Max, limits.Max);
        }
    }
    const Orvane::AABB& pathBox = game->level().paths()[0]->mBounds;
    EXPECT_LE(limits.Min.X, pathBox.Min.X + 0.5f);
    EXPECT_GE(limits.Max.X, pathBox.Max.X - 0.5f);
}

TEST_F(GameTest, RolesComeFromTheObjectNames)
{
    const char* scene = R"(<Scene>
  <SoftBody name="shape" massPerPoint="0">
    <Points><Point x="-1" y="-1"/><Point x="-1" y="1"/><Point x="1" y="1"/><Point x="1" y="-1"/></Points>
    <Polygons><Poly pt0="0" pt1="1" pt2="2"/><Poly pt0="0" pt1="2" pt2="3"/></Polygons>
  </SoftBody>
  <Car posX="0" posY="5"/>
  <Settings fallLine="-20"/>
  <Objects>
    <Object name="balloon" posX="0" posY="0" material="1"/>
    <Object name="sticky_dynamic" posX="4" posY="0" material="1"/>
    <Object name="secret_kinematic" posX="8" posY="0" material="1"/>
    <Object name="goal_dynamic" posX="12" posY="0" material="0"/>
    <Object name="big_snowboard" posX="16" posY="0" material="0"/>
    <Object name="balloonish" posX="20" posY="0" material="1"/>
  </Objects>
</Scene>)";
    // Every entry takes its shape from a soft-body file of its own name.
    std::string shape;
    {
        std::ifstream in(contentPath("Scenes/crate.softbody"));
        std::stringstream text;
        text << in.rdbuf();
        shape = text.str();
    }
    for (const char* name : {"balloon", "sticky_dynamic", "secret_kinematic", "goal_dynamic", "big_snowboard",
                             "balloonish"}) {
        std::ofstream(userPath(std::string("Scenes/") + name + ".softbody")) << shape;
    }
    std::ofstream(userPath("Scenes/roles.scene")) << scene;
    GameSettings::SelectedLevel = "roles.scene";
    Screen_Game* game = play();
    ASSERT_EQ(game->level().objects().size(), 6u);
    struct Want {
        int tag, material;
    };
    const Want want[] = {{Plonko::Level::TAG_BALLOON_PICKUP, 6}, {Plonko::Level::TAG_STICKY_PICKUP, 1},
                         {Plonko::Level::TAG_SECRET_GOAL, 6},    {Plonko::Level::TAG_GOAL, 0},
                         {Plonko::Level::TAG_SNOWBOARD, 0},      {Plonko::Level::TAG_OBJECT, 1}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(game->level().objects()[i]->mBody->mTag, want[i].tag) << i;
        EXPECT_EQ(game->level().objects()[i]->mBody->mMaterial, want[i].material) << i;
    }
    EXPECT_TRUE(game->level().hasSnowboard());
    EXPECT_FLOAT_EQ(game->level().fallLine(), -20.0f);
}

TEST_F(GameTest, SubStepsAndTheLevelClockOverFrameTimes)
{
    struct Case {
        float dt;
        bool slow;
        int steps;
    };
    const Case cases[] = {{1.0f / 60.0f, false, 4}, {1.0f / 30.0f, false, 8}, {0.0215f, false, 5},
                          {0.0385f, false, 9},       {0.1f, false, 9},         {0.004f, false, 0},
                          {0.0f, false, 0},          {1.0f / 60.0f, true, 1},  {0.01f, true, 0},
                          {-0.5f, false, 0}};
    for (const Case& c : cases) EXPECT_EQ(Plonko::Level::subStepsForFrame(c.dt, c.slow), c.steps) << c.dt;

    Screen_Game* game = play();
    ASSERT_TRUE(GameScreenPeer(game).isTopmost());
    const float frames[] = {1.0f / 60.0f, 0.0215f, 0.0385f, 1.0f / 30.0f, 0.003f, 0.0215f, 0.0385f, 0.1f, 0.017f};
    int steps = 0;
    for (float dt : frames) {
        steps += Plonko::Level::subStepsForFrame(dt, false);
        frame(dt);
        EXPECT_EQ(GameScreenPeer(game).levelTimeMs(), steps * 5) << dt;
    }
    EXPECT_NEAR(GameScreenPeer(game).physicsTime(), steps * 0.005f, 1e-4f);
}

TEST_F(GameTest, TiltSpinDampingAndWorldToScreen)
{
    struct Tilt {
        float reading, sensitivity, tilt;
    };
    for (const Tilt& t : {Tilt{0.07f, 1.5f, 0.0f}, Tilt{0.5f, 1.5f, -0.684783f}, Tilt{1.0f, 1.5f, -1.0f},
                          Tilt{-0.5f, 1.5f, 0.684783f}, Tilt{1.0f, 1.0f, -1.0f}, Tilt{-0.08f, 1.5f, 0.0f}}) {
        EXPECT_NEAR(Screen_Game::tiltFromAccel(t.reading, t.sensitivity), t.tilt, 1e-4f) << t.reading;
    }
    EXPECT_FLOAT_EQ(Screen_Game::spinDamping(12.0f), 0.999f);
    for (float w = 12.0f; w < 400.0f; w += 7.0f) EXPECT_GE(Screen_Game::spinDamping(w), 0.0f) << w;
    EXPECT_FLOAT_EQ(Screen_Game::spinDamping(1000.0f), 0.0f);

    Screen_Game game;
    GameScreenPeer(game).cameraPos() = Vector2(10.0f, -4.0f);
    GameScreenPeer(game).cameraSize() = Vector2(30.0f, 20.0f);
    EXPECT_EQ(game.worldToScreen(Vector2(10.0f, -4.0f)), Vector2(kWidth / 2.0f, kHeight / 2.0f));
    EXPECT_NEAR(game.worldToScreen(Vector2(10.0f, 6.0f)).Y, 0.0f, 1e-4f);
    EXPECT_NEAR(game.worldToScreen(Vector2(-5.0f, -4.0f)).X, 0.0f, 1e-4f);

    GameSettings::CurrentDeviceOrientation = 2;
    game.accelerometerChanged(0.1f, 0.4f, 0.9f);
    EXPECT_FLOAT_EQ(GameScreenPeer(game).accelY(), -0.4f);
    GameSettings::CurrentDeviceOrientation = 3;
    game.accelerometerChanged(0.1f, 0.4f, 0.9f);
    EXPECT_FLOAT_EQ(GameScreenPeer(game).accelY(), 0.4f);
}

TEST_F(GameTest, CameraFollowsTheCarAndTriggersNeedSixteenFrames)
{
    Screen_Game* game = play();
    const float zoom = GameScreenPeer(game).viewZoomCurve().Evaluate(0.0f);
    EXPECT_GT(zoom, 1.0f);
    EXPECT_NEAR(GameScreenPeer(game).cameraSize().X, zoom, 0.5f);
    EXPECT_NEAR(GameScreenPeer(game).cameraSize().Y, GameScreenPeer(game).cameraSize().X * kHeight / kWidth, 0.5f);
    EXPECT_LT((GameScreenPeer(game).cameraPos() - Vector2(-7.0f, 2.0f)).length(), 1.0f);
    frames(30);
    Plonko::Car* car = GameScreenPeer(game).cars()[0];
    EXPECT_LT((GameScreenPeer(game).cameraPos() - car->mChassis->mDerivedPosition).length(), 3.0f);
    EXPECT_TRUE(std::isfinite(GameScreenPeer(game).cameraSize().X));
    EXPECT_GT(GameScreenPeer(game).cameraSize().X, 1.0f);
    // The recorded camera follows the live one.
    EXPECT_EQ(GameScreenPeer(game).cameraReplay()->mPosition, GameScreenPeer(game).cameraPos());
}

TEST_F(GameTest, TheRecordedBalloonShowsAtFullSize)
{
    // The balloon body starts at scale 0; its replay must draw it at (1, 1)
    // or a watched run shows the balloon collapsed to a point.
    Screen_Game* game = play();
    Plonko::Car* car = GameScreenPeer(game).cars()[0];
    ASSERT_NE(car->mBalloonReplay, nullptr);
    const auto* replay = dynamic_cast<const Plonko::SoftBodyReplay*>(car->mBalloonReplay.get());
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->mScale, Vector2(1.0f, 1.0f));
}

TEST_F(GameTest, TheReplayStopsAtThreeMinutesAndSaysSoOnce)
{
    Screen_Game* game = play();
    mReplays.addKeyframes(179.99f - mReplays.getTime());
    GameScreenPeer(game).levelTimeMs() = 179995;
    // A line read for 3 s gives way to this short notice.
    GameScreenPeer(game).notificationText() = "older";
    GameScreenPeer(game).notificationActive() = true;
    GameScreenPeer(game).notificationTime() = 3.0f;
    frame();
    const std::string notice = Orvane::TextManager::getString("REPLAY_MAX_REACHED");
    EXPECT_NE(notice, "REPLAY_MAX_REACHED") << "the text table has it";
    EXPECT_EQ(GameScreenPeer(game).notificationText(), notice);
    // The frame that crosses 180 s is still recorded; later ones are not.
    const float reached = mReplays.getTime();
    EXPECT_GE(reached, 180.0f);
    EXPECT_NEAR(reached, static_cast<float>(GameScreenPeer(game).levelTimeMs()) / 1000.0f, 1e-3f);
    GameScreenPeer(game).notificationText().clear();
    frames(30);
    EXPECT_EQ(mReplays.getTime(), reached);
    EXPECT_TRUE(GameScreenPeer(game).notificationText().empty());
}

TEST_F(GameTest, CollisionFiltersRecordWhatTheCarTouched)
{
    Screen_Game* game = play();
    Plonko::Car* car = GameScreenPeer(game).cars()[0];
    QuivoPhysics::Body* chassis = car->mChassis;
    QuivoPhysics::Body* tire = car->mTires[0];
    GameSoftBody* ground = game->level().objects()[0].get();
    GameSoftBody* trigger = game->level().objects()[7].get();
    GameSoftBody* goal = game->level().objects()[8].get();

    // The goal lets the car through and marks the exit, whichever side hits.
    EXPECT_FALSE(Plonko::Level::_staticChassisCollision(&game->level(), goal->mBody, 0, chassis, 0, 1, Vector2(), -3.5f));
    EXPECT_TRUE(game->level().mTouchedExit);
    EXPECT_EQ(game->level().mExitObjectIndex, 8);
    EXPECT_FLOAT_EQ(game->level().mMaxImpact, 3.5f);
    game->level().mTouchedExit = false;
    EXPECT_FALSE(Plonko::Level::_staticTireCollision(&game->level(), tire, 0, goal->mBody, 0, 1, Vector2(), 1.0f));
    EXPECT_TRUE(game->level().mTouchedExit);

    // A trigger is switched and becomes the car's touched trigger and last hit body.
    EXPECT_TRUE(Plonko::Level::_staticChassisCollision(&game->level(), chassis, 0, trigger->mBody, 0, 1, Vector2(), 1.0f));
    EXPECT_EQ(car->mTouchedTrigger, trigger);
    EXPECT_EQ(car->mChassis->mLastHitBody, trigger->mBody);
    EXPECT_FLOAT_EQ(game->level().mMaxImpact, 3.5f);

    // Plain ground: a normal contact, remembered as the tire's last hit body, no trigger.
    car->mTouchedTrigger = nullptr;
    EXPECT_TRUE(Plonko::Level::_staticTireCollision(&game->level(), ground->mBody, 0, tire, 0, 1, Vector2(), 2.0f));
    EXPECT_EQ(car->mTouchedTrigger, nullptr);
    EXPECT_EQ(car->mTires[0]->mLastHitBody, ground->mBody);
    EXPECT_TRUE(Plonko::Level::_staticTireTireCollision(&game->level(), tire, 0, car->mTires[1], 0, 1, Vector2(), 1.0f));

    // A balloon pickup is taken: out of the world, the balloon button filled.
    ground->mBody->mTag = Plonko::Level::TAG_BALLOON_PICKUP;
    EXPECT_FALSE(Plonko::Level::_staticChassisCollision(&game->level(), chassis, 0, ground->mBody, 0, 1, Vector2(), 0.5f));
    EXPECT_FALSE(ground->mInWorld);
    Orvane::Widget* button = game->mWidgetMgr->getWidget(Screen_Game::W_BALLOON_BUTTON);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
}

TEST_F(GameTest, RetrySnapshotRestoresTheStartAndResavesTheSameBytes)
{
    Screen_Game* game = play();
    const std::string start = GameScreenPeer(game).retrySnapshot().str();
    ASSERT_FALSE(start.empty());
    GameScreenPeer(game).restoreFromRetry();
    EXPECT_TRUE(snapshotOf(*game) == start);

    touchDown(Vector2(0.8f * kWidth, 0.55f * kHeight));
    frames(40);
    touchUp(Vector2(0.8f * kWidth, 0.55f * kHeight));
    EXPECT_GT(GameScreenPeer(game).levelTimeMs(), 0);
    EXPECT_FALSE(snapshotOf(*game) == start);

    GameScreenPeer(game).resumeAction() = 2;
    game->regainedTop();
    EXPECT_EQ(GameScreenPeer(game).levelTimeMs(), 0);
    EXPECT_EQ(GameScreenPeer(game).retryCount(), 1);
    EXPECT_TRUE(snapshotOf(*game) == start);
}

TEST_F(GameTest, HelperGhostIsOfferedOnTheFourthRetryOfAnUnfinishedLevel)
{
    std::filesystem::create_directories(userPath("ReferenceGhosts"));
    std::ofstream(userPath("ReferenceGhosts/playground.carreplay")) << "ghost";
    Screen_Game* game = play();
    for (int retry = 1; retry <= 5; ++retry) {
        GameScreenPeer(game).resumeAction() = 2;
        game->regainedTop();
        ScreenManager::update(0.0f);
        EXPECT_EQ(GameScreenPeer(game).retryCount(), retry);
        const bool offered = ScreenManager::peekTop() != game;
        EXPECT_EQ(offered, retry == 4) << retry;
        if (offered) {
            EXPECT_NE(dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
            ScreenManager::prepPopScreen(1);
            ScreenManager::flushPrepScreens();
            ScreenManager::update(0.0f);
            ASSERT_EQ(ScreenManager::peekTop(), game);
        }
    }
}

TEST_F(GameTest, NoHelperGhostWithoutItsFile)
{
    Screen_Game* game = play();
    for (int retry = 1; retry <= 4; ++retry) {
        GameScreenPeer(game).resumeAction() = 2;
        game->regainedTop();
        ScreenManager::update(0.0f);
    }
    EXPECT_EQ(ScreenManager::peekTop(), game);
}

TEST_F(GameTest, ControlLayoutRoundTripAndBadEntriesAreSkipped)
{
    Screen_Game* game = play();
    Orvane::WidgetManager& widgets = *game->mWidgetMgr;
    const Vector2 home = widgets.getWidget(Screen_Game::W_PAUSE)->getPosition();
    widgets.getWidget(Screen_Game::W_PAUSE)->setPosition(Vector2(300.0f, 40.0f));
    GameScreenPeer(game).saveUIPositions();
    widgets.getWidget(Screen_Game::W_PAUSE)->setPosition(home);
    GameScreenPeer(game).loadUIPositions();
    EXPECT_EQ(widgets.getWidget(Screen_Game::W_PAUSE)->getPosition(), Vector2(300.0f, 40.0f));
    for (const std::string& line : loggedProblems()) ADD_FAILURE() << line;

    // A layout saved under the untagged name before the game drew at the
    // window's own pixels still applies, and a tagged one wins over it.
    Orvane::PlatformManager& platform = *Orvane::PlatformManager::getInstancePtr();
    const Orvane::PlatformManager::PlatformType before = platform.getCurrentPlatform();
    const std::string untagged = Screen_Game::uiLayoutPath();
    platform.setCurrentPlatform(Orvane::PlatformManager::PT_HIGH_RES);
    ASSERT_NE(Screen_Game::uiLayoutPath(), untagged);
    widgets.getWidget(Screen_Game::W_PAUSE)->setPosition(home);
    GameScreenPeer(game).loadUIPositions();
    EXPECT_EQ(widgets.getWidget(Screen_Game::W_PAUSE)->getPosition(), Vector2(300.0f, 40.0f));
    widgets.getWidget(Screen_Game::W_PAUSE)->setPosition(Vector2(200.0f, 60.0f));
    GameScreenPeer(game).saveUIPositions();
    widgets.getWidget(Screen_Game::W_PAUSE)->setPosition(home);
    GameScreenPeer(game).loadUIPositions();
    EXPECT_EQ(widgets.getWidget(Screen_Game::W_PAUSE)->getPosition(), Vector2(200.0f, 60.0f));
    EXPECT_TRUE(std::filesystem::exists(Screen_Game::uiLayoutPath())) << "the next save takes the tagged name";
    std::filesystem::remove(Screen_Game::uiLayoutPath());
    platform.setCurrentPlatform(before);

    auto writeLayout = [&](const std::vector<std::tuple<int, float, float>>& entries, int count, bool cut) {
        std::stringstream out;
        {
            Orvane::BinaryWriter writer(out);
            writer.Write(static_cast<std::int32_t>(count));
            for (const auto& [id, x, y] : entries) {
                writer.Write(static_cast<std::int32_t>(id));
                writer.Write(x);
                writer.Write(y);
            }
        }
        std::string bytes = out.str();
        if (cut) bytes.resize(bytes.size() - 3);
        std::ofstream(Screen_Game::uiLayoutPath(), std::ios::binary | std::ios::trunc) << bytes;
    };
    const float nan = std::nanf("");
    const Vector2 stored(10.0f, 10.0f);
    struct Bad {
        std::vector<std::tuple<int, float, float>> entries;
        int count;
        bool cut;
        bool pauseMoves; // the good entry for the pause button still applies
    };
    const Bad bad[] = {
        {{{42, 1.0f, 1.0f}, {5, 10.0f, 10.0f}}, 2, false, true}, // an id no control has: skipped alone
        {{{5, 10.0f, 10.0f}, {3, nan, 1.0f}}, 2, false, true},   // not a number: skipped alone
        {{{5, 10.0f, 10.0f}, {3, 1e9f, 1.0f}}, 2, false, true},  // far off the screen: skipped alone
        {{{5, 10.0f, 10.0f}}, 2, false, false},                   // fewer entries than counted
        {{{5, 10.0f, 10.0f}}, 1, true, false},                    // cut short
        {{{5, 10.0f, 10.0f}}, -1, false, false},                  // a negative count
    };
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        for (int id : {Screen_Game::W_PAUSE, Screen_Game::W_BALLOON_BUTTON}) widgets.getWidget(id)->setPosition(home);
        writeLayout(bad[i].entries, bad[i].count, bad[i].cut);
        GameScreenPeer(game).loadUIPositions();
        EXPECT_EQ(widgets.getWidget(Screen_Game::W_PAUSE)->getPosition(), bad[i].pauseMoves ? stored : home);
        EXPECT_EQ(widgets.getWidget(Screen_Game::W_BALLOON_BUTTON)->getPosition(), home);
    }
}

TEST_F(GameTest, DriveInputAndAchievementFlags)
{
    Screen_Game* game = play();
    Orvane::Widget::WidgetActionRet ret;
    struct Step {
        float side;
        float torque;
        bool started, released;
    };
    for (const Step& s : {Step{1.0f, 1.0f, true, false}, Step{0.0f, 0.0f, true, true},
                          Step{-1.0f, -1.0f, true, true}, Step{0.5f, 0.65f, true, true}}) {
        ret.mFloat1 = s.side;
        game->handleEvent(Screen_Game::W_DRIVE, ret, nullptr);
        EXPECT_FLOAT_EQ(GameScreenPeer(game).carTorque()[0], s.torque) << s.side;
        EXPECT_EQ(GameScreenPeer(game).noBrakesStarted(), s.started) << s.side;
        EXPECT_EQ(GameScreenPeer(game).driveReleased(), s.released) << s.side;
    }
    EXPECT_TRUE(GameScreenPeer(game).usedTorque());
}

TEST_F(GameTest, BalloonAndStickyControlsSwitchTheCar)
{
    // Enough groups to hear the balloon's own sounds.
    const std::string folder = mFolder.path() + "/sounds24";
    std::filesystem::create_directories(folder);
    mSounds.reset();
    mSounds = std::make_unique<PlonkoTest::SoundRecorder>(folder, 24);
    Screen_Game* game = play();
    Plonko::Car* car = GameScreenPeer(game).cars()[0];
    ASSERT_NE(car->mBalloon, nullptr);
    Orvane::WidgetManager& widgets = *game->mWidgetMgr;
    auto* balloonButton = dynamic_cast<Orvane::Widget_TimedButton*>(widgets.getWidget(Screen_Game::W_BALLOON_BUTTON));
    ASSERT_NE(balloonButton, nullptr);
    // As a pickup leaves them: shown, with their time to run.
    for (int id : {Screen_Game::W_BALLOON_BUTTON, Screen_Game::W_STICKY_BUTTON}) {
        auto* button = dynamic_cast<Orvane::Widget_TimedButton*>(widgets.getWidget(id));
        ASSERT_NE(button, nullptr);
        button->setTimeRemaining(Screen_Game::kPickupButtonSeconds);
        button->setVisible(true);
    }
    struct Step {
        const char* what;
        int widget;
        bool flag;     // a press; otherwise the button's time ran out
        bool inflated; // then out and not shrinking
        bool running;  // the balloon button's clock
        bool sticky;
        bool sounds;   // the inflate or deflate sound
        bool buttonsShown;
    };
    const Step steps[] = {
        {"the balloon button inflates", Screen_Game::W_BALLOON_BUTTON, true, true, true, false, true, true},
        {"a tap on the balloon lets it go", Screen_Game::W_BALLOON, true, false, false, false, true, true},
        {"inflated again", Screen_Game::W_BALLOON_BUTTON, true, true, true, false, true, true},
        {"the button again deflates", Screen_Game::W_BALLOON_BUTTON, true, false, false, false, true, true},
        {"a tap where no balloon is", Screen_Game::W_BALLOON, true, false, false, false, false, true},
        {"sticky on", Screen_Game::W_STICKY_BUTTON, true, false, false, true, false, true},
        {"sticky off", Screen_Game::W_STICKY_BUTTON, true, false, false, false, false, true},
        {"sticky on again", Screen_Game::W_STICKY_BUTTON, true, false, false, true, false, true},
        {"the sticky time runs out", Screen_Game::W_STICKY_BUTTON, false, false, false, false, false, false},
        {"inflated for the last time", Screen_Game::W_BALLOON_BUTTON, true, true, true, false, true, true},
        {"the balloon time runs out", Screen_Game::W_BALLOON_BUTTON, false, false, false, false, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        mSounds->take();
        Orvane::Widget::WidgetActionRet ret;
        ret.mFlag = step.flag;
        ret.mInt = 0;
        game->handleEvent(step.widget, ret, widgets.getWidget(step.widget));
        // A let-go balloon shrinks away over the next frames.
        EXPECT_EQ(car->mBalloon->getInflated() && car->mBalloon->mScaleDir >= 0, step.inflated);
        EXPECT_EQ(car->mStickyOn, step.sticky);
        if (step.widget != Screen_Game::W_STICKY_BUTTON && step.flag) {
            EXPECT_EQ(balloonButton->isRunning(), step.running);
        }
        EXPECT_EQ(!mSounds->take().empty(), step.sounds);
        if (!step.flag) {
            EXPECT_EQ(widgets.getWidget(step.widget)->isVisible(), step.buttonsShown);
        }
        frames(60); // a let-go balloon has shrunk away
    }
    EXPECT_TRUE(GameScreenPeer(game).usedSticky());
}

TEST_F(GameTest, TransformWaitsUntilTheTutorialSawDriving)
{
    Screen_Game* game = play();
    Plonko::Car* car = GameScreenPeer(game).cars()[0];
    // Without a tutorial a tap transforms at once; with one, only once driving was learnt.
    // Both the transform button and a tap on the car itself.
    struct Case {
        bool tutorial, learnt, transforms;
    };
    for (const Case& c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        if (!c.tutorial) GameScreenPeer(game).tutorial().reset();
        ASSERT_EQ(GameScreenPeer(game).tutorial() != nullptr, c.tutorial) << "the fixture has no level finished";
        if (GameScreenPeer(game).tutorial() != nullptr) GameScreenPeer(game).tutorial()->mAccelerateLearnt = c.learnt;
        for (int id : {Screen_Game::W_TRANSFORM, Screen_Game::W_CAR}) {
            // A small car at rest: a transform starts it growing.
            car->mTransformAmount = 0.0f;
            car->mTransformSpeed = 0.0f;
            tapWidget(id, 1);
            EXPECT_EQ(car->mTransformSpeed > 0.0f, c.transforms) << c.tutorial << c.learnt << " widget " << id;
        }
    }
}

TEST_F(GameTest, LevelAndHudAreDrawn)
{
    Screen_Game* game = play();
    const float startX = GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition.X;
    touchDown(Vector2(0.8f * kWidth, 0.55f * kHeight)); // held on the right of the drive area
    frames(90);
    snapshot("game_playground");
    EXPECT_GT(GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition.X, startX + 2.0f);
    EXPECT_TRUE(GameScreenPeer(game).usedTorque());
    // No magenta of the clear colour survives: the paper covers the view.
    int magenta = 0;
    for (int y = 0; y < kHeight; y += 8) {
        for (int x = 0; x < kWidth; x += 8) {
            const Orvane::Color c = pixel(x, y);
            if (c.R == 255 && c.G == 0 && c.B == 255) ++magenta;
        }
    }
    EXPECT_EQ(magenta, 0);
    // The car is drawn where the camera shows its chassis: dark outline or paint, not paper.
    const Vector2 at = game->worldToScreen(GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition);
    bool carInk = false;
    for (int dy = -6; dy <= 6 && !carInk; ++dy) {
        for (int dx = -6; dx <= 6 && !carInk; ++dx) {
            const Orvane::Color c = pixel(static_cast<int>(at.X) + dx, static_cast<int>(at.Y) + dy);
            carInk = c.R + c.G + c.B < 360;
        }
    }
    EXPECT_TRUE(carInk);
    // The level time in the palette's green (#6bb851) at the top, 70 % across.
    bool green = false;
    for (int y = 0; y < 24 && !green; ++y) {
        for (int x = static_cast<int>(0.7f * kWidth); x < kWidth && !green; ++x) {
            const Orvane::Color c = pixel(x, y);
            green = std::abs(c.R - 0x6b) < 24 && std::abs(c.G - 0xb8) < 24 && std::abs(c.B - 0x51) < 24;
        }
    }
    EXPECT_TRUE(green);
}

// The paper and the fills filter linearly where they are drawn magnified
// (GL then reads only their full-size level, so the picture is the one the
// mipmapped filter gives, for less work) and keep their mipmaps where the
// window minifies them: at 480 x 320 the fills' 384 texels span 320 rows.
// The filter follows the window of the frame alone: back at the small
// window, the fills have their mipmaps again.
TEST_F(GameTest, PaperAndFillsDropTheirMipmapsOnlyWhereTheWindowMagnifiesThem)
{
    Screen_Game* game = play();
    frames(2);
    const GameScreenPeer peer(game);
    const auto minFilter = [](const std::shared_ptr<Orvane::Texture>& t) {
        Orvane::GraphicsGL::bindTexture(t->getGLName());
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        return v;
    };
    const auto fill = [&peer]() { return peer.fillTextures()[static_cast<std::size_t>(peer.fillFrame())]; };
    ASSERT_NE(peer.backgroundTexture(), nullptr);
    ASSERT_NE(fill(), nullptr);
    EXPECT_EQ(minFilter(peer.backgroundTexture()), GL_LINEAR);
    EXPECT_EQ(minFilter(fill()), GL_LINEAR_MIPMAP_LINEAR);

    // The picture a 960 x 640 window shows.
    const Vector2 window = Orvane::ScreenCoord::sScreenSize;
    Orvane::ScreenCoord::sScreenSize = Vector2(960.0f, 640.0f);
    frame();
    EXPECT_EQ(minFilter(peer.backgroundTexture()), GL_LINEAR);
    EXPECT_EQ(minFilter(fill()), GL_LINEAR);
    Orvane::ScreenCoord::sScreenSize = window;
    frame();
    EXPECT_EQ(minFilter(peer.backgroundTexture()), GL_LINEAR);
    EXPECT_EQ(minFilter(fill()), GL_LINEAR_MIPMAP_LINEAR);

    // Leaving the level from the big window: the screens after it, which
    // share these textures, find them as they loaded.
    Orvane::ScreenCoord::sScreenSize = Vector2(960.0f, 640.0f);
    frame();
    Orvane::ScreenCoord::sScreenSize = window;
    const auto fills = peer.fillTextures();
    emptyStack();
    for (const auto& t : fills) EXPECT_EQ(minFilter(t), GL_LINEAR_MIPMAP_LINEAR) << t->getName();
}

// The fills repeat across the world; a car's skin is one picture, clamped
// at its edges (repeated, its far edge would bleed into the outline), the
// same in every frame whatever was drawn before it.
TEST_F(GameTest, FillsRepeatAndTheCarsSkinIsClamped)
{
    Screen_Game* game = play();
    frames(2);
    const GameScreenPeer peer(game);
    const auto wraps = [](const std::shared_ptr<Orvane::Texture>& t) {
        Orvane::GraphicsGL::bindTexture(t->getGLName());
        GLint s = 0, w = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &w);
        return std::make_pair(s, w);
    };
    const auto fill = peer.fillTextures()[static_cast<std::size_t>(peer.fillFrame())];
    ASSERT_NE(peer.cars()[0], nullptr);
    const auto skin = peer.cars()[0]->mTexture;
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(skin, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(wraps(fill), std::make_pair(GL_REPEAT, GL_REPEAT));
        EXPECT_EQ(wraps(skin), std::make_pair(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE));
        // A forced clamp on another texture, as a quad draws, changes nothing.
        Orvane::GraphicsGL::bindTexture(peer.backgroundTexture()->getGLName());
        Orvane::GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, true);
        frame();
    }
}

TEST_F(GameTest, MissingViewCurveRefusesTheLevel)
{
    Screen_Game game;
    game.prepPreload();
    GameScreenPeer(game).curvesToLoad()[0].second = "/Curves/NoSuchCurve.xml";
    game.preloadStep(0);
    EXPECT_FALSE(GameScreenPeer(game).loadError().empty());
    EXPECT_NE(GameScreenPeer(game).loadError().find("NoSuchCurve"), std::string::npos);
}

// The tilt help (a car lying on its roof) shows its picture at its bar's
// left end: the red car lying on its roof between the grey arrow keys, on
// its paper card; not an empty box, nor the phone of a touch screen.
TEST_F(GameTest, TheTiltHelpShowsItsPicture)
{
    // A notice or celebration an earlier test left on the shared overlay
    // would hold this one back.
    Plonko::DrawOnTop* onTop = PlonkoTest::quietOverlay();
    play();
    frames(2);
    // Drawn a second into its six, slid in (the car stands upright: an
    // update of the level would take the help back).
    onTop->goNotification(0, 6.0f, Orvane::TextManager::getString("HELP_TILT_PROMPT"), 0.5f,
                          Plonko::PlonkoScreen::loadTexture("Content/Textures/InGame/tilt-prompt.png"));
    onTop->mNotifyTime = 5.0f;
    redraw();
    snapshot("tilt_help_picture");
    const Orvane::AABB box = onTop->notificationPictureRect();
    ASSERT_GT(box.Max.X - box.Min.X, 40.0f);
    int red = 0, grey = 0, paper = 0, blue = 0;
    for (int y = static_cast<int>(box.Min.Y); y < static_cast<int>(box.Max.Y); ++y) {
        for (int x = static_cast<int>(box.Min.X); x < static_cast<int>(box.Max.X); ++x) {
            const Orvane::Color c = pixel(x, y);
            if (c.R > c.G + 80 && c.R > c.B + 80) ++red;                       // the car, #e04b3c
            if (std::abs(c.R - 0x9a) < 20 && std::abs(c.B - 0x8c) < 20 && c.G > 130) ++grey;  // the keys, #9a968c
            if (c.R > 225 && c.G > 220 && c.B > 200) ++paper;                 // the card, #f4efe2
            if (c.B > c.R + 80 && c.B > c.G + 30) ++blue;                      // a phone's blue
        }
    }
    const int area = static_cast<int>((box.Max.X - box.Min.X) * (box.Max.Y - box.Min.Y));
    EXPECT_GT(red, 10) << "the car is drawn";
    EXPECT_GT(grey, 10) << "the keys are drawn";
    EXPECT_GT(paper, area / 5) << "on its card";
    EXPECT_EQ(blue, 0) << "no phone";
    onTop->killNotification(0);
    onTop->mNotifyTime = -1.0f;
}

} // namespace

} // namespace Screen_GameTests
