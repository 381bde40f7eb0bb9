/*
 * Gives the game an off-screen picture to draw into, using framebuffer calls fetched from the
 * driver at run time. The entry points are looked up once into a shared table, and create() goes
 * on only when that table is complete. create() builds the texture, attaches it and reports the
 * status; readPixels() binds the framebuffer again and turns the rows over. destroy() puts the
 * object back in its empty state, in which bind() does nothing and readPixels() fails.
 */
#include "Platform/ColorFramebuffer.h"

#include <cstring>

#include <GLES/gl.h>
#include <GLES/glext.h>
#include "Platform/GLProcAddress.h"

namespace Platform {

namespace {

// The framebuffer-object calls are an extension of OpenGL ES 1.1: the driver
// hands out their entry points.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;

    bool complete() const
    {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
               checkFramebufferStatus;
    }
};

template <typename F>
void lookUp(F& f, const char* name)
{
    f = reinterpret_cast<F>(GLProcAddress::get(name));
}

const FramebufferCalls& calls()
{
    // A function's static is initialised once, on the first call. Pointers that came back null are
    // kept too, so a failed lookup is not tried again.
    static const FramebufferCalls found = [] {
        FramebufferCalls c;
        lookUp(c.genFramebuffers, "glGenFramebuffersOES");
        lookUp(c.deleteFramebuffers, "glDeleteFramebuffersOES");
        lookUp(c.bindFramebuffer, "glBindFramebufferOES");
        lookUp(c.framebufferTexture2D, "glFramebufferTexture2DOES");
        lookUp(c.checkFramebufferStatus, "glCheckFramebufferStatusOES");
        return c;
    }();
    return found;
}

bool hasExtension(const char* name)
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (all == nullptr) return false;
    const std::size_t length = std::strlen(name);
    // A bare strstr would also accept a name that only begins a longer one. In "GL_A_long GL_A"
    // the first hit for "GL_A" is followed by '_', so the search goes on and takes the second.
    for (const char* p = std::strstr(all, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool startsWord = p == all || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

} // namespace

bool ColorFramebuffer::isAvailable()
{
    return calls().complete();
}

unsigned int ColorFramebuffer::create(int width, int height)
{
    destroy();
    const FramebufferCalls& gl = calls();
    // destroy() has already run, so a refused call leaves the object empty rather than holding the
    // earlier picture.
    if (!gl.complete() || width < 1 || height < 1) return 0;

    const bool npot = hasExtension("GL_OES_texture_npot");
    mWidth = width;
    mHeight = height;
    // Without the extension, 800 x 480 gets a 1024 x 512 texture, so whoever draws it must scale
    // the texture coordinates by 800/1024 and 480/512.
    mTextureWidth = npot ? width : nextPowerOfTwo(width);
    mTextureHeight = npot ? height : nextPowerOfTwo(height);

    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &mTexture);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, mTextureWidth, mTextureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, while the default minifying filter expects mipmaps; without this line
    // the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The game's texture cache keeps track of what it bound: leave that alone.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

    gl.genFramebuffers(1, &mFramebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, mFramebuffer);
    gl.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, mTexture, 0);
    // The objects stay held whatever the status is, so exists() alone does not prove success:
    // compare the result with kComplete.
    return gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
}

void ColorFramebuffer::destroy()
{
    const FramebufferCalls& gl = calls();
    if (mFramebuffer != 0 && gl.complete()) gl.deleteFramebuffers(1, &mFramebuffer);
    if (mTexture != 0) glDeleteTextures(1, &mTexture);
    mFramebuffer = 0;
    mTexture = 0;
    mWidth = mHeight = mTextureWidth = mTextureHeight = 0;
}

void ColorFramebuffer::bind() const
{
    // A non-zero name comes only from create(), which checked the table, so the pointer needs no
    // test here.
    if (mFramebuffer != 0) calls().bindFramebuffer(GL_FRAMEBUFFER_OES, mFramebuffer);
}

bool ColorFramebuffer::readPixels(std::vector<std::uint8_t>& rgba) const
{
    if (mFramebuffer == 0) return false;
    bind();
    const std::size_t row = static_cast<std::size_t>(mWidth) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(mHeight));
    // Rows of four-byte pixels are already multiples of 4, so no padding is added and row is the
    // exact stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    rgba.resize(bottomUp.size());
    // glReadPixels delivers the bottom row first: with a height of 3, output row 0 comes from row
    // 2.
    for (int y = 0; y < mHeight; ++y) {
        std::memcpy(rgba.data() + row * static_cast<std::size_t>(y),
                    bottomUp.data() + row * static_cast<std::size_t>(mHeight - 1 - y), row);
    }
    return true;
}

} // namespace Platform
