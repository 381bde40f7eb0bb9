#pragma once

#include <memory>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "Orvane/Graphics/GraphicsGL.h"
#include "support/GLTestContext.h"

// A fresh offscreen GL context per test, the state cache reset to match it,
// and a y-up pixel projection. Tests end with no GL error pending.
class GLFixture : public ::testing::Test {
protected:
    explicit GLFixture(int width = 128, int height = 128) : mWidth(width), mHeight(height) {}

    void SetUp() override
    {
        mGL = std::make_unique<PlonkoTest::GLTestContext>(mWidth, mHeight);
        ASSERT_TRUE(mGL->ok()) << mGL->error();
        Orvane::GraphicsGL::resetCache();
        mGL->clear(Orvane::Color(0, 0, 0, 0));
    }

    void TearDown() override
    {
        if (mGL && mGL->ok()) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        mGL.reset();
    }

    PlonkoTest::GLTestContext& gl() { return *mGL; }

    static GLint getInt(GLenum what)
    {
        GLint v = 0;
        glGetIntegerv(what, &v);
        return v;
    }

    // Near enough for blended results: each channel within tolerance.
    static ::testing::AssertionResult near(const Orvane::Color& actual, const Orvane::Color& expected, int tolerance = 1)
    {
        const int d[4] = {actual.R - expected.R, actual.G - expected.G, actual.B - expected.B, actual.A - expected.A};
        for (int v : d) {
            if (v > tolerance || v < -tolerance) {
                return ::testing::AssertionFailure()
                       << "got (" << int(actual.R) << ", " << int(actual.G) << ", " << int(actual.B) << ", "
                       << int(actual.A) << ") expected (" << int(expected.R) << ", " << int(expected.G) << ", "
                       << int(expected.B) << ", " << int(expected.A) << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // A texture made straight through GL, first row at V = 0, nearest
    // filtering; bound through the cache.
    static GLuint makeTexture(int w, int h, const std::vector<Orvane::Color>& pixels)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        Orvane::GraphicsGL::bindTexture(name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        Orvane::GraphicsGL::setMipMapFilters(GL_NEAREST, GL_NEAREST, true);
        return name;
    }

private:
    int mWidth;
    int mHeight;
    std::unique_ptr<PlonkoTest::GLTestContext> mGL;
};
