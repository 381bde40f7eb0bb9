#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class EAGLView;
class GameCenterManager;

namespace Platform {
class Accelerometer;
class Clock;
class DisplayLink;
class GLContext;
class MainLoop;
struct Acceleration;
} // namespace Platform

// The application's one view controller and its heartbeat: it owns the GL
// context, runs one frame per display-link tick and feeds tilt to the screen
// stack. Tick 1 clears to white; tick 2 runs the one-time initialisation;
// every later tick updates and draws the screens with the time since the
// previous tick, capped at 0.1 s.
class Plonko3ViewController {
public:
    // The longest step the screens receive, in seconds.
    static constexpr float kMaxFrameTime = 0.1f;
    // Seconds between tilt readings (single precision, as the readings are asked for).
    static constexpr float kAccelerometerInterval = 1.0f / 30.0f;

    // Interface orientations the window system reports.
    enum InterfaceOrientation {
        kPortrait = 1,
        kPortraitUpsideDown = 2,
        kLandscapeRight = 3,
        kLandscapeLeft = 4,
    };

    // hostClock: the monotonic clock the frame time is taken from.
    Plonko3ViewController(EAGLView& view, Platform::MainLoop& runLoop, Platform::Accelerometer& accelerometer,
                          const Platform::Clock& hostClock);
    ~Plonko3ViewController();

    Plonko3ViewController(const Plonko3ViewController&) = delete;
    Plonko3ViewController& operator=(const Plonko3ViewController&) = delete;

    // Life cycle, in the order the start-up calls it.
    void awakeFromNib();
    void viewDidLoad();
    void viewWillAppear();
    void viewDidAppear() {}
    void viewWillDisappear();

    // Landscape only; records which landscape in GameSettings::CurrentDeviceOrientation.
    bool shouldAutorotateToInterfaceOrientation(int interfaceOrientation);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return mAnimating; }
    int getAnimationFrameInterval() const { return mAnimationFrameInterval; }
    // Values below 1 are ignored; a running loop restarts with the new interval.
    void setAnimationFrameInterval(int interval);
    int getAnimationIntervalForPlatform() const;

    void startAccelerometer();
    void stopAccelerometer();
    void accelerometerDidAccelerate(const Platform::Acceleration& reading);

    // One display-link tick.
    void drawFrame();
    // Everything the game needs before its first screen, run by the second tick.
    void oneTimeInit();

    const std::shared_ptr<Platform::GLContext>& getContext() const { return mContext; }
    void setContext(std::shared_ptr<Platform::GLContext> context) { mContext = std::move(context); }
    EAGLView& getView() const { return mView; }
    GameCenterManager* getGameCenterManager() const { return mGameCenterManager.get(); }

    // The achievements' per-frame update, run between the screens' update and draw.
    void setAchievementUpdate(std::function<void(float)> update) { mAchievementUpdate = std::move(update); }

    bool isFirstFrame() const { return mFirstFrame; }
    bool isInitialized() const { return mInitialized; }
    bool getSplashDone() const { return mSplashDone; }
    void setSplashDone(bool done) { mSplashDone = done; }
    bool getGoGame() const { return mGoGame; }
    void setGoGame(bool go) { mGoGame = go; }
    bool getGameCenterFromAuthUser() const { return mGameCenterFromAuthUser; }
    void setGameCenterFromAuthUser(bool fromAuthUser) { mGameCenterFromAuthUser = fromAuthUser; }
    bool getCameBackFromSuspension() const { return mCameBackFromSuspension; }
    void setCameBackFromSuspension(bool cameBack) { mCameBackFromSuspension = cameBack; }
    const std::string& getLanguageStandardString() const { return mLanguageStandardString; }
    void setLanguageStandardString(const std::string& language) { mLanguageStandardString = language; }

private:
    void _startPlay();

    EAGLView& mView;
    Platform::MainLoop& mRunLoop;
    Platform::Accelerometer& mAccelerometer;
    const Platform::Clock& mHostClock;

    std::shared_ptr<Platform::GLContext> mContext;
    std::unique_ptr<Platform::DisplayLink> mDisplayLink;
    std::unique_ptr<GameCenterManager> mGameCenterManager;
    std::function<void(float)> mAchievementUpdate;

    bool mAnimating = false;
    int mAnimationFrameInterval = 1;
    std::uint64_t mPrevTime = 0;  // host clock units at the previous timed tick
    bool mInitialized = false;
    bool mFirstFrame = true;
    bool mSplashDone = false;
    bool mGoGame = false;
    bool mGameCenterFromAuthUser = false;
    bool mCameBackFromSuspension = false;
    std::string mLanguageStandardString = "none";
};
