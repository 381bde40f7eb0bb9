/*
 * Supplies the neutral behaviour a control falls back on when a derived class overrides nothing:
 * it refuses new fingers, lets go of held ones, leaves arrows unused and draws nothing. Position,
 * size and orientation feed one derived value, the hit box, so their setters here finish by
 * recomputing it. Layer changes and key presses are passed to the owning manager when there is
 * one. The remaining helpers turn names, floats, angles and textures into values that widgets and
 * the layout loader use directly.
 */
#include "Orvane/Graphics/GUI/Widget.h"

#include <cmath>
#include <limits>

#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

const std::map<std::string, WidgetType> Widget::widgetEnumMap = {
    {"WT_CLASSIC_CONTROLS", WT_CLASSIC_CONTROLS},
    {"WT_PUSH_BUTTON", WT_PUSH_BUTTON},
    {"WT_TIMED_BUTTON", WT_TIMED_BUTTON},
    {"WT_SPINNER", WT_SPINNER},
    {"WT_COLOR_PICKER", WT_COLOR_PICKER},
    {"WT_ICON_LIST", WT_ICON_LIST},
    {"WT_CANVAS", WT_CANVAS},
    {"WT_MANIPULATOR", WT_MANIPULATOR},
    {"WT_TOGGLE", WT_TOGGLE},
    {"WT_SLIDER", WT_SLIDER},
    {"WT_LABEL", WT_LABEL},
    {"WT_PROGRESS_BAR", WT_PROGRESS_BAR},
    {"WT_MOVING_TEXT_BOX", WT_MOVING_TEXT_BOX},
};

Widget::Widget(int id, unsigned int type, Vector2 position, Vector2 size, WidgetOrientation orientation, int layer)
    : mId(id), mLayer(layer), mType(type), mOrientation(orientation), mSize(size)
{
    // Not virtual here: the base behaviour, which computes the hit box.
    Widget::setPosition(position);
}

// Defined here because the header only forward-declares KeyCap, and destroying the unique_ptr
// needs the complete type.
Widget::~Widget() = default;

void Widget::setKeyCap(std::unique_ptr<KeyCap> keyCap)
{
    mKeyCap = std::move(keyCap);
}

void Widget::setPosition(Vector2 position)
{
    mPosition = position;
    _updateAABB();
}

void Widget::setSize(Vector2 size)
{
    mSize = size;
    _updateAABB();
}

bool Widget::update(float /*dt*/, WidgetActionRet& /*ret*/)
{
    return false;
}

void Widget::drawMe(SpriteBatch& /*batch*/, const Vector2& /*offset*/) {}

bool Widget::acceptNewFingerDown(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget::releaseFingerMoved(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return true;
}

bool Widget::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return true;
}

void Widget::releaseFingerUp(int /*fingerId*/, FingerInfo* /*finger*/) {}

bool Widget::releaseFingerLeft(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return true;
}

void Widget::notifyFingerLost(int /*fingerId*/, FingerInfo* /*finger*/) {}

bool Widget::keyMove(KeyMove /*move*/)
{
    return false;
}

void Widget::keyFocusEntered() {}

bool Widget::keyPress()
{
    // Without an owner the press is refused; otherwise the manager's answer is the result.
    return mOwner != nullptr && mOwner->pressWidget(this);
}

void Widget::setLayer(int layer)
{
    mLayer = layer;
    if (mOwner != nullptr) mOwner->updateLayerCount(layer);
}

bool Widget::getWidgetTypeFromString(std::string name, WidgetType& type)
{
    const auto it = widgetEnumMap.find(name);
    if (it == widgetEnumMap.end()) return false;
    type = it->second;
    return true;
}

void Widget::setOrientation(WidgetOrientation orientation)
{
    mOrientation = orientation;
    _updateAABB();
}

void Widget::_updateAABB()
{
    // A 100 by 40 widget centred on (200, 100) covers 150..250 by 80..120 when upright. In
    // landscape the halves swap to 20 and 50, and it covers 180..220 by 50..150.
    Vector2 half = mSize * 0.5f;
    if (mOrientation == WO_LANDSCAPE_DOWN || mOrientation == WO_LANDSCAPE_UP) half = Vector2(half.Y, half.X);
    mAABB = AABB(mPosition - half, mPosition + half);
}

float Widget::_getOrientationAngle() const
{
    switch (mOrientation) {
    case WO_PORTRAIT_DOWN: return 180.0f;
    case WO_LANDSCAPE_DOWN: return 270.0f;
    case WO_LANDSCAPE_UP: return 90.0f;
    default: return 0.0f;
    }
}

int Widget::_toInt(float value)
{
    if (std::isnan(value)) return 0;
    // This is the largest float below 2^31. The next one up no longer fits an int, and casting it
    // would be undefined.
    if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

Rect Widget::_uvRectOf(const std::shared_ptr<Texture>& texture)
{
    return texture ? texture->getUVRect() : Rect();
}

float Widget::_getAngle() const
{
    // One turn is corrected at most: 270 + 100 = 370 becomes 10, and 0 - 30 becomes 330. A sum of
    // exactly 360 stays 360.
    float a = mRotation + _getOrientationAngle();
    if (a > 360.0f) {
        a -= 360.0f;
    } else if (a < 0.0f) {
        a += 360.0f;
    }
    return a;
}

} // namespace Orvane
