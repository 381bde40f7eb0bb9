// The garage stage: its material table read back from the world, the step
// count per frame, the entry name to material rule, soft-body files read once
// a load, the car on every shipped car file settling on the chooser's floor,
// the car and skin fallbacks, the fill pattern's flicker, and a scene too big
// for one flush drawn whole.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/Texture.h"
#include "Plonko/GameSettings.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/GarageStage.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/GameSoftBody.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/MaterialPair.h"
#include "QuivoPhysics/World.h"
#include "GarageScreenFixture.h"

namespace GarageStageTests {

namespace {

using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::GarageStage;

// Adds two helpers to the shared fixture: sceneFolder points the game at a made content folder,
// and finite tells whether a simulated body has blown up.
class StageTest : public PlonkoTest::GarageScreenFixture {
protected:
    // A content folder of its own holding one scene and the crate soft body.
    void sceneFolder(const std::string& sceneText)
    {
        const std::string root = mFolder.file("content");
        std::filesystem::create_directories(root + "/ScenesCompiled");
        std::filesystem::create_directories(root + "/Scenes");
        // copy_file throws when its target exists, so a test can make this folder just once.
        std::filesystem::copy_file(mSavedContent + "/Scenes/crate.softbody", root + "/Scenes/crate.softbody");
        std::filesystem::copy(mSavedContent + "/Curves", root + "/Curves");
        // The stream is a temporary, closed at the end of this statement, so the whole scene is on
        // disk before a stage reads it.
        std::ofstream(root + "/ScenesCompiled/test.scene") << sceneText;
        GameSettings::ContentBasePath = root;
    }

