#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/noncopyable.hpp>

#include "Orvane/Graphics/BitmapFont.h"

namespace Orvane {

// The registry of loaded fonts by short name ("normal", "title"). Registering
// a font loads its page textures. Fonts live until the program ends: callers
// keep the pointers they fetched. Main thread only.
class FontManager : private boost::noncopyable {
public:
    // Created on the first call, never destroyed.
    static FontManager* getInstancePtr();

    // Loads the font's page textures (font directory + page file name, no
    // mipmaps) and registers it under name, replacing an earlier font of that
    // name. Throws what loading a texture throws; the font is then neither
    // changed nor registered. A null font is ignored.
    void addFont(std::string name, BitmapFont* font);
    // The font registered under name, or null.
    BitmapFont* getFont(std::string name);

    // Prefix of every page file name; set once at start-up ("Content/Fonts/").
    std::string mFontDirectory;

private:
    FontManager() = default;

    std::map<std::string, BitmapFont*> mFonts;
    // Fonts replaced under their name: a screen may still draw with one.
    std::vector<BitmapFont*> mReplacedFonts;

    static FontManager* sInstance;
};

} // namespace Orvane
