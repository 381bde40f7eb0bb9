#pragma once

// What every fuzz program needs: its input as a file (most readers take a
// path), quiet logs, and for the drawing readers a GL ES context.
#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzSupport {

// A folder of this process's own, made once and kept for the run.
const std::string& folder();
// Writes the input to folder()/name and returns the path.
std::string writeInput(const std::uint8_t* data, std::size_t size, const std::string& name);
// The input as text.
inline std::string text(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}
// Drops log lines below errors and the readers' printed lines (once).
void quiet();
// An offscreen GL ES 1.1 context, made once; false when there is none.
bool ensureGL();

} // namespace FuzzSupport
