/*
 * Checks which draw calls a car makes, and in what order, by giving it a drawer that only records
 * them. The one test writes a car description to a temporary folder, loads it into a world and
 * calls the two batch methods. Body and outline calls land in the recorder's list, while the
 * rope's vertices and indices land in the caller's buffers. The same counters are passed to each
 * batch call, so later expectations build on the earlier steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/ScreenCoord.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarDrawer.h"
#include "Plonko/World/CarTire.h"
#include "QuivoPhysics/World.h"
#include "support/TempFolder.h"
#include "CarTestFiles.h"

namespace CarDrawTests {

using Orvane::Vector2;

namespace {

// Two triangles give the chassis 2 x 3 = 6 draw indices. With no Balloon element, the rope check
// further down relies on the default spawn point 4.
const std::string kCar = std::string("<Car>") + kTestCarShapes + R"(
  <Polygons><Poly pt0="0" pt1="1" pt2="2"/><Poly pt0="0" pt1="2" pt2="5"/></Polygons>
  <Tire PosX="-1" PosY="-1"/><Tire PosX="1" PosY="-1"/>
</Car>)";

// Records what the car asks to draw; appends nothing itself.
class RecordingDrawer : public Plonko::CarDrawer {
public:
    // The body is kept as a bare pointer and compared by address, so a record is good only while
    // the car lives. Outline calls store indexCount 0 and uvs false as fillers; outlineOnly tells
    // the two kinds apart.
    struct Call {
        const QuivoPhysics::Body* body;
        int indexCount;
        bool uvs;
        Orvane::Color fill;
        float width;
        int alpha;
        bool outlineOnly;
    };
    void addBody(QuivoPhysics::Body& body, const std::uint16_t*, int polyIndexCount, const Vector2* uvs,
                 const Orvane::Color& fill, const Orvane::Color&, float outlineWidth, Orvane::PositionTextureColorVert*,
                 int&, std::uint16_t*, int&, float, int alpha) override
    {
        mCalls.push_back({&body, polyIndexCount, uvs != nullptr, fill, outlineWidth, alpha, false});
    }
    void addBodyOutline(QuivoPhysics::Body& body, const Orvane::Color& color, float width,
                        Orvane::PositionTextureColorVert*, int&, std::uint16_t*, int&, float, int alpha) override
    {
        mCalls.push_back({&body, 0, false, color, width, alpha, true});
    }
    Vector2 getCameraSize() const override { return Vector2(48.0f, 32.0f); }
    std::vector<Call> mCalls;
};

TEST(CarDraw, ChassisTiresBalloonRopeAndStickyOutlines)
{
    TestSupport::TempFolder folder;
    QuivoPhysics::World world(10);
    Plonko::Car car(folder.write("c.car", kCar), &world, Vector2::Zero, 2, 3, nullptr);
    ASSERT_TRUE(car.isValid());
    RecordingDrawer drawer;
    car.mDrawer = &drawer;
    std::vector<Orvane::PositionTextureColorVert> verts(64);
    std::vector<std::uint16_t> indices(64);
    // Starting at 10 instead of 0 shows whether the rope's indices are offset by the vertices
    // already in the buffer.
    int vertCount = 10;
    int indexCount = 0;

    // The alpha of -1 is expected to reach the drawer as 255.
    car.batchDraw(verts.data(), vertCount, indices.data(), indexCount, 2.0f, 0.5f, -1);
    ASSERT_EQ(drawer.mCalls.size(), 3u);
    EXPECT_EQ(drawer.mCalls[0].body, car.mChassis);
    EXPECT_EQ(drawer.mCalls[0].indexCount, 6);
    EXPECT_EQ(drawer.mCalls[1].body, car.mTires[0]);
    EXPECT_EQ(drawer.mCalls[2].body, car.mTires[1]);
    for (const auto& c : drawer.mCalls) {
        EXPECT_EQ(c.alpha, 255);
        EXPECT_TRUE(c.uvs);
        EXPECT_EQ(c.fill, Orvane::Color::White);
    }

    // Nothing of the balloon or the sticky tires while both are off.
    drawer.mCalls.clear();
    car.batchBalloonAndStickyTires(verts.data(), vertCount, indices.data(), indexCount, 2.0f, 0.5f, -1);
    EXPECT_TRUE(drawer.mCalls.empty());
    EXPECT_EQ(vertCount, 10);

    Orvane::ScreenCoord::sScreenSize = Vector2(960.0f, 640.0f);
    car.inflateBalloon();
    car.setStickyOn(true);
    car.batchBalloonAndStickyTires(verts.data(), vertCount, indices.data(), indexCount, 2.0f, 0.5f, 128);
    ASSERT_EQ(drawer.mCalls.size(), 3u);
    EXPECT_EQ(drawer.mCalls[0].body, car.mBalloon->mBody.get());
    EXPECT_EQ(drawer.mCalls[0].fill, Orvane::Color::Yellow);
    EXPECT_TRUE(drawer.mCalls[1].outlineOnly);
    // The outline comes out at twice the line width passed in: 2 x 2.0 = 4.0.
    EXPECT_FLOAT_EQ(drawer.mCalls[1].width, 4.0f);
    EXPECT_EQ(drawer.mCalls[2].body, car.mTires[1]);

    // The rope: one quad from balloon point 8 to the chassis spawn point,
    // as wide as the line in world units, in the outline colour premultiplied by alpha.
    ASSERT_EQ(vertCount, 14);
    ASSERT_EQ(indexCount, 6);
    const std::vector<std::uint16_t> quad(indices.begin(), indices.begin() + 6);
    // Vertices 10 and 11 form the balloon end, 12 and 13 the chassis end; the two triangles share
    // the diagonal 10-13.
    EXPECT_EQ(quad, (std::vector<std::uint16_t>{10, 13, 11, 10, 12, 13}));
    const Vector2 a = car.mBalloon->mBody->mPointMasses[8].Position;
    const Vector2 b = car.mChassis->mPointMasses[4].Position;
    const Vector2 v0(verts[10].x, verts[10].y), v1(verts[11].x, verts[11].y), v2(verts[12].x, verts[12].y);
    EXPECT_NEAR(((v0 + v1) * 0.5f - a).length(), 0.0f, 1e-5f);
    EXPECT_NEAR(((v2 + Vector2(verts[13].x, verts[13].y)) * 0.5f - b).length(), 0.0f, 1e-5f);
    // 2 pixels on a screen 960 pixels wide, with a camera 48 units wide, make 2 / 960 x 48 = 0.1
    // units.
    EXPECT_NEAR((v1 - v0).length(), 2.0f / 960.0f * 48.0f, 1e-5f);
    EXPECT_EQ(verts[10].a, 128);
    EXPECT_EQ(verts[10].r, QuivoConstant::LineColor.R * 128 / 255);
}

} // namespace

} // namespace CarDrawTests
