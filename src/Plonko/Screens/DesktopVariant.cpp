/*
 * Picks the desktop variant of a text or picture when no touch screen is present. The shared flag
 * decides first; then text looks in the current language's table and picture in the content
 * folder, and each falls back to the plain key or path when it finds no variant.
 */
#include "Plonko/Screens/DesktopVariant.h"

#include <map>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"

namespace Plonko {

bool DesktopVariant::sTouchScreen = true;

void DesktopVariant::setTouchScreen(bool present)
{
    sTouchScreen = present;
}

bool DesktopVariant::hasTouchScreen()
{
    return sTouchScreen;
}

std::string DesktopVariant::text(const std::string& key)
{
    if (!sTouchScreen) {
        const auto& dictionary = Orvane::TextManager::mDictionary;
        const auto table = dictionary.find(Orvane::TextManager::mCurrentLanguage);
        if (table != dictionary.end() && table->second.count(key + "_DESKTOP") != 0) {
            return Orvane::TextManager::getString(key + "_DESKTOP");
        }
    }
    return Orvane::TextManager::getString(key);
}

std::string DesktopVariant::picture(const std::string& path)
{
    if (sTouchScreen) return path;
    // Asked every frame: each content file is looked for once.
    static std::map<std::string, bool> found;
    const std::string variant =
        Orvane::StringHelper::removeExtension(path) + "-desktop" + Orvane::StringHelper::getExtension(path);
    // The path's first folder gives way to the content base: "Content/UI/tap.png" is looked for as
    // "/UI/tap-desktop.png" under it. The caller still gets the variant with its "Content/" start.
    const std::string file = GameSettings::ContentBasePath + "/" + variant.substr(variant.find('/') + 1);
    auto known = found.find(file);
    if (known == found.end()) known = found.emplace(file, Orvane::FileHelper::fileExists(file)).first;
    return known->second ? variant : path;
}

} // namespace Plonko
