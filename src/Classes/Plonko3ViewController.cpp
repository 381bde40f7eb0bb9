#include "Classes/Plonko3ViewController.h"

#include <cstdio>
#include <optional>

#include <GLES/gl.h>

#include "Classes/DeviceHelpers.h"
#include "Classes/EAGLView.h"
#include "Classes/GameCenterManager.h"
#include "Orvane/Achievements/AchievementManager.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/Accelerometer.h"
#include "Platform/Clock.h"
#include "Platform/DisplayLink.h"
#include "Platform/GLContext.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/GameSettings.h"

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;

Plonko3ViewController::Plonko3ViewController(EAGLView& view, Platform::MainLoop& runLoop,
                                             Platform::Accelerometer& accelerometer,
                                             const Platform::Clock& hostClock)
    : mView(view), mRunLoop(runLoop), mAccelerometer(accelerometer), mHostClock(hostClock),
      mAchievementUpdate([](float dt) { Orvane::AchievementManager::getInstancePtr()->update(dt); })
{
}

Plonko3ViewController::~Plonko3ViewController()
{
    stopAnimation();
    stopAccelerometer();
    if (mContext && mContext->isCurrent()) Platform::GLContext::clearCurrent();
    mContext.reset();
}

void Plonko3ViewController::awakeFromNib()
{
    mContext = Platform::GLContext::create(mView.getWindow());
    if (!mContext) std::printf("Failed to create ES context\n");
    else if (!mContext->makeCurrent()) std::printf("Failed to set ES context current\n");

    mView.setContext(mContext);
    mView.setFramebuffer();

    mAnimating = false;
    mAnimationFrameInterval = getAnimationIntervalForPlatform();
    mDisplayLink.reset();

    mFirstFrame = true;
    mInitialized = false;
    mSplashDone = false;
    mGoGame = false;
    mGameCenterFromAuthUser = false;
    mCameBackFromSuspension = false;
    mLanguageStandardString = "none";

    const std::optional<std::string> model = DeviceHelpers::platformString();
    std::printf("Detected platform: %s  (%s)\n", model ? model->c_str() : "(null)", DeviceHelpers::platform().c_str());
}

void Plonko3ViewController::viewDidLoad()
{
    mView.setContext(mContext);
    mView.setFramebuffer();
}

void Plonko3ViewController::viewWillAppear()
{
    startAnimation();
    startAccelerometer();
}

void Plonko3ViewController::viewWillDisappear()
{
    stopAnimation();
    stopAccelerometer();
}

bool Plonko3ViewController::shouldAutorotateToInterfaceOrientation(int interfaceOrientation)
{
    if (interfaceOrientation == kLandscapeLeft) Plonko::GameSettings::CurrentDeviceOrientation = 3;
    else if (interfaceOrientation == kLandscapeRight) Plonko::GameSettings::CurrentDeviceOrientation = 2;
    return interfaceOrientation == kLandscapeLeft || interfaceOrientation == kLandscapeRight;
}

void Plonko3ViewController::startAnimation()
{
    if (mAnimating) return;
    mDisplayLink = std::make_unique<Platform::DisplayLink>([this]() { drawFrame(); });
    mDisplayLink->setFrameInterval(mAnimationFrameInterval);
    mDisplayLink->addToRunLoop(mRunLoop);
    mAnimating = true;
}

void Plonko3ViewController::stopAnimation()
{
    if (!mAnimating) return;
    mDisplayLink->invalidate();
    mDisplayLink.reset();
    mAnimating = false;
}

void Plonko3ViewController::setAnimationFrameInterval(int interval)
{
    if (interval < 1) return;
    mAnimationFrameInterval = interval;
    if (mAnimating) {
        stopAnimation();
        startAnimation();
    }
}

int Plonko3ViewController::getAnimationIntervalForPlatform() const
{
    if (DeviceHelpers::isIpad()) return 1;
    if (DeviceHelpers::screenScale() > 1.0f) return 1;
    const std::optional<std::string> model = DeviceHelpers::platformString();
    if (model && (*model == "iPhone 1G" || *model == "iPod touch 1G")) return 2;
    return 1;
}

void Plonko3ViewController::startAccelerometer()
{
    mAccelerometer.setUpdateInterval(static_cast<double>(kAccelerometerInterval));
    mAccelerometer.setDelegate([this](const Platform::Acceleration& reading) { accelerometerDidAccelerate(reading); });
}

void Plonko3ViewController::stopAccelerometer()
{
    mAccelerometer.setDelegate(nullptr);
}

void Plonko3ViewController::accelerometerDidAccelerate(const Platform::Acceleration& reading)
{
    ScreenManager::accelerometerChanged(static_cast<float>(reading.x), static_cast<float>(reading.y),
                                        static_cast<float>(reading.z));
}

void Plonko3ViewController::drawFrame()
{
    mView.setFramebuffer();

    if (mFirstFrame) {
        mFirstFrame = false;
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        mView.presentFramebuffer();
        return;
    }
    if (!mInitialized) {
        oneTimeInit();
        mView.presentFramebuffer();
        return;
    }

    // One clock reading per tick; the first timed tick measures from 0 and so runs with the cap.
    const std::uint64_t now = mHostClock.now();
    const std::uint64_t elapsed = now - mPrevTime;
    mPrevTime = now;
    const Platform::Clock::TimeBase base = mHostClock.getTimeBase();
    float dt = static_cast<float>(static_cast<double>(elapsed) * base.numerator / base.denominator * 1e-9);
    if (dt > kMaxFrameTime) dt = kMaxFrameTime;

    ScreenManager::update(dt);
    if (mAchievementUpdate) mAchievementUpdate(dt);
    ScreenManager::draw();

    if (mGoGame) {
        mGoGame = false;
        if (mGameCenterFromAuthUser) {
            mGameCenterFromAuthUser = false;
            if (mGameCenterManager) mGameCenterManager->authenticateLocalPlayer();
        }
        _startPlay();
    }

    mView.presentFramebuffer();
}

void Plonko3ViewController::oneTimeInit()
{
    glDisable(GL_DITHER);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);

    mInitialized = true;

    // The screen in points, whole numbers; the layouts are made for 480 x 320.
    const Vector2 bounds = mView.getBoundsSize();
    ScreenCoord::sScreenSize = Vector2(static_cast<float>(static_cast<int>(bounds.X)),
                                       static_cast<float>(static_cast<int>(bounds.Y)));
    ScreenCoord::setDesignResolution(Vector2(480.0f, 320.0f));
    ScreenCoord::setRealWorldScreenSize(DeviceHelpers::screenDimensionsInMMLandscape());

    mGameCenterManager = std::make_unique<GameCenterManager>();

    // The texture cache lives on this thread; other threads hand removals to it.
    Orvane::TextureManager::getManager()->setMainThreadPoster([](std::function<void()> work) {
        Platform::MainThreadQueue::getShared().post(std::move(work));
    });
}

void Plonko3ViewController::_startPlay()
{
    // Play begins once the splash screen has finished: a fresh game or the
    // saved one. Neither exists yet, so the screens stay as they are.
}
