#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/operators.hpp>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

// Layouts a decoded image can be uploaded in. Images load as RGBA8888; 0 marks
// textures never uploaded from an image (PVR files, atlas regions).
enum CCTexture2DPixelFormat : int {
    kCCTexture2DPixelFormat_None = 0,
    kCCTexture2DPixelFormat_RGBA8888 = 1,
    kCCTexture2DPixelFormat_RGB565 = 2,
    kCCTexture2DPixelFormat_A8 = 3,
    kCCTexture2DPixelFormat_RGBA4444 = 4,
    kCCTexture2DPixelFormat_RGB5A1 = 5,
};

// An editable pixel buffer: one premultiplied Color per pixel, rows from the
// top, the texture's padded width as the row length.
using PixelBuffer = std::shared_ptr<std::vector<Color>>;

// A GL texture with its pixel size, the texture-coordinate rectangle that
// holds the picture and the picture's own size. Held by shared pointer, made
// by createTexture2D or createSubtexture. Main thread only, GL context current.
class Texture : private boost::noncopyable, boost::equality_comparable<Texture> {
public:
    static constexpr unsigned kNoGLName = 0xFFFFFFFFu;

    explicit Texture(const std::string& name);
    virtual ~Texture() = default;

    // The editable copy of the pixels, decoded again from the file on the
    // first call; shared: what the caller changes in it, the texture holds.
    virtual PixelBuffer getData();
    // Replaces the buffer and uploads all of it (width_ x height_ pixels).
    virtual void setData(PixelBuffer buffer);
    // Copies a width x height block from buffer (row length srcStride) into
    // the texture's own buffer at (dstX, dstY) and uploads the changed rows.
    // Blocks reaching outside either buffer are refused (std::out_of_range).
    virtual void setData(PixelBuffer buffer, int srcX, int srcY, int dstX, int dstY, int width, int height,
                         int srcStride);
    // The buffer as a PNG file of width_ x height_ pixels (straight alpha).
    // False when the file could not be written; an existing file then stays.
    virtual bool writeToFile(const std::string& path);
    virtual void generateMipmap() {}

    // The texture's file decoded again into a new buffer; empty when the file
    // cannot be decoded or no longer matches the texture's size.
    PixelBuffer getImageBuffer();
    // width_ x height_ opaque black pixels.
    PixelBuffer create_empty_buffer() const;
    // The smallest power of two not below x; 0 for 0.
    static unsigned ccNextPOT(unsigned x);
    // The largest padded side a picture loaded as a texture may have: the GL
    // driver's limit, and never above ImageFile::kMaxTextureSide.
    static unsigned maxTextureSide();

    const std::string& getName() const { return mName; }
    // kNoGLName while there is no GL texture.
    unsigned getGLName() const { return mGLName; }
    unsigned getWidth() const { return width_; }
    unsigned getHeight() const { return height_; }
    const Vector2& getMaxUV() const { return mMaxUV; }
    const Vector2& getMinUV() const { return mMinUV; }
    // (min UV, max UV - min UV): the picture's texture rectangle.
    Rect getUVRect() const { return Rect(mMinUV, mMaxUV - mMinUV); }
    const Vector2& getContentSize() const { return mContentSize; }
    CCTexture2DPixelFormat getPixelFormat() const { return mPixelFormat; }
    // The minification filter the texture was given as it loaded (a
    // mipmapped one when it loaded with all its mipmaps); 0 before that.
    // Drawing that changes the filter for a while gives this one back.
    unsigned getMinFilter() const { return mMinFilter; }
    bool isCustomPixelsLoaded() const { return mCustomPixelsLoaded; }

protected:
    void _checkPixelAccess() const;

    CCTexture2DPixelFormat mPixelFormat = kCCTexture2DPixelFormat_None;
    std::string mName;
    unsigned mGLName = kNoGLName;
    unsigned width_ = 0;
    unsigned height_ = 0;
    unsigned mMinFilter = 0;
    Vector2 mMaxUV;
    Vector2 mMinUV;
    Vector2 mContentSize;
    PixelBuffer mCustomPixels;
    bool mCustomPixelsLoaded = false;
};

} // namespace Orvane
