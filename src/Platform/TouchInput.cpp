/*
 * Tracks the pressed fingers in one list and reports each change to the handler in picture points.
 * handleEvent converts positions, finds the finger concerned and passes it to _begin, _move or
 * _end; motion or release without a tracked finger is ignored. Each of these updates the list
 * before calling the handler, so the handler may call back into this object. Window events keep
 * the size used for conversion current and cancel fingers.
 */
#include "Platform/TouchInput.h"

#include <algorithm>

#include <SDL.h>

#include "Platform/Letterbox.h"

namespace Platform {

using Orvane::Vector2;

TouchInput::TouchInput(TouchHandler& handler, const Vector2& windowSize, const Vector2& pointSize)
    : mHandler(handler), mWindowSize(windowSize), mPointSize(pointSize)
{
}

bool TouchInput::touchScreenPresent()
{
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) {
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    }
    return false;
}

Vector2 TouchInput::_toPoints(float windowX, float windowY) const
{
    return Letterbox::toPicture(Vector2(windowX, windowY), mPointSize, mWindowSize);
}

TouchInput::Finger* TouchInput::_findMouse()
{
    auto it = std::find_if(mFingers.begin(), mFingers.end(), [](const Finger& f) { return f.mouse; });
    return it == mFingers.end() ? nullptr : &*it;
}

TouchInput::Finger* TouchInput::_findTouch(std::int64_t device, std::int64_t finger)
{
    auto it = std::find_if(mFingers.begin(), mFingers.end(), [&](const Finger& f) {
        return !f.mouse && f.touchDevice == device && f.touchFinger == finger;
    });
    return it == mFingers.end() ? nullptr : &*it;
}

int TouchInput::_freeTouchId() const
{
    // With ids 1 and 3 taken this returns 2. The mouse's id is skipped even when no button is
    // down.
    for (int id = kMouseFinger + 1;; ++id) {
        const bool used = std::any_of(mFingers.begin(), mFingers.end(), [id](const Finger& f) { return f.id == id; });
        if (!used) return id;
    }
}

void TouchInput::_begin(Finger finger)
{
    mFingers.push_back(finger);
    mHandler.touchesBegan({Touch{finger.id, finger.position, finger.position}});
}

void TouchInput::_move(Finger& finger, const Vector2& position)
{
    // Built before the stored position is overwritten, since that is the touch's previous
    // position. The finger is not used after the handler call, which may empty the list through
    // cancelAll.
    const Touch touch{finger.id, position, finger.position};
    finger.position = position;
    mHandler.touchesMoved({touch});
}

void TouchInput::_end(Finger* finger)
{
    // The values are copied out first because the erase invalidates the pointer. The pointer must
    // point into mFingers: its offset from data() gives the element to remove.
    const Touch touch{finger->id, finger->position, finger->position};
    mFingers.erase(mFingers.begin() + (finger - mFingers.data()));
    mHandler.touchesEnded({touch});
}

void TouchInput::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
        // A second press without a release keeps the first finger, unlike a repeated touch below,
        // which ends the old contact and starts another.
        if (_findMouse() != nullptr) return;
        {
            const Vector2 p = _toPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            // A press off the picture stores no finger, so the drag and release that follow it
            // find nothing and are ignored too.
            if (Letterbox::onPicture(p, mPointSize)) _begin(Finger{kMouseFinger, true, 0, 0, p});
        }
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) return;
        if (Finger* f = _findMouse()) {
            _move(*f, _toPoints(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        }
        return;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
        if (Finger* f = _findMouse()) {
            // The release point becomes the reported end. _end gives it as the previous position
            // as well, so a jump since the last motion does not show in that touch.
            f->position = _toPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            _end(f);
        }
        return;
    case SDL_FINGERDOWN: {
        // This id marks touches SDL makes from the mouse. Motion and release need no such check,
        // because a finger never begun is never found.
        if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
        // SDL gives touch positions as fractions of the window, so they are scaled to window
        // coordinates first: x 0.5 in a window 960 wide is 480.
        const Vector2 p = _toPoints(event.tfinger.x * mWindowSize.X, event.tfinger.y * mWindowSize.Y);
        if (Finger* f = _findTouch(event.tfinger.touchId, event.tfinger.fingerId)) {
            // A second down without an up: the first contact ended unseen.
            _end(f);
        }
        // The id is chosen after any stale contact has been removed, so the new contact may get
        // the same number again.
        if (Letterbox::onPicture(p, mPointSize))
            _begin(Finger{_freeTouchId(), false, event.tfinger.touchId, event.tfinger.fingerId, p});
        return;
    }
    case SDL_FINGERMOTION:
        if (Finger* f = _findTouch(event.tfinger.touchId, event.tfinger.fingerId)) {
            _move(*f, _toPoints(event.tfinger.x * mWindowSize.X, event.tfinger.y * mWindowSize.Y));
        }
        return;
    case SDL_FINGERUP:
        if (Finger* f = _findTouch(event.tfinger.touchId, event.tfinger.fingerId)) {
            f->position = _toPoints(event.tfinger.x * mWindowSize.X, event.tfinger.y * mWindowSize.Y);
            _end(f);
        }
        return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            mWindowSize = Vector2(static_cast<float>(event.window.data1), static_cast<float>(event.window.data2));
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            // Releases may not arrive once the window is out of use, and fingers left in the list
            // would stay pressed.
            cancelAll();
            return;
        default:
            return;
        }
    default:
        return;
    }
}

void TouchInput::cancelAll()
{
    if (mFingers.empty()) return;
    std::vector<Touch> touches;
    for (const Finger& f : mFingers) touches.push_back(Touch{f.id, f.position, f.position});
    // Emptied before the handler is told: a nested cancelAll then returns at once, and late motion
    // or release events for these fingers are ignored. The handler gets all of them in one call.
    mFingers.clear();
    mHandler.touchesCancelled(touches);
}

} // namespace Platform
