#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Platform/EventHandler.h"
#include "Platform/TouchHandler.h"

namespace Platform {

// Turns mouse and touch-screen events into touches in view points. The left
// mouse button is finger 0; each touch-screen finger gets the smallest free
// id from 1 up, kept until it lifts. The picture lies in the window as
// Letterbox places it: a press on a bar beside it goes nowhere, while a finger
// pressed on the picture is followed onto the bars until it lifts. When the
// window loses focus or is hidden every finger down is cancelled at its last
// position.
class TouchInput : public EventHandler {
public:
    static constexpr int kMouseFinger = 0;

    // windowSize: the window's size in window coordinates; later changes come
    // from the window's resize events. pointSize: the picture in points.
    TouchInput(TouchHandler& handler, const Orvane::Vector2& windowSize, const Orvane::Vector2& pointSize);

    // Whether a touch screen is present (a touch device of the screen
    // itself; a touchpad is none).
    static bool touchScreenPresent();

    void handleEvent(const SDL_Event& event) override;
    // Ends every finger down with touchesCancelled.
    void cancelAll();

    std::size_t getFingerCount() const { return mFingers.size(); }
    void setWindowSize(const Orvane::Vector2& size) { mWindowSize = size; }

private:
    struct Finger {
        int id;
        bool mouse;
        std::int64_t touchDevice;
        std::int64_t touchFinger;
        Orvane::Vector2 position;
    };

    Orvane::Vector2 _toPoints(float windowX, float windowY) const;
    Finger* _findMouse();
    Finger* _findTouch(std::int64_t device, std::int64_t finger);
    int _freeTouchId() const;
    void _begin(Finger finger);
    void _move(Finger& finger, const Orvane::Vector2& position);
    void _end(Finger* finger);

    TouchHandler& mHandler;
    Orvane::Vector2 mWindowSize;
    Orvane::Vector2 mPointSize;
    std::vector<Finger> mFingers;
};

} // namespace Platform
