#pragma once

#include <map>
#include <memory>
#include <vector>

#include <boost/noncopyable.hpp>

#include "Orvane/Graphics/GUI/FingerInfo.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManagerEventHandler.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

class SpriteBatch;

// Owns the widgets of one screen, decides which widget holds each finger,
// reports what widgets do to its handler and draws them. Smaller priority
// numbers come first in every scan (drawn, updated and offered fingers
// first); equal ones in the order they were added. In customize mode fingers
// drag the customizable widgets about instead. Main thread only.
class WidgetManager : private boost::noncopyable {
public:
    // The handler is not owned and must not be null; screenSize bounds the
    // dragging of customize mode.
    WidgetManager(WidgetManagerEventHandler* handler, Vector2 screenSize);
    // Deletes the finger records (telling no widget) and the widgets.
    ~WidgetManager();

    // Takes ownership; the widget goes after all widgets of equal priority.
    void addWidget(Widget* widget, int priority);
    // The first widget in registry order with this id, or null.
    Widget* getWidget(int id);
    // Iteration over the registry: null when empty or at the end. Removing
    // the widget the iteration stands on is allowed.
    Widget* getFirstWidget();
    Widget* getNextWidget();
    // Deletes the widget(s); finger records held by a deleted widget and its
    // drag offset are dropped with it.
    void clearAndDestroyAllWidgets();
    void removeAndDestroyWidget(Widget* widget);

    // Record touches; the widgets hear of them in update, except a finger
    // lifted before any update saw it: touchUp offers it as new first. touchMoved
    // ignores lastPosition, touchUp its position.
    void touchDown(int fingerId, Vector2 position);
    void touchMoved(int fingerId, Vector2 position, Vector2 lastPosition);
    void touchUp(int fingerId, Vector2 position);
    // A key's press of one widget: offered to it alone, as a finger landing
    // on its centre and lifted at once, so that it reports as for a tap in
    // the next update and the handler hears of the press and the lift as
    // for a tap. False when the widget is not this manager's, is hidden,
    // the manager is inactive or in customize mode, or the widget refuses.
    bool pressWidget(Widget* widget);
    // The finger id a key's press stands for: no touch has it.
    static constexpr int kKeyFinger = 1000;
    // The keyboard's focus: the control keys have chosen, framed while it
    // can take the focus (Widget::canTakeKeyFocus). Null: none shown (at
    // the start, and after a touch). Setting it tells the widget, not the handler.
    void setKeyFocus(Widget* widget);
    // The focused widget while it can take the focus; else null.
    Widget* getKeyFocus() const;
    // The first key shows where the focus stands: when none is shown, the
    // preferred widget gets it (when it can take it), else the first control
    // in reading order. False when the focus was shown already or there is
    // no control.
    bool showKeyFocus(Widget* preferred);
    // An arrow: the focused widget uses it first; else the focus goes to the
    // nearest control that way (KeyFocusFinder), or, on a list, Up and Down
    // go to the control before or after in reading order, round the ends.
    // False when it stays where it is.
    bool moveKeyFocus(KeyMove move);
    // Tab (1) and Shift+Tab (-1): the control after or before in reading
    // order, round the ends. False when it stays.
    bool stepKeyFocus(int step);
    // Return: the focused widget's keyPress; false without one.
    bool pressKeyFocus();
    // The controls keys can choose now, in reading order.
    std::vector<Widget*> getKeyFocusOrder() const;
    // A screen that is a list: Up and Down walk it in reading order.
    void setKeyFocusList(bool list) { mKeyFocusList = list; }
    bool isKeyFocusList() const { return mKeyFocusList; }
    // The frame round the focused control: a ring picture whose left and
    // right thirds are its round ends, tinted the palette's orange, drawn
    // over the widget a little outside its focus box.
    void setKeyFocusPicture(std::shared_ptr<Texture> picture) { mKeyFocusPicture = std::move(picture); }
    const std::shared_ptr<Texture>& getKeyFocusPicture() const { return mKeyFocusPicture; }
    // The box the frame covers for a focus box.
    static AABB keyFocusFrameBox(const AABB& focusBox);
    // The per-frame step: the finger protocol and every visible widget's update.
    void update(float dt);
    // Queue the visible widgets (of one layer) into an open batch.
    void drawAll(SpriteBatch& batch);
    void drawLayer(SpriteBatch& batch, int layer);
    // The frame round the focused control alone, for a screen that draws its
    // widgets one by one.
    void drawKeyFocusFrame(SpriteBatch& batch);

