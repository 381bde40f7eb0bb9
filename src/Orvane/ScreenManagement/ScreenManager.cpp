/*
 * Keeps a stack of screens and changes it mainly through a queue. The prep calls queue pushes,
 * swaps, pops and removals, which wait until flushPrepScreens sets a flag and the next update
 * carries them out, before it updates the screens. Queued screens are entered at once, and the
 * manager deletes screens that leave the stack or are withdrawn from the queue. Updates and input
 * go from the top down, drawing from the bottom up once per layer. All state is static.
 */
#include "Orvane/ScreenManagement/ScreenManager.h"

#include <algorithm>

#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/GameScreen.h"

namespace Orvane {

std::vector<GameScreen*> ScreenManager::mScreenStack;
std::vector<ScreenManager::ScreenOperationDetails> ScreenManager::mPrepList;
bool ScreenManager::mFlushRequested = false;
unsigned int ScreenManager::mLayerCount = 1;
ScreenManager::DrawCallback ScreenManager::mPreDrawCallback = nullptr;
void* ScreenManager::mPreDrawUserData = nullptr;
ScreenManager::DrawCallback ScreenManager::mPostDrawCallback = nullptr;
void* ScreenManager::mPostDrawUserData = nullptr;
ScreenManager::UpdateCallback ScreenManager::mUpdateCallback = nullptr;
void* ScreenManager::mUpdateUserData = nullptr;
ScreenManager::DrawCheck ScreenManager::mDrawCheck = nullptr;
// Indexed by the GameCommand value, so kGameCommandCount has to stay one above the last
// enumerator.
std::array<bool, kGameCommandCount> ScreenManager::mHeldCommands{};

void ScreenManager::prepPushScreen(GameScreen* s)
{
    // Queued before enter runs, so whatever the screen queues while entering comes after its own
    // push.
    mPrepList.push_back({SO_PUSH, 1, s});
    s->enter();
}

void ScreenManager::prepSwapScreen(GameScreen* s)
{
    mPrepList.push_back({SO_SWAP, 1, s});
    s->enter();
}

void ScreenManager::prepPopScreen(int count)
{
    mPrepList.push_back({SO_POP, count, nullptr});
}

void ScreenManager::prepPopAllScreens()
{
    // Play the queue forward on the stack's size, so screens already queued
    // for a push in this frame are popped as well. A queued removal is not
    // counted: it may find its screen gone, and popping past the bottom does nothing.
    int size = static_cast<int>(mScreenStack.size());
    // With two screens on the stack, then a queued push and a queued pop of one, the size goes 2,
    // 3, 2 and the new pop takes 2. A swap keeps the size, except on an empty stack.
    for (const ScreenOperationDetails& op : mPrepList) {
        if (op.mOperation == SO_PUSH) ++size;
        else if (op.mOperation == SO_SWAP && size == 0) size = 1;
        else if (op.mOperation == SO_POP && op.mCount > 0) size = std::max(0, size - op.mCount);
    }
    mPrepList.push_back({SO_POP, size, nullptr});
}

void ScreenManager::prepRemoveScreen(GameScreen* s)
{
    if (s == nullptr) return;
    mPrepList.push_back({SO_REMOVE, 1, s});
}

bool ScreenManager::isRemovalQueued(const GameScreen* s)
{
    return std::any_of(mPrepList.begin(), mPrepList.end(),
                       [s](const ScreenOperationDetails& op) { return op.mOperation == SO_REMOVE && op.mScreen == s; });
}

void ScreenManager::replaceAllScreens(GameScreen* s)
{
    if (s == nullptr) {
        Log::error("no screen to replace the stack with");
        return;
    }
    // The pops are queued ahead of the push, so they cannot take s. It is entered here, but the
    // stack changes only in the next update that carries out the queue.
    prepPopAllScreens();
    prepPushScreen(s);
    flushPrepScreens();
}

void ScreenManager::clearPrepScreens()
{
    // Take the list first: a screen's exit or destructor may queue again.
    std::vector<ScreenOperationDetails> withdrawn;
    withdrawn.swap(mPrepList);
    for (const ScreenOperationDetails& op : withdrawn) {
        // Pops carry no screen, and a removal's target belongs to the stack. Only pushes and swaps
        // hold a screen that was entered when queued and is still owned by the queue.
        if (op.mScreen == nullptr || op.mOperation == SO_REMOVE) continue;
        op.mScreen->exit();
        delete op.mScreen;
    }
}

void ScreenManager::flushPrepScreens()
{
    // Only a flag, so a screen can ask for this from its own update without being deleted while
    // that runs.
    mFlushRequested = true;
}

GameScreen* ScreenManager::getPrepScreenWithName(int name)
{
    for (const ScreenOperationDetails& op : mPrepList) {
        if (op.mScreen != nullptr && op.mOperation != SO_REMOVE && op.mScreen->getName() == static_cast<unsigned int>(name)) return op.mScreen;
    }
    return nullptr;
}

void ScreenManager::pushScreen(GameScreen* s, bool callEnter)
{
    if (!mScreenStack.empty()) mScreenStack.back()->beingStacked();
    mScreenStack.push_back(s);
    if (callEnter) s->enter();
}

void ScreenManager::popScreen()
{
    if (mScreenStack.empty()) return;
    GameScreen* top = mScreenStack.back();
    top->exit();
    // After exit, which may itself queue a removal of this screen, and before the delete.
    _forgetRemoval(top);
    delete top;
    mScreenStack.pop_back();
    if (!mScreenStack.empty()) mScreenStack.back()->regainedTop();
}

void ScreenManager::swapScreen(GameScreen* s, bool callEnter)
{
    // Not done through popScreen, which would tell the screen beneath that it regained the top
    // although the new one covers it at once.
    if (!mScreenStack.empty()) {
        GameScreen* top = mScreenStack.back();
        top->exit();
        _forgetRemoval(top);
        delete top;
        mScreenStack.pop_back();
    }
    pushScreen(s, callEnter);
}

void ScreenManager::_remove(GameScreen* s)
{
    auto it = std::find(mScreenStack.begin(), mScreenStack.end(), s);
    if (it == mScreenStack.end()) return;
    if (s == mScreenStack.back()) {
        popScreen();
        return;
    }
    // From below the top: the top screen stays on top and is told nothing.
    mScreenStack.erase(it);
    s->exit();
    _forgetRemoval(s);
    delete s;
}

void ScreenManager::_forgetRemoval(const GameScreen* s)
{
    // Blanks the entries instead of erasing them, since _carryOutQueue may be walking the list by
    // index. A pointer left in place could match a later screen allocated at the same address.
    for (ScreenOperationDetails& op : mPrepList) {
        if (op.mOperation == SO_REMOVE && op.mScreen == s) op.mScreen = nullptr;
    }
}

void ScreenManager::_carryOutQueue()
{
    // Cleared first, so a flush requested while the queue runs stays set for the next update.
    mFlushRequested = false;
    // The length is read again before each entry: operations queued by screens
    // during the flush run in the same flush.
    for (std::size_t i = 0; i < mPrepList.size(); ++i) {
        // A copy, because the screens called below may queue more and make the vector reallocate.
        const ScreenOperationDetails op = mPrepList[i];
        switch (op.mOperation) {
        case SO_PUSH: pushScreen(op.mScreen, false); break;
        case SO_SWAP: swapScreen(op.mScreen, false); break;
        case SO_POP:
            for (int n = 0; n < op.mCount; ++n) popScreen();
            break;
        case SO_REMOVE:
            // Read from the list, not the copy: the target may have been deleted since it was queued.
            if (mPrepList[i].mScreen != nullptr) _remove(mPrepList[i].mScreen);
            break;
        default: break;
        }
    }
    mPrepList.clear();
}

void ScreenManager::update(float elapsedSec)
{
    if (mFlushRequested) _carryOutQueue();
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        // A screen may only queue changes, so the stack does not change under the walk.
        const bool isTopmost = i == static_cast<int>(mScreenStack.size()) - 1;
        mScreenStack[static_cast<std::size_t>(i)]->update(elapsedSec, isTopmost);
    }
    if (mUpdateCallback != nullptr) mUpdateCallback(mUpdateUserData, elapsedSec);
}

