#pragma once

#include <array>
#include <string>
#include <vector>

#include "Orvane/Math/Vector2.h"
#include "Orvane/ScreenManagement/GameCommand.h"

namespace Orvane {

class GameScreen;

// The one stack of screens, bottom first. Screens are changed in two phases:
// prep operations queue the change, flushPrepScreens requests it, and the next
// update carries the queue out before any screen is walked. The manager owns a
// screen from the moment it is queued; screens withdrawn from the queue are
// exited and deleted by the manager.
class ScreenManager {
public:
    enum ScreenOperation { SO_PUSH = 0, SO_SWAP = 1, SO_POP = 2, SO_REMOVE = 3 };

    struct ScreenOperationDetails {
        int mOperation;
        int mCount;           // screens to pop; 1 for push and swap
        GameScreen* mScreen;  // null for a pop; the screen to take out for a removal
    };

    using DrawCallback = void (*)(void* userData);
    using UpdateCallback = void (*)(void* userData, float elapsedSec);
    // What drawing left wrong (a sprite batch still open, a GL error
    // pending), cleared by the asking; empty when nothing.
    using DrawCheck = std::string (*)();

    // Queueing. Push and swap call the screen's enter() at once.
    static void prepPushScreen(GameScreen* s);
    static void prepSwapScreen(GameScreen* s);
    static void prepPopScreen(int count);
    // Pops every screen the stack will hold when the entry is carried out,
    // counting the pushes already queued.
    static void prepPopAllScreens();
    // Takes this screen out of the stack wherever it lies when the entry is
    // carried out (not whichever screen is on top by then); nothing when it
    // has left the stack before.
    static void prepRemoveScreen(GameScreen* s);
    static bool isRemovalQueued(const GameScreen* s);
    // Replaces the whole stack by one screen: pop all, push, flush. A null
    // screen changes nothing (logged).
    static void replaceAllScreens(GameScreen* s);
    // Drops the queue; the screens it would have placed are exited and deleted.
    static void clearPrepScreens();
    static void flushPrepScreens();
    static GameScreen* getPrepScreenWithName(int name);
    static bool isFlushRequested() { return mFlushRequested; }
    static std::size_t getPrepCount() { return mPrepList.size(); }

    // Immediate changes.
    static void pushScreen(GameScreen* s, bool callEnter);
    static void popScreen();
    static void swapScreen(GameScreen* s, bool callEnter);

    // Per frame.
    static void update(float elapsedSec);
    static void draw();

    // Queries.
    static GameScreen* peekTop();
    // Null for an index outside the stack.
    static GameScreen* getScreenAt(int index);
    static GameScreen* getScreenWithName(int name);
    static int getScreenCount() { return static_cast<int>(mScreenStack.size()); }

    // Input, offered from the top down until a screen consumes it.
    static void touchDown(int finger, Vector2 position);
    static void touchMoved(int finger, Vector2 position, Vector2 previousPosition);
    static void touchUp(int finger, Vector2 position);
    static void accelerometerChanged(float x, float y, float z);
    // Every screen, bottom up, whether it consumes input or not.
    static void resetFingers();
    // Commands of keys and controller buttons, offered from the top down as
    // touches are. The manager keeps which are held: an end comes only for a
    // command begun, and a screen on top reads what is held.
    static void commandBegan(GameCommand command);
    static void commandEnded(GameCommand command);
    static bool isCommandHeld(GameCommand command);
    // Ends every held command (the window lost the keyboard, a page covers the game).
    static void releaseCommands();

    static unsigned int getLayerCount() { return mLayerCount; }
    static void setLayerCount(unsigned int layers) { mLayerCount = layers; }
    static void setPreDrawCallback(DrawCallback cb, void* userData);
    static void setPostDrawCallback(DrawCallback cb, void* userData);
    static void setUpdateCallback(UpdateCallback cb, void* userData);
    // In debug builds draw() asks the check after the pre-draw callback, after
    // each screen draws each layer, and after the post-draw callback, and logs
    // any problem as an error naming the screen or callback that left it. The
    // graphics library sets its check when the first sprite batch starts.
    static void setDrawCheck(DrawCheck check) { mDrawCheck = check; }
    static DrawCheck getDrawCheck() { return mDrawCheck; }

private:
    static void _carryOutQueue();
    static void _remove(GameScreen* s);
    // A screen deleted now can no longer be the target of a queued removal.
    static void _forgetRemoval(const GameScreen* s);
    static void _checkDrawing(const GameScreen* screen, unsigned int layer, const char* callback);
    template <typename Event>
    static void _routeInput(Event event);

    static std::vector<GameScreen*> mScreenStack;
    static std::vector<ScreenOperationDetails> mPrepList;
    static bool mFlushRequested;
    static unsigned int mLayerCount;
    static DrawCallback mPreDrawCallback;
    static void* mPreDrawUserData;
    static DrawCallback mPostDrawCallback;
    static void* mPostDrawUserData;
    static UpdateCallback mUpdateCallback;
    static void* mUpdateUserData;
    static DrawCheck mDrawCheck;
    static std::array<bool, kGameCommandCount> mHeldCommands;
};

} // namespace Orvane
