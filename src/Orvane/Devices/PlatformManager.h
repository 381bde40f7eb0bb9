#pragma once

#include <map>
#include <string>

namespace Orvane {

// Knows the device kind and picks the best existing variant of a content file:
// "-iPad" on a tablet, "@2x" on a high-resolution screen, else the plain file.
class PlatformManager {
public:
    enum PlatformType {
        PT_NOT_SET = 0,
        PT_TABLET = 1,
        PT_HIGH_RES = 2,
        PT_OTHER = 4,
    };

    static PlatformManager* getInstancePtr();

    PlatformType getCurrentPlatform() const { return mCurrentPlatform; }
    // Whether the game runs on a tablet (not before a platform is known).
    static bool isTabletPlatform()
    {
        const PlatformManager* platform = getInstancePtr();
        return platform != nullptr && platform->mCurrentPlatform == PT_TABLET;
    }
    void setCurrentPlatform(PlatformType platform) { mCurrentPlatform = platform; }
    const std::string& getBasePath() const { return mBasePath; }
    void setBasePath(const std::string& basePath) { mBasePath = basePath; }

    // stem + the current platform's tag + extension.
    std::string appendPlatformTagToFilename(const std::string& name) const;
    // The file to open: a variant next to the name, the name itself, then the
    // same under the base path; base path + name when nothing exists.
    std::string getPlatformSpecificFilename(const std::string& name) const;
    // The best existing variant of the name itself (nothing under the base
    // path): its platform's tag, "@2x", the plain name; false when none is there.
    bool findVariant(const std::string& name, std::string& found) const;

private:
    PlatformManager();

    std::map<PlatformType, std::string> mTags;
    PlatformType mCurrentPlatform = PT_NOT_SET;
    std::string mBasePath;
};

} // namespace Orvane
