/*
 * Keeps the widgets of a screen in a registry sorted by priority number and routes fingers, key
 * focus, updates and drawing to them. Touch calls mainly record where a finger is; update() then
 * follows the held fingers, offers the free ones to the widgets, runs the widgets and reports to
 * the handler. A handler may remove widgets at almost any of these points, so removal goes through
 * one function that repairs the running walk, the caller's cursor, the finger records and the
 * focus. Customize mode replaces that whole update with dragging widgets about.
 */
#include "Orvane/Graphics/GUI/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/GUI/KeyFocusFinder.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

// The widget-snapping distance of customize mode: trunc(d) within -12..12.
bool withinSnap(float d)
{
    // Strict bounds: a distance of 12.9 still snaps, 13.0 does not.
    return d > -13.0f && d < 13.0f;
}

// The trembling of draggable widgets before the first pick-up. The AND is
// meant: the length takes only the values 0, .04, .32, .36, .64, .68, .96, 1.
Vector2 jitter()
{
    const int r1 = std::rand();
    const int r2 = std::rand();
    const float length = static_cast<float>(r1 & 100) / 100.0f;
    // One of 100 even steps of a full turn: a remainder of 25 gives 0.25 * 6.2831855, about 1.57,
    // a quarter turn.
    const float angle = static_cast<float>(r2 % 100) / 100.0f * 6.2831855f;
    return VectorTools::rotateVector(Vector2(0.0f, length), angle);
}

} // namespace

// Both iterators start at the end, so getNextWidget() called before getFirstWidget() gives null.
WidgetManager::WidgetManager(WidgetManagerEventHandler* handler, Vector2 screenSize)
    : mHandler(handler), mScreenSize(screenSize), mIterCursor(mWidgets.end()), mWalkNext(mWidgets.end())
{
}

// The manager owns the widgets and the finger records. Neither the handler nor the widgets hear of
// lost fingers here.
WidgetManager::~WidgetManager()
{
    for (auto& f : mFingers) delete f.second;
    mFingers.clear();
    mDragOffsets.clear();
    for (auto& w : mWidgets) delete w.second;
    mWidgets.clear();
}

// Takes ownership: the widget is deleted by a removal or by the destructor. It must be added once
// only, since each entry is deleted on its own. Null is ignored.
void WidgetManager::addWidget(Widget* widget, int priority)
{
    if (widget == nullptr) return;
    widget->mOwner = this;
    updateLayerCount(widget->getLayer());
    // A multimap inserts after the entries of equal key.
    mWidgets.emplace(priority, widget);
}

// A linear search in priority order, so among widgets that share an id the one with the smallest
// priority number is found.
Widget* WidgetManager::getWidget(int id)
{
    for (auto& w : mWidgets) {
        if (w.second->getId() == id) return w.second;
    }
    return nullptr;
}

Widget* WidgetManager::getFirstWidget()
{
    mCursorAdvanced = false;
    mIterCursor = mWidgets.begin();
    return mIterCursor == mWidgets.end() ? nullptr : mIterCursor->second;
}

Widget* WidgetManager::getNextWidget()
{
    // At the end the cursor stays there; incrementing an end iterator would be undefined.
    if (mIterCursor == mWidgets.end()) return nullptr;
    // A removal has already moved the cursor to the following entry, so that one is returned
    // without another step. With A, B, C and the cursor on A, removing A puts it on B; stepping
    // again would skip B.
    if (mCursorAdvanced) {
        mCursorAdvanced = false;
    } else {
        ++mIterCursor;
    }
    return mIterCursor == mWidgets.end() ? nullptr : mIterCursor->second;
}

// Starts from the first entry again each time, because the destroyed entry's iterator is gone.
// Using _destroyEntry keeps this valid when a handler calls it in the middle of update().
void WidgetManager::clearAndDestroyAllWidgets()
{
    while (!mWidgets.empty()) _destroyEntry(mWidgets.begin());
}

