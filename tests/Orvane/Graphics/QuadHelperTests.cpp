#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/QuadHelper.h"

namespace QuadHelperTests {

using Orvane::Color;
using Orvane::GraphicsGL;
using Orvane::QuadHelper;
using Orvane::Rect;
using Orvane::Vector2;

namespace {
const Color kNone(0, 0, 0, 0);
const Color kRed(255, 0, 0, 255);
}

class QuadHelperTest : public GLFixture {
protected:
    QuadHelperTest() : GLFixture(200, 200) {}
};

TEST_F(QuadHelperTest, TurnedQuadCoversItsRotatedRectangle)
{
    gl().setPixelProjection(10.0f); // one unit = 10 pixels
    QuadHelper::drawQuadColored(Vector2(10, 10), 90.0f, Vector2(2, 1), kRed);
    // Size (2, 1) turned by 90 degrees about (10, 10): x 9.5..10.5, y 9..11, so
    // pixels 95..104 across and 90..109 up.
    for (int x : {95, 100, 104}) {
        for (int y : {90, 100, 109}) EXPECT_EQ(gl().readPixel(x, y), kRed) << x << "," << y;
    }
    EXPECT_EQ(gl().readPixel(94, 100), kNone);
    EXPECT_EQ(gl().readPixel(105, 100), kNone);
    EXPECT_EQ(gl().readPixel(100, 89), kNone);
    EXPECT_EQ(gl().readPixel(100, 110), kNone);
}

TEST_F(QuadHelperTest, BlendsPremultipliedColours)
{
    gl().clear(Color(200, 100, 40, 255));
    QuadHelper::drawQuadColored(Vector2(100, 100), 0.0f, Vector2(20, 20), Color(0, 0, 100, 128));
    // src + dst * (1 - 128 / 255)
    EXPECT_TRUE(near(gl().readPixel(100, 100), Color(100, 50, 120, 255)));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(QuadHelperTest, WholeTextureIsUprightInAYUpView)
{
    // 2 x 2 texels, first row (top) red and green, second row blue and white.
    const std::vector<Color> texels = {kRed, Color(0, 255, 0, 255), Color(0, 0, 255, 255), Color(255, 255, 255, 255)};
    const GLuint tex = makeTexture(2, 2, texels);
    QuadHelper::drawQuad(tex, Vector2(100, 100), 0.0f, Vector2(40, 40), Color(255, 255, 255, 255));
    EXPECT_EQ(gl().readPixel(90, 110), texels[0]); // upper left
    EXPECT_EQ(gl().readPixel(110, 110), texels[1]);
    EXPECT_EQ(gl().readPixel(90, 90), texels[2]);
    EXPECT_EQ(gl().readPixel(110, 90), texels[3]);
    // The colour modulates the texel.
    QuadHelper::drawQuad(tex, Vector2(100, 100), 0.0f, Vector2(40, 40), Color(128, 128, 128, 255));
    EXPECT_TRUE(near(gl().readPixel(110, 90), Color(128, 128, 128, 255)));
    GraphicsGL::deleteTexture(tex);
}

TEST_F(QuadHelperTest, RectangleFormMapsTheRectangleWithItsBottomOnTheLowerEdge)
{
    // 4 x 4 texels, each a distinct colour: (column * 60, row * 60, 100).
    std::vector<Color> texels;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) texels.push_back(Color(col * 60, row * 60, 100, 255));
    }
    const GLuint tex = makeTexture(4, 4, texels);
    // U 0.25..0.5 is column 1; V 0.5..1 rows 2 and 3, with V = 1 at the bottom.
    QuadHelper::drawQuad(tex, Vector2(100, 100), 0.0f, Vector2(40, 40), Rect(0.25f, 0.5f, 0.25f, 0.5f),
                         GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, Color(255, 255, 255, 255));
    EXPECT_EQ(gl().readPixel(100, 110), texels[2 * 4 + 1]);
    EXPECT_EQ(gl().readPixel(100, 90), texels[3 * 4 + 1]);
    GraphicsGL::deleteTexture(tex);
}

TEST_F(QuadHelperTest, RectangleFormSetsTheWrapModes)
{
    const std::vector<Color> texels = {kRed, Color(0, 0, 255, 255)}; // one row: red, blue
    const GLuint tex = makeTexture(2, 1, texels);
    // U 0..2 over 80 pixels: repeat shows red, blue, red, blue in 20-pixel bands.
    QuadHelper::drawQuad(tex, Vector2(100, 100), 0.0f, Vector2(80, 20), Rect(0, 0, 2, 1), Color(255, 255, 255, 255),
                         GL_REPEAT);
    EXPECT_EQ(gl().readPixel(70, 100), texels[0]);
    EXPECT_EQ(gl().readPixel(90, 100), texels[1]);
    EXPECT_EQ(gl().readPixel(110, 100), texels[0]);
    EXPECT_EQ(gl().readPixel(130, 100), texels[1]);
    // Clamped, the right half shows the edge texel.
    QuadHelper::drawQuad(tex, Vector2(100, 100), 0.0f, Vector2(80, 20), Rect(0, 0, 2, 1), GL_CLAMP_TO_EDGE,
                         GL_CLAMP_TO_EDGE, Color(255, 255, 255, 255));
    EXPECT_EQ(gl().readPixel(110, 100), texels[1]);
    GraphicsGL::deleteTexture(tex);
}

TEST_F(QuadHelperTest, OpaqueQuadShowsWhatAWhiteBlendedQuadShowsAndLeavesTintingOn)
{
    // Opaque texels of four colours, magnified with linear filtering: the
    // opaque quad (drawn with the texels as they are) and the ordinary white
    // quad over the same ground give the same pixels, blends and all.
    const std::vector<Color> texels = {kRed, Color(0, 255, 0, 255), Color(10, 60, 250, 255), Color(240, 230, 20, 255)};
    const GLuint tex = makeTexture(2, 2, texels);
    GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, true);
    const Rect uv(0.1f, 0.2f, 1.7f, 1.3f);
    gl().clear(Color(200, 100, 40, 255));
    QuadHelper::drawOpaqueQuad(tex, Vector2(100, 100), 10.0f, Vector2(120, 90), uv, GL_REPEAT);
    const std::vector<Color> opaque = gl().readImage(20, 20, 160, 160);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    gl().clear(Color(200, 100, 40, 255));
    QuadHelper::drawQuad(tex, Vector2(100, 100), 10.0f, Vector2(120, 90), uv, Color(255, 255, 255, 255), GL_REPEAT);
    const std::vector<Color> white = gl().readImage(20, 20, 160, 160);
    ASSERT_EQ(opaque.size(), white.size());
    int differing = 0;
    for (std::size_t i = 0; i < opaque.size(); ++i) differing += opaque[i] == white[i] ? 0 : 1;
    EXPECT_EQ(differing, 0);
    EXPECT_NE(opaque[80 * 160 + 80], Color(200, 100, 40, 255)) << "the quad was drawn";
    // Later quads are tinted by their colour again.
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    GraphicsGL::setMipMapFilters(GL_NEAREST, GL_NEAREST, true);
    QuadHelper::drawQuad(tex, Vector2(100, 100), 0.0f, Vector2(40, 40), Color(128, 128, 128, 255));
    EXPECT_TRUE(near(gl().readPixel(90, 110), Color(128, 0, 0, 255)));
    GraphicsGL::deleteTexture(tex);
}

} // namespace QuadHelperTests
