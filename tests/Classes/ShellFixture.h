#pragma once

// The shell on the offscreen GL driver: a real window and ES 1.1 context, a
// main loop on a fake clock, and a screen that writes what it receives to a
// journal and paints a known picture.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <GLES/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include "Classes/DeviceHelpers.h"
#include "Classes/EAGLView.h"
#include "Classes/Plonko3ViewController.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/Accelerometer.h"
#include "Platform/FakeClock.h"
#include "Platform/GLWindow.h"
#include "Platform/MainLoop.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/SdlSystem.h"
#include "Platform/TimerQueue.h"
#include "Platform/TouchInput.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/ScreenId.h"

namespace shell {

inline std::vector<std::string>& journal()
{
    static std::vector<std::string> entries;
    return entries;
}

inline std::string number(float v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// Paints the lower-left quarter of the framebuffer red in each draw.
class RecordingScreen : public Orvane::GameScreen {
public:
    RecordingScreen() : GameScreen(99) {}
    void exit() override {}
    void update(float dt, bool) override { journal().push_back("update " + number(dt)); }
    void draw(int layer) override
    {
        journal().push_back("draw" + std::to_string(layer));
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, viewport[2] / 4, viewport[3] / 4);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    void touchDown(int f, Orvane::Vector2 p) override
    {
        journal().push_back("down " + std::to_string(f) + " " + number(p.X) + "," + number(p.Y));
    }
    void touchMoved(int f, Orvane::Vector2 p, Orvane::Vector2 prev) override
    {
        journal().push_back("move " + std::to_string(f) + " " + number(p.X) + "," + number(p.Y) + " <-" +
                            number(prev.X) + "," + number(prev.Y));
    }
    void touchUp(int f, Orvane::Vector2 p) override
    {
        journal().push_back("up " + std::to_string(f) + " " + number(p.X) + "," + number(p.Y));
    }
    void accelerometerChanged(float x, float y, float z) override
    {
        journal().push_back("tilt " + number(x) + "," + number(y) + "," + number(z));
    }
    void commandBegan(Orvane::GameCommand c) override
    {
        journal().push_back("command+ " + std::to_string(static_cast<int>(c)));
    }
    void commandEnded(Orvane::GameCommand c) override
    {
        journal().push_back("command- " + std::to_string(static_cast<int>(c)));
    }
};

// A view that notes every present in the journal.
class RecordingView : public EAGLView {
public:
    using EAGLView::EAGLView;
    bool presentFramebuffer() override
    {
        journal().push_back("present");
        return EAGLView::presentFramebuffer();
    }
};

inline void closeScreens()
{
    Orvane::ScreenManager::clearPrepScreens();
    while (Orvane::ScreenManager::getScreenCount() > 0) Orvane::ScreenManager::popScreen();
    Orvane::ScreenManager::setLayerCount(1);
}

class ShellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sSdl = std::make_unique<Platform::SdlSystem>(); }
    static void TearDownTestSuite() { sSdl.reset(); }

    void SetUp() override
    {
        closeScreens();
        journal().clear();
        // The start-up loads the text tables; every test begins without them,
        // as a fresh process would, whichever test ran before in this one.
        Orvane::TextManager::mDictionary.clear();
        // The built content, as the game finds it beside itself: without its
        // text table the start-up refuses to start.
        Plonko::GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;
        DeviceHelpers::setScreenScale(2.0f);
        window = std::make_unique<Platform::GLWindow>("test", 960, 640);
        view = std::make_unique<RecordingView>(*window);
        touches = std::make_unique<Platform::TouchInput>(*view, window->getWindowSize(), window->getPointSize());
        loop.addEventHandler(touches.get());
        loop.addEventHandler(&accelerometer);
        controller = std::make_unique<Plonko3ViewController>(*view, loop, accelerometer, clock);
        controller->awakeFromNib();
        ASSERT_TRUE(controller->getContext()) << "no GL context";
        controller->viewDidLoad();
    }

    void TearDown() override
    {
        closeScreens();
        // The textures cached for this test's GL context die with it: under
        // their names the next test's context would draw another texture, or
        // none (a menu drawn after the garage's test lost its paper).
        Orvane::TextureManager* textures = Orvane::TextureManager::getManager();
        textures->ignoreMemoryWarning = false;
        textures->memoryWarning();
        controller.reset();
        loop.removeEventHandler(touches.get());
        touches.reset();
        view.reset();
        window.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // The start-up's two ticks (clear, then the one-time initialisation).
    // Tests of the loop itself watch their own screen: the game's splash,
    // which the initialisation puts on top, is taken off again.
    void startUpWithoutSplash()
    {
        controller->drawFrame();
        controller->drawFrame();
        dropSplash();
    }
    static void dropSplash()
    {
        Orvane::GameScreen* top = Orvane::ScreenManager::peekTop();
        if (top != nullptr && top->getName() == Plonko::SID_SPLASH) Orvane::ScreenManager::popScreen();
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(journal());
        return out;
    }

    // Every pixel of the framebuffer, top row first, as RGBA.
    std::vector<std::uint8_t> pixels()
    {
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(view->readPixels(rgba));
        return rgba;
    }

    static inline std::unique_ptr<Platform::SdlSystem> sSdl;
    Platform::FakeClock clock{1000000000000ULL};  // 1000 s: a host clock is far from 0
    Platform::TimerQueue timers{clock};
    Platform::MainThreadQueue queue;
    Platform::MainLoop loop{clock, timers, queue};
    Platform::Accelerometer accelerometer{timers};
    std::unique_ptr<Platform::GLWindow> window;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<Platform::TouchInput> touches;
    std::unique_ptr<Plonko3ViewController> controller;
    using Log = std::vector<std::string>;
};

} // namespace shell
