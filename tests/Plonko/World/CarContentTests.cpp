#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CarDriveScene.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Math/Curve.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"

namespace CarContentTests {

namespace {

const std::string kContent = PLONKO_TEST_CONTENT_DIR;

struct Pixel {
    int r, g, b;
};

Pixel at(const Orvane::ImageFile::Image& image, float u, float v)
{
    const unsigned x = static_cast<unsigned>(u * static_cast<float>(image.Width));
    const unsigned y = static_cast<unsigned>(v * static_cast<float>(image.Height));
    const std::uint8_t* p = &image.Pixels[(y * image.Width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The skins are read by the game's own image reader; the car's texture
// coordinates land on paint: red body and dark rubber for the default car,
// a pale grey wash for the ghost.
TEST(CarContent, SkinsPaintWhereTheDefaultCarsTextureCoordinatesPoint)
{
    Orvane::ImageFile::Image classic, ghost;
    ASSERT_EQ(Orvane::ImageFile::read(kContent + "/Textures/Cars/car_classic.jpg", 1024, classic),
              Orvane::ImageFile::RESULT_OK);
    ASSERT_EQ(Orvane::ImageFile::read(kContent + "/Textures/Cars/car_downloadedghost.jpg", 1024, ghost),
              Orvane::ImageFile::RESULT_OK);
    EXPECT_EQ(classic.Width, 256u);
    EXPECT_EQ(classic.Height, 256u);

    QuivoPhysics::World world(10);
    Plonko::Car car(kContent + "/Cars/8.car", &world, Orvane::Vector2::Zero, 2, 3, nullptr);
    ASSERT_TRUE(car.isValid());
    // Lower rear of the body (point 10 and 0 area), pulled a little inwards.
    const Orvane::Vector2 uvBody = car.mChassis->mUVs[10] * 0.7f + car.mChassis->mUVs[4] * 0.3f;
    const Pixel body = at(classic, uvBody.X, uvBody.Y);
    EXPECT_GT(body.r, body.g + 80) << body.r << " " << body.g << " " << body.b;
    const Pixel ghostBody = at(ghost, uvBody.X, uvBody.Y);
    EXPECT_LT(std::abs(ghostBody.r - ghostBody.b), 50) << ghostBody.r << " " << ghostBody.b;
    // Between two rim points of a tire (clear of the tread marks) is rubber.
    const std::vector<Orvane::Vector2>& tireUVs = car.mTires[0]->mUVs;
    const Orvane::Vector2 uvRim = (tireUVs[0] + tireUVs[1]) * 0.5f * 0.95f + Orvane::Vector2(0.1875f, 0.8125f) * 0.05f;
    const Pixel rim = at(classic, uvRim.X, uvRim.Y);
    EXPECT_LT(rim.r + rim.g + rim.b, 3 * 110);
}

TEST(CarContent, TiltCurvesGiveNoForceAtRestAndTurnBothWays)
{
    const Orvane::Curve goal = Orvane::Curve::loadFromXml(kContent + "/Curves/TiltGoalOmega.xml");
    const Orvane::Curve factor = Orvane::Curve::loadFromXml(kContent + "/Curves/TiltMaxForceFactor.xml");
    EXPECT_EQ(factor.Evaluate(0.0f), 0.0f);
    EXPECT_EQ(goal.Evaluate(0.0f), 0.0f);
    EXPECT_GT(goal.Evaluate(-1.0f), 1.0f);
    EXPECT_LT(goal.Evaluate(1.0f), -1.0f);
    for (float x = -1.0f; x <= 1.0f; x += 0.125f) {
        EXPECT_GE(factor.Evaluate(x), 0.0f) << x;
        EXPECT_LE(factor.Evaluate(x), 1.0f) << x;
    }
}

// The same scripted drive twice gives the same bytes: replays and ghosts rely on it.
TEST(CarContent, DrivingIsDeterministic)
{
    std::vector<float> runs[2];
    for (auto& run : runs) {
        CarDrive::Scene scene(CarDrive::Course::Bumpy, kContent + "/Cars/8.car", kContent + "/Curves");
        for (int i = 0; i < 200; ++i) {
            scene.frame(i < 150 ? 1.0f : -0.5f, i % 40 < 20 ? 0.5f : -0.5f);
            if (i == 60) scene.car().Transform();
            if (i == 120) scene.car().inflateBalloon();
        }
        for (const QuivoPhysics::PointMass& pm : scene.car().mChassis->mPointMasses) {
            run.push_back(pm.Position.X);
            run.push_back(pm.Position.Y);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace

} // namespace CarContentTests
