#include "Plonko/Screens/DesktopVariant.h"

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
    const std::string variant =
        Orvane::StringHelper::removeExtension(path) + "-desktop" + Orvane::StringHelper::getExtension(path);
    // Content paths start with the content folder's own name.
    const std::string prefix = "Content/";
    const bool inContent = variant.compare(0, prefix.size(), prefix) == 0;
    const std::string file = GameSettings::ContentBasePath + "/" + (inContent ? variant.substr(prefix.size()) : variant);
    return Orvane::FileHelper::fileExists(file) ? variant : path;
}

} // namespace Plonko