void ScreenManager::draw()
{
    if (mPreDrawCallback != nullptr) mPreDrawCallback(mPreDrawUserData);
    _checkDrawing(nullptr, 0, "the update or the pre-draw callback");
    // With two layers and screen A below screen B the order is A0, B0, A1, B1: a lower screen's
    // layer 1 is drawn after layer 0 of the screen above it.
    for (unsigned int layer = 0; layer < mLayerCount; ++layer) {
        for (std::size_t i = 0; i < mScreenStack.size(); ++i) {
            mScreenStack[i]->draw(static_cast<int>(layer));
            _checkDrawing(mScreenStack[i], layer, nullptr);
        }
    }
    if (mPostDrawCallback != nullptr) mPostDrawCallback(mPostDrawUserData);
    _checkDrawing(nullptr, 0, "the post-draw callback");
}

// Logs what mDrawCheck reports and who left it: the screen, or the callback text when screen is
// null. Does nothing in NDEBUG builds.
void ScreenManager::_checkDrawing(const GameScreen* screen, unsigned int layer, const char* callback)
{
#ifdef NDEBUG
    (void)screen;
    (void)layer;
    (void)callback;
#else
    if (mDrawCheck == nullptr) return;
    const std::string problem = mDrawCheck();
    if (problem.empty()) return;
    if (screen != nullptr) {
        Log::errorf("screen %u left %s after drawing layer %u", screen->getName(), problem.c_str(), layer);
    } else {
        Log::errorf("%s left %s", callback, problem.c_str());
    }
#endif
}