// A widget that is not registered is left alone and not deleted.
void WidgetManager::removeAndDestroyWidget(Widget* widget)
{
    for (auto it = mWidgets.begin(); it != mWidgets.end(); ++it) {
        if (it->second == widget) {
            _destroyEntry(it);
            return;
        }
    }
}

void WidgetManager::_destroyEntry(Registry::iterator entry)
{
    // The walk and the cursor must step off the entry before the erase, which invalidates
    // iterators to this entry only.
    if (mWalking && entry == mWalkNext) ++mWalkNext;
    if (entry == mIterCursor) {
        ++mIterCursor;
        mCursorAdvanced = true;
    }
    Widget* widget = entry->second;
    mWidgets.erase(entry);
    // Code that calls a handler compares this count before and after, and searches the registry
    // only when it has changed.
    ++mRemovals;
    // References go before the delete, so no finger, drag offset or focus is left pointing at
    // freed memory.
    _dropReferencesTo(widget);
    delete widget;
}

// Fingers held by the widget lose their record altogether. While such a finger stays on the
// screen, its moves log an error in touchMoved and its lift is ignored, until it is put down
// again.
void WidgetManager::_dropReferencesTo(Widget* widget)
{
    for (auto it = mFingers.begin(); it != mFingers.end();) {
        if (it->second->mOwner == widget) {
            delete it->second;
            it = mFingers.erase(it);
        } else {
            ++it;
        }
    }
    mDragOffsets.erase(widget);
    if (mKeyFocus == widget) mKeyFocus = nullptr;
}

// Compares addresses and never reads the widget, so it may be asked about a pointer that a handler
// may have deleted.
bool WidgetManager::_isRegistered(const Widget* widget) const
{
    for (const auto& w : mWidgets) {
        if (w.second == widget) return true;
    }
    return false;
}

// The record stays the manager's. The pointer is good only until the finger lifts, its widget is
// removed or the fingers are cleared.
const FingerInfo* WidgetManager::getFingerInfo(int fingerId) const
{
    const auto it = mFingers.find(fingerId);
    return it == mFingers.end() ? nullptr : it->second;
}

bool WidgetManager::holdsFinger(const Widget* widget) const
{
    // Free fingers have a null owner, so without this check null would match them.
    if (widget == nullptr) return false;
    for (const auto& f : mFingers) {
        if (f.second->mOwner == widget) return true;
    }
    return false;
}

// A copy of the pointers, so the caller can walk it while the registry changes; a widget removed
// meanwhile stays in the copy as a dangling pointer.
std::vector<Widget*> WidgetManager::getWidgetsInOrder() const
{
    std::vector<Widget*> widgets;
    widgets.reserve(mWidgets.size());
    for (const auto& w : mWidgets) widgets.push_back(w.second);
    return widgets;
}

// The first visible widget in priority order that contains the finger and accepts it wins; one
// that refuses lets the finger through to those after it. The owner is not set here: each caller
// does that before telling the handler.
Widget* WidgetManager::_offerFinger(int fingerId, FingerInfo* finger, bool down)
{
    for (auto& entry : mWidgets) {
        Widget* w = entry.second;
        if (!w->isVisible() || !w->getAABB().contains(finger->mPosition)) continue;
        const bool accepted =
            down ? w->acceptNewFingerDown(fingerId, finger) : w->acceptNewFingerEntered(fingerId, finger);
        if (accepted) return w;
    }
    return nullptr;
}

