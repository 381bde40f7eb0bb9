#include "Orvane/Graphics/GUI/WidgetHelper.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/XML.h"
#include "Orvane/Text/NumberScanner.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"

namespace Orvane {

namespace {

// The sprite batch has layers 0..255 and texts go one layer above their widget.
const int kHighestLayer = 254;

struct XmlTextFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};

// An attribute's text; empty when absent. Blank text counts as absent.
std::string attribute(_xmlNode* node, const char* name, bool& present)
{
    std::unique_ptr<xmlChar, XmlTextFree> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
    std::string text = value ? reinterpret_cast<const char*>(value.get()) : "";
    present = text.find_first_not_of(" \t\r\n") != std::string::npos;
    return text;
}

// Reads count finite floats; false when any is missing or not finite.
bool scanFloats(const char*& cursor, const char* end, float* out, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!NumberScanner::scanFloat(cursor, end, out[i]) || !std::isfinite(out[i])) return false;
    }
    return true;
}

// Closes the document of the file being read whatever way the reading ends.
struct OpenFile {
    ~OpenFile() { WidgetHelper::_closeXMLFile(); }
};

bool isWidgetElement(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), "Widget") == 0;
}

} // namespace

std::string WidgetHelper::texturePath;
_xmlDoc* WidgetHelper::currentDoc = nullptr;
const char* const WidgetHelper::textureTags[WidgetHelper::numTextureTags] = {
    "texName",          "texNormalName",      "texHilightName", "texActiveName", "texInactiveName",
    "texBGName",        "texSwatchName",      "texSwatchHilightName",
    "texScrollBarName", "texIconHilightName", "texOnName",      "texOffName",    "texHandleName",
};

// ---- files

_xmlNode* WidgetHelper::_openXMLFile(const std::string& path)
{
    _closeXMLFile();
    const std::string file = PlatformManager::getInstancePtr()->getPlatformSpecificFilename(path);
    currentDoc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    if (currentDoc == nullptr) {
        std::printf("ERROR - cannot load XML file: %s\n", file.c_str());
        return nullptr;
    }
    xmlNode* root = xmlDocGetRootElement(currentDoc);
    if (root == nullptr || std::strcmp(reinterpret_cast<const char*>(root->name), "Widgets") != 0) {
        std::printf("ERROR - XML file is not a Widgets file: %s", file.c_str());
        return nullptr;
    }
    texturePath = _parseString(root, "texturePath");
    return root;
}

void WidgetHelper::_closeXMLFile()
{
    if (currentDoc != nullptr) xmlFreeDoc(currentDoc);
    currentDoc = nullptr;
}

bool WidgetHelper::loadWidgetsXML(const std::string& path, WidgetManager* manager)
{
    OpenFile closeOnExit;
    xmlNode* root = _openXMLFile(path);
    if (root == nullptr) return false;

    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (!isWidgetElement(node)) continue;
        bool present = false;
        const std::string typeName = attribute(node, "type", present);
        if (!present) {
            std::printf("ERROR - layout line %ld: a Widget without a type is skipped\n", xmlGetLineNo(node));
            continue;
        }
        WidgetType type;
        if (!Widget::getWidgetTypeFromString(typeName, type) || type == WT_CANVAS || type == WT_MANIPULATOR) continue;

        Widget* parent = _extractParent(node, manager);
        Widget* widget = nullptr;
        switch (type) {
        case WT_PUSH_BUTTON: widget = _createWidgetPushButton(node, parent); break;
        case WT_TIMED_BUTTON: widget = _createWidgetTimedButton(node, parent); break;
        case WT_LABEL: widget = _createWidgetLabel(node, parent); break;
        default:
            std::printf("WARNING - layout line %ld: widget type %s has no creator; skipped\n", xmlGetLineNo(node),
                        typeName.c_str());
            break;
        }
        if (widget == nullptr) continue;
        manager->addWidget(widget, _extractPriority(node));
    }
    return true;
}

bool WidgetHelper::getTextureNames(const std::string& path, std::vector<std::string>& names)
{
    OpenFile closeOnExit;
    xmlNode* root = _openXMLFile(path);
    if (root == nullptr) return false;
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (!isWidgetElement(node)) continue;
        std::string name;
        if (_getTextureName(node, name)) names.push_back(texturePath + name);
    }
    return true;
}

// ---- the common frame

void WidgetHelper::_readPlacement(_xmlNode* node, Widget* parent, int& id, Vector2& position, Vector2& size)
{
    id = _parseInt(node, "id");
    Vector2 offset;
    if (parent != nullptr) {
        offset = parent->getPosition();
        const bool byHeight = _parseBool(node, "parentSizeOffsetY");
        const bool byWidth = _parseBool(node, "parentSizeOffsetX");
        if (byWidth) offset.X += parent->getSize().X;
        if (byHeight) offset.Y += parent->getSize().Y;
    }
    position = _parseScreenCoordToScreen(node, "pos") + offset;
    size = _parseRealWorldToScreen(node, "sizeMM");
    if (size.X == 0.0f && size.Y == 0.0f) size = _parseScreenCoordToScreen(node, "size");
}

