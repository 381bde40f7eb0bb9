/*
 * Creates GL textures from picture files, decoded images and PVR files, and frees them on
 * destruction. The file extension picks the path: pictures are padded to powers of two,
 * premultiplied and uploaded as one RGBA8888 level, while a PVR file is first cut into mipmap
 * levels in mImageData and then uploaded level by level. The PVR path leaves the pixel format at
 * None, so the pixel access inherited from Texture refuses such textures. Loading runs inside the
 * constructors, so a failure that throws has to free its GL texture before leaving.
 */
#include "Orvane/Graphics/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <GLES/gl.h>
#include <GLES/glext.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GLConfiguration.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Text/StringHelper.h"
#include "Platform/GLProcAddress.h"

namespace Orvane {

namespace {

const std::size_t kPVRHeaderSize = 52;
const std::uint32_t kPVRTag = 0x21525650; // "PVR!" read little-endian

// Rows of every upload are tightly packed (8-bit and 16-bit layouts of odd
// widths included); the caller's setting comes back afterwards.
class UnpackAlignmentOne {
public:
    // With GL's default alignment of 4, an A8 row 5 pixels wide would be read as 8 bytes, and the
    // rows after it would be shifted.
    UnpackAlignmentOne()
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &mSaved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~UnpackAlignmentOne() { glPixelStorei(GL_UNPACK_ALIGNMENT, mSaved); }
    UnpackAlignmentOne(const UnpackAlignmentOne&) = delete;
    UnpackAlignmentOne& operator=(const UnpackAlignmentOne&) = delete;

private:
    GLint mSaved = 4;
};

std::uint32_t readU32(const std::vector<std::uint8_t>& data, std::size_t offset)
{
    // Built byte by byte, so the result does not depend on the machine's byte order. There is no
    // bounds check: the caller makes sure that offset + 3 lies inside the data.
    return static_cast<std::uint32_t>(data[offset]) | static_cast<std::uint32_t>(data[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data[offset + 2]) << 16 | static_cast<std::uint32_t>(data[offset + 3]) << 24;
}

bool isPowerOfTwo(std::uint32_t x)
{
    // A power of two has a single set bit, which x - 1 clears: 8 & 7 is 0, but 12 & 11 is 8.
    return x != 0 && (x & (x - 1)) == 0;
}

void stopUnless(bool condition, const char* assertion)
{
    if (condition) return;
    Log::fail(std::string("Assertion failed: ") + assertion);
}

using GenerateMipmapFn = void (*)(GLenum);

// The Type of the RGB 565 row in tableFormats, which createGLTexture singles out for widening.
constexpr std::uint32_t kPVRTypeRGB565 = 0x13;

// RGB 565 texels (little-endian) widened to opaque RGBA 8888 by bit
// replication: the very values GL reads from the 565 texels.
std::vector<std::uint8_t> widenRGB565(const std::vector<std::uint8_t>& level, std::uint32_t w, std::uint32_t h)
{
    // The level must hold at least 2 * w * h bytes, which createGLTexture checks before calling.
    // Copying the top bits into the low ones maps full intensity to 255: red 31 gives 248 | 7 =
    // 255, red 16 gives 128 | 4 = 132.
    const std::size_t count = static_cast<std::size_t>(w) * h;
    std::vector<std::uint8_t> rgba(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned v = static_cast<unsigned>(level[2 * i]) | static_cast<unsigned>(level[2 * i + 1]) << 8;
        const unsigned r = v >> 11, g = (v >> 5) & 63u, b = v & 31u;
        rgba[4 * i] = static_cast<std::uint8_t>(r << 3 | r >> 2);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
        rgba[4 * i + 3] = 255;
    }
    return rgba;
}

} // namespace

// Type is matched against the low byte of the header's pixel type field. The GL values of
// uncompressed rows go to glTexImage2D as they stand; compressed rows need only the internal
// format, so their other two are 0. The search in unpackPVRData has the row count 10 written out,
// so a new row must change both.
const Texture2D::PVRFormat Texture2D::tableFormats[10] = {
    {0x10, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false},
    {0x11, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false},
    {0x12, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false},
    {0x13, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false},
    {0x16, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false},
    {0x17, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false},
    {0x18, 0x8C03, 0, 0, 2, true}, // PVRTC 2 bits per pixel
    {0x19, 0x8C02, 0, 0, 4, true}, // PVRTC 4 bits per pixel
    {0x1A, GL_RGBA, 0x80E1, GL_UNSIGNED_BYTE, 32, false}, // BGRA bytes
    {0x1B, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false},
};

// Stored without the dot; initWithFileName adds it before comparing.
const std::string Texture2D::kPVRT4FileType = "pvr4";
const std::string Texture2D::kPVRT2FileType = "pvr2";

Texture2D::Texture2D(const std::string& name) : Texture(name)
{
    mImageData.reserve(10);
    initWithFileName(name);
}

Texture2D::Texture2D(const std::string& name, const ImageFile::Image& image) : Texture(name)
{
    initWithImage(image);
}

Texture2D::~Texture2D()
{
    mImageData.clear();
    _deleteGLTexture();
}

void Texture2D::_deleteGLTexture()
{
    // Resetting the name below makes a second call harmless, so error paths and the destructor can
    // both come through here.
    if (mGLName == kNoGLName) return;
    GraphicsGL::deleteTexture(mGLName);
    mGLName = kNoGLName;
}

std::shared_ptr<Texture> createTexture2D(const std::string& name)
{
    return std::make_shared<Texture2D>(name);
}

std::shared_ptr<Texture> createTexture2D(const std::string& name, const ImageFile::Image& image)
{
    return std::make_shared<Texture2D>(name, image);
}

void Texture2D::initWithFileName(const std::string& name)
{
    const std::string path = PlatformManager::getInstancePtr()->getPlatformSpecificFilename(name);
    const std::string ext = StringHelper::getExtension(path);
    if (ext == "." + kPVRT4FileType || ext == "." + kPVRT2FileType) {
        initWithPVRFile(path);
        return;
    }
    ImageFile::Image image;
    // A file that cannot be read throws out of the constructor. One that is too large still yields
    // a texture object, with size 0 and the name kNoGLName, which callers can test for.
    switch (ImageFile::read(path, maxTextureSide(), image)) {
    case ImageFile::RESULT_UNREADABLE:
    case ImageFile::RESULT_CANCELLED: // no cancel flag here: never
        throw TEXTURE_FILE_NOT_FOUND_EXCEPTION();
    case ImageFile::RESULT_TOO_LARGE:
        return; // no GL object, no message
    case ImageFile::RESULT_OK:
        break;
    }
    initWithImage(image);
}

void Texture2D::initWithImage(const ImageFile::Image& image)
{
    if (image.Width == 0 || image.Height == 0 || image.Pixels.size() < std::size_t(image.Width) * image.Height * 4) {
        Log::error("orvane::Texture2D. Can't create Texture. UIImage is nil");
        return;
    }
    // A 100 x 60 picture gets a 128 x 64 texture; the unpadded size is passed along as the content
    // size, so that the maximum UV becomes 0.78125, 0.9375 and the padding stays outside the
    // picture's rectangle.
    const unsigned w = ccNextPOT(image.Width);
    const unsigned h = ccNextPOT(image.Height);
    const unsigned maxSize = maxTextureSide();
    // Checked here as well, because an image handed to the second constructor was not necessarily
    // read with this limit.
    if (w > maxSize || h > maxSize) return;
    const std::vector<std::uint8_t> pixels = ImageFile::padPremultiplied(image, w, h);
    initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h,
                 Vector2(static_cast<float>(image.Width), static_cast<float>(image.Height)));
}

void Texture2D::initWithData(const void* pixels, CCTexture2DPixelFormat format, unsigned pixelsWide,
                             unsigned pixelsHigh, const Vector2& contentSize)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    mGLName = name;
    GraphicsGL::bindTexture(mGLName);
    // GL's default minification filter expects mipmaps, and with only one level uploaded the
    // texture would be unusable. The size check in setTexParameters passes although width_ and
    // height_ are not set yet: both are 0, and ccNextPOT(0) is 0.
    setAntiAliasTexParameters();

