/*
 * Checks the tilt readings that the accelerometer produces from keys, a controller stick or a
 * controller's motion sensor. Synthetic SDL events are queued, run() hands them to the
 * accelerometer, and a fake clock then drives the timer queue that delivers readings to the
 * delegate. No real time passes, so numbers of readings and ramps can be checked exactly. An event
 * that is pushed has no effect until the next run().
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerometer.h"
#include "Platform/FakeClock.h"
#include "Platform/TimerQueue.h"
#include "SdlEvents.h"

namespace AccelerometerTests {

using Platform::Acceleration;
using Platform::Accelerometer;
using namespace sdl_events;

namespace {

// The order of the members matters: the timers are built on the clock and the accelerometer on the
// timers, and members are initialised in the order they are declared.
class AccelerometerTest : public Queue {
protected:
    Platform::FakeClock clock{1000000000};
    Platform::TimerQueue timers{clock};
    Accelerometer accelerometer{timers};
    std::vector<Acceleration> readings;

    void listen()
    {
        accelerometer.setDelegate([this](const Acceleration& a) { readings.push_back(a); });
    }
    // Runs the timers for the given time in 1 ms steps, handing over queued events first.
    void run(double seconds)
    {
        pump(accelerometer);
        // Rounded, because a product such as 0.1 * 1000 may land just below a whole number and a
        // bare cast would then lose a step.
        const int steps = static_cast<int>(std::lround(seconds * 1000.0));
        for (int i = 0; i < steps; ++i) {
            clock.advance(0.001);
            timers.runDue();
        }
    }
    static SDL_Event axis(Uint8 which, Sint16 value)
    {
        SDL_Event e;
        // Clears the whole event first, so the fields not set below hold zero and not leftovers
        // from the stack.
        SDL_zero(e);
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = which;
        e.caxis.value = value;
        return e;
    }
    static SDL_Event sensor(float x, float y, float z)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_CONTROLLERSENSORUPDATE;
        e.csensor.sensor = SDL_SENSOR_ACCEL;
        e.csensor.data[0] = x;
        e.csensor.data[1] = y;
        e.csensor.data[2] = z;
        return e;
    }
};

} // namespace

TEST_F(AccelerometerTest, ReadingsArriveAtThirtyHertzOnlyWhileADelegateIsSet)
{
    run(1.0);
    EXPECT_TRUE(readings.empty());
    listen();
    run(1.0);
    EXPECT_EQ(readings.size(), 30u);

    accelerometer.setUpdateInterval(0.1);
    // The interval of 0.1 s stays in force, so the next second adds 10 readings to the 30 there
    // are.
    accelerometer.setUpdateInterval(0.0);  // ignored
    run(1.0);
    EXPECT_EQ(readings.size(), 40u);

    accelerometer.setDelegate(nullptr);
    run(1.0);
    EXPECT_EQ(readings.size(), 40u);
    // Removing the delegate also takes the timer out of the queue; it does not keep firing with
    // nobody to call.
    EXPECT_EQ(timers.size(), 0u);
}

TEST_F(AccelerometerTest, KeysRampTheTiltUpAndBack)
{
    listen();
    run(0.1);
    ASSERT_FALSE(readings.empty());
    EXPECT_DOUBLE_EQ(readings.back().y, 0.0) << "level at rest";
    EXPECT_DOUBLE_EQ(readings.back().z, -1.0);
    EXPECT_EQ(accelerometer.getSource(), Accelerometer::Source::Keys);

    push(key(SDL_KEYDOWN, SDLK_RIGHT));
    // Drops the level readings, so that front() below is the first one taken after the key went
    // down.
    readings.clear();
    run(1.0);
    for (std::size_t i = 1; i < readings.size(); ++i) ASSERT_GE(readings[i].y, readings[i - 1].y);
    const double full = std::sin(Accelerometer::kMaxTiltRadians);
    EXPECT_LT(readings.front().y, full / 2) << "a ramp, not a jump";
    EXPECT_NEAR(readings.back().y, full, 1e-12) << "held long enough: full tilt to the right";
    // x plays no part in a tilt to the side, so y and z alone must form a vector of length 1.
    EXPECT_NEAR(readings.back().y * readings.back().y + readings.back().z * readings.back().z, 1.0, 1e-12);

    // Both events are handed over together, and one second is long enough to swing from full right
    // to full left.
    push(key(SDL_KEYUP, SDLK_RIGHT));
    push(key(SDL_KEYDOWN, SDLK_LEFT));
    run(1.0);
    EXPECT_NEAR(readings.back().y, -full, 1e-12);

    // No key-up for the left key was sent, so only the loss of focus can bring the tilt back to
    // level.
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));  // the key-up would go elsewhere
    run(1.0);
    EXPECT_NEAR(readings.back().y, 0.0, 1e-12);
}

TEST_F(AccelerometerTest, StickOutranksKeysAndControllerSensorOutranksBoth)
{
    listen();
    // The key asks for right and the stick for left, so the sign of the reading shows which of
    // them won.
    push(key(SDL_KEYDOWN, SDLK_RIGHT));
    push(axis(SDL_CONTROLLER_AXIS_LEFTX, -32767));
    run(0.1);
    EXPECT_EQ(accelerometer.getSource(), Accelerometer::Source::Stick);
    EXPECT_NEAR(readings.back().y, -std::sin(Accelerometer::kMaxTiltRadians), 1e-9);

    push(axis(SDL_CONTROLLER_AXIS_LEFTY, 32767));  // other axes do not steer
    // The right key is still down from the start of the test, which is why the source falls back
    // to the keys.
    push(axis(SDL_CONTROLLER_AXIS_LEFTX, 2000));   // inside the dead zone: keys again
    run(0.1);
    EXPECT_EQ(accelerometer.getSource(), Accelerometer::Source::Keys);

    // Controller flat and still, then rolled right by 30 degrees.
    const double g = SDL_STANDARD_GRAVITY;
    // Lying flat, the sensor reports +g on its y axis, which has to come out as z = -1. The right
    // key is still held, so y = 0 also shows that the keys add nothing.
    push(sensor(0.0f, static_cast<float>(g), 0.0f));
    run(0.1);
    EXPECT_EQ(accelerometer.getSource(), Accelerometer::Source::Controller);
    EXPECT_NEAR(readings.back().x, 0.0, 1e-6);
    EXPECT_NEAR(readings.back().y, 0.0, 1e-6);
    EXPECT_NEAR(readings.back().z, -1.0, 1e-6);
    // A roll of 30 degrees splits gravity into sin 30 = 0.5 and cos 30 = sqrt(0.75). The sensor's
    // x of -g/2 becomes a reading of y = 0.5, and its y becomes z = -0.866, each divided by g with
    // the sign turned.
    push(sensor(static_cast<float>(-g * 0.5), static_cast<float>(g * std::sqrt(0.75)), 0.0f));
    run(0.1);
    EXPECT_NEAR(readings.back().y, 0.5, 1e-6) << "right side down reads as y > 0, as the keys do";
    EXPECT_NEAR(readings.back().z, -std::sqrt(0.75), 1e-6);
    // The sensor's third axis goes to the reading's x, again with the sign turned: -g gives 1.
    push(sensor(0.0f, 0.0f, static_cast<float>(-g)));  // top edge raised to upright
    run(0.1);
    EXPECT_NEAR(readings.back().x, 1.0, 1e-6);
}

} // namespace AccelerometerTests
