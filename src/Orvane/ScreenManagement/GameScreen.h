#pragma once

#include <string>

#include "Orvane/Math/Vector2.h"
#include "Orvane/ScreenManagement/GameCommand.h"

namespace Orvane {

// What the screen stack needs of a screen. Positions are view points, origin top left.
class GameScreen {
public:
    explicit GameScreen(unsigned int name) : mName(name) {}
    virtual ~GameScreen() = default;

    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // Runs the preload protocol in one go unless the screen was already loaded.
    virtual void enter();
    virtual void exit() = 0;
    virtual void beingStacked() {}
    virtual void regainedTop() {}
    virtual void update(float elapsedSec, bool isTopmost) = 0;
    virtual void draw(int layer) = 0;

    // The preload protocol: prepPreload, every state stepped until its progress
    // reaches 1.0, cleanupPreload.
    virtual void prepPreload() {}
    virtual void cleanupPreload() {}
    virtual float preloadStep(int state);
    virtual int getNumPreloadStates() const { return 1; }
    virtual std::string getPreloadStateString(int state) const;

    virtual void touchDown(int finger, Vector2 position) { (void)finger; (void)position; }
    virtual void touchMoved(int finger, Vector2 position, Vector2 previousPosition)
    {
        (void)finger; (void)position; (void)previousPosition;
    }
    virtual void touchUp(int finger, Vector2 position) { (void)finger; (void)position; }
    virtual void resetFingers() {}
    virtual void accelerometerChanged(float x, float y, float z) { (void)x; (void)y; (void)z; }
    // A key or a controller's button began or ended a command. What a
    // command held means is read from ScreenManager::isCommandHeld, so a
    // screen coming on top finds a key held before it came. Nothing here.
    virtual void commandBegan(GameCommand command) { (void)command; }
    virtual void commandEnded(GameCommand command) { (void)command; }
    // False lets input through to the screens below.
    virtual bool consumesInput() { return true; }

    unsigned int getName() const { return mName; }
    bool isLoaded() const { return mLoaded; }
    void setLoaded(bool loaded) { mLoaded = loaded; }

    // A state that has not finished after this many steps is abandoned, so a
    // screen whose progress never reaches 1.0 cannot hang enter().
    static constexpr int kMaxPreloadStepsPerState = 100000;

protected:
    const unsigned int mName;
    bool mLoaded = false;
};

} // namespace Orvane
