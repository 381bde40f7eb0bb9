// Program entry of plonko3: opens the window, runs the frame loop until the
// window is closed (or for a given number of fixed-step frames) and exits.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Classes/DeviceHelpers.h"
#include "Classes/EAGLView.h"
#include "Classes/Plonko3ViewController.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/Accelerometer.h"
#include "Platform/AppPaths.h"
#include "Platform/FakeClock.h"
#include "Platform/GLWindow.h"
#include "Platform/LaunchOptions.h"
#include "Platform/MainLoop.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PngWriter.h"
#include "Platform/SdlSystem.h"
#include "Platform/TimerQueue.h"
#include "Platform/TouchInput.h"
#include "Plonko/GameSettings.h"

namespace {

// A fixed-step run starts its clock well away from 0, as a host clock would be.
constexpr std::uint64_t kFixedStepClockStart = 1000000000000ULL;  // 1000 s in nanoseconds

bool setUpFolders(const Platform::LaunchOptions& options)
{
    const std::string bundle = Platform::AppPaths::bundleFolder();
    Plonko::GameSettings::ContentBasePath = bundle + "/Content";
    Orvane::PlatformManager::getInstancePtr()->setBasePath(bundle + "/");

    std::string user = options.userFolder.empty() ? Platform::AppPaths::userDataFolder()
                                                  : Platform::AppPaths::absolute(options.userFolder);
    std::string error;
    if (user.empty() || !Platform::AppPaths::makeFolder(user, error)) {
        std::fprintf(stderr, "plonko3: no user folder %s\n", error.c_str());
        return false;
    }
    Plonko::GameSettings::UserStoreBasePath = user;
    std::printf("plonko3: content at %s, user folder %s\n", Plonko::GameSettings::ContentBasePath.c_str(),
                user.c_str());
    return true;
}

// Screens still on the stack when the window closes are exited and deleted.
void closeScreens()
{
    Orvane::ScreenManager::clearPrepScreens();
    while (Orvane::ScreenManager::getScreenCount() > 0) Orvane::ScreenManager::popScreen();
}

int runGame(const Platform::LaunchOptions& options)
{
    Platform::SdlSystem sdl;
    if (!setUpFolders(options)) return 1;
    DeviceHelpers::setScreenScale(options.scale);

    const bool fixedStep = options.frames > 0;
    Platform::MonotonicClock monotonic;
    Platform::FakeClock stepped(kFixedStepClockStart);
    const Platform::Clock& clock = fixedStep ? static_cast<const Platform::Clock&>(stepped) : monotonic;

    Platform::TimerQueue timers(clock);
    Platform::MainLoop loop(clock, timers, Platform::MainThreadQueue::getShared());
    loop.setPaced(!fixedStep);

    Platform::GLWindow window("Plonko 3", options.scale);
    EAGLView view(window);
    Platform::TouchInput touches(view, window.getWindowSize(), window.getPointSize());
    Platform::Accelerometer accelerometer(timers);
    loop.addEventHandler(&touches);
    loop.addEventHandler(&accelerometer);

    Plonko3ViewController controller(view, loop, accelerometer, clock);
    controller.awakeFromNib();
    if (!controller.getContext()) return 1;
    controller.viewDidLoad();
    controller.viewWillAppear();

    bool pictureFailed = false;
    loop.setAfterFrame([&](std::uint64_t frame) {
        if (options.pngFrame > 0 && frame == static_cast<std::uint64_t>(options.pngFrame)) {
            std::vector<std::uint8_t> rgba;
            std::string error = "no picture";
            if (!view.readPixels(rgba) ||
                !Platform::PngWriter::writeRgb(options.pngPath, view.getFramebufferWidth(),
                                               view.getFramebufferHeight(), rgba, error)) {
                std::fprintf(stderr, "plonko3: cannot write the picture: %s\n", error.c_str());
                pictureFailed = true;
            }
        }
        if (fixedStep) {
            if (frame >= static_cast<std::uint64_t>(options.frames)) loop.stop();
            stepped.advance(options.step);
        }
    });
    loop.run();

    controller.viewWillDisappear();
    closeScreens();
    return pictureFailed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    Platform::LaunchOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "plonko3: %s\n%s", error.c_str(), Platform::LaunchOptions::usage("plonko3").c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", Platform::LaunchOptions::usage("plonko3").c_str());
        return 0;
    }
    try {
        return runGame(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plonko3: %s\n", e.what());
        return 1;
    }
}
