// Program entry of plonko3: opens the window, runs the frame loop until the
// window is closed (or for a given number of fixed-step frames) and exits.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fstream>
#include <map>

#include <SDL.h>

#include "Classes/BackendBridge.h"
#include "Classes/ContentDownloads.h"
#include "Classes/DeviceHelpers.h"
#include "Classes/Plonko3AppDelegate.h"
#include "Classes/ScriptRunner.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Platform/DesktopCookieStore.h"
#include "Platform/DesktopHelper.h"
#include "Platform/DesktopImagePicker.h"
#include "Platform/DesktopWindowFollower.h"
#include "Platform/DisplayLink.h"
#include "Platform/LifeCycleEvents.h"
#include "Platform/LinkSocket.h"
#include "Platform/FixedImagePicker.h"
#include "Platform/LinuxSystemServices.h"
#include "Platform/UserDefaults.h"
#include "Platform/WindowPlacement.h"
#include "Classes/EAGLView.h"
#include "Classes/Plonko3ViewController.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/Accelerometer.h"
#include "Platform/AppPaths.h"
#include "Platform/CommandInput.h"
#include "Platform/FakeClock.h"
#include "Platform/GLWindow.h"
#include "Platform/LaunchOptions.h"
#include "Platform/MainLoop.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PngWriter.h"
#include "Platform/SdlSystem.h"
#include "Platform/SyntheticEvents.h"
#include "Platform/TimerQueue.h"
#include "Platform/TouchInput.h"
#include "Plonko/GameSettings.h"
#include "Plonko/UserFolderRoom.h"
#include "Plonko/Screens/ScreenId.h"
#include "Plonko/Screens/Screen_Splash.h"
#include "Platform/Configuration.h"
#include "Platform/HttpClient.h"
#include "Vexo/Analytics/VexoAnalytics.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "Vexo/Network/VexoDevice.h"
#include "Vexo/Network/VexoDownloadHelper.h"

namespace {

// A fixed-step run starts its clock well away from 0, as a host clock would be.
constexpr std::uint64_t kFixedStepClockStart = 1000000000000ULL;  // 1000 s in nanoseconds

const std::chrono::steady_clock::time_point gProgramStart = std::chrono::steady_clock::now();

double secondsSinceStart()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - gProgramStart).count();
}

// The offscreen and dummy drivers run tests and tools: nobody is there to
// answer an alert, and one shown on a display that happens to be set would
// hold the run for good.
bool drawsOffscreen()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// alerts: where a start that cannot go on tells the player why (null: the log only).
bool setUpFolders(const Platform::LaunchOptions& options, Platform::SystemServices* alerts)
{
    const std::string bundle = Platform::AppPaths::bundleFolder();
    Plonko::GameSettings::ContentBasePath = bundle + "/Content";
    Orvane::PlatformManager::getInstancePtr()->setBasePath(bundle + "/");

    std::string user = options.userFolder.empty() ? Platform::AppPaths::userDataFolder()
                                                  : Platform::AppPaths::absolute(options.userFolder);
    const std::size_t longestBelow =
        std::max(Plonko::UserFolderRoom::longestBelow(
                     Plonko::UserFolderRoom::contentLevels(Plonko::GameSettings::ContentBasePath)),
                 Plonko3ViewController::longestDocumentBelow());
    if (!Platform::AppPaths::makeUserFolder(user, alerts, longestBelow)) return false;
    Plonko::GameSettings::UserStoreBasePath = user;
    Orvane::Log::infof("plonko3: content at %s, user folder %s", Plonko::GameSettings::ContentBasePath.c_str(),
                user.c_str());
    return true;
}

// A backend on this machine (tests, the scripted runs) is reachable whatever
// the machine's network says.
bool isLoopbackHost(const std::string& host)
{
    return host.rfind("http://127.0.0.1", 0) == 0 || host.rfind("http://localhost", 0) == 0 ||
           host.rfind("http://[::1]", 0) == 0;
}

// The shared HTTP client is pumped by the loop's timers while they exist.
struct HttpTimers {
    explicit HttpTimers(Platform::TimerQueue& timers) { Platform::HttpClient::getShared().setTimerQueue(&timers); }
    ~HttpTimers() { Platform::HttpClient::getShared().setTimerQueue(nullptr); }
    HttpTimers(const HttpTimers&) = delete;
    HttpTimers& operator=(const HttpTimers&) = delete;
};

