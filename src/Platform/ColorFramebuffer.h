#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// A framebuffer object with one RGBA colour texture: the game draws into it
// and the context presents it scaled to the window (OpenGL ES 1.1 cannot blit,
// so the colour buffer is a texture rather than a renderbuffer). Every call
// needs the owning context current; the GL objects are not freed by the
// destructor, which may run without one.
class ColorFramebuffer {
public:
    static constexpr unsigned int kComplete = 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE_OES

    // Whether the driver offers framebuffer objects (looked up once).
    static bool isAvailable();

    // Makes the framebuffer and its texture (replacing any held) and leaves the
    // framebuffer bound. Returns its completeness status; 0 when unavailable.
    // Without non-power-of-two textures the texture is rounded up and only its
    // lower-left width x height is used.
    unsigned int create(int width, int height);
    void destroy();
    void bind() const;
    bool exists() const { return mFramebuffer != 0; }

    unsigned int getFramebuffer() const { return mFramebuffer; }
    unsigned int getColorTexture() const { return mTexture; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getTextureWidth() const { return mTextureWidth; }
    int getTextureHeight() const { return mTextureHeight; }

    // The picture as RGBA bytes, top row first; leaves the framebuffer bound.
    bool readPixels(std::vector<std::uint8_t>& rgba) const;

private:
    unsigned int mFramebuffer = 0;
    unsigned int mTexture = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
};

} // namespace Platform