    static bool finite(const QuivoPhysics::Body* body)
    {
        // One NaN or infinite coordinate fails the body. A body without points passes.
        for (const auto& p : body->mPointMasses) {
            if (!std::isfinite(p.Position.X) || !std::isfinite(p.Position.Y)) return false;
        }
        return true;
    }

};

TEST_F(StageTest, MaterialPairsAreTheGaragesTable)
{
    GarageStage stage(1.5f);
    stage.buildWorld();
    QuivoPhysics::World& world = *stage.mWorld;
    EXPECT_FLOAT_EQ(world.mPenetrationThreshold, 0.1f);
    // Seven materials, numbered from 0: the pair 6,6 exists, and asking for 7 gives null instead
    // of a neighbour's entry.
    ASSERT_NE(world.getMaterialPair(6, 6), nullptr) << "materials 0 to 6";
    EXPECT_EQ(world.getMaterialPair(7, 7), nullptr);

    // The defaults are read from a fresh world instead of written out, so a row holding f and e
    // means "left as the engine sets it". The pair is copied because the temporary world is gone
    // after this statement.
    const QuivoPhysics::MaterialPair plain = *QuivoPhysics::World(1).getMaterialPair(0, 0);
    struct Expected {
        int a, b;
        bool collide;
        float friction, elasticity;
    };
    const float f = plain.Friction, e = plain.Elasticity;
    const Expected table[] = {
        {2, 3, false, f, e},    {0, 3, true, 1.0f, 0.0f}, {0, 0, false, f, e},    {0, 1, true, 0.4f, 1.0f},
        {3, 4, true, 0.0f, 0.0f}, {2, 4, true, 0.0f, 0.0f}, {0, 4, false, f, e},  {4, 4, false, f, e},
        {1, 4, true, 0.0f, 0.0f}, {0, 5, false, f, e},    {3, 5, false, f, e},    {5, 5, false, f, e},
        {6, 5, false, f, e},    {6, 0, false, f, e},      {6, 1, false, f, e},    {6, 2, true, f, e},
        {6, 3, true, f, e},     {6, 6, false, f, e},
        // Not listed: the world's default, unlike a level's world.
        {1, 3, true, f, e},     {4, 6, true, f, e},       {1, 1, true, f, e},     {2, 2, true, f, e},
    };
    for (const Expected& x : table) {
        // Each pair is looked up in both orders, since a contact may name its two bodies either
        // way round.
        for (const auto& [a, b] : {std::pair<int, int>(x.a, x.b), std::pair<int, int>(x.b, x.a)}) {
            const QuivoPhysics::MaterialPair* pair = world.getMaterialPair(a, b);
            ASSERT_NE(pair, nullptr);
            EXPECT_EQ(pair->Collide, x.collide) << a << "," << b;
            // Friction and elasticity are compared for colliding pairs only, so in the rows with
            // false the f and e merely fill the columns.
            if (!x.collide) continue;
            EXPECT_FLOAT_EQ(pair->Friction, x.friction) << a << "," << b;
            EXPECT_FLOAT_EQ(pair->Elasticity, x.elasticity) << a << "," << b;
        }
    }
}

TEST_F(StageTest, StepsPerFrameFollowTheClockAtOneAndAHalfTimes)
{
    struct Case {
        float dt;
        std::vector<int> steps; // per frame, in order
    };
    // The counts fit a step of 1/300 s of clock time, which is 0.005 s in a world running at 1.5
    // times the clock. A frame of 1/60 s is then 5 steps. A frame of 0.003 s is 0.9 of a step: the
    // first gives none and leaves 0.9, the second reaches 1.8, gives one and leaves 0.8, and so on
    // down to the tenth, which uses up the rest.
    const Case cases[] = {
        {1.0f / 60.0f, {5, 5, 5, 5}},
        {1.0f / 30.0f, {9, 9, 9}},             // 10 due, capped; the rest is lost, not piled up
        {0.1f, {9, 9}},
        {0.003f, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, // short frames add up: no frame rate freezes the car
    };
    for (const Case& c : cases) {
        // A new stage for each case, because time left over from one frame counts towards the next
        // and would shift the first count.
        GarageStage stage(1.5f);
        stage.buildWorld();
        std::vector<int> got;
        for (std::size_t i = 0; i < c.steps.size(); ++i) got.push_back(stage.step(c.dt));
        EXPECT_EQ(got, c.steps) << "dt " << c.dt;
    }
}

TEST_F(StageTest, ShortFirstFrameLeavesTheCarWhereItWas)
{
    GarageStage stage(1.5f);
    stage.buildWorld();
    GameSettings::SelectedCar = "8.car";
    stage.loadCar(Vector2(0.0f, 3.0f), nullptr);
    ASSERT_NE(stage.mCar, nullptr);
    // A copy of the position, so it stays put while the simulation moves the point.
    const Vector2 before = stage.mCar->mChassis->mPointMasses[0].Position;
    // 0.9 of a step is due, so nothing may move, and the comparison after it is exact. The next
    // frame brings the sum to 1.8 and the first real step.
    EXPECT_EQ(stage.step(0.003f), 0);
    EXPECT_EQ(stage.mCar->mChassis->mPointMasses[0].Position, before);
    EXPECT_EQ(stage.step(0.003f), 1);
    EXPECT_NE(stage.mCar->mChassis->mPointMasses[0].Position, before);
}

TEST_F(StageTest, PickupsAndGoalsTakeTheCarOnlyMaterial)
{
    // A name matches as a whole word, with an optional _kinematic and at most one dotted suffix:
    // goal.x matches, while goalpost, goal.x.y and the _dynamic names do not. In the pair table
    // material 6 meets 2 and 3 but passes through 0, 1, 5 and itself.
    const std::pair<const char*, int> table[] = {
        {"goal", 6},          {"goal.x", 6},          {"goal_kinematic", 6}, {"goal_kinematic.2", 6},
        {"balloon", 6},       {"balloon_kinematic", 6}, {"sticky", 6},       {"sticky_kinematic", 6},
        {"secret", 6},        {"secret_kinematic", 6}, {"goal_dynamic", 1},  {"sticky_dynamic", 1},
        {"goalpost", 1},      {"crate", 1},           {"goal.x.y", 1},       {"ground", 1},
    };
    for (const auto& [name, material] : table) {
        // The second argument is the entry's own material, handed back unchanged when the name has
        // no rule.
        EXPECT_EQ(GarageStage::materialForEntry(name, 1), material) << name;
    }
}

TEST_F(StageTest, SoftBodyFileIsReadOnceALoadAndPlatformsMoveStraight)
{
    // The XML declaration must be the very first text of the file, so it follows the opening
    // parenthesis with no line break.
    sceneFolder(R"(<?xml version="1.0"?>
<Scene>
  <Objects>
    <Object name="crate" posX="0" posY="0" angle="0" scaleX="1" scaleY="1" material="1"/>
    <Object name="crate" posX="3" posY="0" angle="90" scaleX="1" scaleY="1" material="4"/>
    <Path name="crate" posX="0" posY="0" angle="0" scaleX="1" scaleY="1"/>
    <Object name="crate" posX="-3" posY="0" angle="0" scaleX="1" scaleY="1" material="0">
      <KinematicControls><PlatformMotion offsetX="4" offsetY="0" secondsPerLoop="2" pauseAtEnds="0"/></KinematicControls>
    </Object>
  </Objects>
</Scene>)");
    GarageStage stage(1.5f);
    stage.buildWorld();
    stage.loadScene("test.scene");
    // Three objects and a path name the crate, yet its file is read once: later entries reuse the
    // description.
    EXPECT_EQ(stage.mDescriptionFilesRead, 1);
    ASSERT_EQ(stage.mObjects.size(), 3u) << "the path builds nothing";
    EXPECT_EQ(stage.mObjects[1]->mBody->mMaterial, 4);

    // Index 2 is the platform, because the path before it takes no place in the list.
    const float y = stage.mObjects[2]->mBody->mDerivedPosition.Y;
    // Thirty frames of 5 steps are 150 steps, or 0.75 s of world time in a loop of 2 s.
    for (int i = 0; i < 30; ++i) stage.step(1.0f / 60.0f);
    const Vector2 p = stage.mObjects[2]->mBody->mDerivedPosition;
    EXPECT_GT(p.X, -3.0f + 0.5f) << "the platform moves along its offset";
    EXPECT_NEAR(p.Y, y, 1e-3f);

    // A second load reads the file again.
    stage.loadScene("test.scene");
    // Still 1 and not 2: the count starts afresh with each load, and the objects are replaced, not
    // added to.
    EXPECT_EQ(stage.mDescriptionFilesRead, 1);
    EXPECT_EQ(stage.mObjects.size(), 3u);
}

TEST_F(StageTest, UnreadableSceneLeavesAnEmptyStage)
{
    GarageStage stage(1.5f);
    stage.buildWorld();
    stage.loadScene("nothing_here.scene");
    EXPECT_TRUE(stage.mObjects.empty());
    // A validity of 0 marks a box that nothing has been added to. The failure shows in the log and
    // is not thrown.
    EXPECT_EQ(stage.mSceneAABB.Validity, 0);
    EXPECT_FALSE(loggedProblems().empty());
}

// Every car of the shipped CarInfo, dropped at the origin of the chooser's
// scene, comes to rest on its floor within 10 s with every point finite.
TEST_F(StageTest, EveryShippedCarSettlesOnTheChoosersFloor)
{
    std::vector<std::string> cars;
    Plonko::SQLStatement st(GameSettings::Database, "SELECT Filename FROM CarInfo");
    while (st.nextRow()) cars.push_back(st.columnText(0));
    // Without this an empty query would skip the loop and the test would pass having tried no car.
    ASSERT_GE(cars.size(), 4u);
    for (const std::string& car : cars) {
        SCOPED_TRACE(car);
        GarageStage stage(1.5f);
        stage.buildWorld();
        stage.loadScene("choosecar.scene");
        // The scene box holds the static floor and the lift plank's whole sweep.
        EXPECT_LE(stage.mSceneAABB.Min.X, -10.0f);
        EXPECT_GE(stage.mSceneAABB.Max.X, 11.0f);
        EXPECT_GE(stage.mSceneAABB.Max.Y, 1.3f);
        GameSettings::SelectedCar = car;
        stage.loadCar(Vector2(0.0f, 0.0f), nullptr);
        ASSERT_NE(stage.mCar, nullptr);
        // loadCar puts the default car in place of one it cannot build, without failing, so the
        // name is also checked to lead to the shipped file.
        ASSERT_EQ(Plonko::GarageStage::carPath(car), GameSettings::ContentBasePath + "/Cars/" + car);
        for (int i = 0; i < 600; ++i) stage.step(1.0f / 60.0f);
        // A failed ASSERT leaves the whole test, so the cars after a broken one are not tried.
        ASSERT_TRUE(finite(stage.mCar->mChassis));
        for (const Plonko::CarTire* tire : stage.mCar->mTires) ASSERT_TRUE(finite(tire));
        const QuivoPhysics::Body* chassis = stage.mCar->mChassis;
        EXPECT_GT(chassis->mDerivedPosition.Y, -1.5f) << "above the floor's top";
        EXPECT_LT(chassis->mDerivedPosition.Y, 1.0f);
        EXPECT_LT(std::fabs(chassis->mDerivedPosition.X), 2.0f) << "stays near where it was dropped";
        EXPECT_LT(chassis->mDerivedVelocity.length(), 0.2f) << "at rest";
    }
}

TEST_F(StageTest, CarNameThatCannotBeBuiltGivesTheDefaultCar)
{
    GarageStage reference(1.5f);
    reference.buildWorld();
    GameSettings::SelectedCar = "8.car";
    reference.loadCar(Vector2(), nullptr);
    ASSERT_NE(reference.mCar, nullptr);
    // The number of chassis points serves as the mark of the default car in the comparisons below.
    const std::size_t points = reference.mCar->mChassis->mPointMasses.size();

    std::filesystem::create_directories(userPath("Cars"));
    // Well-formed XML, but a shape with no points: the file opens and parses, and building the car
    // is what fails.
    std::ofstream(userPath("Cars/broken.car")) << "<Car><Shape1/></Car>";
    for (const char* name : {"missing.car", "../Cars/8.car", "broken.car", ""}) {
        GarageStage stage(1.5f);
        stage.buildWorld();
        GameSettings::SelectedCar = name;
        stage.loadCar(Vector2(), nullptr);
        ASSERT_NE(stage.mCar, nullptr) << name;
        EXPECT_EQ(stage.mCar->mChassis->mPointMasses.size(), points) << name;
    }
}

TEST_F(StageTest, SkinThatCannotBeShownIsTheClassic)
{
    const auto classic = GarageStage::skinTexture(Plonko::MaterialInfo("car_classic.jpg", true, false));
    ASSERT_NE(classic, nullptr);
    // This file exists but does not decode. The other skins in the list are a picture that was
    // never written, a path leading out of the folder and an unknown shipped name.
    std::ofstream(userPath("Materials/0.png")) << "not a picture";
    for (const Plonko::MaterialInfo& skin :
         {Plonko::MaterialInfo("0.png", false, true), Plonko::MaterialInfo("7.png", false, true),
          Plonko::MaterialInfo("../Zq3.db", false, true), Plonko::MaterialInfo("nope.jpg", true, false)}) {
        // The handles are compared, so the fallback must be the very same texture and not a second
        // copy of it.
        EXPECT_EQ(GarageStage::skinTexture(skin), classic) << skin.mFilename;
    }
    // A skin that can be shown must differ, or returning the classic for everything would pass.
    const auto sky = GarageStage::skinTexture(Plonko::MaterialInfo("car_sky.jpg", true, false));
    ASSERT_NE(sky, nullptr);
    EXPECT_NE(sky, classic);
}

TEST_F(StageTest, FillPatternChangesAtTheFifthDrawAndEveryThirdAfter)
{
    GarageStage stage(1.5f);
    stage.buildWorld();
    // Only the number of textures matters to the turn, so null ones will do.
    stage.mFillTextures.assign(3, nullptr);
    std::vector<int> changes;
    int last = stage.mFillFrame;
    for (int draw = 1; draw <= 14; ++draw) {
        // No step is taken between draws: the pattern advances by draws, not by time.
        stage.draw(nullptr);
        if (stage.mFillFrame != last) changes.push_back(draw);
        last = stage.mFillFrame;
    }
    EXPECT_EQ(changes, (std::vector<int>{5, 8, 11, 14}));
    EXPECT_EQ(stage.mFillFrame, 1) << "three textures in turn: 1, 2, 0, 1";
}

// Four discs of 64 points need more vertices than one flush holds: they are
// drawn in parts, and every one shows.
TEST_F(StageTest, SceneTooBigForOneFlushIsDrawnWhole)
{
    std::string points;
    for (int i = 0; i < 64; ++i) {
        const double a = -2.0 * M_PI * i / 64.0; // clockwise
        points += "<Point x=\"" + std::to_string(std::cos(a)) + "\" y=\"" + std::to_string(std::sin(a)) + "\"/>";
    }
    std::string polys;
    // A fan of triangles round point 0: 64 points give 62 triangles, from 0,1,2 to 0,62,63.
    for (int i = 1; i < 63; ++i) {
        polys += "<Poly pt0=\"0\" pt1=\"" + std::to_string(i) + "\" pt2=\"" + std::to_string(i + 1) + "\"/>";
    }
    std::string objects;
    for (int i = 0; i < 4; ++i) {
        // Centres at -6, -2, 2 and 6 with a radius of 1 leave a gap of 2 between neighbours, so no
        // disc can cover for a missing one.
        objects += "<Object name=\"disc\" posX=\"" + std::to_string(-6 + 4 * i) +
                   "\" posY=\"0\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" material=\"0\" color=\"62 127 209\"/>";
    }
    // The disc is described inside the scene itself, so it needs no soft-body file.
    sceneFolder("<?xml version=\"1.0\"?><Scene><SoftBody name=\"disc\" massPerPoint=\"0\"><Points>" + points +
                "</Points><Polygons>" + polys + "</Polygons></SoftBody><Objects>" + objects + "</Objects></Scene>");
    GarageStage stage(1.5f);
    stage.buildWorld();
    stage.loadScene("test.scene");
    ASSERT_EQ(stage.mObjects.size(), 4u);
    // Guards the premise: at five vertices a point the scene needs 1280. Were the capacity raised
    // to that, nothing would be split and the test would prove nothing.
    ASSERT_GT(4 * 64 * 5, GarageStage::kVertexCapacity);
    stage.mCamPos = Vector2(0.0f, 0.0f);
    // A view 16 wide round the origin spans -8 to 8, and the discs reach from -7 to 7.
    stage.mCamSize = Vector2(16.0f, 16.0f / 1.5f);
    context().clear(Orvane::Color(255, 255, 255, 255));
    stage.draw(nullptr);
    for (int i = 0; i < 4; ++i) {
        const Vector2 at = stage.worldToScreen(Vector2(static_cast<float>(-6 + 4 * i), 0.0f), Vector2(kWidth, kHeight));
        const Orvane::Color c = pixel(static_cast<int>(at.X), static_cast<int>(at.Y));
        // The fill colour has 209 blue against 62 red, a lead of 147. The white background has
        // none, so a disc left out fails, while the margin of 60 leaves room for shading.
        EXPECT_GT(c.B, c.R + 60) << "disc " << i << ": " << int(c.R) << "," << int(c.G) << "," << int(c.B);
    }
}

} // namespace

} // namespace GarageStageTests
