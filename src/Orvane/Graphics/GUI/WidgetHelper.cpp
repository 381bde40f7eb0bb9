/*
 * Builds widgets from XML layout files and hands them to a WidgetManager, or collects texture
 * names from a layout without building anything. Loading opens the document, walks the root's
 * children in file order and picks a creator by type; the creator reads the common frame first
 * (id, position, mostly size) and then the attributes of its own kind. The open document and the
 * texture path are static, so one file is read at a time and opening another closes the first. The
 * parsers near the end turn attribute text into values, with a default for what is absent or
 * malformed.
 */
#include "Orvane/Graphics/GUI/WidgetHelper.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ClassicControls.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_Slider.h"
#include "Orvane/Graphics/GUI/Widget_Spinner.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/Text/NumberScanner.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

// The sprite batch has layers 0..255 and texts go one layer above their widget.
const int kHighestLayer = 254;

// xmlGetProp returns a copy the caller must free, and libxml's memory goes back through xmlFree,
// not through the delete a plain unique_ptr would use.
struct XmlTextFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};

// An attribute's text; empty when absent. Blank text counts as absent.
std::string attribute(_xmlNode* node, const char* name, bool& present)
{
    std::unique_ptr<xmlChar, XmlTextFree> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
    std::string text = value ? reinterpret_cast<const char*>(value.get()) : "";
    // The text is returned untrimmed in either case; only this flag tells blank text from real
    // content.
    present = text.find_first_not_of(" \t\r\n") != std::string::npos;
    return text;
}

// Reads count finite floats; false when any is missing or not finite.
bool scanFloats(const char*& cursor, const char* end, float* out, int count)
{
    // The cursor is the caller's own and moves on with each number, so optional values after the
    // floats can be read from where this stopped. On failure out may be partly filled, and the
    // callers then use their default instead.
    for (int i = 0; i < count; ++i) {
        if (!NumberScanner::scanFloat(cursor, end, out[i]) || !std::isfinite(out[i])) return false;
    }
    return true;
}

// Closes the document of the file being read whatever way the reading ends.
struct OpenFile {
    // Also covers the early return after a failed open, when currentDoc still holds the rejected
    // document.
    ~OpenFile() { WidgetHelper::_closeXMLFile(); }
};

// libxml can keep the whitespace and comments between elements as sibling nodes, so both walks
// over the root's children filter with this.
bool isWidgetElement(const xmlNode* node)
{
    return XMLDocument::isElement(node, "Widget");
}

} // namespace

// Put before each texture name exactly as written, with no separator added, so the layout has to
// end it with one where it names a folder. It is replaced when a file's root is accepted and
// outlives the closing of the document.
std::string WidgetHelper::texturePath;
// Owned by this class. Nodes handed out by _openXMLFile belong to this document and must not be
// used once it is closed.
XMLDocument* WidgetHelper::currentDoc = nullptr;
// The order matters: _getTextureName stops at the first tag a widget fills in. The count in the
// header must match the entries, since any left over would be null pointers used as attribute
// names.
const char* const WidgetHelper::textureTags[WidgetHelper::numTextureTags] = {
    "texName",          "texNormalName",      "texHilightName", "texActiveName", "texInactiveName",
    "texBGName",        "texSwatchName",      "texSwatchHilightName",
    "texScrollBarName", "texIconHilightName", "texOnName",      "texOffName",    "texHandleName",
};

// ---- files

_xmlNode* WidgetHelper::_openXMLFile(const std::string& path)
{
    // Frees a document left from an earlier open before the pointer is overwritten below.
    _closeXMLFile();
    const std::string file = PlatformManager::getInstancePtr()->getPlatformSpecificFilename(path);
    currentDoc = new XMLDocument(file);
    // Neither failure below deletes the document; it stays in currentDoc until _closeXMLFile,
    // which callers reach through OpenFile.
    if (!currentDoc->isLoaded()) {
        Log::errorf("cannot load XML file: %s", file.c_str());
        return nullptr;
    }
    xmlNode* root = currentDoc->rootNamed("Widgets");
    if (root == nullptr) {
        Log::errorf("XML file is not a Widgets file: %s", file.c_str());
        return nullptr;
    }
    // Read before any widget, because the creators' texture lookups already depend on it.
    texturePath = _parseString(root, "texturePath");
    return root;
}

void WidgetHelper::_closeXMLFile()
{
    // Deleting null does nothing, and the pointer is reset, so closing twice or with nothing open
    // is harmless.
    delete currentDoc;
    currentDoc = nullptr;
}

