// Texture atlases: the region list of a page (the page itself is a fixed picture).
#include "FuzzSupport.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/Graphics/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (!FuzzSupport::ensureGL()) return 0;
    static const bool page = [] {
        const std::uint8_t pixels[4 * 4 * 4] = {};
        return Orvane::ImageFile::writePNG(FuzzSupport::folder() + "/page.png", 4, 4, pixels);
    }();
    (void)page;
    Orvane::TextureManager* manager = Orvane::TextureManager::getManager();
    try {
        manager->loadTextureAtlas(FuzzSupport::writeInput(data, size, "in.atlas"));
    } catch (const std::exception&) {
    }
    manager->memoryWarning();
    return 0;
}
