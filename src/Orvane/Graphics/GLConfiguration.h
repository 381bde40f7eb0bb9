#pragma once

#include <string>

namespace Orvane {

// The GL driver's limits and extensions that the texture loaders consult.
// Probes on every construction; needs a current GL context.
class GLConfiguration {
public:
    GLConfiguration();

    // True when the extension string, split at single spaces, holds name.
    bool checkForGLExtension(const std::string& name) const;
    bool checkForGLExtension(const char* name) const;

    int getMaxTextureSize() const { return mMaxTextureSize; }
    bool isPVRTCSupported() const { return mPVRTCSupported; }

private:
    int mMaxTextureSize = 0;
    bool mPVRTCSupported = false;

    // The driver's extension string, fetched by the first probe that finds a
    // context and kept for the life of the program.
    static std::string glExtensions;
    static bool sExtensionsFetched;
};

} // namespace Orvane
