#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/PositionTextureColorVert.h"

namespace GraphicsGLTests {

using Orvane::GraphicsGL;

// The oracle is GL itself: state changed behind the cache's back stays as it
// is when a cached call skips, and changes when the call reaches GL.
using GraphicsGLTest = GLFixture;

TEST_F(GraphicsGLTest, TextureSwitchReachesGLOnlyOnChange)
{
    GraphicsGL::setTextureEnabled(true);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
    GraphicsGL::setTextureEnabled(true); // cached: no call
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glEnable(GL_TEXTURE_2D);
    GraphicsGL::setTextureEnabled(false); // a change: one call
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(GraphicsGLTest, BlendFunctionSetOnlyWhenThePairChanges)
{
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

    glBlendFunc(GL_ZERO, GL_ZERO);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // same pair: skipped
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ZERO);

    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // other pair while on
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

    GraphicsGL::setAlphaBlending(false, GL_ONE, GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA); // the factors are left alone

    glBlendFunc(GL_ZERO, GL_ZERO);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // re-enabled, same pair
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ZERO);
}

TEST_F(GraphicsGLTest, BindSkipsTheCachedName)
{
    GLuint names[2];
    glGenTextures(2, names);
    GraphicsGL::bindTexture(names[0]);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(names[0]));
    glBindTexture(GL_TEXTURE_2D, names[1]);
    GraphicsGL::bindTexture(names[0]);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(names[1]));
    glDeleteTextures(2, names);
}

TEST_F(GraphicsGLTest, DeletingTheBoundTextureMakesTheCacheForgetIt)
{
    GLuint name;
    glGenTextures(1, &name);
    GraphicsGL::bindTexture(name);
    GraphicsGL::deleteTexture(name);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), 0);
    // A new texture that receives the recycled name must really be bound.
    GraphicsGL::bindTexture(name);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    GraphicsGL::deleteTexture(name);
}

namespace {

GLint texParam(GLenum parameter)
{
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &v);
    return v;
}

} // namespace

// Filters and wrap modes belong to the texture: one texture given a value
// must not make the same request for another texture skip. A new texture
// starts with GL's own defaults (mipmapped minification, repeat).
TEST_F(GraphicsGLTest, FiltersAndWrapModesAreRememberedPerTexture)
{
    GLuint names[2];
    glGenTextures(2, names);
    for (const GLuint name : names) {
        GraphicsGL::bindTexture(name);
        GraphicsGL::setMipMapFilters(GL_LINEAR, GL_NEAREST, false);
        GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_REPEAT, false);
    }
    for (const GLuint name : names) {
        GraphicsGL::bindTexture(name);
        EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "texture " << name;
        EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), GL_NEAREST) << "texture " << name;
        EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE) << "texture " << name;
        EXPECT_EQ(texParam(GL_TEXTURE_WRAP_T), GL_REPEAT) << "texture " << name;
    }

    // A request equal to what this texture has is skipped (GL keeps what was
    // changed behind the cache's back), whatever the other texture was given;
    // each parameter is compared on its own, and force always reaches GL.
    GraphicsGL::bindTexture(names[0]);
    GraphicsGL::setMipMapFilters(GL_NEAREST, GL_LINEAR, false);
    GraphicsGL::setTextureWrap(GL_REPEAT, GL_REPEAT, false);
    GraphicsGL::bindTexture(names[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, false);
    GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, true);
    GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, true);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    GraphicsGL::bindTexture(names[0]);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    for (const GLuint name : names) GraphicsGL::deleteTexture(name);
}

// A texture that takes a deleted texture's name, and every texture after the
// cache is reset, is new to the cache: its first request reaches GL.
TEST_F(GraphicsGLTest, DeletionAndResetForgetWhatTexturesWereGiven)
{
    GLuint name;
    glGenTextures(1, &name);
    GraphicsGL::bindTexture(name);
    GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, false);
    GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false);
    GraphicsGL::deleteTexture(name);
    // Binding the unused name makes a new texture object with GL's defaults,
    // as a driver that hands the name out again would.
    GraphicsGL::bindTexture(name);
    ASSERT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, false);
    GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);

    GraphicsGL::resetCache();
    GraphicsGL::bindTexture(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    GraphicsGL::setMipMapFilters(GL_LINEAR, GL_LINEAR, false);
    GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, false);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    GraphicsGL::deleteTexture(name);
}

// The smooth filtering draws ask for: linear, except that a texture already
// minifying linearly through its mipmaps keeps them.
TEST_F(GraphicsGLTest, LinearFiltersKeepLinearMipmappedMinification)
{
    struct Case {
        GLint given; // 0: the texture is new to the cache
        GLint minAfter;
    };
    const Case cases[] = {
        {0, GL_LINEAR},
        {GL_NEAREST, GL_LINEAR},
        {GL_LINEAR, GL_LINEAR},
        {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
        {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
        {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
        {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    };
    for (const Case& c : cases) {
        GLuint name;
        glGenTextures(1, &name);
        GraphicsGL::bindTexture(name);
        if (c.given != 0) GraphicsGL::setMipMapFilters(static_cast<unsigned>(c.given), GL_NEAREST, true);
        GraphicsGL::setLinearFilters();
        EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), c.minAfter) << "given 0x" << std::hex << c.given;
        EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), GL_LINEAR) << "given 0x" << std::hex << c.given;
        GraphicsGL::deleteTexture(name);
    }
}

TEST_F(GraphicsGLTest, IndexedTrianglesDrawInOneCountedCall)
{
    // Two triangles sharing the diagonal of a 20-pixel quad, untextured.
    Orvane::PositionTextureColorVert verts[4];
    const float corners[4][2] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}};
    for (int i = 0; i < 4; ++i) {
        verts[i].setPosition(corners[i][0], corners[i][1]);
        verts[i].setColor(Orvane::Color(0, 255, 0, 255));
    }
    const unsigned short indices[6] = {0, 1, 3, 0, 3, 2};
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::resetDrawCallCount();
    GraphicsGL::drawVertexTriangles(verts, indices, 0);
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 0u);
    GraphicsGL::drawVertexTriangles(verts, indices, 6);
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 1u);
    EXPECT_TRUE(near(gl().readPixel(14, 26), Orvane::Color(0, 255, 0, 255)));
    EXPECT_TRUE(near(gl().readPixel(26, 14), Orvane::Color(0, 255, 0, 255)));
    EXPECT_TRUE(near(gl().readPixel(35, 20), Orvane::Color(0, 0, 0, 0)));
}

} // namespace GraphicsGLTests
