/*
 * Checks the stack of screens that ScreenManager keeps in static state, and the queue of changes
 * waiting to be applied to it. The prep calls fill the queue, flushPrepScreens asks for it to be
 * carried out, and the next update does so before it updates the screens. Stub screens log the
 * calls they get to a shared journal, so most tests compare one list that shows both the calls and
 * their order. The manager deletes the screens handed to it, and a counter of live screens
 * confirms this after each test. Further tests cover drawing, input, hooks and preloading.
 */
#include <cmath>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"

namespace ScreenManagerTests {

using Orvane::GameScreen;
using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

std::vector<std::string> gJournal;
// Goes up in the StubScreen constructor and down in its destructor, so zero means that no stub is
// left.
int gLiveScreens = 0;

// A screen that writes every call it receives to the journal as "name.call".
class StubScreen : public GameScreen {
public:
    StubScreen(const std::string& label, unsigned int id = 0, bool consumes = true)
        : GameScreen(id), mLabel(label), mConsumes(consumes)
    {
        ++gLiveScreens;
    }
    // Logging the deletion makes its place among the other calls testable, for example that exit
    // comes first.
    ~StubScreen() override
    {
        log("delete");
        --gLiveScreens;
    }
    // The entry is written before the base class runs, so whatever that call leads to is logged
    // after it. The other overrides only log and do not call the base.
    void enter() override
    {
        log("enter");
        GameScreen::enter();
    }
    void exit() override { log("exit"); }
    void beingStacked() override { log("stacked"); }
    void regainedTop() override { log("regained"); }
    // The star marks the call in which the manager named this screen as the topmost.
    void update(float, bool isTopmost) override { log(isTopmost ? "update*" : "update"); }
    void draw(int layer) override { log("draw" + std::to_string(layer)); }
    void touchDown(int finger, Vector2) override { log("down" + std::to_string(finger)); }
    void touchMoved(int finger, Vector2, Vector2) override { log("moved" + std::to_string(finger)); }
    void touchUp(int finger, Vector2) override { log("up" + std::to_string(finger)); }
    void accelerometerChanged(float, float, float) override { log("tilt"); }
    void resetFingers() override { log("reset"); }
    bool consumesInput() override { return mConsumes; }

    void log(const std::string& call) { gJournal.push_back(mLabel + "." + call); }

    std::string mLabel;
    bool mConsumes;
};

class ScreenManagerTest : public ::testing::Test {
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override
    {
        clearAll();
        EXPECT_EQ(gLiveScreens, 0) << "every screen is deleted by the manager";
    }
    // Brings the static manager back to an empty state. The queue is withdrawn first so that
    // leftover pushes are not carried out, then the stack is popped through a normal flush. Hooks
    // left by a test still run in that update, and screens log as they go, so the journal has to
    // be cleared last.
    static void clearAll()
    {
        ScreenManager::clearPrepScreens();
        ScreenManager::prepPopAllScreens();
        ScreenManager::flushPrepScreens();
        ScreenManager::update(0.0f);
        ScreenManager::setLayerCount(1);
        ScreenManager::setUpdateCallback(nullptr, nullptr);
        ScreenManager::setPreDrawCallback(nullptr, nullptr);
        ScreenManager::setPostDrawCallback(nullptr, nullptr);
        gJournal.clear();
    }
    // Empties the journal while reading it, so a check sees only the calls made since the previous
    // take or clear.
    static std::vector<std::string> take()
    {
        std::vector<std::string> j;
        j.swap(gJournal);
        return j;
    }
    using J = std::vector<std::string>;
};

} // namespace

TEST_F(ScreenManagerTest, PushWaitsForTheFlushAndEntersAtOnce)
{
    StubScreen* a = new StubScreen("A", 7);
    ScreenManager::prepPushScreen(a);
    EXPECT_EQ(take(), J{"A.enter"});
    // Between the push and the flush the screen has already entered but can be found only among
    // the queued ones; the flush turns both lookups around.
    EXPECT_EQ(ScreenManager::getScreenWithName(7), nullptr);
    EXPECT_EQ(ScreenManager::getPrepScreenWithName(7), a);

    ScreenManager::update(0.1f);
    EXPECT_EQ(take(), J{}) << "nothing happens without a flush request";

    ScreenManager::flushPrepScreens();
    ScreenManager::update(0.1f);
    EXPECT_EQ(take(), J{"A.update*"});
    EXPECT_EQ(ScreenManager::getScreenWithName(7), a);
    EXPECT_EQ(ScreenManager::getPrepScreenWithName(7), nullptr);
    EXPECT_FALSE(ScreenManager::isFlushRequested());

    ScreenManager::flushPrepScreens();
    ScreenManager::update(0.1f);
    EXPECT_EQ(take(), J{"A.update*"}) << "an empty flush changes nothing";
}