    const GLsizei w = static_cast<GLsizei>(pixelsWide);
    const GLsizei h = static_cast<GLsizei>(pixelsHigh);
    const UnpackAlignmentOne alignment;
    switch (format) {
    case kCCTexture2DPixelFormat_RGBA8888:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        break;
    case kCCTexture2DPixelFormat_RGB565:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
        break;
    case kCCTexture2DPixelFormat_A8:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
        break;
    case kCCTexture2DPixelFormat_RGBA4444:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, pixels);
        break;
    case kCCTexture2DPixelFormat_RGB5A1:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, pixels);
        break;
    default:
        _deleteGLTexture();
        break;
    }

    mContentSize = contentSize;
    width_ = pixelsWide;
    height_ = pixelsHigh;
    // From here on getData and setData accept the texture if the format is RGBA8888.
    mPixelFormat = format;
    mMaxUV = Vector2(contentSize.X / static_cast<float>(pixelsWide), contentSize.Y / static_cast<float>(pixelsHigh));
}

void Texture2D::setTexParameters(const _ccTexParams& params)
{
    // A texture with a side that is not a power of two is accepted only with the one permitted
    // wrap mode on both axes.
    stopUnless((width_ == ccNextPOT(width_) && height_ == ccNextPOT(height_)) ||
                   (params.wrapS == 0x812F && params.wrapT == 0x812F),
               "(width_ == this->ccNextPOT(width_) && height_ == this->ccNextPOT(height_)) || "
               "(texParams.wrapS == 0x812F && texParams.wrapT == 0x812F)");
    // GL parameters belong to the bound texture, so the bind has to come before the filter and
    // wrap calls.
    GraphicsGL::bindTexture(mGLName);
    GraphicsGL::setMipMapFilters(params.minFilter, params.magFilter, true);
    // Kept in step with GL: subtextures copy this value when they are created or reloaded.
    mMinFilter = params.minFilter;
    // Forced like the filters: the texture's parameters are set as it loads,
    // whatever the cache remembers of an earlier texture of the same name.
    GraphicsGL::setTextureWrap(params.wrapS, params.wrapT, true);
}

