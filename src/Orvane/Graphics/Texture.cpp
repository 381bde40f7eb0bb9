/*
 * Keeps an editable copy of an RGBA8888 texture's pixels beside the GL texture. getData decodes
 * that copy from the file on demand and marks it as loaded; until then both forms of setData and
 * writeToFile throw. A change made directly in the shared buffer reaches GL only when setData
 * uploads it. Pixels stay premultiplied in memory and in GL, and are turned straight only for the
 * PNG.
 */
#include "Orvane/Graphics/Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <GLES/gl.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GLConfiguration.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

Texture::Texture(const std::string& name) : mName(name) {}

unsigned Texture::ccNextPOT(unsigned x)
{
    // Subtracting first keeps exact powers unchanged; the shifts then fill all bits below the
    // highest set one. 5 becomes 4, fills to 7 and returns 8; 8 becomes 7 and returns 8. 0 wraps
    // round to all ones and back to 0.
    x = x - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

unsigned Texture::maxTextureSide()
{
    const GLConfiguration config;
    const int driver = config.getMaxTextureSize();
    // Without a usable answer from the driver, the loader's own limit applies alone.
    if (driver <= 0) return ImageFile::kMaxTextureSide;
    return std::min(static_cast<unsigned>(driver), ImageFile::kMaxTextureSide);
}

void Texture::_checkPixelAccess() const
{
    if (mPixelFormat != kCCTexture2DPixelFormat_RGBA8888) throw TEXTURE_FORMAT_NOT_SUPPORTED_EXCEPTION();
    if (!mCustomPixelsLoaded || !mCustomPixels) throw NO_CUSTOM_TEXTURE_LOADED_EXCEPTION();
}

PixelBuffer Texture::getData()
{
    if (mPixelFormat != kCCTexture2DPixelFormat_RGBA8888) throw TEXTURE_FORMAT_NOT_SUPPORTED_EXCEPTION();
    // A failed decode leaves the copy null and the loaded flag unset, so the caller gets null and
    // the next call tries the file again.
    if (!mCustomPixels) mCustomPixels = getImageBuffer();
    if (mCustomPixels) mCustomPixelsLoaded = true;
    return mCustomPixels;
}

void Texture::setData(PixelBuffer buffer)
{
    _checkPixelAccess();
    const std::size_t needed = static_cast<std::size_t>(width_) * height_;
    // A longer buffer is accepted; the upload reads only its first width_ x height_ pixels.
    if (!buffer || buffer->size() < needed) throw std::out_of_range("pixel buffer smaller than the texture");
    mCustomPixels = buffer;
    GraphicsGL::bindTexture(mGLName);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, mCustomPixels->data());
}

void Texture::setData(PixelBuffer buffer, int srcX, int srcY, int dstX, int dstY, int width, int height,
                      int srcStride)
{
    _checkPixelAccess();
    if (width <= 0 || height <= 0) return;
    // Every index in 64 bits, so that no sum of ints can wrap.
    const long long w = width, h = height;
    // The last row needs only its first srcX + w pixels: with stride 10, srcX 2, srcY 3 and a 4 x
    // 2 block, the buffer must hold 4 * 10 + 2 + 4 = 46 pixels.
    const bool srcInside = buffer && srcX >= 0 && srcY >= 0 && srcX + w <= srcStride &&
                           (srcY + h - 1) * static_cast<long long>(srcStride) + srcX + w <=
                               static_cast<long long>(buffer->size());
    const bool dstInside = dstX >= 0 && dstY >= 0 && dstX + w <= width_ && dstY + h <= height_;
    if (!srcInside || !dstInside) throw std::out_of_range("pixel block outside the buffer or texture");

    GraphicsGL::bindTexture(mGLName);
    // OpenGL ES 1 has no row length setting for uploads, so the rows go up one by one from the
    // texture's own buffer.
    for (int i = 0; i < height; ++i) {
        const Color* src = buffer->data() + (static_cast<std::size_t>(srcY) + i) * srcStride + srcX;
        Color* dst = mCustomPixels->data() + (static_cast<std::size_t>(dstY) + i) * width_ + dstX;
        // memmove, because the caller may pass the very buffer getData returned, where source and
        // target can overlap within a row.
        std::memmove(dst, src, static_cast<std::size_t>(width) * sizeof(Color));
        glTexSubImage2D(GL_TEXTURE_2D, 0, dstX, dstY + i, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, dst);
    }
}

bool Texture::writeToFile(const std::string& path)
{
    if (!mCustomPixelsLoaded || !mCustomPixels) throw NO_CUSTOM_TEXTURE_LOADED_EXCEPTION();
    const std::size_t count = static_cast<std::size_t>(width_) * height_;
    if (count == 0 || mCustomPixels->size() < count) return false;
    // PNG keeps straight alpha: undo the premultiplication.
    std::vector<std::uint8_t> straight(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const Color& c = (*mCustomPixels)[i];
        std::uint8_t* out = &straight[i * 4];
        out[3] = c.A;
        if (c.A == 0) {
            out[0] = out[1] = out[2] = 0;
            continue;
        }
        const std::uint8_t in[3] = {c.R, c.G, c.B};
        for (int k = 0; k < 3; ++k) {
            // Adding half the alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. A channel larger than its alpha would pass 255 and is capped.
            const unsigned v = (in[k] * 255u + c.A / 2u) / c.A;
            out[k] = static_cast<std::uint8_t>(v > 255u ? 255u : v);
        }
    }
    return ImageFile::writePNG(path, width_, height_, straight.data());
}

PixelBuffer Texture::getImageBuffer()
{
    if (mPixelFormat != kCCTexture2DPixelFormat_RGBA8888) throw TEXTURE_FORMAT_NOT_SUPPORTED_EXCEPTION();
    std::string path = mName;
    if (!FileHelper::fileExists(path)) path = PlatformManager::getInstancePtr()->getBasePath() + mName;

    ImageFile::Image image;
    const ImageFile::Result result = ImageFile::read(path, maxTextureSide(), image);
    if (result == ImageFile::RESULT_UNREADABLE) {
        Log::error("orvane::Texture2D. Can't create Texture. UIImage is nil");
        return PixelBuffer();
    }
    if (result != ImageFile::RESULT_OK) return PixelBuffer();
    const unsigned w = ccNextPOT(image.Width);
    const unsigned h = ccNextPOT(image.Height);
    // The file changed size since the texture was made: its pixels no longer fit.
    if (w != width_ || h != height_) return PixelBuffer();

    const std::vector<std::uint8_t> drawn = ImageFile::padPremultiplied(image, w, h);
    PixelBuffer buffer = create_empty_buffer();
    // The sizes agree because w and h were just found equal to width_ and height_; the copy relies
    // on Color being four bytes in the order R, G, B, A.
    std::memcpy(buffer->data(), drawn.data(), drawn.size());
    return buffer;
}

PixelBuffer Texture::create_empty_buffer() const
{
    return std::make_shared<std::vector<Color>>(static_cast<std::size_t>(width_) * height_, Color(0, 0, 0, 255));
}

} // namespace Orvane
