#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/Vector2.h"

struct _xmlNode;

namespace Orvane {

class XMLDocument;

class BitmapFont;
class Widget;
class WidgetManager;

// Reads widget layout files: a root <Widgets texturePath="prefix"> with one
// <Widget type="WT_..." .../> per widget, in document order. Builds the
// widgets into a manager, or lists the textures a file needs. An attribute
// that is absent takes its default; one whose value cannot be read logs a
// line and takes its default too. Main thread only; not re-entrant (the
// statics belong to the file being read).
class WidgetHelper {
public:
    // False (nothing added) when the file cannot be read or its root is not
    // Widgets. A texture that cannot be loaded throws what the texture cache
    // throws; the widgets added before it stay in the manager.
    static bool loadWidgetsXML(const std::string& path, WidgetManager* manager);
    // Appends texturePath + the first texture attribute of each element.
    // False (names unchanged) when the file cannot be read or is not a layout.
    static bool getTextureNames(const std::string& path, std::vector<std::string>& names);

    // Creators, one per widget kind; parent is the widget named by the
    // element's parent attribute, or null. The caller adds the result to a
    // manager.
    static Widget* _createWidgetClassicControls(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetPushButton(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetTimedButton(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetSpinner(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetColorPicker(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetIconList(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetToggle(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetSlider(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetLabel(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetProgressBar(_xmlNode* node, Widget* parent);
    static Widget* _createWidgetMovingTextBox(_xmlNode* node, Widget* parent);

    // Attribute readers; absent: empty, -1, 0, false, fallback (grey unless
    // given), (0, 0), (0, 0).
    static std::string _parseString(_xmlNode* node, const char* name);
    static int _parseInt(_xmlNode* node, const char* name);
    static float _parseFloat(_xmlNode* node, const char* name);
    static bool _parseBool(_xmlNode* node, const char* name);
    // "r g b" of 0..255, alpha 255.
    static Color _parseColor(_xmlNode* node, const char* name, const Color& fallback = Color::Grey);
    // "relX relY [offsetX offsetY]": fraction of the screen plus whole pixels.
    static Vector2 _parseScreenCoordToScreen(_xmlNode* node, const char* name);
    // "x y" millimetres of the physical screen, in screen units.
    static Vector2 _parseRealWorldToScreen(_xmlNode* node, const char* name);
    // layer; negative (or absent) gives 1.
    static int _extractLayer(_xmlNode* node);
    // priority; negative (or absent) gives 0.
    static int _extractPriority(_xmlNode* node);
    // The manager's widget with the parent id, or null.
    static Widget* _extractParent(_xmlNode* node, WidgetManager* manager);

    // Null for an empty name; else the cached texture at texturePath + name.
    static std::shared_ptr<Texture> _getTexture(const std::string& name);
    // The first non-empty texture attribute in textureTags order.
    static bool _getTextureName(_xmlNode* node, std::string& name);
    // Appends "texName0", "texName1", ... up to the first absent or empty one,
    // without the texturePath prefix.
    static void _getTextureNames(_xmlNode* node, std::vector<std::string>& names);

    // The root element, or null after a console line.
    static _xmlNode* _openXMLFile(const std::string& path);
    static void _closeXMLFile();

    // The prefix of every texture name of the file being read.
    static std::string texturePath;
    static XMLDocument* currentDoc;
    static const int numTextureTags = 13;
    static const char* const textureTags[numTextureTags];

private:
    // The frame every creator shares. Before construction: id, the parent
    // offset and pos, then (all but icon lists) the size.
    static void _readPosition(_xmlNode* node, Widget* parent, int& id, Vector2& position);
    static void _readPlacement(_xmlNode* node, Widget* parent, int& id, Vector2& position, Vector2& size);
    // sizeName in millimetres, or, when that gives (0, 0), screenName as a
    // screen coordinate.
    static Vector2 _readSize(_xmlNode* node, const char* sizeName, const char* screenName);
    // The font named by font, "normal" when absent.
    static BitmapFont* _readFont(_xmlNode* node);
    // The translated text of the key in name; empty for no key.
    static std::string _readText(_xmlNode* node, const char* name);
    // Four paddings: all from allName when present, else left, right, top and
    // bottom when the left one is present, else none. A left one without all
    // the others is a fault of the file: logged, and no padding at all.
    static void _readPaddings(_xmlNode* node, const char* allName, const char* const sideNames[4], float paddings[4]);
    static bool _hasAttribute(_xmlNode* node, const char* name);
    // After construction: visible and enabled (when readsVisible), then the
    // orientation.
    static void _applyVisibilityAndOrientation(_xmlNode* node, Widget* widget, bool readsVisible);
    static void _applyLayer(_xmlNode* node, Widget* widget);
    // keyCap (a text key) names the key under the widget, on the picture
    // texKeyCapName names.
    static void _applyKeyCap(_xmlNode* node, Widget* widget);
    // Logs a value that cannot be read.
    static void _badValue(_xmlNode* node, const char* name, const char* expected);
};

} // namespace Orvane
