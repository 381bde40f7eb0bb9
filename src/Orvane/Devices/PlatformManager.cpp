/*
 * Turns a content file name into the path to open for the current device kind by testing which
 * files exist. getPlatformSpecificFilename runs findVariant on the name as given and then under
 * the base path, while appendPlatformTagToFilename builds a name without looking at the disk. The
 * platform and base path are stored state, so both need setting before a lookup that depends on
 * them.
 */
#include "Orvane/Devices/PlatformManager.h"

#include "Orvane/IO/FileHelper.h"
#include "Orvane/Text/StringHelper.h"

namespace Orvane {

PlatformManager* PlatformManager::getInstancePtr()
{
    static PlatformManager* sInstance = new PlatformManager();
    return sInstance;
}

PlatformManager::PlatformManager()
{
    mTags[PT_NOT_SET] = "";
    mTags[PT_TABLET] = "-iPad";
    mTags[PT_HIGH_RES] = "@2x";
    mTags[PT_OTHER] = "";
}

std::string PlatformManager::appendPlatformTagToFilename(const std::string& name) const
{
    const auto tag = mTags.find(mCurrentPlatform);
    return StringHelper::removeExtension(name) + (tag != mTags.end() ? tag->second : std::string()) +
           StringHelper::getExtension(name);
}

bool PlatformManager::findVariant(const std::string& name, std::string& found) const
{
    const std::string stem = StringHelper::removeExtension(name);
    const std::string ext = StringHelper::getExtension(name);
    if (mCurrentPlatform == PT_TABLET && FileHelper::fileExists(stem + "-iPad" + ext)) {
        found = stem + "-iPad" + ext;
        return true;
    }
    if ((mCurrentPlatform == PT_TABLET || mCurrentPlatform == PT_HIGH_RES) &&
        FileHelper::fileExists(stem + "@2x" + ext)) {
        found = stem + "@2x" + ext;
        return true;
    }
    if (FileHelper::fileExists(name)) {
        found = name;
        return true;
    }
    return false;
}

std::string PlatformManager::getPlatformSpecificFilename(const std::string& name) const
{
    std::string found;
    if (findVariant(name, found)) return found;
    if (findVariant(mBasePath + name, found)) return found;
    return mBasePath + name;
}

} // namespace Orvane
