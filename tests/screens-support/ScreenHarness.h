#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePlatform.h"
#include "FixtureDatabase.h"
#include "SoundRecorder.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Math/Vector2.h"
#include "Orvane/ScreenManagement/GameCommand.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

namespace Orvane {
class GameScreen;
class WidgetManager;
} // namespace Orvane

namespace PlonkoTest {

// The fixture every screen test builds on. Per test: a fake platform on the
// message bus (registered before anything else the test makes), a user
// folder with a copy of the built seed database opened as the game's, the
// built content as the content folder, the text table and the two fonts, a
// recording sound manager, the game's settings at their start-up values
// (GameSettings::resetToDefaults), a touch screen's words (DesktopVariant),
// and an empty screen stack. Frames run as the
// shell runs them: ScreenManager::update, the shell's per-frame updates, then
// ScreenManager::draw into the offscreen context, with glGetError checked
// after every frame. The screen is 480 x 320 pixels at the design resolution.
class ScreenHarness : public ::testing::Test {
public:
    // A file of the built content.
    static std::string contentPath(const std::string& relative);

protected:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;
    static constexpr float kStep = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // Pops every screen at once (they are exited and deleted) and unhooks the
    // screen manager's callbacks.
    void emptyStack();

    // One frame; a GL error fails the test with the frame number.
    void frame(float dt = kStep);
    void frames(int count, float dt = kStep);
    // Draws the stack again without updating it: the same moment, drawn once more.
    void redraw();
    // Frames until done() holds (checked before each frame); false after limit frames.
    bool framesUntil(const std::function<bool()>& done, int limit, float dt = kStep);

    // Queues the screen (it enters at once), flushes and runs one frame, so
    // that it is on top of the stack.
    template <typename Screen>
    Screen* pushScreen(Screen* screen)
    {
        _pushAndFrame(screen);
        return screen;
    }
    // The level the next game screen plays, as the level list selects it:
    // its file and shown name, not a replay, scoring off unless asked.
    static void selectLevel(const std::string& file, const std::string& name = "", bool scoring = false);
    // The ids of the stack, bottom first.
    static std::vector<unsigned int> stackIds();
    // A saved replay watched as its block in the replay list is tapped: the
    // list pushed, then asked for the replay, and two frames.
    void watchSavedReplay(std::string level, std::string id);

    // Input through the screen manager, as the shell delivers it.
    void touchDown(Orvane::Vector2 p, int finger = 0);
    void touchMoved(Orvane::Vector2 p, Orvane::Vector2 previous, int finger = 0);
    void touchUp(Orvane::Vector2 p, int finger = 0);
    // Down, a frame, up, a frame.
    void tap(Orvane::Vector2 p, int finger = 0);
    // Down, a frame, one move to the end, a frame, up there, a frame.
    void drag(Orvane::Vector2 from, Orvane::Vector2 to, int finger = 0);
    void tilt(float x, float y, float z);
    // A key or controller button's command, as the shell delivers it: held
    // until let go; a press holds it for a frame and lets go, a frame after.
    void holdCommand(Orvane::GameCommand command);
    void letGoCommand(Orvane::GameCommand command);
    void pressCommand(Orvane::GameCommand command);

    // The centre of a widget's hit box; fails the test when there is no such widget.
    static Orvane::Vector2 widgetCentre(Orvane::WidgetManager& widgets, int id);
    // The same on the top screen of the stack (a PlonkoScreen).
    Orvane::Vector2 topWidgetCentre(int id);
    void tapWidget(int id, int finger = 0);

    // A pixel of the last frame, x from the left, y from the top.
    Orvane::Color pixel(int x, int y) const;
    // The box (x from the left, y from the top) of the pixels that differ
    // between two pictures of the whole screen, top row first.
    static Orvane::AABB changedBox(const std::vector<Orvane::Color>& with, const std::vector<Orvane::Color>& without);
    // The same for the pixels that change when the widgets are hidden and
    // the stack drawn again without an update; empty when they show nothing.
    // They are visible again after.
    Orvane::AABB footprint(Orvane::WidgetManager& widgets, const std::vector<int>& ids);
    // The clear pixels between two ink outlines of the last frame, walking
    // from `from` one pixel at a time by (dx, dy): past the outline round
    // `from` (a button's border), up to the next one met (its card's). Ink is
    // a pixel whose channels add up to 300 or less (darker than the buttons'
    // blue); -1 when no second outline is met.
    int inkGap(Orvane::Vector2 from, int dx, int dy) const;
    // That room under the answer row of a plain two-button dialogue, pushed
    // on the emptied stack and gone after: the margin a dialogue's card
    // keeps round its buttons.
    int plainCardMargin();
    // From here to the test's end, the game's pictures come from the atlases
    // the splash loads, as the game draws them: a region is drawn from its
    // atlas's page (by default each picture is read from its own file).
    void useGameAtlases();
    // Writes the last frame as PNG (for looking at a screen by eye).
    void savePNG(const std::string& path) const;
    // The same into the folder PLONKO_SCREEN_SHOTS names, as name.png; nothing
    // when it is not set.
    void snapshot(const std::string& name) const;

    std::string userPath(const std::string& relative) const { return mUserPath + "/" + relative; }

    // Log lines of warning level and above since SetUp.
    const std::vector<std::string>& loggedProblems() const { return mLogged; }

    FakePlatform mPlatform;
    TestSupport::TempFolder mFolder;
    std::string mUserPath;
    std::unique_ptr<FixtureDatabase> mDatabase;
    std::unique_ptr<SoundRecorder> mSounds;
    // Run after ScreenManager::update in every frame, as the shell runs its
    // achievement update.
    std::vector<std::function<void(float)>> mPerFrame;
    int mFrameCount = 0;
    Orvane::Color mClearColor = Orvane::Color(255, 0, 255, 255);

    // The one context of the test program: textures cached by the texture
    // manager and the fonts outlive single tests.
    static GLTestContext& context();

private:
    void _pushAndFrame(Orvane::GameScreen* screen);

    std::vector<std::string> mLogged;
    Orvane::Log::Sink mOldSink;
    // The cache's names of the atlases' regions and pages useGameAtlases put there.
    std::vector<std::string> mAtlasTextures;
};

} // namespace PlonkoTest