void Texture2D::setAntiAliasTexParameters()
{
    setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
}

void Texture2D::generateMipmap()
{
    // Pictures are padded to powers of two; only a PVR file keeps its own sides.
    if (width_ != ccNextPOT(width_) || height_ != ccNextPOT(height_)) {
        Log::errorf("Texture2D: %s is %u x %u, not a power of two: no mipmaps for it", mName.c_str(), width_,
                    height_);
        throw PVRT_LOAD_FAILED_EXCEPTION();
    }
    if (mGLName == kNoGLName) return;
    // Looked up once, on the first call that gets this far, and a null result is remembered too.
    // The function is an extension, so it has to be fetched at run time.
    static const auto generate = reinterpret_cast<GenerateMipmapFn>(Platform::GLProcAddress::get("glGenerateMipmapOES"));
    if (generate == nullptr) {
        Log::warning("Texture2D: the GL driver cannot generate mipmaps");
        return;
    }
    GraphicsGL::bindTexture(mGLName);
    // This fills the smaller levels but leaves the filter alone; they are sampled only once a
    // mipmapped minification filter is set.
    generate(GL_TEXTURE_2D);
}

void Texture2D::initWithPVRFile(const std::string& path)
{
    initWithContentsOfFile(path);
}

void Texture2D::initWithContentsOfFile(const std::string& path)
{
    // Works in two stages: unpackPVRData checks the header and fills mImageData, the format index
    // and the size, then createGLTexture uploads from them. The bytes are copied to unsigned ones
    // because char may be signed, which would spoil the shifts in readU32.
    std::string bytes;
    if (!FileHelper::readWholeFile(path, bytes)) throw TEXTURE_FILE_NOT_FOUND_EXCEPTION();
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    mImageData.clear();
    mImageData.reserve(10);
    if (!unpackPVRData(data) || !createGLTexture()) {
        // The constructor is left by the exception: no destructor will free
        // what was made so far.
        mImageData.clear();
        _deleteGLTexture();
        throw PVRT_LOAD_FAILED_EXCEPTION();
    }
}

bool Texture2D::unpackPVRData(const std::vector<std::uint8_t>& data)
{
    // The size test has to come first: readU32 does not check bounds, and the subtraction of the
    // header size further down would wrap for a shorter file.
    if (data.size() < kPVRHeaderSize || readU32(data, 44) != kPVRTag) return false;
    const std::uint32_t height = readU32(data, 4);
    const std::uint32_t width = readU32(data, 8);
    const std::uint32_t pixelType = readU32(data, 16) & 0xFF;
    const std::uint64_t dataLength = readU32(data, 20);

    // Only a warning: loading goes on with the sides as they are, and generateMipmap later refuses
    // such a texture.
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        Log::warning("Texture2D: PVR NPOT textures are not supported. Regenerate it.");
    }
    int index = -1;
    for (int i = 0; i < 10; ++i) {
        if (tableFormats[i].Type == pixelType) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        Log::warningf("Texture2D: Unssupported PVR Pixel Format: 0x%2x", pixelType);
        return false;
    }
    // Bytes after the announced length are ignored; only missing ones are an error.
    if (dataLength > data.size() - kPVRHeaderSize) {
        Log::warning("Texture2D: PVR file is shorter than its header says");
        return false;
    }
    mTableFormatIndex = index;
    const PVRFormat& format = tableFormats[index];

    mImageData.clear();
    width_ = width;
    height_ = height;
    std::uint64_t w = width;
    std::uint64_t h = height;
    std::uint64_t offset = 0;
    // Cuts the data into levels, largest first, halving the sides each time. The header's mipmap
    // count is not consulted: the levels simply have to use up dataLength exactly, and a remainder
    // too small for the next level fails the file. A level takes at least four bytes, so the loop
    // ends.
    while (offset < dataLength) {
        std::uint64_t blockW = 1, blockH = 1;
        if (format.Compressed) {
            blockW = format.BitsPerPixel == 2 ? 8 : 4;
            blockH = 4;
        }
        // A level is stored as at least 2 x 2 blocks, however small it is. At 4 bits per pixel a
        // block is 4 x 4 pixels in 8 bytes: an 8 x 8 level takes 2 * 2 * 8 = 32 bytes, and the 4 x
        // 4 level after it, a single block by its sides, takes 32 as well.
        const std::uint64_t wb = std::max<std::uint64_t>(w / blockW, 2);
        const std::uint64_t hb = std::max<std::uint64_t>(h / blockH, 2);
        const std::uint64_t size = hb * wb * ((blockW * blockH * format.BitsPerPixel) / 8);
        if (size > dataLength - offset) {
            Log::warning("Texture2D: PVR level data ends early");
            mImageData.clear();
            return false;
        }
        const auto begin = data.begin() + static_cast<std::ptrdiff_t>(kPVRHeaderSize + offset);
        mImageData.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(size));
        offset += size;
        // The sides stop at 1, so an 8 x 2 texture goes on as 4 x 1, 2 x 1 and 1 x 1.
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
    }
    return true;
}