void WidgetHelper::_applyVisibilityAndOrientation(_xmlNode* node, Widget* widget, bool readsVisible)
{
    if (readsVisible) {
        widget->setVisible(XML::attrExists(node, "visible") ? _parseBool(node, "visible") : true);
        widget->setEnabled(XML::attrExists(node, "enabled") ? _parseBool(node, "enabled") : true);
    }
    const std::string word = StringHelper::toLower(_parseString(node, "orientation"));
    WidgetOrientation orientation = WO_PORTRAIT_UP;
    if (word == "portrait_down") {
        orientation = WO_PORTRAIT_DOWN;
    } else if (word == "landscape_down") {
        orientation = WO_LANDSCAPE_DOWN;
    } else if (word == "landscape_up") {
        orientation = WO_LANDSCAPE_UP;
    }
    widget->setOrientation(orientation); // recomputes the hit box
}

void WidgetHelper::_applyLayer(_xmlNode* node, Widget* widget)
{
    widget->setLayer(_extractLayer(node));
}

// ---- creators

Widget* WidgetHelper::_createWidgetPushButton(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    std::shared_ptr<Texture> normal = _getTexture(_parseString(node, "texNormalName"));
    const bool reactOnDown = _parseBool(node, "reactOnDown");
    const std::string key = _parseString(node, "text");
    const std::string text = key.empty() ? std::string() : TextManager::getString(key);
    std::string fontName = _parseString(node, "font");
    if (fontName.empty()) fontName = "normal";
    BitmapFont* font = FontManager::getInstancePtr()->getFont(fontName);
    std::shared_ptr<Texture> highlight = _getTexture(_parseString(node, "texHilightName"));

    auto* button = new Widget_PushButton(id, position, size, normal, highlight, reactOnDown, text, font);
    _applyVisibilityAndOrientation(node, button, true);
    button->setTextColor(_parseColor(node, "textColorRGB", Color::Black));
    _applyLayer(node, button);
    // From a file the highlight is grey unless it says otherwise.
    button->setHighlightColor(_parseColor(node, "hilightColorRGB", Color::Grey));
    return button;
}

Widget* WidgetHelper::_createWidgetTimedButton(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    std::shared_ptr<Texture> active = _getTexture(_parseString(node, "texActiveName"));
    std::shared_ptr<Texture> inactive = _getTexture(_parseString(node, "texInactiveName"));
    const float maxTime = _parseFloat(node, "maxTime");

    auto* button = new Widget_TimedButton(id, position, size, active, inactive, maxTime);
    // enabled (true when absent) makes it active, with no time yet.
    _applyVisibilityAndOrientation(node, button, true);
    _applyLayer(node, button);
    return button;
}

Widget* WidgetHelper::_createWidgetLabel(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    std::shared_ptr<Texture> background = _getTexture(_parseString(node, "texBGName"));
    const std::string key = _parseString(node, "text");
    const std::string text = key.empty() ? std::string() : TextManager::getString(key);
    std::string fontName = _parseString(node, "font");
    if (fontName.empty()) fontName = "normal";
    BitmapFont* font = FontManager::getInstancePtr()->getFont(fontName);
    const float padding = _parseFloat(node, "textPadding");
    const std::string v = StringHelper::toLower(_parseString(node, "valign"));
    const Widget_Label::VAlign vAlign = v == "top"      ? Widget_Label::VALIGN_TOP
                                        : v == "bottom" ? Widget_Label::VALIGN_BOTTOM
                                                        : Widget_Label::VALIGN_CENTER;
    const std::string h = StringHelper::toLower(_parseString(node, "halign"));
    const Widget_Label::HAlign hAlign = h == "left"    ? Widget_Label::HALIGN_LEFT
                                        : h == "right" ? Widget_Label::HALIGN_RIGHT
                                                       : Widget_Label::HALIGN_CENTER;

    auto* label = new Widget_Label(id, position, size, background, text, font, padding, vAlign, hAlign);
    _applyVisibilityAndOrientation(node, label, true);
    _applyLayer(node, label);
    label->setTextColor(_parseColor(node, "textColorRGB", Color::Black));
    // A scale of the file's own replaces the fitted one; the placement stays
    // as computed for the fitted scale.
    const float scale = _parseFloat(node, "textScale");
    if (scale != 0.0f) label->setTextScale(scale);
    return label;
}

// ---- attribute readers

void WidgetHelper::_badValue(_xmlNode* node, const char* name, const char* expected)
{
    bool present = false;
    const std::string text = attribute(node, name, present);
    std::printf("ERROR - layout line %ld: %s=\"%s\" is not %s; using its default\n", xmlGetLineNo(node), name,
                text.c_str(), expected);
}