void WidgetManager::touchDown(int fingerId, Vector2 position)
{
    if (!mActive) return;

    // A record left under this id (its lift was missed) is completed first.
    auto it = mFingers.find(fingerId);
    if (it != mFingers.end()) {
        FingerInfo* old = it->second;
        if (old->mOwner == nullptr) {
            if (Widget* w = _offerFinger(fingerId, old, true)) {
                old->mOwner = w;
                old->mState = FingerInfo::FS_RESTING;
                mHandler->handleFocus(w, FE_FINGER_DOWN);
            }
        }
        // The handler may have dropped the record.
        it = mFingers.find(fingerId);
        if (it != mFingers.end()) {
            std::unique_ptr<FingerInfo> record(it->second);
            mFingers.erase(it);
            if (Widget* owner = record->mOwner) {
                owner->releaseFingerUp(fingerId, record.get());
                mHandler->handleFocus(owner, FE_FINGER_UP);
            }
        }
    }

    // Only recorded here: widgets are offered the finger in the next update, or in touchUp if it
    // lifts sooner.
    auto* record = new FingerInfo();
    record->mState = FingerInfo::FS_NEW;
    record->mPosition = position;
    record->mLastPosition = position;
    FingerInfo*& slot = mFingers[fingerId];
    delete slot; // null, unless a handler above recorded this id again
    slot = record;
}

void WidgetManager::touchMoved(int fingerId, Vector2 position, Vector2 /*lastPosition*/)
{
    if (!mActive) return;
    const auto it = mFingers.find(fingerId);
    if (it == mFingers.end()) {
        Log::errorf("touchMoved ERROR - moved finger not found in map! %d", fingerId);
        return;
    }
    FingerInfo* f = it->second;
    f->mPosition = position;
    // A new finger stays new however far it moves before the next update, so it is still offered
    // as a press, at its latest position.
    if (f->mState != FingerInfo::FS_NEW) f->mState = FingerInfo::FS_MOVED;
}

void WidgetManager::touchUp(int fingerId, Vector2 /*position*/)
{
    if (!mActive) return;
    auto it = mFingers.find(fingerId);
    if (it == mFingers.end()) return;
    // Lifted before any update saw it (a click shorter than a frame): it is
    // offered as the new finger it was first, so the tap still presses.
    FingerInfo* lifted = it->second;
    // In customize mode a short tap must not press the widget being arranged, so it is dropped
    // unoffered.
    if (lifted->mState == FingerInfo::FS_NEW && lifted->mOwner == nullptr && !mCustomizeMode) {
        lifted->mState = FingerInfo::FS_RESTING;
        if (Widget* w = _offerFinger(fingerId, lifted, true)) {
            lifted->mOwner = w;
            mHandler->handleFocus(w, FE_FINGER_DOWN);
        }
        // The handler may have dropped the record.
        it = mFingers.find(fingerId);
        if (it == mFingers.end()) return;
    }
    // Out of the map before anyone hears of it, so a handler cannot reach it.
    std::unique_ptr<FingerInfo> record(it->second);
    mFingers.erase(it);
    // A finger that nobody holds goes without any notice. The record lives until the function
    // returns, so the owner can still read it in its release call.
    if (Widget* owner = record->mOwner) {
        owner->releaseFingerUp(fingerId, record.get());
        mHandler->handleFocus(owner, FE_FINGER_UP);
    }
}

// Plays a whole tap at the widget's position. The finger lives on the stack and never enters the
// map, so getFingerInfo() and holdsFinger() do not see it. True means the widget accepted the
// press, even if the handler then removed it.
bool WidgetManager::pressWidget(Widget* widget)
{
    if (!mActive || mCustomizeMode || widget == nullptr || !widget->isVisible() || !_isRegistered(widget)) return false;
    FingerInfo finger;
    finger.mState = FingerInfo::FS_RESTING;
    finger.mPosition = widget->getPosition();
    finger.mLastPosition = finger.mPosition;
    if (!widget->acceptNewFingerDown(kKeyFinger, &finger)) return false;
    finger.mOwner = widget;
    const unsigned removals = mRemovals;
    mHandler->handleFocus(widget, FE_FINGER_DOWN);
    // The handler may have removed it.
    if (removals != mRemovals && !_isRegistered(widget)) return true;
    widget->releaseFingerUp(kKeyFinger, &finger);
    mHandler->handleFocus(widget, FE_FINGER_UP);
    return true;
}

// Sets the focus without telling the handler; _focusByKey does both. Null clears it.
void WidgetManager::setKeyFocus(Widget* widget)
{
    mKeyFocus = widget;
    if (widget != nullptr) widget->keyFocusEntered();
}