bool WidgetHelper::loadWidgetsXML(const std::string& path, WidgetManager* manager)
{
    OpenFile closeOnExit;
    xmlNode* root = _openXMLFile(path);
    if (root == nullptr) return false;

    // Each widget is added to the manager before the next one is read. That is what lets a later
    // entry name an earlier one as its parent, and why a parent must stand above its children.
    for (xmlNode* node = root->children; node != nullptr; node = node->next) {
        if (!isWidgetElement(node)) continue;
        bool present = false;
        const std::string typeName = attribute(node, "type", present);
        if (!present) {
            Log::errorf("layout line %ld: a Widget without a type is skipped", xmlGetLineNo(node));
            continue;
        }
        WidgetType type;
        // A miss leaves type unset, but the || then stops before reading it. Unknown names,
        // canvases and manipulators are passed over without a message.
        if (!Widget::getWidgetTypeFromString(typeName, type) || type == WT_CANVAS || type == WT_MANIPULATOR) continue;

        // A parent that is named but not found is logged and comes back null; the widget is still
        // made, placed as if it had no parent.
        Widget* parent = _extractParent(node, manager);
        Widget* widget = nullptr;
        switch (type) {
        case WT_CLASSIC_CONTROLS: widget = _createWidgetClassicControls(node, parent); break;
        case WT_PUSH_BUTTON: widget = _createWidgetPushButton(node, parent); break;
        case WT_TIMED_BUTTON: widget = _createWidgetTimedButton(node, parent); break;
        case WT_SPINNER: widget = _createWidgetSpinner(node, parent); break;
        case WT_COLOR_PICKER: widget = _createWidgetColorPicker(node, parent); break;
        case WT_ICON_LIST: widget = _createWidgetIconList(node, parent); break;
        case WT_TOGGLE: widget = _createWidgetToggle(node, parent); break;
        case WT_SLIDER: widget = _createWidgetSlider(node, parent); break;
        case WT_LABEL: widget = _createWidgetLabel(node, parent); break;
        case WT_PROGRESS_BAR: widget = _createWidgetProgressBar(node, parent); break;
        case WT_MOVING_TEXT_BOX: widget = _createWidgetMovingTextBox(node, parent); break;
        default: break; // canvas and manipulator were skipped above
        }
        if (widget == nullptr) continue;
        _applyKeyCap(node, widget);
        // From here the manager owns the widget.
        manager->addWidget(widget, _extractPriority(node));
    }
    // True means the file was opened and walked to its end; skipped entries do not change it.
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
        // Adds at most one name for each Widget element, with the path already in front. Names are
        // appended to what the caller passed in, and repeated ones are kept.
        if (_getTextureName(node, name)) names.push_back(texturePath + name);
    }
    return true;
}

// ---- the common frame

void WidgetHelper::_readPosition(_xmlNode* node, Widget* parent, int& id, Vector2& position)
{
    // An absent id becomes -1, the default of _parseInt.
    id = _parseInt(node, "id");
    Vector2 offset;
    if (parent != nullptr) {
        // Starts from the parent's position, which is its centre, and adds its full width or
        // height on request. With a parent at (100, 50) sized 80 by 20 and parentSizeOffsetX set,
        // the offset is (180, 50), and a pos of (10, 0) on screen gives (190, 50).
        offset = parent->getPosition();
        const bool byHeight = _parseBool(node, "parentSizeOffsetY");
        const bool byWidth = _parseBool(node, "parentSizeOffsetX");
        if (byWidth) offset.X += parent->getSize().X;
        if (byHeight) offset.Y += parent->getSize().Y;
    }
    position = _parseScreenCoordToScreen(node, "pos") + offset;
}

void WidgetHelper::_readPlacement(_xmlNode* node, Widget* parent, int& id, Vector2& position, Vector2& size)
{
    _readPosition(node, parent, id, position);
    // Sizes in millimetres take precedence over screen coordinates; see _readSize.
    size = _readSize(node, "sizeMM", "size");
}

Vector2 WidgetHelper::_readSize(_xmlNode* node, const char* sizeName, const char* screenName)
{
    const Vector2 size = _parseRealWorldToScreen(node, sizeName);
    // Both zero stands for absent or malformed, so the screen size is tried. A single zero does
    // not trigger this: "10 0" in millimetres is kept as it is.
    if (size.X == 0.0f && size.Y == 0.0f) return _parseScreenCoordToScreen(node, screenName);
    return size;
}