GameScreen* ScreenManager::peekTop()
{
    return mScreenStack.empty() ? nullptr : mScreenStack.back();
}

GameScreen* ScreenManager::getScreenAt(int index)
{
    if (index < 0 || index >= static_cast<int>(mScreenStack.size())) return nullptr;
    return mScreenStack[static_cast<std::size_t>(index)];
}

GameScreen* ScreenManager::getScreenWithName(int name)
{
    for (GameScreen* s : mScreenStack) {
        if (s->getName() == static_cast<unsigned int>(name)) return s;
    }
    return nullptr;
}

// Offers the event to the top screen and then downward until one consumes input. consumesInput is
// asked after the event, so a change made by the handler already counts.
template <typename Event>
void ScreenManager::_routeInput(Event event)
{
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        // The handler may have shortened the stack; an index now past its end is skipped.
        if (i >= static_cast<int>(mScreenStack.size())) continue;
        GameScreen* s = mScreenStack[static_cast<std::size_t>(i)];
        event(s);
        if (s->consumesInput()) return;
    }
}

void ScreenManager::touchDown(int finger, Vector2 position)
{
    _routeInput([&](GameScreen* s) { s->touchDown(finger, position); });
}

void ScreenManager::touchMoved(int finger, Vector2 position, Vector2 previousPosition)
{
    _routeInput([&](GameScreen* s) { s->touchMoved(finger, position, previousPosition); });
}

void ScreenManager::touchUp(int finger, Vector2 position)
{
    _routeInput([&](GameScreen* s) { s->touchUp(finger, position); });
}

void ScreenManager::accelerometerChanged(float x, float y, float z)
{
    _routeInput([&](GameScreen* s) { s->accelerometerChanged(x, y, z); });
}

void ScreenManager::resetFingers()
{
    // Reaches the screens under an input-consuming one too, since they may have seen a finger go
    // down before they were covered.
    for (std::size_t i = 0; i < mScreenStack.size(); ++i) mScreenStack[i]->resetFingers();
}

void ScreenManager::commandBegan(GameCommand command)
{
    const auto index = static_cast<std::size_t>(command);
    if (index >= mHeldCommands.size()) return;
    // Set before routing, so a screen that asks isCommandHeld in its handler gets true.
    mHeldCommands[index] = true;
    _routeInput([&](GameScreen* s) { s->commandBegan(command); });
}

void ScreenManager::commandEnded(GameCommand command)
{
    const auto index = static_cast<std::size_t>(command);
    // An end without a beginning is dropped, such as the key release that follows releaseCommands.
    if (index >= mHeldCommands.size() || !mHeldCommands[index]) return;
    mHeldCommands[index] = false;
    _routeInput([&](GameScreen* s) { s->commandEnded(command); });
}

bool ScreenManager::isCommandHeld(GameCommand command)
{
    const auto index = static_cast<std::size_t>(command);
    return index < mHeldCommands.size() && mHeldCommands[index];
}

void ScreenManager::releaseCommands()
{
    // Tries each value from 0 to 16; commandEnded ignores those not held, so screens hear only of
    // ends that had a beginning.
    for (int i = 0; i < kGameCommandCount; ++i) commandEnded(static_cast<GameCommand>(i));
}

void ScreenManager::setPreDrawCallback(DrawCallback cb, void* userData)
{
    mPreDrawCallback = cb;
    mPreDrawUserData = userData;
}

void ScreenManager::setPostDrawCallback(DrawCallback cb, void* userData)
{
    mPostDrawCallback = cb;
    mPostDrawUserData = userData;
}

void ScreenManager::setUpdateCallback(UpdateCallback cb, void* userData)
{
    mUpdateCallback = cb;
    mUpdateUserData = userData;
}

} // namespace Orvane
