#pragma once

#include <exception>

namespace Orvane {

// The failures of texture loading and pixel access. They carry no data and
// keep the base what(); the class says what went wrong.

// Loading: the image file cannot be opened or decoded, or a PVR file read.
class TEXTURE_FILE_NOT_FOUND_EXCEPTION : public std::exception {};
// Loading a PVR file: the header is refused or a level fails to upload.
class PVRT_LOAD_FAILED_EXCEPTION : public std::exception {};
// Pixel access on a texture that was not uploaded as 32-bit RGBA.
class TEXTURE_FORMAT_NOT_SUPPORTED_EXCEPTION : public std::exception {};
// Uploads and PNG output before getData has loaded the pixel buffer.
class NO_CUSTOM_TEXTURE_LOADED_EXCEPTION : public std::exception {};
// Pixel access on an atlas region.
class FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION : public std::exception {};
// Kept with the others; nothing throws it.
class PVRT_NOT_SUPPORTED_EXCEPTION : public std::exception {};

} // namespace Orvane