TEST_F(ScreenManagerTest, SwapStacksTheScreenBelow)
{
    ScreenManager::pushScreen(new StubScreen("A"), false);
    ScreenManager::pushScreen(new StubScreen("B"), false);
    take();
    ScreenManager::prepSwapScreen(new StubScreen("C"));
    ScreenManager::flushPrepScreens();
    ScreenManager::update(0.0f);
    // C enters as soon as it is queued, while B is still on top. In the flush A is not told that
    // it regained the top between B's removal and C's arrival, only that it is stacked.
    EXPECT_EQ(take(), (J{"C.enter", "B.exit", "B.delete", "A.stacked", "C.update*", "A.update"}));
}

TEST_F(ScreenManagerTest, PopBeyondTheBottomStopsSilently)
{
    ScreenManager::pushScreen(new StubScreen("A"), false);
    ScreenManager::pushScreen(new StubScreen("B"), false);
    ScreenManager::pushScreen(new StubScreen("C"), false);
    take();
    // A count of 0 adds no pop. The 5 that follow meet three screens, and the two left over do
    // nothing.
    ScreenManager::prepPopScreen(0);
    ScreenManager::prepPopScreen(5);
    ScreenManager::flushPrepScreens();
    ScreenManager::update(0.0f);
    // Pops run one by one, so B and A are each told that they regained the top just before they
    // are popped themselves.
    EXPECT_EQ(take(), (J{"C.exit", "C.delete", "B.regained", "B.exit", "B.delete", "A.regained", "A.exit",
                         "A.delete"}));
    EXPECT_EQ(ScreenManager::peekTop(), nullptr);
}

TEST_F(ScreenManagerTest, ReplaceTheWholeStack)
{
    ScreenManager::pushScreen(new StubScreen("A"), false);
    ScreenManager::pushScreen(new StubScreen("B"), false);
    take();
    // Requests the flush by itself, so a single update completes the change.
    ScreenManager::replaceAllScreens(new StubScreen("S"));
    EXPECT_EQ(take(), J{"S.enter"}) << "the new screen enters while the old ones are still up";
    EXPECT_TRUE(ScreenManager::isFlushRequested());
    ScreenManager::update(0.0f);
    EXPECT_EQ(take(), (J{"B.exit", "B.delete", "A.regained", "A.exit", "A.delete", "S.update*"}));

    ScreenManager::replaceAllScreens(nullptr);
    ScreenManager::update(0.0f);
    EXPECT_EQ(take(), J{"S.update*"}) << "no screen: the stack stays";
}