// The stored widget is kept while it cannot take the focus and only reported as null, so the focus
// comes back by itself once it can again.
Widget* WidgetManager::getKeyFocus() const
{
    return mKeyFocus != nullptr && mKeyFocus->canTakeKeyFocus() ? mKeyFocus : nullptr;
}

// Controls and boxes are filled in step, so an index returned by readingOrder for a box also picks
// its control.
std::vector<Widget*> WidgetManager::getKeyFocusOrder() const
{
    std::vector<Widget*> controls;
    std::vector<AABB> boxes;
    for (const auto& entry : mWidgets) {
        if (!entry.second->canTakeKeyFocus()) continue;
        controls.push_back(entry.second);
        boxes.push_back(entry.second->getAABB());
    }
    std::vector<Widget*> ordered;
    ordered.reserve(controls.size());
    for (std::size_t i : KeyFocusFinder::readingOrder(boxes)) ordered.push_back(controls[i]);
    return ordered;
}

void WidgetManager::_focusByKey(Widget* widget)
{
    setKeyFocus(widget);
    mHandler->handleKeyFocus(widget);
}

// True only when this call has placed the focus. The preferred widget is looked up in the registry
// before it is read, so a stale pointer is passed over.
bool WidgetManager::showKeyFocus(Widget* preferred)
{
    if (getKeyFocus() != nullptr) return false;
    if (preferred != nullptr && _isRegistered(preferred) && preferred->canTakeKeyFocus()) {
        _focusByKey(preferred);
        return true;
    }
    const std::vector<Widget*> controls = getKeyFocusOrder();
    if (controls.empty()) return false;
    _focusByKey(controls.front());
    return true;
}

bool WidgetManager::stepKeyFocus(int step)
{
    Widget* focus = getKeyFocus();
    if (focus == nullptr || step == 0) return false;
    const std::vector<Widget*> controls = getKeyFocusOrder();
    const auto at = std::find(controls.begin(), controls.end(), focus);
    if (at == controls.end() || controls.size() < 2) return false;
    const auto count = static_cast<long>(controls.size());
    // Wraps both ways. The inner remainder can be negative in C++, hence the added count: with 3
    // controls, stepping -1 from index 0 gives (-1 % 3 + 3) % 3 = 2, the last one.
    const long next = ((at - controls.begin() + step) % count + count) % count;
    _focusByKey(controls[static_cast<std::size_t>(next)]);
    return true;
}

bool WidgetManager::moveKeyFocus(KeyMove move)
{
    Widget* focus = getKeyFocus();
    if (focus == nullptr) return false;
    // The focused widget has first claim on the key, and the focus moves only when it declines.
    // The handler is told even though the focus stays.
    if (focus->keyMove(move)) {
        mHandler->handleKeyFocus(focus);
        return true;
    }
    // In list mode up and down follow the reading order and wrap at the ends; the other moves
    // still go by position.
    if (mKeyFocusList && (move == KeyMove::Up || move == KeyMove::Down)) {
        return stepKeyFocus(move == KeyMove::Down ? 1 : -1);
    }
    std::vector<Widget*> others;
    std::vector<AABB> boxes;
    for (Widget* w : getKeyFocusOrder()) {
        // The focused widget is left out, or it could be picked as its own neighbour.
        if (w == focus) continue;
        others.push_back(w);
        boxes.push_back(w->getAABB());
    }
    const std::size_t best = KeyFocusFinder::nearest(focus->getKeyFocusBox(), move, boxes);
    if (best == KeyFocusFinder::kNone) return false;
    _focusByKey(others[best]);
    return true;
}

bool WidgetManager::pressKeyFocus()
{
    Widget* focus = getKeyFocus();
    return focus != nullptr && focus->keyPress();
}

