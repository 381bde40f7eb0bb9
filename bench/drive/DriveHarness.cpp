// Drives the default car (or the car file given) over the harness courses
// with scripted input and prints what it measured. Used to tune the car.
#include <cstdio>
#include <string>

#include "CarDriveScene.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"

using CarDrive::Course;

// Runs three independent experiments and prints what each one measured: a table with one row per
// course from driveCourse, then a reshape and a balloon trial. Each trial builds its own Scene on
// the flat course, so nothing carries over from one to the next. The optional arguments replace
// the car file and the curves folder. The exit status is 0 whatever the figures say.
int main(int argc, char** argv)
{
    const std::string content = PLONKO_CONTENT_DIR;
    const std::string carFile = argc > 1 ? argv[1] : content + "/Cars/8.car";
    const std::string curves = argc > 2 ? argv[2] : content + "/Curves";
    std::printf("car %s\n", carFile.c_str());
    std::printf("%-8s %8s %8s %6s %6s %8s %8s %8s %6s %8s\n", "course", "to50 s", "tilt deg", "flip", "tricks", "jump",
                "rest s", "top v", "area", "reached");
    for (Course c : {Course::Flat, Course::Bumpy, Course::Ramp, Course::Jump}) {
        const CarDrive::Figures f = CarDrive::driveCourse(c, carFile, curves);
        std::printf("%-8s %8.2f %8.1f %6s %6d %8.2f %8.2f %8.2f %6.2f %8.1f%s\n", CarDrive::courseName(c), f.timeTo50,
                    f.largestTilt, f.flipped ? "yes" : "no", f.tricks, f.jumpHeight, f.timeToRest, f.topSpeed,
                    f.smallestAreaRatio, f.reachedX, f.intact ? "" : "  BROKE");
    }

    // Reshape: stand, transform, stand; compare the chassis and tire sizes.
    {
        CarDrive::Scene s(Course::Flat, carFile, curves);
        // Frames without input let the car come to rest first, so the sizes and height read next
        // are its standing figures.
        for (int i = 0; i < 60; ++i) s.frame(0.0f, 0.0f);
        const auto size1 = s.chassisSize();
        const float r1 = s.tireRadius();
        const float y1 = s.position().Y;
        s.car().Transform();
        for (int i = 0; i < 120; ++i) s.frame(0.0f, 0.0f);
        const auto size2 = s.chassisSize();
        std::printf("reshape: chassis %.2f x %.2f -> %.2f x %.2f, tire radius %.2f -> %.2f, ride height +%.2f\n",
                    size1.X, size1.Y, size2.X, size2.Y, r1, s.tireRadius(), s.position().Y - y1);
        const float x0 = s.position().X;
        const float t0 = s.time();
        // Stays at -1 when the car doesn't cover 50 units within 30 s, so a printed -1.00 means
        // the distance was not reached.
        float t50 = -1.0f;
        // Both limits are relative to x0 and t0, because the scene's clock has already run through
        // the standing and the transform.
        while (s.time() - t0 < 30.0f) {
            s.frame(1.0f, 0.0f);
            if (s.position().X - x0 >= 50.0f) {
                t50 = s.time() - t0;
                break;
            }
        }
        std::printf("reshaped car: 50 units in %.2f s\n", t50);
    }

    // Balloon: inflate at rest, then push right with the drive input.
    {
        CarDrive::Scene s(Course::Flat, carFile, curves);
        for (int i = 0; i < 60; ++i) s.frame(0.0f, 0.0f);
        const auto p0 = s.position();
        s.car().inflateBalloon();
        // Starting from the resting height keeps the printed peak rise at 0 or more, even if the
        // chassis only sinks.
        float top = p0.Y;
        for (int i = 0; i < 90; ++i) {
            s.frame(0.0f, 0.0f);
            top = std::max(top, s.position().Y);
        }
        // p1 separates the two measurements: p1 - p0 is the rise without input, p2 - p1 the
        // sideways drift under drive. The printed text takes 90 frames as 1.8 s, which is 0.02 s a
        // frame.
        const auto p1 = s.position();
        for (int i = 0; i < 90; ++i) s.frame(1.0f, 0.0f);
        const auto p2 = s.position();
        s.car().deflateBalloon();
        for (int i = 0; i < 120; ++i) s.frame(0.0f, 0.0f);
        std::printf("balloon: scale %.2f, chassis rises %.2f in 1.8 s (%.2f at most), drifts %.2f right in 1.8 s, "
                    "after deflating at %.2f (inflated %s)\n",
                    s.car().mBalloon->mScaleAmount, p1.Y - p0.Y, top - p0.Y, p2.X - p1.X, s.position().Y - p0.Y,
                    s.car().mBalloon->getInflated() ? "yes" : "no");
    }
    return 0;
}