std::string WidgetHelper::_parseString(_xmlNode* node, const char* name)
{
    bool present = false;
    return attribute(node, name, present);
}

int WidgetHelper::_parseInt(_xmlNode* node, const char* name)
{
    bool present = false;
    const std::string text = attribute(node, name, present);
    if (!present) return -1;
    const char* cursor = text.c_str();
    int value = 0;
    if (!NumberScanner::scanInt(cursor, cursor + text.size(), value)) {
        _badValue(node, name, "a whole number");
        return -1;
    }
    return value;
}

float WidgetHelper::_parseFloat(_xmlNode* node, const char* name)
{
    bool present = false;
    const std::string text = attribute(node, name, present);
    if (!present) return 0.0f;
    const char* cursor = text.c_str();
    float value = 0.0f;
    if (!scanFloats(cursor, cursor + text.size(), &value, 1)) {
        _badValue(node, name, "a finite number");
        return 0.0f;
    }
    return value;
}

bool WidgetHelper::_parseBool(_xmlNode* node, const char* name)
{
    return XML::parseBool(node, name);
}

Color WidgetHelper::_parseColor(_xmlNode* node, const char* name, const Color& fallback)
{
    bool present = false;
    const std::string text = attribute(node, name, present);
    if (!present) return fallback;
    const char* cursor = text.c_str();
    const char* end = cursor + text.size();
    int rgb[3] = {0, 0, 0};
    for (int& c : rgb) {
        if (!NumberScanner::scanInt(cursor, end, c)) {
            _badValue(node, name, "a colour \"r g b\"");
            return fallback;
        }
    }
    return Color(rgb[0], rgb[1], rgb[2], 255);
}

Vector2 WidgetHelper::_parseScreenCoordToScreen(_xmlNode* node, const char* name)
{
    bool present = false;
    const std::string text = attribute(node, name, present);
    if (!present) return Vector2::Zero;
    const char* cursor = text.c_str();
    const char* end = cursor + text.size();
    float relative[2] = {0.0f, 0.0f};
    if (!scanFloats(cursor, end, relative, 2)) {
        _badValue(node, name, "a screen coordinate \"x y [dx dy]\"");
        return Vector2::Zero;
    }
    // The pixel offsets may be left out.
    int offset[2] = {0, 0};
    if (NumberScanner::scanInt(cursor, end, offset[0])) NumberScanner::scanInt(cursor, end, offset[1]);
    const ScreenCoord coord(Vector2(relative[0], relative[1]),
                            Vector2(static_cast<float>(offset[0]), static_cast<float>(offset[1])));
    return coord.toScreen();
}

Vector2 WidgetHelper::_parseRealWorldToScreen(_xmlNode* node, const char* name)
{
    bool present = false;
    const std::string text = attribute(node, name, present);
    if (!present) return Vector2::Zero;
    const char* cursor = text.c_str();
    float mm[2] = {0.0f, 0.0f};
    if (!scanFloats(cursor, cursor + text.size(), mm, 2)) {
        _badValue(node, name, "millimetres \"x y\"");
        return Vector2::Zero;
    }
    return Vector2(mm[0], mm[1]) * ScreenCoord::sRealScreenConvert;
}

int WidgetHelper::_extractLayer(_xmlNode* node)
{
    const int layer = _parseInt(node, "layer");
    if (layer < 0) return 1;
    if (layer > kHighestLayer) {
        _badValue(node, "layer", "a drawing layer 0..254");
        return 1;
    }
    return layer;
}

int WidgetHelper::_extractPriority(_xmlNode* node)
{
    const int priority = _parseInt(node, "priority");
    return priority < 0 ? 0 : priority;
}

Widget* WidgetHelper::_extractParent(_xmlNode* node, WidgetManager* manager)
{
    const int id = _parseInt(node, "parent");
    if (id < 0) return nullptr;
    Widget* parent = manager->getWidget(id);
    if (parent == nullptr) {
        std::printf("Parent with id [%d] has not yet been loaded. Place parent entry above child entry!", id);
    }
    return parent;
}

// ---- textures

std::shared_ptr<Texture> WidgetHelper::_getTexture(const std::string& name)
{
    if (name.empty()) return nullptr;
    return TextureManager::getManager()->getTexture(texturePath + name, false);
}

bool WidgetHelper::_getTextureName(_xmlNode* node, std::string& name)
{
    for (const char* tag : textureTags) {
        name = _parseString(node, tag);
        if (!name.empty()) return true;
    }
    name.clear();
    return false;
}

void WidgetHelper::_getTextureNames(_xmlNode* node, std::vector<std::string>& names)
{
    for (int i = 0;; ++i) {
        const std::string tag = "texName" + std::to_string(i);
        const std::string name = _parseString(node, tag.c_str());
        if (name.empty()) return;
        names.push_back(name);
    }
}

} // namespace Orvane
