#pragma once

namespace Platform {

// Entry points of GL extensions (the OES framebuffer-object calls and the
// like), looked up in the driver of the GL context that is current.
class GLProcAddress {
public:
    // nullptr when the driver does not export the name.
    static void* get(const char* name);
};

} // namespace Platform