BitmapFont* WidgetHelper::_readFont(_xmlNode* node)
{
    std::string name = _parseString(node, "font");
    // Widgets that name no font share this one.
    if (name.empty()) name = "normal";
    return FontManager::getInstancePtr()->getFont(name);
}

std::string WidgetHelper::_readText(_xmlNode* node, const char* name)
{
    // The attribute holds a key for the text manager, not the text shown. Without a key the lookup
    // is skipped and the text is empty.
    const std::string key = _parseString(node, name);
    return key.empty() ? std::string() : TextManager::getString(key);
}

void WidgetHelper::_readPaddings(_xmlNode* node, const char* allName, const char* const sideNames[4],
                                 float paddings[4])
{
    // One value for all sides wins over separate ones, which are then not looked at. Presence is
    // tested, not the value, so an explicit 0 counts as given.
    if (_hasAttribute(node, allName)) {
        const float all = _parseFloat(node, allName);
        for (int i = 0; i < 4; ++i) paddings[i] = all;
        return;
    }
    // Set before the checks below so that both early returns leave no padding rather than
    // uninitialised floats.
    for (int i = 0; i < 4; ++i) paddings[i] = 0.0f;
    // The first side decides whether separate sides are in use at all.
    if (!_hasAttribute(node, sideNames[0])) return;
    // All four are checked before any is read, so a missing one never leaves a mix of set and zero
    // sides.
    for (int i = 1; i < 4; ++i) {
        if (_hasAttribute(node, sideNames[i])) continue;
        // A fault of the file, but not one to stop the game for.
        Log::errorf("To use separate padding for each side, you must assign padding to every side"
                    " (layout line %ld: %s is missing); no padding is used",
                    xmlGetLineNo(node), sideNames[i]);
        return;
    }
    for (int i = 0; i < 4; ++i) paddings[i] = _parseFloat(node, sideNames[i]);
}

// Needed where a written value may equal the parser's default: _parseFloat gives 0 for both "0"
// and nothing. Blank text counts as absent here too.
bool WidgetHelper::_hasAttribute(_xmlNode* node, const char* name)
{
    bool present = false;
    attribute(node, name, present);
    return present;
}

void WidgetHelper::_applyVisibilityAndOrientation(_xmlNode* node, Widget* widget, bool readsVisible)
{
    // Presence is tested first because an absent attribute means true here.
    if (readsVisible) {
        widget->setVisible(XML::attrExists(node, "visible") ? _parseBool(node, "visible") : true);
        widget->setEnabled(XML::attrExists(node, "enabled") ? _parseBool(node, "enabled") : true);
    }
    // Compared in lower case, so the file may write the word in any case. An absent or unknown
    // word gives portrait up, without a message.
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

void WidgetHelper::_applyKeyCap(_xmlNode* node, Widget* widget)
{
    const std::string text = _readText(node, "keyCap");
    // No key cap text means no key cap, whatever texKeyCapName says.
    if (text.empty()) return;
    // The cap takes the "normal" font even when the widget names another. Its texture is null when
    // no name is given.
    widget->setKeyCap(std::make_unique<KeyCap>(text, FontManager::getInstancePtr()->getFont("normal"),
                                               _getTexture(_parseString(node, "texKeyCapName"))));
}

void WidgetHelper::_applyLayer(_xmlNode* node, Widget* widget)
{
    // Creators call this before the widget reaches the manager, so at that time there is normally
    // no owner to tell about the layer.
    widget->setLayer(_extractLayer(node));
}

// ---- creators

Widget* WidgetHelper::_createWidgetPushButton(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    // A texture attribute that is absent gives a null texture, here and in the other creators, and
    // the widget is made all the same.
    std::shared_ptr<Texture> normal = _getTexture(_parseString(node, "texNormalName"));
    const bool reactOnDown = _parseBool(node, "reactOnDown");
    const std::string text = _readText(node, "text");
    BitmapFont* font = _readFont(node);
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
    // 0 when absent.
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
    const std::string text = _readText(node, "text");
    BitmapFont* font = _readFont(node);
    const float padding = _parseFloat(node, "textPadding");
    // Words other than top and bottom, or none, centre the text; halign below works alike with
    // left and right.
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
    // _parseFloat gives 0 when the attribute is absent, so 0 cannot be asked for as a scale and
    // the fitted one stays.
    if (scale != 0.0f) label->setTextScale(scale);
    return label;
}

Widget* WidgetHelper::_createWidgetClassicControls(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);
    auto* controls = new Widget_ClassicControls(id, position, size);
    // Always visible, enabled and on layer 1: only the orientation is read.
    _applyVisibilityAndOrientation(node, controls, false);
    return controls;
}

