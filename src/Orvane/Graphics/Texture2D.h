#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// Texture parameters: filters and wrap modes.
struct _ccTexParams {
    unsigned minFilter;
    unsigned magFilter;
    unsigned wrapS;
    unsigned wrapT;
};

// A texture loaded from a file and owning its GL texture. PVR containers
// (".pvr4", ".pvr2") go up with all their levels as stored; PNG and JPEG
// files are decoded, padded to power-of-two sides and uploaded as RGBA with
// premultiplied alpha. Loaded completely by the constructor.
class Texture2D : public Texture {
public:
    // One accepted PVR pixel type; compressed types have no format and type.
    struct PVRFormat {
        std::uint32_t Type;
        unsigned InternalFormat;
        unsigned Format;
        unsigned GLType;
        unsigned BitsPerPixel;
        bool Compressed;
    };
    static const PVRFormat tableFormats[10];
    static const std::string kPVRT4FileType; // "pvr4"
    static const std::string kPVRT2FileType; // "pvr2"

    // Throws TEXTURE_FILE_NOT_FOUND_EXCEPTION or PVRT_LOAD_FAILED_EXCEPTION.
    // An image too large for the driver leaves a texture without GL object.
    explicit Texture2D(const std::string& name);
    // The picture of the file name, decoded already (off the main thread).
    Texture2D(const std::string& name, const ImageFile::Image& image);
    ~Texture2D() override;

    // Builds the mipmap chain from level 0. Throws PVRT_LOAD_FAILED_EXCEPTION
    // for sides that are not powers of two (a PVR file's own).
    void generateMipmap() override;

    // The loading dispatch: the platform's variant of the name, then PVR or image.
    void initWithFileName(const std::string& name);
    void initWithPVRFile(const std::string& path);
    void initWithContentsOfFile(const std::string& path);
    // Checks a PVR file's header and cuts its levels; false when refused.
    bool unpackPVRData(const std::vector<std::uint8_t>& data);
    // Uploads the levels cut by unpackPVRData; false on failure.
    bool createGLTexture();

    void initWithImage(const ImageFile::Image& image);
    void initWithData(const void* pixels, CCTexture2DPixelFormat format, unsigned pixelsWide, unsigned pixelsHigh,
                      const Vector2& contentSize);
    void setTexParameters(const _ccTexParams& params);
    // Linear filters, clamped to the edge.
    void setAntiAliasTexParameters();

    // Byte sizes of the levels cut and not yet uploaded.
    std::vector<std::size_t> getPendingLevelSizes() const;

private:
    void _deleteGLTexture();

    std::vector<std::vector<std::uint8_t>> mImageData; // pending PVR levels, largest first
    int mTableFormatIndex = -1;
};

// A new Texture2D; throws what its constructor throws.
std::shared_ptr<Texture> createTexture2D(const std::string& name);
std::shared_ptr<Texture> createTexture2D(const std::string& name, const ImageFile::Image& image);

} // namespace Orvane
