#pragma once

#include <string>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Math/Vector2.h"

struct _xmlNode;

namespace Orvane {

// Typed reads of the attributes of a parsed libxml2 element. A missing
// attribute, or text that does not start with a number, reads as the reader's
// default (empty text, 0, false), never as a null pointer. Numbers use '.'
// whatever the locale.
class XML {
public:
    static bool attrExists(_xmlNode* node, const char* name);
    static std::string parseString(_xmlNode* node, const char* name);
    static float parseFloat(_xmlNode* node, const char* name);
    static int parseInt(_xmlNode* node, const char* name);
    // True only for "true", "True", "TRUE", "yes", "Yes" and "YES".
    static bool parseBool(_xmlNode* node, const char* name);
    static Vector2 parseVector2(_xmlNode* node, const char* nameX, const char* nameY);
    // One attribute holding "x y"; a missing number stays 0.
    static Vector2 parseVector2(_xmlNode* node, const char* name);
    // Three attributes of 0..1, alpha 1.
    static Color parseColor(_xmlNode* node, const char* nameR, const char* nameG, const char* nameB);
    // One attribute holding "r g b" of 0..255, alpha 255.
    static Color parseColor8bit(_xmlNode* node, const char* name);
    // One attribute holding "relX relY offsetX offsetY"; missing numbers are 0.
    static ScreenCoord parseScreenCoord(_xmlNode* node, const char* name);
};

} // namespace Orvane