AABB WidgetManager::keyFocusFrameBox(const AABB& focusBox)
{
    const Vector2 size = focusBox.getSize();
    // Grows by 22 percent of the shorter side, at least 3 units. A 100 by 40 box grows by 8.8 on
    // each side to 117.6 by 57.6; a 10 by 10 box would give 2.2 and gets 3.
    const float grow = std::max(3.0f, 0.22f * std::min(size.X, size.Y));
    return AABB(focusBox.Min - Vector2(grow, grow), focusBox.Max + Vector2(grow, grow));
}

void WidgetManager::update(float dt)
{
    if (!mActive) return;
    if (mCustomizeMode) {
        updateCustomize();
        return;
    }

    // Passes over the fingers step by id, not by iterator: a handler may
    // remove records (with the widgets that hold them) or clear them all.
    // Within a step nothing touches a record after its handler call.
    for (auto it = mFingers.begin(); it != mFingers.end();) {
        const int id = it->first;
        if (it->second->mOwner != nullptr) _updateHeldFinger(id, it->second);
        it = mFingers.upper_bound(id);
    }
    // Runs after the held fingers, so a moved finger released by one widget above can enter
    // another in the same frame. It is still marked moved, which the offer requires.
    for (auto it = mFingers.begin(); it != mFingers.end();) {
        const int id = it->first;
        if (it->second->mOwner == nullptr) _updateFreeFinger(id, it->second);
        it = mFingers.upper_bound(id);
    }

    // The walk's next entry moves on when a handler removes it.
    mWalking = true;
    for (auto it = mWidgets.begin(); it != mWidgets.end(); it = mWalkNext) {
        // Taken before the widget or the handler runs, since either may lead to this entry being
        // erased; _destroyEntry then corrects mWalkNext if that entry goes too.
        mWalkNext = std::next(it);
        Widget* w = it->second;
        if (!w->isVisible()) continue;
        mRet.clear();
        if (w->update(dt, mRet)) mHandler->handleEvent(w->getId(), mRet, w);
    }
    mWalking = false;
    mWalkNext = mWidgets.end();

    // Motion is settled only after the widgets have updated, so they can still compare the last
    // position with the current one. New fingers recorded by a handler stay new for the next
    // update.
    for (auto& f : mFingers) {
        if (f.second->mState == FingerInfo::FS_MOVED) {
            f.second->mLastPosition = f.second->mPosition;
            f.second->mState = FingerInfo::FS_RESTING;
        }
    }
}

void WidgetManager::_updateHeldFinger(int fingerId, FingerInfo* finger)
{
    Widget* owner = finger->mOwner;
    const bool inside = owner->getAABB().contains(finger->mPosition);
    if (finger->mState == FingerInfo::FS_RESTING) {
        // A finger at rest can end up outside when the widget itself moves or changes its box.
        if (!inside) {
            _fingerLeft(fingerId, finger);
        } else if (owner->releaseFingerStayed(fingerId, finger)) {
            finger->mOwner = nullptr;
            mHandler->handleFocus(owner, FE_FINGER_STAYED_RELEASED);
        }
        return;
    }
    if (finger->mState != FingerInfo::FS_MOVED) return;

    // Take-over: only by a widget with a strictly smaller priority number.
    auto ownerEntry = mWidgets.begin();
    while (ownerEntry != mWidgets.end() && ownerEntry->second != owner) ++ownerEntry;
    if (ownerEntry != mWidgets.end()) {
        // The map is sorted, so the walk stops at the owner's priority: an owner at 5 can lose the
        // finger to a widget at 4, but not to another at 5.
        for (auto it = mWidgets.begin(); it != mWidgets.end() && it->first < ownerEntry->first; ++it) {
            Widget* candidate = it->second;
            if (!candidate->isVisible() || !candidate->getAABB().contains(finger->mPosition)) continue;
            if (!candidate->acceptNewFingerEntered(fingerId, finger)) continue;
            // The candidate has already accepted, so the finger is never without an owner in
            // between. The new owner is stored before the handler hears of the loss.
            owner->notifyFingerLost(fingerId, finger);
            finger->mOwner = candidate;
            const unsigned removals = mRemovals;
            mHandler->handleFocus(owner, FE_FINGER_LOST);
            // The handler may have removed the candidate during the first call, and must not then
            // be given a deleted widget.
            if (removals == mRemovals || _isRegistered(candidate)) mHandler->handleFocus(candidate, FE_FINGER_ENTERED);
            return;
        }
    }

    if (!inside) {
        _fingerLeft(fingerId, finger);
    } else if (owner->releaseFingerMoved(fingerId, finger)) {
        finger->mOwner = nullptr;
        mHandler->handleFocus(owner, FE_FINGER_MOVED_RELEASED);
    }
}

