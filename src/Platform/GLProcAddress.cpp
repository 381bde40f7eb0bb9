/*
 * Looks GL functions up through SDL, answering null for a null name.
 */
#include "Platform/GLProcAddress.h"

#include <SDL2/SDL_video.h>

namespace Platform {

void* GLProcAddress::get(const char* name)
{
    if (name == nullptr) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

} // namespace Platform
