/*
 * Keeps the latest key, stick and sensor state from SDL events and turns it into a gravity reading
 * when one is asked for. Events only store values; sample() chooses a source and does the
 * arithmetic, called by the repeating timer or directly. The timer exists only while a delegate is
 * set, and changing the delegate or the interval replaces it. One controller is open at a time,
 * and closing it clears its stick and sensor state, so readings fall back to the keys.
 */
#include "Platform/Accelerometer.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "Platform/Clock.h"

namespace Platform {

namespace {

// A phone lying flat and rolled about its x axis by the angle.
Acceleration rolled(double radians)
{
    Acceleration a;
    a.x = 0.0;
    // The vector keeps length 1: at 0.5 radians y is about 0.48 and z about -0.88.
    a.y = std::sin(radians);
    a.z = -std::cos(radians);
    return a;
}

} // namespace

Accelerometer::Accelerometer(TimerQueue& timers) : mTimers(timers) {}

Accelerometer::~Accelerometer()
{
    // The timer's callback holds this object's address, so it must not outlive it.
    if (mTimer != 0) mTimers.cancel(mTimer);
    _closeController();
}

void Accelerometer::setUpdateInterval(double seconds)
{
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0.0)) return;
    mUpdateInterval = seconds;
    if (mDelegate) _schedule();
}

void Accelerometer::setDelegate(Delegate delegate)
{
    mDelegate = std::move(delegate);
    _schedule();
}

void Accelerometer::_schedule()
{
    // Cancelling first keeps at most one timer running; an id of 0 means none.
    if (mTimer != 0) mTimers.cancel(mTimer);
    mTimer = 0;
    if (!mDelegate) return;
    mTimer = mTimers.schedule(
        mUpdateInterval,
        [this]() {
            const Acceleration reading = sample();
            // The delegate may replace itself; call a copy.
            Delegate delegate = mDelegate;
            if (delegate) delegate(reading);
        },
        mUpdateInterval);
}

void Accelerometer::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = event.type == SDL_KEYDOWN;
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_LEFT || key == SDLK_a) mLeftKey = down;
        else if (key == SDLK_RIGHT || key == SDLK_d) mRightKey = down;
        return;
    }
    case SDL_WINDOWEVENT:
        // Key releases go to whichever window has the focus then.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) mLeftKey = mRightKey = false;
        return;
    case SDL_CONTROLLERDEVICEADDED:
        // Here the event carries a device index, while the removal event below carries an instance
        // id.
        if (mController == nullptr) _openController(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (event.cdevice.which != mControllerId) return;
        _closeController();
        // Another controller still plugged in takes over.
        for (int i = 0; i < SDL_NumJoysticks() && mController == nullptr; ++i) {
            if (SDL_IsGameController(i) && SDL_JoystickGetDeviceInstanceID(i) != event.cdevice.which) _openController(i);
        }
        return;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            // The axis reaches -32768, slightly past -1 after the division, hence the clamp.
            mStickX = std::clamp(event.caxis.value / 32767.0, -1.0, 1.0);
        }
        return;
    case SDL_CONTROLLERSENSORUPDATE:
        if (event.csensor.sensor == SDL_SENSOR_ACCEL) {
            std::copy(event.csensor.data, event.csensor.data + 3, mSensor);
            // Stays set until the controller is closed, so from the first reading on the sensor
            // outranks the stick.
            mHasSensorReading = true;
        }
        return;
    default:
        return;
    }
}

Accelerometer::Source Accelerometer::getSource() const
{
    if (mHasSensorReading) return Source::Controller;
    if (std::fabs(mStickX) > kStickDeadZone) return Source::Stick;
    return Source::Keys;
}

Acceleration Accelerometer::sample()
{
    const Clock& clock = mTimers.getClock();
    const std::uint64_t now = clock.now();
    // The first call, or a clock that has not advanced, gives 0; the unsigned subtraction would
    // otherwise wrap.
    const double dt = mSampled && now > mLastSample ? clock.toSeconds(now - mLastSample) : 0.0;
    mLastSample = now;
    mSampled = true;

    // Both keys held cancel out to a target of 0.
    const double target = ((mRightKey ? 1.0 : 0.0) - (mLeftKey ? 1.0 : 0.0)) * kMaxTiltRadians;
    const double step = kKeyRampRadiansPerSec * dt;
    // Moves towards the target without passing it: 1/30 s allows about 0.067 radians, so full tilt
    // takes 0.25 s. This runs whichever source is chosen below.
    mKeyTilt = mKeyTilt < target ? std::min(target, mKeyTilt + step) : std::max(target, mKeyTilt - step);

    switch (getSource()) {
    case Source::Controller: {
        // The controller reports the push against gravity (+y up when flat) in
        // m/s^2 with x right and z towards the player.
        const double g = SDL_STANDARD_GRAVITY;
        Acceleration a;
        a.x = -mSensor[2] / g;
        a.y = -mSensor[0] / g;
        // Lying flat, the sensor's y is about +9.81, which gives z = -1.
        a.z = -mSensor[1] / g;
        return a;
    }
    case Source::Stick:
        return rolled(mStickX * kMaxTiltRadians);
    case Source::Keys:
    default:
        return rolled(mKeyTilt);
    }
}

void Accelerometer::_openController(int deviceIndex)
{
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    mController = controller;
    // Removal events are matched against this id, since device indices shift as devices come and
    // go.
    mControllerId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL)) {
        SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE);
    }
}

void Accelerometer::_closeController()
{
    if (mController != nullptr) SDL_GameControllerClose(mController);
    mController = nullptr;
    mControllerId = -1;
    mHasSensorReading = false;
    mStickX = 0.0;
}

} // namespace Platform
