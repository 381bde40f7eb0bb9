#include <memory>
#include <utility>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "Orvane/Graphics/GLFixture.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/GeometryBatch.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ClosedShape.h"

namespace DrawBodyHelperGLTests {

using Orvane::Color;
using Orvane::GraphicsGL;
using Orvane::Vector2;
using Plonko::DrawBodyHelper;
using Plonko::GeometryBatch;

namespace {

const Color kClear(0, 0, 0, 0);
const Color kFill(255, 0, 0, 255);
const Color kOutline(0, 0, 255, 255);
const unsigned short kSquareTriangles[6] = {0, 1, 2, 0, 2, 3};

// A clockwise square (y up) of the given side with its lower-left corner at `corner`.
QuivoPhysics::ClosedShape square(float side)
{
    return QuivoPhysics::ClosedShape({Vector2(0, 0), Vector2(0, side), Vector2(side, side), Vector2(side, 0)});
}

// World units are pixels: a 128-pixel view of 128 units, y up, a white
// texture that repeats, premultiplied blending as the level drawing sets it.
class DrawBodyHelperGLTest : public GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        mSavedScreen = Orvane::ScreenCoord::sScreenSize;
        Orvane::ScreenCoord::sScreenSize = Vector2(128, 128);
        DrawBodyHelper::setCameraSize(Vector2(128, 128));
        gl().setPixelProjection(1.0f);
        GraphicsGL::setTextureEnabled(true);
        mTexture = makeTexture(1, 1, {Color(255, 255, 255, 255)});
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        GraphicsGL::resetDrawCallCount();
    }
    void TearDown() override
    {
        Orvane::ScreenCoord::sScreenSize = mSavedScreen;
        GraphicsGL::deleteTexture(mTexture);
        GLFixture::TearDown();
    }

    GLuint mTexture = 0;

private:
    Vector2 mSavedScreen;
};

} // namespace

TEST_F(DrawBodyHelperGLTest, SquareShowsFillInsideOutlineAtTheEdgeAndClearBeyond)
{
    // Square from 44 to 84 on both axes; an 8-pixel outline, half inside.
    QuivoPhysics::Body body(nullptr, square(40.0f), 1.0f, Vector2(44, 44), 0.0f, Vector2(1, 1), false);
    GeometryBatch batch;
    ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(&body, kSquareTriangles, 6, kFill, kOutline, 8.0f, batch, 0.5f,
                                                       -1));
    batch.flush();
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 1u);
    EXPECT_EQ(batch.vertCount(), 0);

    EXPECT_TRUE(near(gl().readPixel(64, 64), kFill));
    EXPECT_TRUE(near(gl().readPixel(75, 64), kFill));
    // Just outside each edge, and just inside: the outline.
    for (const auto& p : {std::pair<int, int>(86, 64), {41, 64}, {64, 86}, {64, 41}, {81, 64}, {64, 46}}) {
        EXPECT_TRUE(near(gl().readPixel(p.first, p.second), kOutline)) << p.first << ", " << p.second;
    }
    // The rounded corner is covered too.
    EXPECT_TRUE(near(gl().readPixel(85, 85), kOutline));
    for (const auto& p : {std::pair<int, int>(95, 64), {30, 64}, {64, 100}, {64, 20}, {5, 5}}) {
        EXPECT_TRUE(near(gl().readPixel(p.first, p.second), kClear)) << p.first << ", " << p.second;
    }
}

TEST_F(DrawBodyHelperGLTest, BatchFilledPastItsCapacityDrawsEverything)
{
    // 600 squares of 4 pixels at a pitch of 5: 12,000 vertices, more than the
    // game screen's batch holds, so it draws once when full and once at the end.
    std::vector<std::unique_ptr<QuivoPhysics::Body>> bodies;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 25; ++col) {
            bodies.push_back(std::make_unique<QuivoPhysics::Body>(nullptr, square(4.0f), 1.0f,
                                                                  Vector2(5.0f * col, 5.0f * row), 0.0f, Vector2(1, 1),
                                                                  false));
        }
    }
    GeometryBatch batch(GeometryBatch::GameScreenVertices, GeometryBatch::GameScreenIndices);
    for (const auto& body : bodies) {
        ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(body.get(), kSquareTriangles, 6, kFill, kOutline, 0.0f,
                                                           batch, 0.5f, -1));
    }
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 1u);
    batch.flush();
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 2u);

    const std::vector<Color> image = gl().readImage(0, 0, 125, 120);
    int filled = 0;
    int gaps = 0;
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 25; ++col) {
            // readImage is top row first.
            const auto at = [&](int x, int y) { return image[static_cast<std::size_t>((119 - y) * 125 + x)]; };
            if (at(5 * col + 2, 5 * row + 2) == kFill) ++filled;
            if (at(5 * col + 4, 5 * row + 4) == kClear) ++gaps;
        }
    }
    EXPECT_EQ(filled, 600);
    EXPECT_EQ(gaps, 600);
}

} // namespace DrawBodyHelperGLTests
