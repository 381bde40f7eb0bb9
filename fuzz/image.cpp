// Pictures: PNG and JPEG decoding with the content cap and reduced within a
// budget, and the same bytes as a PVR container uploaded as a texture.
#include "FuzzSupport.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (!FuzzSupport::ensureGL()) return 0;
    Orvane::ImageFile::Image image;
    const std::string path = FuzzSupport::writeInput(data, size, "in.img");
    Orvane::ImageFile::read(path, Orvane::ImageFile::kMaxTextureSide, image);
    // Needed small, as the photo import reads: PNG rows averaged band by band.
    Orvane::ImageFile::Budget budget;
    budget.MaxPixels = 4u << 20;
    Orvane::ImageFile::readReduced(path, 8192, 16, image, budget);
    try {
        Orvane::Texture2D texture(FuzzSupport::writeInput(data, size, "in.pvr4"));
        texture.generateMipmap();
    } catch (const std::exception&) {
    }
    return 0;
}