void WidgetManager::_fingerLeft(int fingerId, FingerInfo* finger)
{
    Widget* owner = finger->mOwner;
    // On false the owner keeps the finger although it is outside.
    if (owner->releaseFingerLeft(fingerId, finger)) {
        // Cleared before the handler runs, because the handler may remove the widget and the
        // record must not be touched afterwards.
        finger->mOwner = nullptr;
        mHandler->handleFocus(owner, FE_FINGER_LEFT);
    }
}

void WidgetManager::_updateFreeFinger(int fingerId, FingerInfo* finger)
{
    if (finger->mState == FingerInfo::FS_NEW) {
        // Accepted or not, the finger is resting from now on: one that nobody
        // took is offered again only after it moves.
        finger->mState = FingerInfo::FS_RESTING;
        if (Widget* w = _offerFinger(fingerId, finger, true)) {
            finger->mOwner = w;
            mHandler->handleFocus(w, FE_FINGER_DOWN);
        }
    } else if (finger->mState == FingerInfo::FS_MOVED) {
        if (Widget* w = _offerFinger(fingerId, finger, false)) {
            finger->mOwner = w;
            mHandler->handleFocus(w, FE_FINGER_ENTERED);
        }
    }
}

void WidgetManager::updateCustomize()
{
    const AABB bounds(Vector2::Zero, mScreenSize);
    for (auto& entry : mFingers) {
        FingerInfo* f = entry.second;
        if (f->mState == FingerInfo::FS_NEW) {
            // A finger that finds nothing stays new, so sliding onto a widget picks it up.
            for (auto& w : mWidgets) {
                Widget* widget = w.second;
                if (!widget->isCustomizable() || !widget->isVisible() || !widget->getAABB().contains(f->mPosition)) {
                    continue;
                }
                f->mOwner = widget;
                f->mState = FingerInfo::FS_RESTING;
                // Remembers where the widget was grabbed so that it does not jump to the finger.
                // Grabbed at (110, 55) with its position at (100, 50), it keeps (10, 5); a finger
                // at (150, 60) then asks for (140, 55).
                mDragOffsets[widget] = f->mPosition - widget->getPosition();
                // Picking up a widget is enough to stop the trembling, even if it is never moved.
                mLayoutChanged = true;
                break;
            }
        } else if (f->mState == FingerInfo::FS_MOVED && f->mOwner != nullptr) {
            const auto offset = mDragOffsets.find(f->mOwner);
            if (offset == mDragOffsets.end()) continue;
            // The state stays moved: a frame without motion places it on the same spot again.
            f->mOwner->setPosition(_snapWidget(f->mOwner, f->mPosition - offset->second, bounds));
            mLayoutChanged = true;
        }
    }
}

