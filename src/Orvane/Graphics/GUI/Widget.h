#pragma once

#include <map>
#include <memory>
#include <string>

#include "Orvane/Graphics/GUI/KeyMove.h"
#include "Orvane/Graphics/GUI/WidgetOrientation.h"
#include "Orvane/Graphics/GUI/WidgetType.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

class KeyCap;
class Texture;

class SpriteBatch;
class WidgetManager;
struct FingerInfo;

// Base of every on-screen control. A widget only answers the finger questions
// its WidgetManager asks (see WidgetManager::update); the manager arbitrates
// between widgets. Made with new and handed to a manager, which owns it.
// Positions and sizes in screen units, y down; angles in degrees.
class Widget {
public:
    // What update reports; the manager clears it before every update.
    struct WidgetActionRet {
        bool mFlag = false;
        float mFloat1 = 0.0f;
        float mFloat2 = 0.0f;
        int mInt = 0;

        void clear() { *this = WidgetActionRet(); }
    };

    // Layout-file names of the widget types.
    static const std::map<std::string, WidgetType> widgetEnumMap;

    // Rotation 0, visible, enabled, customizable, no owner; the hit box is
    // computed from position, size and orientation.
    Widget(int id, unsigned int type, Vector2 position, Vector2 size, WidgetOrientation orientation, int layer);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual void setPosition(Vector2 position);
    virtual Vector2 getPosition() const { return mPosition; }
    virtual void setSize(Vector2 size);
    // Turns the drawing only; the hit box stays.
    virtual void setRotation(float degrees) { mRotation = degrees; }
    virtual void setEnabled(bool enabled) { mEnabled = enabled; }
    // Forget fingers and pending reports (the manager has dropped its fingers).
    virtual void reset() {}
    // True when ret holds something to report to the handler.
    virtual bool update(float dt, WidgetActionRet& ret);
    virtual void drawMe(SpriteBatch& batch, const Vector2& offset);

    // The finger questions; the defaults refuse fingers and let go at once.
    virtual bool acceptNewFingerDown(int fingerId, FingerInfo* finger);
    virtual bool acceptNewFingerEntered(int fingerId, FingerInfo* finger);
    virtual bool releaseFingerMoved(int fingerId, FingerInfo* finger);
    virtual bool releaseFingerStayed(int fingerId, FingerInfo* finger);
    virtual void releaseFingerUp(int fingerId, FingerInfo* finger);
    virtual bool releaseFingerLeft(int fingerId, FingerInfo* finger);
    virtual void notifyFingerLost(int fingerId, FingerInfo* finger);

    // The keys. A control a touch can press takes the keyboard's focus: its
    // manager's arrows and Tab bring the focus to it and Return presses it.
    // Whether keys may choose it now: of a kind that takes the focus, shown
    // and enabled.
    bool canTakeKeyFocus() const { return mVisible && mEnabled && mKeyFocusable && takesKeyFocus(); }
    // A screen keeps a control from the keys when another key works it.
    void setKeyFocusable(bool focusable) { mKeyFocusable = focusable; }
    // An arrow while it has the focus: true when used inside it (moved among
    // its entries, or its handle); false passes the focus on that way.
    virtual bool keyMove(KeyMove move);
    // The focus has come to it (it may choose the entry keys stand on).
    virtual void keyFocusEntered();
    // Return on it: pressed as a tap presses it, reported at the next
    // update; false when it refuses.
    virtual bool keyPress();
    // What the focus frame goes round: the entry keys stand on, else the hit box.
    virtual AABB getKeyFocusBox() const { return mAABB; }
    // Whether its manager frames it while it has the focus; one that shows
    // the focus itself says no.
    virtual bool isKeyFocusFramed() const { return true; }

    // Tells the owner, when there is one, so its layer count covers the layer.
    void setLayer(int layer);
    // On a miss type is left unchanged.
    static bool getWidgetTypeFromString(std::string name, WidgetType& type);
    // Truncation toward zero, as a float-to-int conversion does; NaN gives 0
    // and values beyond the int range saturate instead of being undefined.
    static int _toInt(float value);
    // The texture's rectangle on its page; an empty rectangle without a texture.
    static Rect _uvRectOf(const std::shared_ptr<Texture>& texture);

    int getId() const { return mId; }
    void setId(int id) { mId = id; }
    int getLayer() const { return mLayer; }
    unsigned int getType() const { return mType; }
    WidgetOrientation getOrientation() const { return mOrientation; }
    // Recomputes the hit box for the new orientation.
    void setOrientation(WidgetOrientation orientation);
    float getRotation() const { return mRotation; }
    bool isVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    bool isEnabled() const { return mEnabled; }
    const Vector2& getSize() const { return mSize; }
    const AABB& getAABB() const { return mAABB; }
    bool isCustomizable() const { return mCustomizable; }
    void setCustomizable(bool customizable) { mCustomizable = customizable; }
    WidgetManager* getOwner() const { return mOwner; }
    // The key that works the widget, named under it (its manager draws the
    // name after the widget, wherever the widget is moved); null for none.
    void setKeyCap(std::unique_ptr<KeyCap> keyCap);
    const KeyCap* getKeyCap() const { return mKeyCap.get(); }

protected:
    // Whether its kind takes the keyboard's focus: none here.
    virtual bool takesKeyFocus() const { return false; }
    // The box of size around the centre, width and height swapped when in
    // landscape; rotation is not taken into account.
    void _updateAABB();
    // Orientation angle + rotation, brought once into 0..360.
    float _getAngle() const;
    // The angle of the orientation alone, degrees: the frame in which the
    // widgets that read a finger's place within them measure it.
    float _getOrientationAngle() const;

    int mId;
    int mLayer;
    unsigned int mType;
    WidgetOrientation mOrientation;
    float mRotation = 0.0f;
    bool mVisible = true;
    bool mEnabled = true;
    Vector2 mPosition;
    Vector2 mSize;
    AABB mAABB;
    bool mCustomizable = true;
    WidgetManager* mOwner = nullptr;
    std::unique_ptr<KeyCap> mKeyCap;
    bool mKeyFocusable = true;

private:
    friend class WidgetManager;
};

} // namespace Orvane
