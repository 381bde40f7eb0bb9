/*
 * Loads car descriptions from XML and checks what the loader makes of them: default values,
 * derived counts and masses, repeated elements, replay registration, and the reason given when a
 * description is refused. Most tests share a fixture that writes the XML to a temporary folder,
 * builds a car from that path into a common world and collects log lines. A car's constructor
 * reports failure through isValid and getError, so tests ask for validity before they reach into
 * the chassis or tires. The remaining test loads a car from the content directory without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Orvane/IO/Log.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/Replay/ReplayableObject.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "QuivoPhysics/World.h"
#include "support/TempFolder.h"
#include "CarTestFiles.h"

namespace CarFileTests {

using Orvane::Vector2;
using Plonko::Car;

namespace {

// A pentagon-ish chassis of six points, clockwise, and its stretched twin.
const char* kShapes = kTestCarShapes;

// Passing false for withShapes leaves the stock shapes out, so that a body can bring its own
// Shape1 and Shape2 without a second pair in the file.
std::string carXml(const std::string& body, bool withShapes = true)
{
    return std::string("<?xml version=\"1.0\"?>\n<Car>") + (withShapes ? kShapes : "") + body + "</Car>\n";
}

// A replay object that only says who it is.
class NamedReplay : public Orvane::ReplayableObject {
public:
    explicit NamedReplay(std::string name) : mName(std::move(name)) {}
    void setTime(float, float) override {}
    void addKeyframe(float) override {}
    void clearKeyframes() override {}
    void clearKeyframesAfter(float) override {}
    void serializeToBinary(Orvane::BinaryWriter&) override {}
    float buildFromBinary(Orvane::BinaryReader&) override { return 0.0f; }
    std::string mName;
};

// Builds names that show what the car handed to the factory: a body gives its tag, with a question
// mark when an in-world predicate came along, and a boolean gives its chunk number. A balloon body
// with tag 3 and a predicate thus becomes "body3?". The test can then compare a plain list of
// strings.
Plonko::CarReplayFactory namingFactory()
{
    Plonko::CarReplayFactory f;
    f.makeBodyReplay = [](QuivoPhysics::Body& body, float, float, const Vector2&, std::function<bool()> inWorld) {
        return std::make_unique<NamedReplay>("body" + std::to_string(body.mTag) + (inWorld ? "?" : ""));
    };
    f.makeBooleanReplay = [](bool&, int chunk) { return std::make_unique<NamedReplay>("flag" + std::to_string(chunk)); };
    return f;
}

class CarFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink captures this fixture, so it must not outlive it; the previous sink is kept
        // here and put back in TearDown.
        mOldSink = Orvane::Log::setSink([this](Orvane::LogLevel, const std::string& line) { mLog += line + "\n"; });
    }
    void TearDown() override { Orvane::Log::setSink(mOldSink); }

    // Cars are placed at (3, 4), away from the origin, so a loader that ignored the position would
    // show. Materials are 2 for the chassis and 3 for the tires. The car keeps using mWorld, and
    // the replay manager if one is given, so both must outlive the returned pointer.
    std::unique_ptr<Car> build(const std::string& xml, Orvane::ReplayManager* replays = nullptr,
                               const Plonko::CarReplayFactory& factory = Plonko::CarReplayFactory())
    {
        const std::string path = mFolder.write("test.car", xml);
        return std::make_unique<Car>(path, &mWorld, Vector2(3.0f, 4.0f), 2, 3, replays, factory);
    }

    // Test bodies hold their cars in local variables, which are destroyed before these members, so
    // the folder and the world are still there when a car goes.
    TestSupport::TempFolder mFolder;
    QuivoPhysics::World mWorld{100};
    std::string mLog;
    Orvane::Log::Sink mOldSink;
};

// Pins the values used when the file gives only shapes and an empty Tire element. Saved car files
// may leave these attributes out, so changing a default in the loader changes how such cars
// behave. The blended values, such as the torque of 60, start at the first of their two settings.
TEST_F(CarFileTest, DefaultsOfAMinimalCar)
{
    auto car = build(carXml("<Tire/>"));
    ASSERT_TRUE(car->isValid()) << car->getError();
    const Plonko::CarChassis& chassis = *car->mChassis;
    EXPECT_EQ(chassis.mPointMassCount, 6);
    EXPECT_EQ(chassis.mTag, 1);
    EXPECT_EQ(chassis.mMaterial, 2);
    EXPECT_FLOAT_EQ(chassis.mShapeSpringK, 100.0f);
    EXPECT_FLOAT_EQ(chassis.mTorque1, 60.0f);
    EXPECT_FLOAT_EQ(chassis.mTorque2, 20.0f);
    EXPECT_FLOAT_EQ(chassis.mTorque, 60.0f);
    // The shape's vertex mean lands on the position.
    EXPECT_NEAR(chassis.mDerivedPosition.X, 3.0f, 1e-5f);
    EXPECT_NEAR(chassis.mDerivedPosition.Y, 4.0f, 1e-5f);

    ASSERT_EQ(car->mTires.size(), 1u);
    const Plonko::CarTire& tire = *car->mTires[0];
    EXPECT_EQ(tire.mPointMassCount, 12);
    EXPECT_EQ(tire.mTag, 2);
    EXPECT_EQ(tire.mMaterial, 3);
    EXPECT_NEAR(tire.mShape1.getVertices()[0].length(), 1.0f, 1e-4f);
    EXPECT_NEAR(tire.mShape2.getVertices()[0].length(), 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(tire.mGasAmount, 50.0f);
    EXPECT_FLOAT_EQ(tire.mPressure2, 200.0f);
    EXPECT_FLOAT_EQ(tire.mStickySpringK, 7000.0f);
    // A convex outline of n points is covered by n - 2 triangles, so 12 points need 10 triangles
    // and 30 indices.
    EXPECT_EQ(tire.mIndexCount, 3 * 12 - 6);
    EXPECT_TRUE(QuivoPhysics::ClosedShape::isClockwise(tire.mShape1.getVertices()));

    // Six chassis points of mass 1, twelve tire points of mass 1.
    EXPECT_FLOAT_EQ(car->mTotalMass, 18.0f);
    const Plonko::Balloon& balloon = *car->mBalloon;
    EXPECT_EQ(balloon.mSpawnPoint, 4);
    // Both balloon forces scale with the car's total mass: 18 x 2 = 36 for the lift and 18 x 0.75
    // = 13.5 for the movement. The mass must therefore be summed before the balloon gets its
    // settings.
    EXPECT_FLOAT_EQ(balloon.mBuoyancy, 18.0f * 2.0f);
    EXPECT_FLOAT_EQ(balloon.mMovement, 18.0f * 0.75f);
    EXPECT_EQ(balloon.mBody->mTag, 3);
    EXPECT_EQ(balloon.mBody->mMaterial, 2);
    EXPECT_EQ(balloon.mBody->mPointMassCount, 17);
    EXPECT_FALSE(balloon.getInflated());
    // The balloon waits outside the world until it is inflated.
    EXPECT_EQ(mWorld.mBodies.size(), 2u);
}

// The angle step is a whole number of degrees, so a segment count that does not divide 360 yields
// a different number of points. The mass here is 6 x 1 for the chassis plus 7 x 2 for the tire, 20
// in all, although the tire has eight points.
TEST_F(CarFileTest, SegmentsStepTheCircleAndTheMass)
{
    // 360 / 7 = 51 degrees: vertices at 0, 51, ... 357, eight of them; the
    // total mass still counts seven.
    auto car = build(carXml(R"(<Tire Segments="7" MassPerPoint="2" Radius="0.5" RadiusInflateMultiplier="2"/>)"));
    ASSERT_TRUE(car->isValid());
    EXPECT_EQ(car->mTires[0]->mPointMassCount, 8);
    EXPECT_FLOAT_EQ(car->mTotalMass, 6.0f + 7.0f * 2.0f);

    // The finest tyre a recording can hold: a point every 2 degrees.
    auto fine = build(carXml(R"(<Tire Segments="180"/>)"));
    ASSERT_TRUE(fine->isValid()) << fine->getError();
    EXPECT_EQ(fine->mTires[0]->mPointMassCount, 180);
}

TEST_F(CarFileTest, FirstShapeWidthMeasure)
{
    struct Case {
        const char* xs;
        float width;
    };
    // A point raises the maximum only when it does not lower the minimum.
    const std::vector<Case> cases = {{"2 1 0 3", 3.0f}, {"2 1 0 1.5", 1.5f}, {"2 1 0", -1000.0f}};
    for (const Case& c : cases) {
        std::string shape;
        std::string xs = c.xs;
        int n = 0;
        // Splits the list at single spaces. After the last number end equals the string's size, so
        // pos moves past it and the loop stops.
        for (std::size_t pos = 0; pos < xs.size();) {
            std::size_t end = xs.find(' ', pos);
            if (end == std::string::npos) end = xs.size();
            // Points on a circle-ish zigzag; only their x matters here.
            shape += "<Point x=\"" + xs.substr(pos, end - pos) + "\" y=\"" + std::to_string(n % 2 ? 1 : -1) + "\"/>";
            ++n;
            pos = end + 1;
        }
        // Spawn point 0 keeps a three-point chassis valid.
        const std::string xml = "<Car><Shape1>" + shape + "</Shape1><Shape2>" + shape +
                                "</Shape2><Balloon SpawnPoint=\"0\"/></Car>";
        // Both shapes use the same points because their counts must match. The default spawn point
        // 4 would lie outside a chassis of three or four points.
        auto car = build(xml);
        ASSERT_TRUE(car->isValid()) << c.xs << ": " << car->getError();
        EXPECT_FLOAT_EQ(car->mShape1Width, c.width) << c.xs;
    }
}

// Repeated elements follow two different rules: the first Chassis counts, while the last
// StickySettings wins. The total mass of 6 x 2 + 12 x 1 = 24 shows that the second Chassis, with 9
// per point, is ignored. A Shock is written inside its Tire but stored with the chassis, holding a
// pointer back to that tire. Point 5 is the last valid index of the six-point chassis.
TEST_F(CarFileTest, FirstOfRepeatedElementsAndLastStickySettings)
{
    auto car = build(carXml(R"(
        <Chassis MassPerPoint="2" ShapeK="1" ShapeDamp="2" EdgeK="3" EdgeDamp="4" Torque1="5" Torque2="6"/>
        <Chassis MassPerPoint="9" ShapeK="9" ShapeDamp="9" EdgeK="9" EdgeDamp="9" Torque1="9" Torque2="9"/>
        <Tire><StickySettings SpringK="1" SpringDamp="1" DistFactor="1" DistMinFactor="1" DistMaxFactor="1"/>
              <StickySettings SpringK="2" SpringDamp="3" DistFactor="4" DistMinFactor="5" DistMaxFactor="6"/>
              <Shock PointMassID="5" SpringD1="1" SpringD2="2" SpringK1="3" SpringK2="4" SpringDamp1="5" SpringDamp2="6"/>
        </Tire>)"));
    ASSERT_TRUE(car->isValid()) << car->getError();
    EXPECT_FLOAT_EQ(car->mChassis->mTorque1, 5.0f);
    EXPECT_FLOAT_EQ(car->mTotalMass, 6.0f * 2.0f + 12.0f);
    EXPECT_FLOAT_EQ(car->mTires[0]->mStickySpringK, 2.0f);
    EXPECT_FLOAT_EQ(car->mTires[0]->mStickyDistMaxFactor, 6.0f);
    ASSERT_EQ(car->mChassis->mShocks.size(), 1u);
    EXPECT_EQ(car->mChassis->mShocks[0].mTire, car->mTires[0]);
    EXPECT_FLOAT_EQ(car->mChassis->mShocks[0].mD, 1.0f);
}

// The order of registration matters as much as the set of records, since a recording is read back
// by position. The manager is declared before the car because the car removes its records from it
// on destruction.
TEST_F(CarFileTest, ReplayObjectsRegisteredInRecordOrder)
{
    Orvane::ReplayManager manager;
    auto car = build(carXml("<Tire/><Tire PosX=\"2\"/>"), &manager, namingFactory());
    ASSERT_TRUE(car->isValid());
    // Chassis, two tires, balloon body (kept only while in the world), the
    // balloon's inflated and tethered flags, the sticky flag.
    const std::vector<std::string> expected = {"body1", "body2", "body2", "body3?", "flag20", "flag20", "flag20"};
    std::vector<std::string> registered;
    // The cast holds because both functions of the naming factory create NamedReplay objects and
    // nothing else is registered with this manager.
    for (Orvane::ReplayableObject* o : manager.getReplayObjects()) registered.push_back(static_cast<NamedReplay*>(o)->mName);
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(car->getReplayObjects(), manager.getReplayObjects());
    // Four bodies come first, at indices 0 to 3, so the balloon's own records start at 4 and the
    // sticky flag ends the list at 6.
    EXPECT_EQ(car->getReplayObjects()[4], car->mBalloon->mReplays[0].get());
    EXPECT_EQ(car->getReplayObjects()[6], car->mStickyReplay.get());
    // A car that goes takes its records out of the manager.
    car.reset();
    EXPECT_TRUE(manager.getReplayObjects().empty());
}

// Each case breaks one rule and names a piece of text that the error must contain, so a car
// refused for some other reason still fails the test. A Segments value of 181 passes the 1 to 360
// range check, but its step is 360 / 181 = 1 degree, which gives 360 points, more than a recording
// can hold.
TEST_F(CarFileTest, MalformedCarsAreRefusedWithAReason)
{
    struct Case {
        const char* what;
        std::string xml;
        const char* reason;
    };
    // Torque2 stands last on purpose: one case below cuts the string before it to get a chassis
    // that lacks just that attribute.
    const std::string chassis =
        R"(MassPerPoint="1" ShapeK="1" ShapeDamp="1" EdgeK="1" EdgeDamp="1" Torque1="1" Torque2="1")";
    const std::vector<Case> cases = {
        {"segments above 360", carXml(R"(<Tire Segments="361"/>)"), "Segments 361"},
        {"segments 0", carXml(R"(<Tire Segments="0"/>)"), "Segments 0"},
        {"segments past a recording's points", carXml(R"(<Tire Segments="181"/>)"), "gives 360 points"},
        {"spawn point outside", carXml(R"(<Balloon SpawnPoint="6"/>)"), "SpawnPoint 6"},
        {"negative spawn point", carXml(R"(<Balloon SpawnPoint="-1"/>)"), "SpawnPoint -1"},
        {"shock point outside",
         carXml(R"(<Tire><Shock PointMassID="6" SpringD1="1" SpringD2="1" SpringK1="1" SpringK2="1" SpringDamp1="1" SpringDamp2="1"/></Tire>)"),
         "PointMassID 6"},
        {"polygon point outside", carXml(R"(<Polygons><Poly pt0="0" pt1="1" pt2="99"/></Polygons>)"), "point 99"},
        {"shapes of different sizes",
         carXml(R"(<Shape1><Point x="0" y="0"/><Point x="0" y="1"/><Point x="1" y="1"/><Point x="1" y="0"/><Point x="0.5" y="-1"/></Shape1>
                   <Shape2><Point x="0" y="0"/><Point x="0" y="1"/><Point x="1" y="1"/><Point x="1" y="0"/></Shape2>)", false),
         "must match"},
        {"chassis attribute missing", carXml("<Chassis " + chassis.substr(0, chassis.find(" Torque2")) + "/>"),
         "no attribute Torque2"},
        {"point without y", R"(<Car><Shape1><Point x="1"/></Shape1></Car>)", "no attribute y"},
        {"shock value missing", carXml(R"(<Tire><Shock PointMassID="1"/></Tire>)"), "no attribute SpringD1"},
        {"spin limit 0", carXml(R"(<Tire MaxOmega2="0"/>)"), "MaxOmega"},
        // Values the physics cannot hold at its step.
        {"a mass not a number", carXml(R"(<Tire MassPerPoint="nan"/>)"), "MassPerPoint is not a finite number"},
        {"an infinite point", R"(<Car><Shape1><Point x="inf" y="0"/></Shape1></Car>)", "x is not a finite number"},
        {"a negative mass", carXml(R"(<Tire MassPerPoint="-1"/>)"), "tire 1 MassPerPoint -1"},
        {"a negative damping", carXml(R"(<Tire EdgeDamp2="-1"/>)"), "is negative"},
        {"a negative internal spring", carXml(R"(<InternalSprings><Spring pt1="0" pt2="3" k="-5" damp="1"/></InternalSprings>)"),
         "InternalSprings k"},
        {"tyre points too light", carXml(R"(<Tire MassPerPoint="0.01"/>)"), "tire 1 (each point) of MassPerPoint 0.01"},
        {"tyre edges too stiff", carXml(R"(<Tire/><Tire EdgeK2="200000"/>)"), "tire 2 (each point)"},
        {"a sticky hold too stiff", carXml(R"(<Tire><StickySettings SpringK="2000000" SpringDamp="10" DistFactor="1" DistMinFactor="1" DistMaxFactor="2"/></Tire>)"),
         "tire 1 (as a whole)"},
        {"chassis too light", carXml("<Chassis " + chassis + "/><InternalSprings><Spring pt1=\"0\" pt2=\"3\" k=\"1\" damp=\"500\"/></InternalSprings>"),
         "the chassis of MassPerPoint 1"},
        {"no car root", "<?xml version=\"1.0\"?><Truck/>", "root"},
        {"not xml", "this is not a car", "root"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the later check finds a line logged by this car and not
        // by the one before.
        mLog.clear();
        auto car = build(c.xml);
        EXPECT_FALSE(car->isValid()) << c.what;
        EXPECT_NE(car->getError().find(c.reason), std::string::npos) << c.what << ": " << car->getError();
        EXPECT_FALSE(mLog.empty()) << c.what;
        // Checked while the refused car still exists, so the bodies must be gone through the
        // failed load itself and not through the car's destructor. The world is shared by all
        // cases, and a leftover would also upset the ones that follow.
        EXPECT_TRUE(mWorld.mBodies.empty()) << c.what << ": a refused car leaves nothing in the world";
    }
}

// A Segments value of 400 lies above the limit of 360, so the first file is refused, logged by
// name and replaced by the second, recognised by its two tires. When the fallback is refused too,
// the result is null, so callers must check it before use.
TEST_F(CarFileTest, RefusedCarFallsBackToTheDefaultCar)
{
    const std::string bad = mFolder.write("bad.car", carXml(R"(<Tire Segments="400"/>)"));
    const std::string good = mFolder.write("good.car", carXml("<Tire/><Tire/>"));
    auto car = Car::createWithFallback(bad, good, &mWorld, Vector2::Zero, 2, 3, nullptr);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->mTires.size(), 2u);
    EXPECT_NE(mLog.find("bad.car"), std::string::npos);
    car.reset();
    EXPECT_EQ(Car::createWithFallback(bad, bad, &mWorld, Vector2::Zero, 2, 3, nullptr), nullptr);
}

// Runs the loader on a real content file, so an edit to 8.car that breaks a loader rule shows up
// here. Both chassis shapes are checked because the car blends between them.
TEST(DefaultCar, BuildsAndEveryShapeRunsClockwise)
{
    QuivoPhysics::World world(100);
    Car car(std::string(PLONKO_TEST_CONTENT_DIR) + "/Cars/8.car", &world, Vector2::Zero, 2, 3, nullptr);
    ASSERT_TRUE(car.isValid()) << car.getError();
    EXPECT_TRUE(QuivoPhysics::ClosedShape::isClockwise(car.mChassis->mShape1.getVertices()));
    EXPECT_TRUE(QuivoPhysics::ClosedShape::isClockwise(car.mChassis->mShape2.getVertices()));
    EXPECT_GE(car.mTires.size(), 2u);
    EXPECT_GT(car.mChassis->mIndexCount, 0);
    // A shock uses its point mass as an index into the chassis points, so a value equal to the
    // count would already be out of range.
    for (const Plonko::SuspensionShock& s : car.mChassis->mShocks) EXPECT_LT(s.mPointMass, car.mChassis->mPointMassCount);
}

} // namespace

} // namespace CarFileTests