// The position is taken as the widget's centre. Each axis is handled alone, with the lower edge
// tried before the upper one.
Vector2 WidgetManager::_snapWidget(Widget* widget, Vector2 target, AABB bounds)
{
    Vector2 result = target;
    const Vector2 size = widget->getSize();

    // Leaves a gap of 4 between edge and bounds. For a width of 100 this is 54, so in bounds from
    // 0 to 800 a target of 60 snaps to 54 and one of 740 to 746.
    const float padX = 4.0f + size.X * 0.5f;
    if (withinSnap(target.X - (bounds.Min.X + padX))) {
        result.X = bounds.Min.X + padX;
    } else if (withinSnap(target.X - (bounds.Max.X - padX))) {
        result.X = bounds.Max.X - padX;
    }
    const float padY = 4.0f + size.Y * 0.5f;
    if (withinSnap(target.Y - (bounds.Min.Y + padY))) {
        result.Y = bounds.Min.Y + padY;
    } else if (withinSnap(target.Y - (bounds.Max.Y - padY))) {
        result.Y = bounds.Max.Y - padY;
    }

    // Limits the centre, not the edges, so a widget can be pushed half off the screen but no
    // further.
    result.X = std::min(std::max(result.X, bounds.Min.X), bounds.Max.X);
    result.Y = std::min(std::max(result.Y, bounds.Min.Y), bounds.Max.Y);
    return result;
}

// Entering and leaving both drop all fingers, so a press cannot turn into a drag or the reverse. A
// finger still on the screen counts again only after a new touchDown.
void WidgetManager::setCustomizeMode(bool on)
{
    mCustomizeMode = on;
    _clearFingers();
    mDragOffsets.clear();
    mLayoutChanged = false;
}

void WidgetManager::_clearFingers()
{
    // Out of the map first: a widget hearing of its loss cannot reach the records.
    Fingers fingers;
    fingers.swap(mFingers);
    for (auto& f : fingers) {
        if (f.second->mOwner != nullptr) f.second->mOwner->notifyFingerLost(f.first, f.second);
        delete f.second;
    }
    // Every widget is reset, whether it held a finger or not. The handler is not told of any of
    // this.
    for (auto& w : mWidgets) w.second->reset();
}

// One more than the highest layer seen: a widget on layer 3 raises the count to 4. It never
// shrinks when widgets are removed.
void WidgetManager::updateLayerCount(int layer)
{
    if (mLayerCount <= layer) mLayerCount = layer + 1;
}

void WidgetManager::_drawWidget(SpriteBatch& batch, Widget* widget)
{
    // Trembling marks what can be dragged, and ends for all widgets with the first pick-up.
    const bool trembles = mCustomizeMode && !mLayoutChanged && widget->isCustomizable();
    const Vector2 offset = trembles ? jitter() : Vector2::Zero;
    widget->drawMe(batch, offset);
    // Drawn right after its widget, so drawAll and drawLayer both include it. The frame does not
    // take the trembling offset.
    if (widget == mKeyFocus) drawKeyFocusFrame(batch);
    // Over the widget and its text; it trembles with it.
    if (const KeyCap* key = widget->getKeyCap()) {
        key->draw(batch, static_cast<unsigned char>(widget->getLayer() + 2), widget->getPosition() + offset,
                  widget->getSize());
    }
}

void WidgetManager::drawKeyFocusFrame(SpriteBatch& batch)
{
    Widget* widget = getKeyFocus();
    // Goes through getKeyFocus(), so a stored focus that cannot take keys at the moment gets no
    // frame.
    if (widget == nullptr || !mKeyFocusPicture || !widget->isKeyFocusFramed()) return;
    // Over the widget, round it: the widget's own picture shows through.
    const AABB frame = keyFocusFrameBox(widget->getKeyFocusBox());
    // The layer plus 2 has to fit an unsigned char, so widget layers must stay at 253 or below.
    batch.drawThreeSlice(static_cast<unsigned char>(widget->getLayer() + 2), mKeyFocusPicture, frame.getCenter(),
                         frame.getSize(), frame.getSize().Y * 0.5f, Color(242, 155, 56, 255));
}

void WidgetManager::drawAll(SpriteBatch& batch)
{
    for (auto& entry : mWidgets) {
        if (entry.second->isVisible()) _drawWidget(batch, entry.second);
    }
}

// Draws the visible widgets of one layer, in priority order.
void WidgetManager::drawLayer(SpriteBatch& batch, int layer)
{
    for (auto& entry : mWidgets) {
        if (entry.second->isVisible() && entry.second->getLayer() == layer) _drawWidget(batch, entry.second);
    }
}

} // namespace Orvane