// The ids of the stack, bottom first, after the queued changes.
std::string stackLine()
{
    std::string line;
    for (int i = 0; i < Orvane::ScreenManager::getScreenCount(); ++i) {
        if (!line.empty()) line += " ";
        line += std::to_string(Orvane::ScreenManager::getScreenAt(i)->getName());
    }
    return line;
}

void dumpStack(const std::string& path, const std::string& when)
{
    if (path.empty()) return;
    std::ofstream out(path, std::ios::app);
    out << when << ": [" << stackLine() << "]\n";
}

// The main thread stands still until a file is at the path (a scripted
// run's hold-until): no event, timer or frame of the game runs meanwhile.
bool holdUntilFileIsThere(const std::string& path)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(ScriptRunner::kMaxHoldSeconds);
    Orvane::Log::infof("the script holds the game until %s is there", path.c_str());
    while (!Orvane::FileHelper::entryExists(path)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
    if (!sdl.hasDisplay() && options.frames <= 0 && options.pngPath.empty()) {
        // A window nobody sees would run until killed.
        std::fprintf(stderr, "plonko3: no display was found (is DISPLAY or WAYLAND_DISPLAY set?); "
                             "run it on a desktop, or with --frames or --png to draw offscreen\n");
        return 1;
    }
    Platform::LinuxSystemServices services;
    if (!setUpFolders(options, drawsOffscreen() ? nullptr : &services)) return 1;
    DeviceHelpers::setScreenScale(options.scale);

    ScriptRunner script;
    if (!options.scriptPath.empty()) {
        std::string error;
        if (!script.loadFile(options.scriptPath, error)) {
            std::fprintf(stderr, "plonko3: %s\n", error.c_str());
            return 2;
        }
    }

    // Links from "plonko3 --open-url" while this game runs.
    Platform::LinkSocket links;
    {
        std::string error;
        if (!links.listen(Platform::LinkSocket::defaultPath(Plonko::GameSettings::UserStoreBasePath), error))
            Orvane::Log::warningf("links from outside cannot reach this game: %s", error.c_str());
    }

    const bool fixedStep = options.isFixedStep();
    Platform::MonotonicClock monotonic;
    Platform::FakeClock stepped(kFixedStepClockStart);
    const Platform::Clock& clock = fixedStep ? static_cast<const Platform::Clock&>(stepped) : monotonic;

    Platform::TimerQueue timers(clock);
    HttpTimers httpTimers(timers);
    Platform::MainLoop loop(clock, timers, Platform::MainThreadQueue::getShared());
    // Frames are capped at 60 a second: the loop paces itself where there is no vertical sync.
    loop.setPaced(!fixedStep);

    // The user defaults first: they keep the window the player left.
    Platform::UserDefaults defaults(Plonko::GameSettings::UserStoreBasePath + "/defaults.plist");
    defaults.load();

    const Platform::WindowPlacement::Opening opening = Platform::WindowPlacement::opening(
        defaults, static_cast<int>(std::lround(Platform::GLWindow::kPointWidth * options.scale)),
        static_cast<int>(std::lround(Platform::GLWindow::kPointHeight * options.scale)), options.scaleGiven,
        Platform::WindowPlacement::desktopRoom());
    Platform::GLWindow window("Plonko 3", opening.width, opening.height, opening.fullScreen, opening.maximized);
    // F11 and Alt+Return; before the keys of the game, which leave them alone.
    Platform::WindowPlacement placement(window, defaults);
    loop.addEventHandler(&placement);
    EAGLView view(window);
    Platform::TouchInput touches(view, window.getWindowSize(), window.getPointSize());
    Platform::Accelerometer accelerometer(timers);
    // Keys and controller buttons; before the handlers a page adds later
    // (its own Escape), so that a key a page takes never reaches a screen too.
    Platform::CommandInput commands(view);
    loop.addEventHandler(&touches);
    loop.addEventHandler(&accelerometer);
    loop.addEventHandler(&commands);

    // The publisher backend: endpoints and keys from the configuration.
    VexoAppSettings::load(Plonko::GameSettings::UserStoreBasePath);
    // Whom https peers are checked against, when not the system's certificates (the tests' loopback backend).
    std::string trustedCAFile;
    if (Platform::Configuration::getValue(Plonko::GameSettings::UserStoreBasePath, "tls_ca_file", trustedCAFile))
        Platform::HttpClient::setTrustedCAFile(trustedCAFile);
    const bool backendIsLocal = isLoopbackHost(VexoAppSettings::values().apiHost);
    auto networkStatus = [&services, backendIsLocal] {
        const int status = services.networkStatus();
        return status == 0 && backendIsLocal ? 2 : status;
    };
    VexoDownloadHelper::Environment helperEnvironment;
    helperEnvironment.timers = &timers;
    helperEnvironment.mainQueue = &Platform::MainThreadQueue::getShared();
    helperEnvironment.allowed = [&defaults] { return defaults.getBool(VexoDownloadHelper::kUserDefaultKey); };
    helperEnvironment.networkStatus = networkStatus;
    helperEnvironment.trafficHost = VexoAppSettings::values().apiHost;
    VexoDownloadHelper downloadHelper(helperEnvironment);
    VexoDownloadHelper::setShared(&downloadHelper);
    struct SharedHelperReset {
        ~SharedHelperReset() { VexoDownloadHelper::setShared(nullptr); }
    } sharedHelperReset;

    VexoAnalytics::Environment analyticsEnvironment;
    analyticsEnvironment.defaults = &defaults;
    analyticsEnvironment.timers = &timers;
    analyticsEnvironment.cachesPath = Plonko::GameSettings::UserStoreBasePath + "/Caches";
    analyticsEnvironment.networkStatus = networkStatus;
    analyticsEnvironment.appVersion = PLONKO3_BUILD_VERSION;
    analyticsEnvironment.bundleIdentifier = VexoAppSettings::kApplicationIdentifier;
    analyticsEnvironment.model = DeviceHelpers::platform();
    analyticsEnvironment.machine = VexoDevice::machineIdentifier();
    VexoAnalytics::initWithAppKey(VexoAppSettings::analyticsKey(), VexoAppSettings::analyticsSecret(),
                                  analyticsEnvironment);
    struct AnalyticsEnd {
        ~AnalyticsEnd() { VexoAnalytics::shutdown(); }
    } analyticsEnd;

    // The splash's minimum time runs on the loop's clock, so a fixed-step run counts frames.
    Plonko::Screen_Splash::setClock([&clock] { return clock.nowSeconds(); });

    // A picture named at launch answers every pick (scripted runs); made
    // before the controller, which asks it until the end.
    std::unique_ptr<Platform::FixedImagePicker> fixedPicker;
    if (const std::string from = Platform::FixedImagePicker::sourceFromLaunch(options.pickImage); !from.empty())
        fixedPicker = std::make_unique<Platform::FixedImagePicker>(from, Platform::MainThreadQueue::getShared());

    // The desktop helper (web pages, their cookies, the picture chooser),
    // started at its first use; the pages lie over this window.
    const std::string cookieFile = Plonko::GameSettings::UserStoreBasePath + "/Cookies.txt";
    std::vector<std::string> helperArguments = {"--cookies", cookieFile};
    if (!trustedCAFile.empty()) {
        // The authority vouches for the backend's own hosts only, as it does for the game's connections.
        helperArguments.push_back("--tls-ca-file");
        helperArguments.push_back(trustedCAFile);
        const VexoAppSettings::Values& backendHosts = VexoAppSettings::values();
        for (const std::string& url : {backendHosts.apiHost, backendHosts.webHost, backendHosts.analyticsHost}) {
            std::string host;
            if (Platform::HttpClient::originOf(url, &host).empty()) continue;
            helperArguments.push_back("--backend-host");
            helperArguments.push_back(host);
        }
    }
    Platform::DesktopHelper desktopHelper(Platform::DesktopHelper::besideExecutable(), helperArguments,
                                          Platform::MainThreadQueue::getShared());
    Platform::DesktopWindowFollower windowFollower(window.getSdlWindow(), desktopHelper);
    loop.addEventHandler(&windowFollower);
    Platform::DesktopCookieStore cookieStore(desktopHelper, cookieFile);
    VexoBackendConnectionManager::setCookieStore(&cookieStore);
    struct CookieStoreReset {
        ~CookieStoreReset() { VexoBackendConnectionManager::setCookieStore(nullptr); }
    } cookieStoreReset;
    Platform::DesktopImagePicker desktopPicker(desktopHelper);

    Plonko3ViewController controller(view, loop, accelerometer, clock);
    // A text box's typing is not a command.
    commands.setTextInput(&controller.getTextInput());
    struct TypingDetach {
        Platform::CommandInput& c;
        ~TypingDetach() { c.setTextInput(nullptr); }
    } typingDetach{commands};
    controller.setServices(&services);
    controller.setDesktopHelper(&desktopHelper);
    // A picture given at launch is the fixed one; otherwise the player chooses on the desktop.
    controller.setImagePicker(fixedPicker ? static_cast<Platform::ImagePicker*>(fixedPicker.get()) : &desktopPicker);
    controller.setUserDefaults(&defaults);
    controller.setBundleVersion(PLONKO3_BUILD_VERSION);

    BackendBridge::Environment bridgeEnvironment;
    bridgeEnvironment.defaults = &defaults;
    bridgeEnvironment.networkStatus = networkStatus;
    bridgeEnvironment.userStorePath = Plonko::GameSettings::UserStoreBasePath;
    bridgeEnvironment.languageCode = services.preferredLanguage();
    controller.serveBackendBridge(bridgeEnvironment);
    BackendBridge backend(bridgeEnvironment);
    controller.setBackendBridge(&backend);
    struct BridgeDetach {
        Plonko3ViewController& c;
        ~BridgeDetach() { c.setBackendBridge(nullptr); }
    } bridgeDetach{controller};
    // Without a configured backend there is no user: the requests get their offline answers.
    if (VexoAppSettings::isConfigured()) backend.start();
    connectContentDownloads(backend, controller);
    Plonko3AppDelegate delegate(controller, defaults);
    delegate.initSettingsDefaults(PLONKO3_SHORT_VERSION, PLONKO3_BUILD_VERSION);
    Platform::LifeCycleEvents lifeCycle(delegate);
    loop.addEventHandler(&lifeCycle);

    controller.awakeFromNib();
    if (!controller.getContext()) return 1;
    controller.viewDidLoad();
    delegate.didFinishLaunching(options.openURL);
    controller.viewWillAppear();

    bool pictureFailed = false;
    std::map<int, Orvane::Vector2> fingers;
    ScriptRunner::Actions actions;
    actions.touch = [&](const std::string& kind, int finger, float x, float y) {
        const Orvane::Vector2 at(x, y);
        if (kind == "down") Orvane::ScreenManager::touchDown(finger, at);
        else if (kind == "move") Orvane::ScreenManager::touchMoved(finger, at, fingers.count(finger) ? fingers[finger] : at);
        else Orvane::ScreenManager::touchUp(finger, at);
        fingers[finger] = at;
    };
    actions.key = &Platform::SyntheticEvents::pushKey;
    actions.type = &Platform::SyntheticEvents::pushText;
    actions.focus = &Platform::SyntheticEvents::pushFocus;
    actions.controllerPlug = [](bool plugged) {
        if (plugged) Platform::SyntheticEvents::plugController();
        else Platform::SyntheticEvents::unplugController();
    };
    actions.controllerButton = [](const std::string& button, bool down) {
        Platform::SyntheticEvents::setControllerButton(button, down);
    };
    actions.controllerAxis = [](const std::string& axis, int value) {
        Platform::SyntheticEvents::setControllerAxis(axis, value);
    };
    actions.tilt = [&](float x, float y, float z) { controller.accelerometerDidAccelerate({x, y, z}); };
    actions.windowSize = [&](int width, int height) { window.setWindowSize(width, height); };
    actions.link = [&](const std::string& url) { delegate.openURL(url); };
    actions.background = [&] { lifeCycle.enterBackground(); };
    actions.foreground = [&] {
        lifeCycle.enterForeground();
        lifeCycle.becomeActive();
    };
    actions.quit = &Platform::SyntheticEvents::pushQuit;
    actions.isOnTop = [](unsigned int id) {
        const Orvane::GameScreen* top = Orvane::ScreenManager::peekTop();
        return top != nullptr && top->getName() == id;
    };
    actions.holdUntil = &holdUntilFileIsThere;

    // The script's frames: the game's, less those an await held.
    std::uint64_t frame = 0;
    bool held = false;
    bool playBeganLogged = false;
    bool splashLogged = false;
    auto onFrame = [&]() {
        const bool newFrame = !held;
        if (newFrame) ++frame;
        // Start-up figures on the wall clock from the program's start, for
        // measuring: the first frame shown, and the frame that began play
        // (the main menu, or the restored stack, entered).
        if (newFrame && frame == 1) Orvane::Log::debugf("start-up: first frame after %.3f s", secondsSinceStart());
        if (!splashLogged && actions.isOnTop(Plonko::SID_SPLASH)) {
            splashLogged = true;
            Orvane::Log::debugf("start-up: splash shown after %.3f s, frame %llu", secondsSinceStart(),
                                static_cast<unsigned long long>(frame));
        }
        if (!playBeganLogged && controller.getSplashDone()) {
            playBeganLogged = true;
            Orvane::Log::debugf("start-up: play began after %.3f s, frame %llu", secondsSinceStart(),
                                static_cast<unsigned long long>(frame));
        }
        for (const std::string& url : links.poll()) delegate.openURL(url);
        if (newFrame && options.pngFrame > 0 && frame == static_cast<std::uint64_t>(options.pngFrame)) {
            std::vector<std::uint8_t> rgba;
            std::string error = "no picture";
            if (!view.readPixels(rgba) ||
                !Platform::PngWriter::writeRgb(options.pngPath, view.getFramebufferWidth(),
                                               view.getFramebufferHeight(), rgba, error)) {
                Orvane::Log::errorf("plonko3: cannot write the picture: %s", error.c_str());
                pictureFailed = true;
            }
        }
        actions.dump = [&] { dumpStack(options.dumpStackPath, "frame " + std::to_string(frame)); };
        held = !script.runFrame(frame, actions);
        if (fixedStep) {
            if (!held && options.frames > 0 && frame >= static_cast<std::uint64_t>(options.frames)) loop.stop();
            stepped.advance(options.getStep());
        }
    };

    // A fixed-step run counts its frames on a link of its own, which ticks on
    // while the game is in the background and its own frames have stopped.
    std::unique_ptr<Platform::DisplayLink> pacer;
    if (fixedStep) {
        pacer = std::make_unique<Platform::DisplayLink>(onFrame);
        pacer->addToRunLoop(loop);
    } else {
        loop.setAfterFrame([&](std::uint64_t) { onFrame(); });
    }
    loop.run();
    pacer.reset();

    // The window closed: the game ends as on a termination (saving first).
    lifeCycle.terminate();
    dumpStack(options.dumpStackPath, "exit");
    controller.viewWillDisappear();
    closeScreens();
    Plonko::Screen_Splash::setClock(nullptr);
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
    if (!options.openURL.empty() && !options.help) {
        // A link the running game would not take must not start a second game
        // on the same user folder instead.
        if (options.openURL.size() > Platform::LinkSocket::kMaxLinkLength) {
            std::fprintf(stderr, "plonko3: the link is longer than %zu characters; it is not opened\n",
                         Platform::LinkSocket::kMaxLinkLength);
            return 2;
        }
        // A running game takes the link; otherwise this one starts with it queued.
        std::string user = options.userFolder.empty() ? Platform::AppPaths::userDataFolder()
                                                      : Platform::AppPaths::absolute(options.userFolder);
        if (Platform::LinkSocket::send(Platform::LinkSocket::defaultPath(user), options.openURL)) return 0;
    }
    if (options.help) {
        std::printf("%s", Platform::LaunchOptions::usage("plonko3").c_str());
        return 0;
    }
    try {
        return runGame(options);
    } catch (const std::exception& e) {
        Orvane::Log::errorf("plonko3: %s", e.what());
        return 1;
    }
}