Widget* WidgetHelper::_createWidgetToggle(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    std::shared_ptr<Texture> on = _getTexture(_parseString(node, "texOnName"));
    std::shared_ptr<Texture> off = _getTexture(_parseString(node, "texOffName"));
    const std::string onText = _readText(node, "textOn");
    const std::string offText = _readText(node, "textOff");
    BitmapFont* font = _readFont(node);

    auto* toggle = new Widget_Toggle(id, position, size, on, off, onText, offText, font);
    _applyVisibilityAndOrientation(node, toggle, true);
    _applyLayer(node, toggle);
    const std::string align = StringHelper::toLower(_parseString(node, "align"));
    // Captions are stacked unless the file asks for leftright, in any case.
    toggle->setCaptionPlacement(align == "leftright" ? Widget_Toggle::CAPTIONS_BESIDE
                                                     : Widget_Toggle::CAPTIONS_STACKED);
    const float scale = _parseFloat(node, "textScale");
    // Unlike the label, the toggle has its scale set here even when the file gives none: it is
    // then 1.
    toggle->setTextScale(scale != 0.0f ? scale : 1.0f);
    toggle->setOn(_parseBool(node, "startOn")); // no report
    return toggle;
}

Widget* WidgetHelper::_createWidgetSpinner(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);
    // Without a picture the dial is invisible, but it still turns.
    std::shared_ptr<Texture> texture = _getTexture(_parseString(node, "texName"));
    auto* spinner = new Widget_Spinner(id, position, size, texture);
    _applyVisibilityAndOrientation(node, spinner, true);
    _applyLayer(node, spinner);
    return spinner;
}

Widget* WidgetHelper::_createWidgetColorPicker(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    // Counts that are absent or unreadable reach the picker as -1.
    const int columns = _parseInt(node, "columnCount");
    const int rows = _parseInt(node, "rowCount");
    const float edgeAmount = _parseFloat(node, "edgeAmount");
    // Read as a float and cut toward zero, so "2.9" gives 2 pixels of padding.
    const int edgePadding = Widget::_toInt(_parseFloat(node, "edgePadding"));
    std::shared_ptr<Texture> background = _getTexture(_parseString(node, "texBGName"));
    std::shared_ptr<Texture> swatch = _getTexture(_parseString(node, "texSwatchName"));
    std::shared_ptr<Texture> highlight = _getTexture(_parseString(node, "texSwatchHilightName"));

    auto* picker = new Widget_ColorPicker(id, position, size, columns, rows, edgeAmount, edgePadding, background,
                                          swatch, highlight);
    _applyVisibilityAndOrientation(node, picker, true);
    _applyLayer(node, picker);
    picker->setFireOnUp(_parseBool(node, "fireOnUp"));
    return picker;
}

Widget* WidgetHelper::_createWidgetIconList(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position;
    _readPosition(node, parent, id, position); // the list computes its own size

    const Vector2 iconSize = _readSize(node, "iconSizeMM", "iconSize");
    const int iconsPerRow = _parseInt(node, "iconsPerRow");
    int listHeight = 0;
    const int heightMM = _parseInt(node, "listHeightMM");
    // _parseInt gives -1 when nothing usable is written, so from 0 up the millimetres decide;
    // otherwise listHeight does. With 4 screen units to the millimetre, 20 gives a height of 80.
    if (heightMM >= 0) {
        listHeight = Widget::_toInt(static_cast<float>(heightMM) * ScreenCoord::sRealScreenConvert.Y);
    } else {
        // Whole screen heights: the relative part of a screen coordinate.
        const float screens = static_cast<float>(_parseInt(node, "listHeight"));
        listHeight = Widget::_toInt(ScreenCoord(Vector2(0.0f, screens), Vector2::Zero).toScreen().Y);
    }
    const int edgePadding = _parseInt(node, "edgePadding");
    const int iconPadding = _parseInt(node, "iconPadding");
    std::shared_ptr<Texture> background = _getTexture(_parseString(node, "texBGName"));
    std::shared_ptr<Texture> scrollBar = _getTexture(_parseString(node, "texScrollBarName"));
    std::shared_ptr<Texture> highlight = _getTexture(_parseString(node, "texIconHilightName"));

    auto* list = new Widget_IconList(id, position, iconSize, iconsPerRow, listHeight, edgePadding, iconPadding,
                                     background, scrollBar, highlight);
    _applyVisibilityAndOrientation(node, list, true);
    _applyLayer(node, list);
    // icon0, icon1, ... up to the first gap; each icon's id is its number.
    for (int i = 0;; ++i) {
        const std::string tag = "icon" + std::to_string(i);
        std::shared_ptr<Texture> icon = _getTexture(_parseString(node, tag.c_str()));
        // An empty name gives a null texture, which ends the list: with icon0, icon1 and icon3 in
        // the file, icons 0 and 1 are added and icon3 is not reached.
        if (!icon) break;
        list->addIcon(icon, i);
    }
    return list;
}

