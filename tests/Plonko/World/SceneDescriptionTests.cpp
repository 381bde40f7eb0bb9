/*
 * Checks how SceneDescription turns scene XML into entries: which values come straight from
 * attributes, which defaults fill the gaps, and which scenes are refused. Each test writes its
 * scene text to a temporary folder, constructs a description from that file, and then reads the
 * public fields. The constructor does all the parsing and checking, so a bad scene shows up as an
 * exception from it. Entries are looked up by their place in mObjects, and trigger targets and
 * platform paths use that same numbering.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Plonko/World/SceneDescription.h"
#include "support/TempFolder.h"

namespace SceneDescriptionTests {

using Plonko::SceneDescription;
using Command = SceneDescription::MotorInfo::Command;

namespace {

// The name is fixed because the tests rely on it: the extension decides whether the file is read
// at all, and the refusal test looks for "level.scene" in the message. Calls sharing one folder
// reuse the same file, so a description must hold everything it needs once constructed.
SceneDescription fromXml(const TestSupport::TempFolder& folder, const std::string& text)
{
    return SceneDescription(folder.write("level.scene", text));
}

TEST(SceneDescription, ReadsBodiesObjectsCarAndFallLine)
{
    TestSupport::TempFolder folder;
    // The box's target 2 is 'plain', which stands later and in a second Objects element, so a
    // target has to be accepted even when its entry comes after the one naming it.
    const SceneDescription s = fromXml(folder,
        "<Scene>"
        "<SoftBody name='box' massPerPoint='1'><Points><Point x='0' y='0'/></Points></SoftBody>"
        "<SoftBody name='box' massPerPoint='2'/>"
        "<Car posX='3' posY='4'/><Settings fallLine='-20'/>"
        "<Objects>"
        "<Path name='track' posX='1' posY='2' angle='90' scaleX='2' scaleY='3' closed='true'/>"
        "<Object name='box' posX='5' posY='6' angle='45' scaleX='1' scaleY='1' material='2' color='10 20 30'"
        " triggerTargets='2' triggerIgnoreCam='true' noRope='yes' ropeLength='4.5' tChainID='3'"
        " tChainOffX='0.5' tChainOffY='-1'/>"
        "</Objects>"
        "<Objects><Object name='plain' posX='0' posY='0' angle='0' scaleX='1' scaleY='1' material='0'/></Objects>"
        "</Scene>");
    ASSERT_EQ(s.mDescriptions.size(), 1u);
    EXPECT_EQ(s.mDescriptions.at("box").mMassPerPoint, 2.0f); // the later element wins
    // The first 'box' had one point. An empty list shows that the second element replaces the
    // whole description instead of merging into it.
    EXPECT_TRUE(s.mDescriptions.at("box").mPoints.empty());
    EXPECT_EQ(s.mCarStartPos, Orvane::Vector2(3, 4));
    EXPECT_EQ(s.mFallLine, -20.0f);
    // Both Objects elements feed one list in document order, and a Path takes a place in it too:
    // 'track' is 0, 'box' is 1, 'plain' is 2.
    ASSERT_EQ(s.mObjects.size(), 3u);

    const SceneDescription::ObjectInfo& path = s.mObjects[0];
    EXPECT_TRUE(path.mIsPath);
    EXPECT_TRUE(path.mClosed);
    // The angle stays the number written in the file, with no conversion to radians.
    EXPECT_EQ(path.mAngle, 90.0f);
    EXPECT_EQ(path.mScale, Orvane::Vector2(2, 3));

    const SceneDescription::ObjectInfo& box = s.mObjects[1];
    EXPECT_FALSE(box.mIsPath);
    EXPECT_EQ(box.mPosition, Orvane::Vector2(5, 6));
    EXPECT_EQ(box.mMaterial, 2);
    EXPECT_TRUE(box.mHasColor);
    // Three colour numbers are enough; alpha is then 255.
    EXPECT_EQ(box.mColor, Orvane::Color(10, 20, 30, 255));
    EXPECT_EQ(box.mTriggerTargets, std::vector<std::int32_t>{2});
    EXPECT_TRUE(box.mTriggerIgnoreCam);
    EXPECT_TRUE(box.mNoRope);
    EXPECT_EQ(box.mRopeLength, 4.5f);
    EXPECT_EQ(box.mChainID, 3);
    EXPECT_TRUE(box.mHasChainOffset);
    EXPECT_EQ(box.mChainOffset, Orvane::Vector2(0.5f, -1));

    const SceneDescription::ObjectInfo& plain = s.mObjects[2];
    EXPECT_FALSE(plain.mHasColor);
    // Red is also the value when no colour is given, so only mHasColor tells a default from a
    // colour the scene asked for.
    EXPECT_EQ(plain.mColor, Orvane::Color::Red);
    EXPECT_EQ(plain.mRopeLength, -1.0f);
    EXPECT_FALSE(plain.mIsPlatform);
    EXPECT_FALSE(plain.mIsMotor);
}

TEST(SceneDescription, MissingScaleKeepsOneSoBodiesAreNotFlat)
{
    TestSupport::TempFolder folder;
    const SceneDescription s = fromXml(folder,
        "<Scene><Objects>"
        "<Object name='a' posX='0' posY='0' angle='0' material='0'/>"
        "<Object name='b' posX='0' posY='0' angle='0' scaleX='2' material='0'/>"
        "<Object name='c' posX='0' posY='0' angle='0' scaleY='0.5' material='0'/>"
        "<Path name='d' posX='0' posY='0' angle='0'/>"
        "<Object name='e' posX='0' posY='0' angle='0' scaleX='0' scaleY='3' material='0'/>"
        "</Objects></Scene>");
    // Each axis falls back to 1 on its own, and only when its attribute is absent: the explicit
    // scaleX='0' of 'e' stays 0.
    const Orvane::Vector2 expected[] = {{1, 1}, {2, 1}, {1, 0.5f}, {1, 1}, {0, 3}};
    ASSERT_EQ(s.mObjects.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.mObjects[i].mScale, expected[i]) << s.mObjects[i].mName;
}

// An empty piece between separators reads as target 0, so a leading or doubled space adds an
// entry, while a trailing space adds none.
TEST(SceneDescription, TriggerTargetsSplitAtSpaces)
{
    struct Case {
        const char* text;
        std::vector<std::int32_t> targets;
    } cases[] = {
        {"3 5", {3, 5}},
        {"3 5 ", {3, 5}},
        {" 3", {0, 3}},
        {"3  5", {3, 0, 5}},
    };
    TestSupport::TempFolder folder;
    std::string objects;
    // Six objects give indices 0 to 5, so target 5 is in range, and with no Path among them the 0
    // made by a stray space is valid too.
    for (int i = 0; i < 6; ++i) objects += "<Object name='o' posX='0' posY='0' angle='0' scaleX='1' scaleY='1' material='0'/>";
    for (const Case& c : cases) {
        std::string text = objects;
        // "<Object" is 7 characters long, so the attribute lands inside the first element only.
        text.insert(7, std::string(" triggerTargets='") + c.text + "'");
        const SceneDescription s = fromXml(folder, "<Scene><Objects>" + text + "</Objects></Scene>");
        EXPECT_EQ(s.mObjects[0].mTriggerTargets, c.targets) << c.text;
    }
}

TEST(SceneDescription, PlatformsAndMotors)
{
    TestSupport::TempFolder folder;
    const SceneDescription s = fromXml(folder,
        "<Scene><Objects>"
        "<Path name='p' posX='0' posY='0' angle='0' scaleX='1' scaleY='1'/>"
        "<Object name='a' posX='1' posY='2' angle='0' scaleX='1' scaleY='1' material='0'>"
        "<KinematicControls><PlatformMotion/></KinematicControls></Object>"
        "<Object name='b' posX='1' posY='2' angle='0' scaleX='1' scaleY='1' material='0'>"
        "<KinematicControls><PlatformMotion offsetX='4' offsetY='-2' secondsPerLoop='3' pauseAtEnds='0.5'"
        " startOffset='0.25' triggerBehavior='2'/></KinematicControls>"
        "<KinematicControls><PlatformMotion path='0'/></KinematicControls></Object>"
        "<Object name='c' posX='0' posY='0' angle='0' scaleX='1' scaleY='1' material='0'>"
        "<KinematicControls><Motor radiansPerSecond='2'/></KinematicControls></Object>"
        "<Object name='d' posX='0' posY='0' angle='0' scaleX='1' scaleY='1' material='0'>"
        "<KinematicControls><Motor radiansPerSecond='2' triggerBehavior='1'>"
        "<MotorCommand type='Move' duration='0' angle='1.5' amount='3'/>"
        "<MotorCommand type='Spin' duration='2'/><MotorCommand type='Wait' duration='0.5'/>"
        "</Motor></KinematicControls></Object>"
        "</Objects></Scene>");
    ASSERT_EQ(s.mObjects.size(), 5u);
    const SceneDescription::PlatformInfo& still = s.mObjects[1].mPlatform;
    EXPECT_TRUE(s.mObjects[1].mIsPlatform);
    // Without offsets the platform starts and ends at the object's own position.
    EXPECT_EQ(still.mStart, Orvane::Vector2(1, 2));
    EXPECT_EQ(still.mEnd, Orvane::Vector2(1, 2));
    EXPECT_FALSE(still.mUsesPath);
    EXPECT_EQ(still.mSecondsPerLoop, 1.0f);

    // The second PlatformMotion overwrites what it gives and keeps the rest.
    const SceneDescription::PlatformInfo& moving = s.mObjects[2].mPlatform;
    // The end is not among the values kept: the first element's offset of (4, -2) is gone, and the
    // end is back at the object's position.
    EXPECT_EQ(moving.mEnd, Orvane::Vector2(1, 2));
    EXPECT_TRUE(moving.mUsesPath);
    EXPECT_EQ(moving.mPathIndex, 0);
    EXPECT_EQ(moving.mSecondsPerLoop, 3.0f);
    EXPECT_EQ(moving.mPauseAtEnds, 0.5f);
    EXPECT_EQ(moving.mStartOffset, 0.25f);
    EXPECT_EQ(moving.mTriggerBehavior, 2);

    // A Motor with no MotorCommand children still gets one command, built from radiansPerSecond:
    // the speed 2 becomes its angle, over a duration of 1.
    ASSERT_EQ(s.mObjects[3].mMotor.mCommands.size(), 1u);
    const Command spin = s.mObjects[3].mMotor.mCommands[0];
    EXPECT_EQ(spin.mType, 0);
    EXPECT_EQ(spin.mDuration, 1.0f);
    EXPECT_EQ(spin.mAngle, 2.0f);
    EXPECT_EQ(spin.mAmount, 0.0f);

    const SceneDescription::MotorInfo& motor = s.mObjects[4].mMotor;
    EXPECT_TRUE(s.mObjects[4].mIsMotor);
    EXPECT_EQ(motor.mTriggerBehavior, 1);
    // The command made from radiansPerSecond comes first, followed by the three listed ones in
    // file order, so listed commands start at index 1.
    ASSERT_EQ(motor.mCommands.size(), 4u);
    EXPECT_EQ(motor.mCommands[0].mType, SceneDescription::MotorInfo::MC_ROTATE);
    EXPECT_EQ(motor.mCommands[1].mType, SceneDescription::MotorInfo::MC_MOVE);
    // The file says duration='0', which is read as 1.
    EXPECT_EQ(motor.mCommands[1].mDuration, 1.0f);
    EXPECT_EQ(motor.mCommands[1].mAngle, 1.5f);
    EXPECT_EQ(motor.mCommands[1].mAmount, 3.0f);
    // 'Spin' ends up as a rotate command.
    EXPECT_EQ(motor.mCommands[2].mType, SceneDescription::MotorInfo::MC_ROTATE);
    EXPECT_EQ(motor.mCommands[2].mDuration, 2.0f);
    EXPECT_EQ(motor.mCommands[3].mType, SceneDescription::MotorInfo::MC_WAIT);
    EXPECT_EQ(motor.mCommands[3].mDuration, 0.5f);
}

// Each case breaks one rule: a target or path must be an index inside the list, a target must be
// an Object, a path must be a Path, and a loop must last longer than 0 seconds. In the first case
// the Path is 0 and the object 1, so target 2 is just past the end.
TEST(SceneDescription, BadIndicesAreRefusedNamingFileAndEntry)
{
    const std::string path = "<Path name='p' posX='0' posY='0' angle='0' scaleX='1' scaleY='1'/>";
    const std::string attrs = " posX='0' posY='0' angle='0' scaleX='1' scaleY='1' material='0'";
    struct Case {
        std::string objects;
        const char* message;
    } cases[] = {
        {path + "<Object name='a'" + attrs + " triggerTargets='2'/>", "Object 1 'a' (line 1): trigger target 2"},
        {path + "<Object name='a'" + attrs + " triggerTargets='0'/>", "trigger target 0 is not an Object"},
        {"<Object name='a'" + attrs + " triggerTargets='-1'/>", "trigger target -1"},
        {"<Object name='a'" + attrs + "><KinematicControls><PlatformMotion path='0'/></KinematicControls></Object>",
         "platform path 0 is not a Path"},
        {path + "<Object name='a'" + attrs + "><KinematicControls><PlatformMotion path='3'/></KinematicControls></Object>",
         "platform path 3"},
        {"<Object name='a'" + attrs + "><KinematicControls><PlatformMotion secondsPerLoop='0'/></KinematicControls></Object>",
         "secondsPerLoop 0.000000 is not above 0"},
    };
    TestSupport::TempFolder folder;
    for (const Case& c : cases) {
        try {
            // The result is dropped because only the constructor's exception matters. Reaching the
            // next line means the scene was accepted, which is recorded without stopping the
            // remaining cases.
            fromXml(folder, "<Scene><Objects>" + c.objects + "</Objects></Scene>");
            ADD_FAILURE() << "accepted: " << c.objects;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("level.scene"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // An embedded soft body with a bad index refuses the whole scene.
    EXPECT_THROW(fromXml(folder, "<Scene><SoftBody name='x'><Springs><Spring pt1='0' pt2='1' k='1' damp='1'/>"
                                 "</Springs></SoftBody></Scene>"),
                 std::runtime_error);
}

TEST(SceneDescription, EmptyScenes)
{
    TestSupport::TempFolder folder;
    // A compiled scene name is not read at all.
    const SceneDescription compiled(folder.write("level.scenebin", "<Scene><Objects><Object name='a'/></Objects></Scene>"));
    // The text does hold an object, so an empty list shows that the extension alone kept it from
    // being read.
    EXPECT_TRUE(compiled.mObjects.empty());
    // A root element other than Scene gives no entries and does not throw.
    EXPECT_TRUE(fromXml(folder, "<SoftBody/>").mObjects.empty());
    // A missing file also gives an empty description instead of an exception, so a caller cannot
    // tell it from an empty scene by mObjects alone.
    EXPECT_TRUE(SceneDescription(folder.file("missing.scene")).mObjects.empty());
}

} // namespace

} // namespace SceneDescriptionTests
