#pragma once

#include <cstdint>
#include <functional>

#include "Platform/EventHandler.h"
#include "Platform/TimerQueue.h"

struct _SDL_GameController;

namespace Platform {

class Clock;

// A reading in units of gravity, in the axes of a phone held in landscape with
// its home side on the left: x down the screen, y to the right, z out of the
// screen. Lying flat, face up: (0, 0, -1); right side lowered: y > 0.
struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = -1.0;
};

// Tilt for a machine without a built-in accelerometer. Sources, best first: a
// game controller's accelerometer; else its left stick; else the left and
// right arrow keys (or A and D), which ramp the tilt up while held and back
// when released. When its controller is unplugged another one takes over.
// While a delegate is set the reading is sampled on a repeating timer (every
// update interval, 1/30 s by default) and handed to it.
class Accelerometer : public EventHandler {
public:
    enum class Source { Keys, Stick, Controller };

    static constexpr double kDefaultUpdateInterval = 1.0 / 30.0;
    // Stick fully over or a key held long enough: the picture tilted this far (radians).
    static constexpr double kMaxTiltRadians = 0.5;
    // Keys move the tilt by this much per second.
    static constexpr double kKeyRampRadiansPerSec = 2.0;
    // Stick values inside this fraction of full travel count as centred.
    static constexpr double kStickDeadZone = 0.15;

    using Delegate = std::function<void(const Acceleration&)>;

    explicit Accelerometer(TimerQueue& timers);
    ~Accelerometer() override;

    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    // Seconds between readings; values of 0 or less are ignored.
    void setUpdateInterval(double seconds);
    double getUpdateInterval() const { return mUpdateInterval; }
    // An empty delegate stops the readings.
    void setDelegate(Delegate delegate);
    bool hasDelegate() const { return static_cast<bool>(mDelegate); }

    void handleEvent(const SDL_Event& event) override;

    // The reading of this moment; moves the key ramp on by the time since the last call.
    Acceleration sample();
    Source getSource() const;

private:
    void _schedule();
    void _openController(int deviceIndex);
    void _closeController();

    TimerQueue& mTimers;
    TimerQueue::TimerId mTimer = 0;
    Delegate mDelegate;
    double mUpdateInterval = kDefaultUpdateInterval;

    _SDL_GameController* mController = nullptr;
    std::int32_t mControllerId = -1;  // joystick instance id
    bool mHasSensorReading = false;
    float mSensor[3] = {0.0f, 0.0f, 0.0f};  // m/s^2, the controller's axes
    double mStickX = 0.0;                     // -1 .. 1

    bool mLeftKey = false;
    bool mRightKey = false;
    double mKeyTilt = 0.0;  // radians
    std::uint64_t mLastSample = 0;
    bool mSampled = false;
};

} // namespace Platform