bool Texture2D::createGLTexture()
{
    if (mTableFormatIndex < 0) return false;
    const PVRFormat& format = tableFormats[mTableFormatIndex];
    std::uint32_t w = width_;
    std::uint32_t h = height_;
    std::uint32_t lastW = w, lastH = h;
    if (!mImageData.empty()) {
        // Frees a texture made earlier, whose name would otherwise be overwritten and lost.
        _deleteGLTexture();
        GLuint name = 0;
        glGenTextures(1, &name);
        mGLName = name;
        GraphicsGL::bindTexture(mGLName);
    }
    const UnpackAlignmentOne alignment;
    // glGetError hands out one recorded error per call, so it is read until none is left; a
    // leftover would make the first level look failed.
    while (glGetError() != GL_NO_ERROR) {
        // An error left by earlier code is not this upload's.
    }
    for (std::size_t i = 0; i < mImageData.size(); ++i) {
        const GLConfiguration config;
        // Returning in the middle of the chain leaves the new GL texture behind;
        // initWithContentsOfFile deletes it when it sees false.
        if (format.Compressed && !config.isPVRTCSupported()) {
            Log::warning("Texture2D: PVRTC images is not supported");
            return false;
        }
        const std::vector<std::uint8_t>& level = mImageData[i];
        if (format.Compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), format.InternalFormat, static_cast<GLsizei>(w),
                                   static_cast<GLsizei>(h), 0, static_cast<GLsizei>(level.size()), level.data());
        } else if (format.Type == kPVRTypeRGB565 && level.size() >= std::size_t(w) * h * 2) {
            // Mesa's software renderer samples 8-bit texels on its fast path
            // and converts 16-bit ones at every fetch: the paper, across the
            // whole screen each frame, fills a fifth faster widened. Same
            // picture, twice the memory of a level.
            const std::vector<std::uint8_t> rgba = widenRGB565(level, w, h);
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA, static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(format.InternalFormat),
                         static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, format.Format, format.GLType,
                         level.data());
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            Log::errorf("Error uploading compressed texture level: %u . glError: 0x%04X",
                         static_cast<unsigned>(i), error);
            return false;
        }
        // Remembers the sides of the level just uploaded, before w and h move on to the next; the
        // chain test below needs the last one that exists.
        lastW = w;
        lastH = h;
        w = std::max<std::uint32_t>(w / 2, 1);
        h = std::max<std::uint32_t>(h / 2, 1);
    }
    if (!mImageData.empty()) {
        // The file is the whole picture. Mipmapped filtering only with a
        // complete chain: GL would treat a partial one as an unusable texture.
        const bool fullChain = lastW == 1 && lastH == 1;
        // An 8 x 8 file with four levels ends at 1 x 1 and is filtered across mipmaps; with three
        // it ends at 2 x 2 and uses plain GL_LINEAR on the first level.
        mMinFilter = fullChain ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        GraphicsGL::setMipMapFilters(mMinFilter, GL_LINEAR, true);
        mMinUV = Vector2(0.0f, 0.0f);
        mMaxUV = Vector2(1.0f, 1.0f);
        mContentSize = Vector2(static_cast<float>(width_), static_cast<float>(height_));
    }
    // GL has its own copy after the upload, so the file's levels need not stay in memory.
    mImageData.clear();
    return true;
}

std::vector<std::size_t> Texture2D::getPendingLevelSizes() const
{
    // Byte sizes of the levels cut from the file but not yet uploaded, largest level first. Empty
    // once loading has finished, since createGLTexture clears the list.
    std::vector<std::size_t> sizes;
    for (const auto& level : mImageData) sizes.push_back(level.size());
    return sizes;
}

} // namespace Orvane