    // Either way: forgets the fingers and drag offsets, clears layout changed.
    void setCustomizeMode(bool on);
    bool isCustomizeMode() const { return mCustomizeMode; }
    // Set when a widget was picked up or moved in customize mode.
    bool isLayoutChanged() const { return mLayoutChanged; }
    // While inactive, touches and update are ignored (records stay as they are).
    bool isActive() const { return mActive; }
    void setActive(bool active) { mActive = active; }
    // 1 + the highest layer seen; never decreases.
    int getLayerCount() const { return mLayerCount; }
    void updateLayerCount(int layer);
    const Vector2& getScreenSize() const { return mScreenSize; }
    // The record of a finger, or null.
    const FingerInfo* getFingerInfo(int fingerId) const;
    // Whether the widget holds a finger now: the widget the handler last
    // heard had the focus and has not let go of it.
    bool holdsFinger(const Widget* widget) const;
    // The widgets in registry order (the order of every scan).
    std::vector<Widget*> getWidgetsInOrder() const;

    // Forgets every touch: holders get notifyFingerLost, every widget reset;
    // no focus is reported.
    void _clearFingers();
    void updateCustomize();
    // target, snapped to 4 units inside an edge of bounds when within 12
    // units of that spot, then with the centre clamped into bounds.
    Vector2 _snapWidget(Widget* widget, Vector2 target, AABB bounds);

private:
    using Registry = std::multimap<int, Widget*>;
    using Fingers = std::map<int, FingerInfo*>;

    // The first visible widget under the finger that accepts it, or null.
    Widget* _offerFinger(int fingerId, FingerInfo* finger, bool down);
    void _updateHeldFinger(int fingerId, FingerInfo* finger);
    void _updateFreeFinger(int fingerId, FingerInfo* finger);
    void _fingerLeft(int fingerId, FingerInfo* finger);
    // Unlinks one entry, keeping the walks over the registry valid, drops what
    // names its widget and deletes it.
    void _destroyEntry(Registry::iterator entry);
    void _dropReferencesTo(Widget* widget);
    bool _isRegistered(const Widget* widget) const;
    void _drawWidget(SpriteBatch& batch, Widget* widget);
    // Moves the focus to a control keys chose, telling it and the handler.
    void _focusByKey(Widget* widget);

    WidgetManagerEventHandler* mHandler;
    Registry mWidgets;
    Fingers mFingers;
    bool mCustomizeMode = false;
    bool mLayoutChanged = false;
    std::map<Widget*, Vector2> mDragOffsets;
    Vector2 mScreenSize;
    Registry::iterator mIterCursor;
    bool mActive = true;
    int mLayerCount = 1;

    // getNextWidget returns the cursor's widget without advancing (the entry
    // it stood on was removed).
    bool mCursorAdvanced = false;
    // The next entry of the widget walk in update, moved on when removed.
    Registry::iterator mWalkNext;
    bool mWalking = false;
    // Counts removals, so a walk can tell whether a widget it holds may be gone.
    unsigned mRemovals = 0;
    Widget::WidgetActionRet mRet;
    Widget* mKeyFocus = nullptr;
    std::shared_ptr<Texture> mKeyFocusPicture;
    bool mKeyFocusList = false;
};

} // namespace Orvane
