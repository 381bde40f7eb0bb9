/*
 * Asks the GL driver for its texture size limit and its extension list, and answers extension
 * queries from the cached list.
 */
#include "Orvane/Graphics/GLConfiguration.h"

#include <GLES/gl.h>

namespace Orvane {

std::string GLConfiguration::glExtensions;
bool GLConfiguration::sExtensionsFetched = false;

GLConfiguration::GLConfiguration()
{
    if (!sExtensionsFetched) {
        const GLubyte* text = glGetString(GL_EXTENSIONS);
        if (text != nullptr) {
            glExtensions = reinterpret_cast<const char*>(text);
            // Set only after a string was received, so a probe made too early is repeated by the
            // next construction.
            sExtensionsFetched = true;
        }
    }
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    mMaxTextureSize = size;
    mPVRTCSupported = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
}

bool GLConfiguration::checkForGLExtension(const std::string& name) const
{
    // An empty name would otherwise match the empty piece after a trailing space.
    if (name.empty()) return false;
    std::string::size_type start = 0;
    while (start <= glExtensions.size()) {
        std::string::size_type end = glExtensions.find(' ', start);
        if (end == std::string::npos) end = glExtensions.size();
        // Compares whole entries, so a name that is merely the beginning of a longer extension
        // does not match.
        if (glExtensions.compare(start, end - start, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool GLConfiguration::checkForGLExtension(const char* name) const
{
    return name != nullptr && checkForGLExtension(std::string(name));
}

} // namespace Orvane
