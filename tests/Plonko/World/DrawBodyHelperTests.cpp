/*
 * Checks the vertices and indices that DrawBodyHelper appends to a GeometryBatch for filled
 * bodies, outlines and paths, and the limits of the batch itself. The fixture fixes the screen and
 * camera size so that a width given in pixels becomes a round number of world units, and most
 * tests use one unit square whose corners can be worked out by hand. Results are read straight
 * from the batch, so the tests also pin down the order of vertices around a point and of the
 * triangles between them.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/ScreenCoord.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/GeometryBatch.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ClosedShape.h"

namespace DrawBodyHelperTests {

using Orvane::Color;
using Orvane::Vector2;
using Plonko::DrawBodyHelper;
using Plonko::GeometryBatch;

namespace {

const Color kWhite(255, 255, 255, 255);
const Color kFill(200, 100, 50, 255);
const Color kOutline(10, 20, 30, 255);
// The unit square, clockwise with y up (edge normals point out), and its two triangles.
const std::vector<Vector2> kSquare = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
// Both triangles share the diagonal from point 0 to point 2. The numbers name points of the body,
// not vertices in the batch; the helper has to translate them.
const unsigned short kSquareTriangles[6] = {0, 1, 2, 0, 2, 3};

// 100 pixels across a view 10 units wide: 2 pixels are 0.2 units.
class DrawBodyHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Screen and camera size are static and shared by the tests in this program. The screen
        // size is saved here and put back in TearDown; the camera size is set again before each
        // test, so a test may change it freely.
        mSavedScreen = Orvane::ScreenCoord::sScreenSize;
        Orvane::ScreenCoord::sScreenSize = Vector2(100, 70);
        DrawBodyHelper::setCameraSize(Vector2(10, 7));
    }
    void TearDown() override { Orvane::ScreenCoord::sScreenSize = mSavedScreen; }

    QuivoPhysics::Body mSquare{nullptr, QuivoPhysics::ClosedShape(kSquare), 1.0f, Vector2(0, 0), 0.0f, Vector2(1, 1),
                               false};
    GeometryBatch mBatch;

private:
    Vector2 mSavedScreen;
};

void expectAt(const Orvane::PositionTextureColorVert& v, float x, float y, const char* what)
{
    // The tolerance absorbs rounding in the square roots and pixel conversion. At 1e-5 it is still
    // far below the 0.1 units of half an outline.
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
}

Color colorOf(const Orvane::PositionTextureColorVert& v)
{
    // The channels are converted to int so that the vertex can be compared with a Color as a
    // whole, alpha included.
    return Color(int(v.r), int(v.g), int(v.b), int(v.a));
}

} // namespace

TEST_F(DrawBodyHelperTest, CameraSizeSetsTheFillTextureDensity)
{
    DrawBodyHelper::setCameraSize(Vector2(30, 20));
    // The fill texture repeats three times across the view in each direction: 3 / 30 = 0.1 and 3 /
    // 20 = 0.15 per unit.
    EXPECT_FLOAT_EQ(DrawBodyHelper::CameraUVSize.X, 0.1f);
    EXPECT_FLOAT_EQ(DrawBodyHelper::CameraUVSize.Y, 0.15f);
}

TEST_F(DrawBodyHelperTest, UnitSquareFillAndOutline)
{
    // The batch is made to look as if 2 vertices and 3 indices were already in it. The new piece
    // must be added after them, and its indices must be shifted by 2.
    mBatch.vertCount() = 2;
    mBatch.indexCount() = 3;
    ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, kSquareTriangles, 6, kFill, kOutline, 2.0f, mBatch,
                                                       0.5f, -1));
    // Each point gets five vertices, so 4 * 5 = 20. The indices are 6 for the fill plus 12 for
    // each point, 4 * 12 = 48.
    EXPECT_EQ(mBatch.vertCount(), 2 + 20);
    EXPECT_EQ(mBatch.indexCount(), 3 + 6 + 48);

    // Fill indices name each point's first vertex, after what was there.
    const unsigned short* idx = mBatch.indices() + 3;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(idx[k], 2 + 5 * kSquareTriangles[k]);

    // The corner at the origin: outline 0.2 wide, half of it inside.
    const auto* v = mBatch.verts() + 2;
    // Half of the 0.2 wide outline lies on each side of the edge. At the corner the offset of 0.1
    // runs along the diagonal, which gives 0.1 / sqrt(2), about 0.071, in x and in y.
    const float d = 0.1f / std::sqrt(2.0f);
    expectAt(v[0], 0, 0, "fill point");
    expectAt(v[1], d, d, "inner ring");
    expectAt(v[2], 0, -0.1f, "outside along the incoming edge");
    expectAt(v[3], -d, -d, "outside at the corner");
    expectAt(v[4], -0.1f, 0, "outside along the outgoing edge");
    expectAt(v[5 * 2 + 3], 1 + d, 1 + d, "outside the opposite corner");
    EXPECT_EQ(colorOf(v[0]), kFill);
    for (int r = 1; r < 5; ++r) EXPECT_EQ(colorOf(v[r]), kOutline);
    // Camera-anchored texture coordinates: 3 repeats over 10 x 7 units.
    EXPECT_FLOAT_EQ(v[4].u, -0.1f * 0.3f);
    // Vertex 10 is the fill point of point 2, at y = 1, so its v is 1 * 3 / 7. The value follows
    // the position in the world and not the corner of the body.
    EXPECT_FLOAT_EQ(v[10].v, 1.0f * 3.0f / 7.0f);

    // The first point's outline quads, then the last point's closing ones.
    const unsigned short first[12] = {3, 5, 4, 3, 6, 5, 3, 8, 6, 6, 8, 9};
    // The first point owns vertices 2 to 6, with 3 on the inner ring. Triangles 3-5-4 and 3-6-5
    // close the outside of the corner; 3-8-6 and 6-8-9 make the band to the next point, whose
    // inner vertex is 8.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(idx[6 + k], first[k]) << k;
    const unsigned short last[12] = {18, 20, 19, 18, 21, 20, 18, 3, 21, 21, 3, 4};
    // Three points of 12 indices come before these, hence the 36. The last point owns vertices 17
    // to 21, and its band has to return to 3 and 4 of the first point instead of running on to 22.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(idx[6 + 36 + k], last[k]) << k;
}

TEST_F(DrawBodyHelperTest, InsideFractionPlacesTheBand)
{
    // Here the full width of 0.2 falls on one side, so the corner moves by about 0.141 in x. With
    // a fraction of 0 the inner ring stays on the edge; with 1 the outer one does.
    const float d = 0.2f / std::sqrt(2.0f);
    struct Case {
        float inside;
        float innerX, outerX; // corner at the origin, along the diagonal
    };
    const Case cases[] = {{0.0f, 0.0f, -d}, {1.0f, d, 0.0f}};
    for (const Case& c : cases) {
        mBatch.clear();
        ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, kSquareTriangles, 6, kFill, kOutline, 2.0f,
                                                           mBatch, c.inside, -1));
        EXPECT_NEAR(mBatch.verts()[1].x, c.innerX, 1e-5f) << c.inside;
        EXPECT_NEAR(mBatch.verts()[3].x, c.outerX, 1e-5f) << c.inside;
    }
}

TEST_F(DrawBodyHelperTest, ColoursArePremultipliedByTheAlphaInUse)
{
    ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, kSquareTriangles, 6, kWhite, kWhite, 2.0f, mBatch,
                                                       0.5f, 128));
    // White times 128 / 255 is 128 in each channel, and the given alpha also replaces the alpha
    // byte of both colours.
    EXPECT_EQ(colorOf(mBatch.verts()[0]), Color(128, 128, 128, 128));
    EXPECT_EQ(colorOf(mBatch.verts()[3]), Color(128, 128, 128, 128));

    // Without an alpha the outline's alpha scales both; each keeps its own alpha byte.
    mBatch.clear();
    ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, kSquareTriangles, 6, Color(200, 100, 0, 255),
                                                       Color(100, 50, 0, 51), 2.0f, mBatch, 0.5f, -1));
    // The outline's alpha of 51 is 51 / 255 = 0.2, so the fill's 200 and 100 become 40 and 20, and
    // the outline's 100 and 50 become 20 and 10.
    EXPECT_EQ(colorOf(mBatch.verts()[0]), Color(40, 20, 0, 255));
    EXPECT_EQ(colorOf(mBatch.verts()[1]), Color(20, 10, 0, 51));
}

TEST_F(DrawBodyHelperTest, OwnTextureCoordinatesPerPoint)
{
    const Vector2 uvs[4] = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
    ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, kSquareTriangles, 6, uvs, kFill, kOutline, 2.0f,
                                                       mBatch, 0.5f, -1));
    // i / 5 is the point a vertex belongs to. The outline vertices take the coordinates of their
    // point unchanged, although they lie beside it.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(mBatch.verts()[i].u, uvs[i / 5].X);
        EXPECT_EQ(mBatch.verts()[i].v, uvs[i / 5].Y);
    }
}

TEST_F(DrawBodyHelperTest, BadFillIndicesAreRefused)
{
    // The square has points 0 to 3, so index 4 names none. The second list is not a whole number
    // of triangles, and the third call promises 3 indices without a list.
    const unsigned short outside[6] = {0, 1, 2, 0, 2, 4};
    const unsigned short partial[4] = {0, 1, 2, 3};
    EXPECT_FALSE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, outside, 6, kFill, kOutline, 2.0f, mBatch, 0.5f, -1));
    EXPECT_FALSE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, partial, 4, kFill, kOutline, 2.0f, mBatch, 0.5f, -1));
    EXPECT_FALSE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, nullptr, 3, kFill, kOutline, 2.0f, mBatch, 0.5f, -1));
    // The counts still stand at zero after three refusals, so the input is checked before anything
    // is added and a caller's batch keeps no half-written piece.
    EXPECT_EQ(mBatch.vertCount(), 0);
    EXPECT_EQ(mBatch.indexCount(), 0);
    // An outline without fill is fine.
    EXPECT_TRUE(DrawBodyHelper::addBodyVertsAndIndices(&mSquare, nullptr, 0, kFill, kOutline, 2.0f, mBatch, 0.5f, -1));
    EXPECT_EQ(mBatch.indexCount(), 48);
}

TEST_F(DrawBodyHelperTest, OutlineOnlyAroundABodyAndAroundPoints)
{
    ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(&mSquare, kOutline, 2.0f, mBatch, 0.0f, -1));
    // Without a fill, two vertices a point are enough, one for each side of the band, and each of
    // the four edges takes one quad of 6 indices.
    ASSERT_EQ(mBatch.vertCount(), 8);
    ASSERT_EQ(mBatch.indexCount(), 24);
    const float d = 0.2f / std::sqrt(2.0f);
    expectAt(mBatch.verts()[0], 0, 0, "on the edge");
    expectAt(mBatch.verts()[1], -d, -d, "outside");
    const unsigned short quad[6] = {0, 2, 1, 1, 2, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(mBatch.indices()[k], quad[k]);
    // The fourth quad starts at index 3 * 6 = 18, and the last point owns vertices 6 and 7.
    EXPECT_EQ(mBatch.indices()[18], 6); // the closing quad joins the last point to the first
    EXPECT_EQ(mBatch.indices()[19], 0);

    // The point-list form gives the same band for the same outline.
    GeometryBatch fromPoints;
    ASSERT_TRUE(DrawBodyHelper::addBodyVertsAndIndicesOutlineOnly(kSquare.data(), 4, kOutline, 2.0f, fromPoints, 0.0f,
                                                                  -1));
    ASSERT_EQ(fromPoints.vertCount(), 8);
    for (int i = 0; i < 8; ++i) {
        expectAt(fromPoints.verts()[i], mBatch.verts()[i].x, mBatch.verts()[i].y, "same band");
        EXPECT_EQ(colorOf(fromPoints.verts()[i]), colorOf(mBatch.verts()[i]));
    }
    for (int k = 0; k < 24; ++k) EXPECT_EQ(fromPoints.indices()[k], mBatch.indices()[k]);
}

TEST_F(DrawBodyHelperTest, PlatformTracksAndPaths)
{
    const Color translucent(100, 100, 100, 50);
    ASSERT_TRUE(DrawBodyHelper::addPathVertsAndIndicesFromPlatform(Vector2(0, 0), Vector2(4, 0), translucent, 2.0f,
                                                                   mBatch));
    ASSERT_EQ(mBatch.vertCount(), 4);
    ASSERT_EQ(mBatch.indexCount(), 6);
    expectAt(mBatch.verts()[0], 0, 0.1f, "start +");
    expectAt(mBatch.verts()[3], 4, -0.1f, "end -");
    // 4 units give 0.4, so the texture advances by 0.1 a unit along the track, not by the 0.3 that
    // fills use with this camera.
    EXPECT_FLOAT_EQ(mBatch.verts()[3].u, 0.4f);
    EXPECT_EQ(colorOf(mBatch.verts()[0]), translucent); // paths keep their colour as given
    const unsigned short track[6] = {0, 2, 3, 0, 3, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(mBatch.indices()[k], track[k]);

    const Vector2 path[3] = {Vector2(0, 0), Vector2(2, 0), Vector2(2, 2)};
    struct Case {
        bool closed;
        int verts, indices;
    };
    // An open path has two vertices for each of 3 points and 6 indices for each of 2 segments. A
    // closed one repeats the first point and adds a segment, giving 8 and 18.
    for (const Case& c : {Case{false, 6, 12}, Case{true, 8, 18}}) {
        GeometryBatch batch;
        ASSERT_TRUE(DrawBodyHelper::addPathVertsAndIndices(path, 3, c.closed, kWhite, 2.0f, batch));
        EXPECT_EQ(batch.vertCount(), c.verts);
        EXPECT_EQ(batch.indexCount(), c.indices);
        // The middle point takes its outgoing segment's offset (up the path: to the left, -x).
        expectAt(batch.verts()[2], 1.9f, 0, "middle +");
        if (c.closed) {
            // The closing segment runs from (2, 2) back to the start.
            const float d = 0.1f / std::sqrt(2.0f);
            // The way back runs along (-1, -1), and its left side points to (1, -1), so the
            // repeated start is offset differently from the first pair and cannot share its
            // vertices.
            expectAt(batch.verts()[6], d, -d, "first point again");
        } else {
            expectAt(batch.verts()[4], 1.9f, 2, "end +");
        }
    }
    // A single point has no segment and so no direction to offset from; such a path is refused.
    EXPECT_FALSE(DrawBodyHelper::addPathVertsAndIndices(path, 1, false, kWhite, 2.0f, mBatch));
}

TEST(GeometryBatch, RefusesAPieceLargerThanTheBatch)
{
    GeometryBatch batch(10, 12);
    EXPECT_EQ(batch.getVertexCapacity(), 10);
    // A piece that fills the batch exactly still fits, while one vertex or one index more is
    // refused even though the batch is empty, since emptying it would not help.
    EXPECT_TRUE(batch.makeRoom(10, 12));
    EXPECT_FALSE(batch.makeRoom(11, 0));
    EXPECT_FALSE(batch.makeRoom(0, 13));
    EXPECT_FALSE(batch.makeRoom(-1, 0));
    GeometryBatch huge(100000, 10);
    // The indices are unsigned short and could not name 100000 vertices, so the requested capacity
    // is cut down to the maximum.
    EXPECT_EQ(huge.getVertexCapacity(), GeometryBatch::MaxVertices);
}

} // namespace DrawBodyHelperTests
