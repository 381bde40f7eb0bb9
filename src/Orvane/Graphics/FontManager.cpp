/*
 * Keeps fonts by name and gives each one its page textures from the texture manager before it is
 * registered.
 */
#include "Orvane/Graphics/FontManager.h"

#include "Orvane/Graphics/TextureManager.h"

namespace Orvane {

FontManager* FontManager::sInstance = nullptr;

FontManager* FontManager::getInstancePtr()
{
    if (sInstance == nullptr) sInstance = new FontManager();
    return sInstance;
}

void FontManager::addFont(std::string name, BitmapFont* font)
{
    if (font == nullptr) return;
    // Collected locally first, so that a texture that throws leaves the font and the map
    // untouched.
    std::vector<std::shared_ptr<Texture>> pages;
    for (const std::string& file : font->getPageFileNames()) {
        pages.push_back(TextureManager::getManager()->getTexture(mFontDirectory + file, false));
    }
    font->setPageTextures(std::move(pages));

    auto it = mFonts.find(name);
    if (it != mFonts.end()) {
        // Registering the same pointer again only refreshes its textures; it is not listed as
        // replaced.
        if (it->second != font) mReplacedFonts.push_back(it->second);
        it->second = font;
    } else {
        mFonts.emplace(std::move(name), font);
    }
}

BitmapFont* FontManager::getFont(std::string name)
{
    const auto it = mFonts.find(name);
    return it == mFonts.end() ? nullptr : it->second;
}

} // namespace Orvane
