#pragma once

#include <string>

#include "Orvane/Math/Vector2.h"

namespace Orvane {

// One line of text (already translated) and its size measured at scale 1.
struct TextLineInfo {
    std::string mText;
    Vector2 mSize;

    TextLineInfo() = default;
    TextLineInfo(std::string text, const Vector2& size) : mText(std::move(text)), mSize(size) {}
};

} // namespace Orvane