Widget* WidgetHelper::_createWidgetSlider(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    std::shared_ptr<Texture> background = _getTexture(_parseString(node, "texBGName"));
    std::shared_ptr<Texture> handle = _getTexture(_parseString(node, "texHandleName"));
    // Follows the same rule as the widget's own size: millimetres first, then screen coordinates.
    const Vector2 handleSize = _readSize(node, "handleSizeMM", "handleSize");
    const float minValue = _parseFloat(node, "minSlideVal");
    const float maxValue = _parseFloat(node, "maxSlideVal");
    const float step = _parseFloat(node, "slideStep");

    auto* slider = new Widget_Slider(id, position, size, background, handle, handleSize, minValue, maxValue, step);
    _applyVisibilityAndOrientation(node, slider, true);
    _applyLayer(node, slider);
    return slider;
}

Widget* WidgetHelper::_createWidgetProgressBar(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    // texName0 the background, texName1 the fill; further ones are ignored.
    std::vector<std::string> names;
    _getTextureNames(node, names);
    // The names stop at the first gap, so texName1 without texName0 gives neither background nor
    // fill.
    std::shared_ptr<Texture> background = names.size() > 0 ? _getTexture(names[0]) : nullptr;
    std::shared_ptr<Texture> fill = names.size() > 1 ? _getTexture(names[1]) : nullptr;
    // Left, right, top, bottom: the values land in paddings in this order, and the constructor
    // call below passes them on by index.
    static const char* const sides[4] = {"fillPaddingL", "fillPaddingR", "fillPaddingT", "fillPaddingB"};
    float paddings[4];
    _readPaddings(node, "fillPadding", sides, paddings);
    const std::string mode = _parseString(node, "fillMode"); // exact case
    // Any other word, or none, uncovers the fill.
    const Widget_ProgressBar::FillMode fillMode = mode == "stretch"  ? Widget_ProgressBar::FM_STRETCH
                                                  : mode == "repeat" ? Widget_ProgressBar::FM_REPEAT
                                                                     : Widget_ProgressBar::FM_UNCOVER;

    auto* bar = new Widget_ProgressBar(id, position, size, background, fill, paddings[0], paddings[1], paddings[2],
                                       paddings[3], fillMode);
    // A bar stays on layer 1.
    _applyVisibilityAndOrientation(node, bar, true);
    // Asked by presence, so a written 0 is passed on while an absent step leaves the bar's own
    // setting alone.
    if (_hasAttribute(node, "repeatStep")) bar->setRepeatStep(_parseFloat(node, "repeatStep"));
    return bar;
}

Widget* WidgetHelper::_createWidgetMovingTextBox(_xmlNode* node, Widget* parent)
{
    int id;
    Vector2 position, size;
    _readPlacement(node, parent, id, position, size);

    std::shared_ptr<Texture> background = _getTexture(_parseString(node, "texBGName"));
    BitmapFont* font = _readFont(node);
    const std::string word = StringHelper::toLower(_parseString(node, "textMoveDirection"));
    // Text moves left unless one of the other three directions is named.
    const Widget_MovingTextBox::MovementDirection direction = word == "right" ? Widget_MovingTextBox::MOVE_RIGHT
                                                              : word == "up"  ? Widget_MovingTextBox::MOVE_UP
                                                              : word == "down" ? Widget_MovingTextBox::MOVE_DOWN
                                                                               : Widget_MovingTextBox::MOVE_LEFT;
    static const char* const sides[4] = {"textPaddingL", "textPaddingR", "textPaddingT", "textPaddingB"};
    float paddings[4];
    _readPaddings(node, "textPadding", sides, paddings);
    float speed = _parseFloat(node, "speed");
    // An absent speed reads as 0 and would leave the text standing, so it gets this default.
    // Negative speeds are well clear of the threshold and are kept.
    if (std::fabs(speed) < 0.000001f) speed = 30.0f; // screen units per second

    auto* box = new Widget_MovingTextBox(id, position, size, background, font, direction, paddings[0], paddings[1],
                                         paddings[2], paddings[3], speed);
    _applyVisibilityAndOrientation(node, box, true);
    _applyLayer(node, box);
    box->setTextColor(_parseColor(node, "textColorRGB", Color::Black));
    box->setBGColor(_parseColor(node, "bgBlendColorRGB", Color::White));
    const float scale = _parseFloat(node, "textScale");
    // Without a scale in the file the box keeps the one it was constructed with.
    if (scale != 0.0f) box->setTextScale(scale);
    return box;
}