TEST_F(ScreenManagerTest, ARemovalTakesItsOwnScreenWhateverWasQueuedBefore)
{
    // stackAfter lists the labels from bottom to top once the flush is done.
    struct Case {
        const char* name;
        std::function<void(StubScreen* target)> queueBefore;
        std::vector<std::string> stackAfter;
    };
    // The removal must follow the screen and not its position. After a push, T lies below P; after
    // a swap or a pop it is already gone, and whatever is on top by then, W or A, has to stay.
    const Case cases[] = {
        {"nothing queued", [](StubScreen*) {}, {"A"}},
        {"a push", [](StubScreen*) { ScreenManager::prepPushScreen(new StubScreen("P")); }, {"A", "P"}},
        {"a swap of the target", [](StubScreen*) { ScreenManager::prepSwapScreen(new StubScreen("W")); }, {"A", "W"}},
        {"a pop of the target", [](StubScreen*) { ScreenManager::prepPopScreen(1); }, {"A"}},
        {"a pop of everything and a push",
         [](StubScreen*) {
             ScreenManager::prepPopAllScreens();
             ScreenManager::prepPushScreen(new StubScreen("M"));
         },
         {"M"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is static, so the stack left by the previous case has to go before the next
        // one starts.
        clearAll();
        ScreenManager::pushScreen(new StubScreen("A"), false);
        auto* target = new StubScreen("T");
        ScreenManager::pushScreen(target, false);
        c.queueBefore(target);
        ScreenManager::prepRemoveScreen(target);
        EXPECT_TRUE(ScreenManager::isRemovalQueued(target));
        ScreenManager::flushPrepScreens();
        ScreenManager::update(0.0f);
        std::vector<std::string> labels;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) {
            // The cast holds because this test pushes nothing but StubScreen objects.
            labels.push_back(static_cast<StubScreen*>(ScreenManager::getScreenAt(i))->mLabel);
        }
        EXPECT_EQ(labels, c.stackAfter);
        // In all five cases the screen has been deleted by now. The pointer may serve only as an
        // address to look up and must not be dereferenced.
        EXPECT_FALSE(ScreenManager::isRemovalQueued(target));
    }
}

TEST_F(ScreenManagerTest, ARemovalFromBelowTheTopLeavesTheTopUntold)
{
    auto* below = new StubScreen("B");
    ScreenManager::pushScreen(below, false);
    ScreenManager::pushScreen(new StubScreen("T"), false);
    take();
    // T stays on top throughout, so it hears neither stacked nor regained, just its usual update.
    ScreenManager::prepRemoveScreen(below);
    ScreenManager::flushPrepScreens();
    ScreenManager::update(0.0f);
    EXPECT_EQ(take(), (J{"B.exit", "B.delete", "T.update*"}));
    // Withdrawn with the queue, a removal deletes nothing.
    auto* top = ScreenManager::peekTop();
    ScreenManager::prepRemoveScreen(top);
    // A queued removal refers to a screen that the stack still holds, so dropping it leaves the
    // screen alone. A queued push is different: its screen is exited and deleted when withdrawn.
    ScreenManager::clearPrepScreens();
    EXPECT_EQ(take(), J{});
    EXPECT_EQ(ScreenManager::peekTop(), top);
}

TEST_F(ScreenManagerTest, PopAllAlsoPopsAPushQueuedEarlierInTheFrame)
{
    ScreenManager::pushScreen(new StubScreen("A"), false);
    ScreenManager::prepPushScreen(new StubScreen("P"));
    // The queue runs in order: P lands on A, this pops both, and M is pushed onto an empty stack.
    ScreenManager::prepPopAllScreens();
    ScreenManager::prepPushScreen(new StubScreen("M"));
    ScreenManager::flushPrepScreens();
    ScreenManager::update(0.0f);
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(static_cast<StubScreen*>(ScreenManager::peekTop())->mLabel, "M");
}

TEST_F(ScreenManagerTest, WithdrawnScreensAreExitedAndDeleted)
{
    ScreenManager::prepPushScreen(new StubScreen("P"));
    ScreenManager::prepSwapScreen(new StubScreen("Q"));
    ScreenManager::prepPopScreen(1);
    take();
    ScreenManager::clearPrepScreens();
    // P and Q had entered when they were queued, so they are exited before deletion, in queue
    // order. The withdrawn pop leaves no trace.
    EXPECT_EQ(take(), (J{"P.exit", "P.delete", "Q.exit", "Q.delete"}));
    EXPECT_EQ(gLiveScreens, 0);
    EXPECT_EQ(ScreenManager::getPrepCount(), 0u);
}

TEST_F(ScreenManagerTest, OperationsQueuedDuringTheFlushRunInIt)
{
    // A screen that queues another push when it regains the top.
    class Requeuer : public StubScreen {
    public:
        using StubScreen::StubScreen;
        void regainedTop() override
        {
            StubScreen::regainedTop();
            // The flag limits this to one push. Without it, the clean-up after the test would pop
            // N, A would regain the top, and yet another screen would be queued in the middle of
            // that flush.
            if (!mQueued) ScreenManager::prepPushScreen(new StubScreen("N"));
            mQueued = true;
        }
        bool mQueued = false;
    };
    ScreenManager::pushScreen(new Requeuer("A"), false);
    ScreenManager::pushScreen(new StubScreen("B"), false);
    take();
    ScreenManager::prepPopScreen(1);
    ScreenManager::flushPrepScreens();
    ScreenManager::update(0.0f);
    // N is queued while the pop is being carried out, yet it is on the stack before the updates
    // start, without a second flush request.
    EXPECT_EQ(take(), (J{"B.exit", "B.delete", "A.regained", "N.enter", "A.stacked", "N.update*", "A.update"}));
}

TEST_F(ScreenManagerTest, UpdateTopDownDrawBottomUpPerLayerWithHooks)
{
    ScreenManager::pushScreen(new StubScreen("A"), false);
    ScreenManager::pushScreen(new StubScreen("B"), false);
    ScreenManager::setLayerCount(2);
    // The text passed as user data comes back as u. to_string(0.25) gives "0.250000", and its
    // first four characters make the entry "hook0.25".
    ScreenManager::setUpdateCallback([](void* u, float dt) {
        gJournal.push_back(std::string(static_cast<const char*>(u)) + std::to_string(dt).substr(0, 4));
    }, const_cast<char*>("hook"));
    ScreenManager::setPreDrawCallback([](void*) { gJournal.push_back("pre"); }, nullptr);
    ScreenManager::setPostDrawCallback([](void*) { gJournal.push_back("post"); }, nullptr);
    take();
    ScreenManager::update(0.25f);
    ScreenManager::draw();
    // Updating goes from the top down with the hook last. Drawing goes layer by layer and, within
    // a layer, from the bottom up, so B covers A in both layers.
    EXPECT_EQ(take(), (J{"B.update*", "A.update", "hook0.25", "pre", "A.draw0", "B.draw0", "A.draw1", "B.draw1",
                         "post"}));
}

TEST_F(ScreenManagerTest, EmptyStackRunsOnlyTheHooks)
{
    ScreenManager::setUpdateCallback([](void*, float) { gJournal.push_back("hook"); }, nullptr);
    ScreenManager::setPostDrawCallback([](void*) { gJournal.push_back("post"); }, nullptr);
    ScreenManager::update(0.0f);
    ScreenManager::draw();
    // With no screen to receive it, the touch must leave no entry.
    ScreenManager::touchDown(0, Vector2(1, 1));
    EXPECT_EQ(take(), (J{"hook", "post"}));
    // An index outside the stack gives null, whether it is negative or just past the end.
    EXPECT_EQ(ScreenManager::getScreenAt(0), nullptr);
    EXPECT_EQ(ScreenManager::getScreenAt(-1), nullptr);
}

TEST_F(ScreenManagerTest, InputStopsAtTheFirstScreenThatConsumes)
{
    ScreenManager::pushScreen(new StubScreen("A"), false);
    // B lets input pass, so A below gets the same touches and tilt after it.
    StubScreen* b = new StubScreen("B", 0, false);
    ScreenManager::pushScreen(b, false);
    take();
    ScreenManager::touchDown(3, Vector2(1, 2));
    ScreenManager::touchMoved(3, Vector2(2, 2), Vector2(1, 2));
    ScreenManager::touchUp(3, Vector2(2, 2));
    ScreenManager::accelerometerChanged(0, 0, -1);
    EXPECT_EQ(take(), (J{"B.down3", "A.down3", "B.moved3", "A.moved3", "B.up3", "A.up3", "B.tilt", "A.tilt"}));

    b->mConsumes = true;
    ScreenManager::touchDown(4, Vector2(1, 2));
    EXPECT_EQ(take(), J{"B.down4"});

    // Consumption does not matter here: B consumes by now, yet A is reset as well, and before B.
    ScreenManager::resetFingers();
    EXPECT_EQ(take(), (J{"A.reset", "B.reset"}));
}

TEST_F(ScreenManagerTest, PreloadThatNeverFinishesDoesNotHangEnter)
{
    class Stuck : public StubScreen {
    public:
        using StubScreen::StubScreen;
        int getNumPreloadStates() const override { return 3; }
        // State 0 stays at half progress for good, state 1 reports a value that is not a number,
        // and state 2 reaches 1 on its third step.
        float preloadStep(int state) override
        {
            ++mSteps[state];
            if (state == 0) return 0.5f;
            if (state == 1) return std::numeric_limits<float>::quiet_NaN();
            return mSteps[state] >= 3 ? 1.0f : 0.2f;
        }
        void prepPreload() override { log("prep"); }
        void cleanupPreload() override { log("cleanup"); }
        int mSteps[3] = {0, 0, 0};
    };
    Stuck* s = new Stuck("S");
    ScreenManager::prepPushScreen(s);
    // The stalled state is given up at the step limit, the NaN state after a single step, and the
    // last one still gets its three steps. Preparation and cleanup run once each, even though two
    // states never finished.
    EXPECT_EQ(s->mSteps[0], GameScreen::kMaxPreloadStepsPerState);
    EXPECT_EQ(s->mSteps[1], 1);
    EXPECT_EQ(s->mSteps[2], 3);
    EXPECT_EQ(take(), (J{"S.enter", "S.prep", "S.cleanup"}));

    Stuck* loaded = new Stuck("L");
    // Has to be set before the push, because queueing a screen already makes it enter and preload.
    loaded->setLoaded(true);
    ScreenManager::prepPushScreen(loaded);
    EXPECT_EQ(loaded->mSteps[0], 0) << "a loaded screen skips its preload";
}

} // namespace ScreenManagerTests
