/*
 * Reads attributes of a libxml2 element as text, numbers, vectors, colors and screen coordinates.
 * The typed readers fetch the attribute with getProp, which owns the copy libxml2 allocates, and
 * view it through text, which turns a missing one into "". Numbers then go through NumberScanner
 * into variables that start at 0, so absent parts keep that default.
 */
#include "Orvane/IO/XML.h"

#include <cstring>
#include <memory>

#include <libxml/tree.h>

#include "Orvane/Text/NumberScanner.h"

namespace Orvane {

namespace {

// xmlGetProp returns an allocated copy that must be released with xmlFree, not delete.
struct XmlFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

XmlText getProp(_xmlNode* node, const char* name)
{
    if (node == nullptr || name == nullptr) return XmlText();
    return XmlText(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
}

// The pointer lives only as long as the XmlText. A temporary lasts to the end of the full
// expression, so callers either finish with it there or keep the XmlText in a variable.
const char* text(const XmlText& t)
{
    return t ? reinterpret_cast<const char*>(t.get()) : "";
}

// Reads up to count ints in order; those that do not scan stay 0.
void scanInts(const char* s, int* out, int count)
{
    const char* cursor = s;
    const char* end = s + std::strlen(s);
    for (int i = 0; i < count; ++i) {
        // The first failure ends the scan, so no number after it is read.
        if (!NumberScanner::scanInt(cursor, end, out[i])) return;
    }
}

} // namespace

// Tells an empty attribute from a missing one, which parseString returns alike as "".
bool XML::attrExists(_xmlNode* node, const char* name)
{
    if (node == nullptr || name == nullptr) return false;
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

std::string XML::parseString(_xmlNode* node, const char* name)
{
    return text(getProp(node, name));
}

float XML::parseFloat(_xmlNode* node, const char* name)
{
    float v = 0.0f;
    NumberScanner::scanFloats(text(getProp(node, name)), &v, 1);
    return v;
}

int XML::parseInt(_xmlNode* node, const char* name)
{
    int v = 0;
    scanInts(text(getProp(node, name)), &v, 1);
    return v;
}

bool XML::parseBool(_xmlNode* node, const char* name)
{
    const XmlText t = getProp(node, name);
    const char* s = text(t);
    static const char* const kTrue[] = {"true", "True", "TRUE", "yes", "Yes", "YES"};
    for (const char* word : kTrue) {
        // The whole text must match, so "1", "tRue" or "true " read as false.
        if (std::strcmp(s, word) == 0) return true;
    }
    return false;
}

Vector2 XML::parseVector2(_xmlNode* node, const char* nameX, const char* nameY)
{
    return Vector2(parseFloat(node, nameX), parseFloat(node, nameY));
}

Vector2 XML::parseVector2(_xmlNode* node, const char* name)
{
    float v[2] = {0.0f, 0.0f};
    NumberScanner::scanFloats(text(getProp(node, name)), v, 2);
    return Vector2(v[0], v[1]);
}

Color XML::parseColor(_xmlNode* node, const char* nameR, const char* nameG, const char* nameB)
{
    return Color(parseFloat(node, nameR), parseFloat(node, nameG), parseFloat(node, nameB), 1.0f);
}

Color XML::parseColor8bit(_xmlNode* node, const char* name)
{
    // A short list leaves the later channels at 0: "255 128" gives 255, 128, 0 with alpha 255.
    int c[3] = {0, 0, 0};
    scanInts(text(getProp(node, name)), c, 3);
    return Color(c[0], c[1], c[2], 255);
}

ScreenCoord XML::parseScreenCoord(_xmlNode* node, const char* name)
{
    const XmlText t = getProp(node, name);
    const char* s = text(t);
    const char* cursor = s;
    const char* end = s + std::strlen(s);
    float rel[2] = {0.0f, 0.0f};
    int offset[2] = {0, 0};
    // One cursor runs through all four numbers, and && keeps their order and stops at the first
    // failure. "0.5 1 -10 20" gives the relative part (0.5, 1) and the offset (-10, 20); "0.5 1"
    // leaves the offset at (0, 0).
    if (NumberScanner::scanFloat(cursor, end, rel[0]) && NumberScanner::scanFloat(cursor, end, rel[1]) &&
        NumberScanner::scanInt(cursor, end, offset[0])) {
        // The result is not needed, as nothing is read after the last number.
        NumberScanner::scanInt(cursor, end, offset[1]);
    }
    return ScreenCoord(Vector2(rel[0], rel[1]),
                       Vector2(static_cast<float>(offset[0]), static_cast<float>(offset[1])));
}

} // namespace Orvane
