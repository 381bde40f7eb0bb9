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

// Every garage car maps its chassis onto the same texture region, so each
// built-in skin paints each car: the upper rear of every car's body lands on
// the skin's own colour (clear of its window and its patterns).
TEST(CarContent, EveryBuiltInSkinPaintsEveryCarsBody)
{
    struct Skin {
        const char* file;
        int r, g, b; // the palette colour of its body
    };
    const Skin skins[] = {{"car_classic.jpg", 0xe0, 0x4b, 0x3c}, {"car_sky.jpg", 0x3e, 0x7f, 0xd1},
                          {"car_lime.jpg", 0x6b, 0xb8, 0x51},    {"car_sunny.jpg", 0xf6, 0xd0, 0x4d},
                          {"car_grape.jpg", 0x8a, 0x5c, 0xc2},   {"car_tiger.jpg", 0xf2, 0x9b, 0x38}};
    for (const char* file : {"8.car", "zippy.car", "bulldog.car", "stretch.car"}) {
        QuivoPhysics::World world(10);
        Plonko::Car car(kContent + "/Cars/" + file, &world, Orvane::Vector2::Zero, 2, 3, nullptr);
        ASSERT_TRUE(car.isValid()) << file;
        // Between the rear top corner (2), the rear end (1) and the floor's middle (9).
        const std::vector<Orvane::Vector2>& uv = car.mChassis->mUVs;
        const Orvane::Vector2 upperRear = uv[2] * 0.5f + uv[1] * 0.3f + uv[9] * 0.2f;
        for (const Skin& skin : skins) {
            Orvane::ImageFile::Image image;
            ASSERT_EQ(Orvane::ImageFile::read(kContent + "/Textures/Cars/" + skin.file, 1024, image),
                      Orvane::ImageFile::RESULT_OK);
            ASSERT_EQ(image.Width, 256u);
            ASSERT_EQ(image.Height, 256u);
            const Pixel p = at(image, upperRear.X, upperRear.Y);
            // The hatching darkens the wash a little; the hue stays.
            const int distance = std::abs(p.r - skin.r) + std::abs(p.g - skin.g) + std::abs(p.b - skin.b);
            EXPECT_LT(distance, 90) << file << " in " << skin.file << ": " << p.r << "," << p.g << "," << p.b;
        }
    }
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