// ---- attribute readers

void WidgetHelper::_badValue(_xmlNode* node, const char* name, const char* expected)
{
    // The attribute is read again so that callers need not pass its text along. This only logs;
    // each caller returns its own default afterwards.
    bool present = false;
    const std::string text = attribute(node, name, present);
    Log::errorf("layout line %ld: %s=\"%s\" is not %s; using its default", xmlGetLineNo(node), name,
                text.c_str(), expected);
}

std::string WidgetHelper::_parseString(_xmlNode* node, const char* name)
{
    bool present = false;
    // Drops the presence flag, so callers tell a missing value by empty(), and nothing is logged
    // for it.
    return attribute(node, name, present);
}

int WidgetHelper::_parseInt(_xmlNode* node, const char* name)
{
    bool present = false;
    const std::string text = attribute(node, name, present);
    // -1 stands for absent and malformed alike, and a written -1 looks the same. The readers of
    // parent, layer and priority therefore take any negative number as not given.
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
    // Absent gives 0 silently; malformed text, infinities and NaN give 0 with a message.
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
    // All three parts are required. "10 20" fails on the third and returns the whole fallback,
    // never a colour mixed from both.
    for (int& c : rgb) {
        if (!NumberScanner::scanInt(cursor, end, c)) {
            _badValue(node, name, "a colour \"r g b\"");
            return fallback;
        }
    }
    // The file has no say in alpha: colours read here are fully opaque.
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
    // The second offset is tried only after the first was read. "0.5 0.5 10 -4" gives the relative
    // part (0.5, 0.5) and the offset (10, -4); "0.5 0.5" alone leaves the offset at zero.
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
    // Each axis has its own factor in screen units per millimetre. With factors (4, 5), "10 6"
    // becomes (40, 30).
    return Vector2(mm[0], mm[1]) * ScreenCoord::sRealScreenConvert;
}

int WidgetHelper::_extractLayer(_xmlNode* node)
{
    const int layer = _parseInt(node, "layer");
    // Absent, unreadable and negative layers all become 1, while 0 is a valid layer and is kept.
    if (layer < 0) return 1;
    // 254 passes and 255 does not, because a text on 255 would need layer 256.
    if (layer > kHighestLayer) {
        _badValue(node, "layer", "a drawing layer 0..254");
        return 1;
    }
    return layer;
}

int WidgetHelper::_extractPriority(_xmlNode* node)
{
    const int priority = _parseInt(node, "priority");
    // No priority, or a negative one, counts as 0.
    return priority < 0 ? 0 : priority;
}

Widget* WidgetHelper::_extractParent(_xmlNode* node, WidgetManager* manager)
{
    const int id = _parseInt(node, "parent");
    // A negative id means no parent was asked for, so nothing is logged.
    if (id < 0) return nullptr;
    // Searches the manager, so besides earlier entries of this file a widget it already held can
    // serve as parent.
    Widget* parent = manager->getWidget(id);
    if (parent == nullptr) {
        Log::errorf("Parent with id [%d] has not yet been loaded. Place parent entry above child entry!", id);
    }
    return parent;
}

// ---- textures

std::shared_ptr<Texture> WidgetHelper::_getTexture(const std::string& name)
{
    // Without this check an empty name would ask the texture manager for the bare path.
    if (name.empty()) return nullptr;
    return TextureManager::getManager()->getTexture(texturePath + name, false);
}

bool WidgetHelper::_getTextureName(_xmlNode* node, std::string& name)
{
    for (const char* tag : textureTags) {
        name = _parseString(node, tag);
        // On a hit, name holds the text without the path; getTextureNames adds it.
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
        // Numbering must run from 0 without gaps, as the first empty one ends the search. The
        // names are appended without the path, which _getTexture puts in front later.
        if (name.empty()) return;
        names.push_back(name);
    }
}

} // namespace Orvane
