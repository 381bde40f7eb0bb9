// The widget manager's finger protocol, driven by touch scripts through the
// screen stack against recording widgets: who gets a finger, when widgets let
// go or lose it, the order of one frame's passes, an inactive manager, the
// removal of widgets while the manager walks them, and customize mode.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/Graphics/GUI/Widget_KeyTarget.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "WidgetScript.h"

namespace WidgetManagerTests {

using namespace Orvane;
using WidgetScript::Journal;
using WidgetScript::RecordingWidget;

// Adds nothing to ScriptTest and just groups the tests under one name. What the tests rely on:
// down, move and up send touches, frame runs one update, and the widgets write each call they
// receive into the journal. Results read through take() carry no update lines, so tests that care
// about updates read the journal itself or use takeUpdates().
class WidgetManagerTest : public WidgetScript::ScriptTest {};

// Widgets are asked one at a time and the scan stops at the first that accepts. A smaller priority
// number comes first, and equal numbers keep the order in which they were added.
TEST_F(WidgetManagerTest, ANewFingerGoesToTheFirstWidgetInPriorityOrderThatAccepts)
{
    struct Case {
        std::set<int> refusing; // ids of widgets that refuse the finger
        Journal expected;
    };
    // All three overlap at (100, 100). Priorities: w1 5, w2 2, w3 2, added
    // in that order: the scan is w2, w3, w1.
    const Case cases[] = {
        {{}, {"w2 acceptDown f0", "focus w2 DOWN"}},
        {{2}, {"w2 acceptDown f0", "w3 acceptDown f0", "focus w3 DOWN"}},
        {{2, 3}, {"w2 acceptDown f0", "w3 acceptDown f0", "w1 acceptDown f0", "focus w1 DOWN"}},
        {{1, 2, 3}, {"w2 acceptDown f0", "w3 acceptDown f0", "w1 acceptDown f0"}},
    };
    for (const Case& c : cases) {
        // The cases reuse the ids 1 to 3, so the widgets of the case before have to go first.
        manager().clearAndDestroyAllWidgets();
        // With a width of 50 they span 75 to 125, 85 to 135 and 65 to 115, so x = 100 lies in all
        // three and priority alone decides.
        RecordingWidget* w[] = {add(1, {100, 100}, {50, 50}, 5), add(2, {110, 100}, {50, 50}, 2),
                                add(3, {90, 100}, {50, 50}, 2)};
        for (RecordingWidget* r : w) r->acceptDown = c.refusing.count(r->getId()) == 0;
        // Drops what setting up wrote, such as the destruction of the previous case's widgets.
        take();
        down(0, 100, 100);
        frame();
        EXPECT_EQ(take(), c.expected) << c.refusing.size() << " refusing";
        const FingerInfo* f = manager().getFingerInfo(0);
        ASSERT_NE(f, nullptr);
        // The first update uses up the "new" state even when every widget refused, so the finger
        // won't be offered as new again.
        EXPECT_EQ(f->mState, FingerInfo::FS_RESTING);
        EXPECT_EQ(f->mOwner == nullptr, c.refusing.size() == 3);
        // Ends the touch. Clearing widgets keeps the record of a finger nobody holds, and a
        // leftover record would be completed by the next case's down and add lines to its journal.
        up(0, 100, 100);
    }
}

TEST_F(WidgetManagerTest, WidgetsAreOfferedOnlyFingersInsideTheirHitBoxEdgesIncluded)
{
    // The box spans 80 to 120 by 90 to 110. Both borders belong to it, so (120, 110) counts and
    // (121, 100) doesn't.
    add(1, {100, 100}, {40, 20}, 0);
    take();
    down(0, 120, 110); // the corner
    down(1, 121, 100); // just outside
    frame();
    EXPECT_EQ(take(), (Journal{"w1 acceptDown f0", "focus w1 DOWN"}));
}

TEST_F(WidgetManagerTest, InvisibleWidgetsAreNeitherOfferedUpdatedNorDrawn)
{
    RecordingWidget* hidden = add(1, {100, 100}, {50, 50}, 0);
    RecordingWidget* shown = add(2, {100, 100}, {50, 50}, 1);
    hidden->setVisible(false);
    // The hidden widget comes first by priority and would report if it were updated, so its
    // absence below is due to its visibility alone.
    hidden->reports = true;
    take();
    down(0, 100, 100);
    frame();
    // Reads the journal itself, since the update line is part of what is checked.
    EXPECT_EQ(journal, (Journal{"w2 acceptDown f0", "focus w2 DOWN", "w2 update"}));
    journal.clear();
    SpriteBatch batch;
    manager().drawAll(batch);
    // Both widgets are on the default layer 1, so drawAll and drawLayer each draw the visible one
    // once.
    manager().drawLayer(batch, 1);
    EXPECT_EQ(journal, (Journal{"w2 draw", "w2 draw"}));
    EXPECT_TRUE(hidden->drawOffsets.empty());
    EXPECT_EQ(shown->drawOffsets, (std::vector<Vector2>{Vector2::Zero, Vector2::Zero}));
}

// A click shorter than a frame: down and up arrive between two updates.
TEST_F(WidgetManagerTest, ATapBetweenTwoUpdatesIsOfferedAsNewWhereItIsThenLifted)
{
    // No update runs between the down and the up, so the lift has to make up for the missing
    // offer. It uses the finger's latest position, (100, 100), not the spot at (300, 300) where it
    // went down.
    add(1, {100, 100}, {50, 50}, 0);
    frame();
    take();
    down(0, 300, 300);
    move(0, 100, 100);
    up(0, 100, 100);
    EXPECT_EQ(take(), (Journal{"w1 acceptDown f0", "focus w1 DOWN", "w1 releaseUp f0", "focus w1 UP"}));
    EXPECT_EQ(manager().getFingerInfo(0), nullptr);
    // Nothing under it: the lift alone.
    down(0, 300, 300);
    up(0, 300, 300);
    // Offered once already, and nobody took it: the lift alone, wherever it is.
    down(0, 300, 300);
    // This update offers the finger at (300, 300), where no widget is. After that it no longer
    // counts as new, so the lift over w1 must not offer it a second time.
    frame();
    move(0, 100, 100);
    up(0, 100, 100);
    frame();
    EXPECT_EQ(take(), Journal{});
}

TEST_F(WidgetManagerTest, AFingerNobodyTookIsOfferedAgainOnlyWhenItMovesOntoAWidget)
{
    RecordingWidget* w = add(1, {100, 100}, {50, 50}, 0);
    // Recording widgets refuse entering fingers unless told otherwise, so a test has to switch
    // this on for a widget that should take one.
    w->acceptEntered = true;
    take();
    down(0, 300, 300);
    frame();
    // A second frame without motion must not ask anybody again.
    frame();
    EXPECT_EQ(take(), Journal{});
    move(0, 310, 300); // still nowhere
    frame();
    move(0, 100, 100);
    frame();
    // It is asked with acceptEntered and not acceptDown, because the finger stopped being new at
    // its first update.
    EXPECT_EQ(take(), (Journal{"w1 acceptEntered f0", "focus w1 ENTERED"}));
    EXPECT_EQ(manager().getFingerInfo(0)->mOwner, w);
}

TEST_F(WidgetManagerTest, AFingerThatMovesBeforeItsFirstUpdateIsOfferedAsNewWhereItIsNow)
{
    add(1, {100, 100}, {50, 50}, 0);
    take();
    down(0, 300, 300);
    move(0, 100, 100);
    // Motion doesn't end the "new" state, an update does. Otherwise a fast finger would arrive as
    // one that slid in, and a widget that takes presses alone would miss it.
    EXPECT_EQ(manager().getFingerInfo(0)->mState, FingerInfo::FS_NEW);
    frame();
    EXPECT_EQ(take(), (Journal{"w1 acceptDown f0", "focus w1 DOWN"}));
}

TEST_F(WidgetManagerTest, AHeldFingerIsReleasedAccordingToWhereItIsAndWhatTheOwnerSays)
{
    // Three questions exist for a held finger: it stayed, it moved inside the box, or it left the
    // box. Each is tried with both answers.
    struct Case {
        const char* name;
        bool moves;
        Vector2 to;
        bool letGo;
        Journal expected;
    };
    const Case cases[] = {
        {"resting, keeps", false, {}, false, {"w1 releaseStayed f0"}},
        {"resting, lets go", false, {}, true, {"w1 releaseStayed f0", "focus w1 STAYED_RELEASED"}},
        {"moved inside, keeps", true, {110, 100}, false, {"w1 releaseMoved f0"}},
        {"moved inside, lets go", true, {110, 100}, true,
         // let go, the moving finger is offered again in the same frame
         {"w1 releaseMoved f0", "focus w1 MOVED_RELEASED", "w1 acceptEntered f0"}},
        {"moved outside, keeps", true, {200, 100}, false, {"w1 releaseLeft f0"}},
        {"moved outside, lets go", true, {200, 100}, true, {"w1 releaseLeft f0", "focus w1 LEFT"}},
    };
    for (const Case& c : cases) {
        manager().clearAndDestroyAllWidgets();
        RecordingWidget* w = add(1, {100, 100}, {50, 50}, 0);
        // One answer for all three questions. The journal shows which of them the manager really
        // asked.
        w->letGoStayed = w->letGoMoved = w->letGoLeft = c.letGo;
        down(0, 100, 100);
        frame();
        take();
        // The box spans 75 to 125 in both directions, so (110, 100) is still inside and (200, 100)
        // is outside.
        if (c.moves) move(0, c.to.X, c.to.Y);
        frame();
        EXPECT_EQ(take(), c.expected) << c.name;
        EXPECT_EQ(manager().getFingerInfo(0)->mOwner, c.letGo ? nullptr : w) << c.name;
        // Ends the touch so that the next case starts with an unrecorded finger.
        up(0, 0, 0);
    }
}

TEST_F(WidgetManagerTest, OnlyAWidgetWithASmallerPriorityNumberTakesAHeldFingerOver)
{
    // The boxes are 40 wide with centres 60 apart, so they don't overlap and each move below lands
    // on exactly one of them.
    RecordingWidget* owner = add(1, {100, 100}, {40, 40}, 5);
    RecordingWidget* same = add(2, {160, 100}, {40, 40}, 5);
    RecordingWidget* larger = add(3, {220, 100}, {40, 40}, 9);
    RecordingWidget* smaller = add(4, {280, 100}, {40, 40}, 1);
    for (RecordingWidget* w : {same, larger, smaller}) w->acceptEntered = true;
    owner->letGoLeft = false; // keeps the finger outside its box
    down(0, 100, 100);
    frame();
    take();

    move(0, 160, 100);
    frame();
    move(0, 220, 100);
    frame();
    // The widgets with an equal or larger number are not even asked, although both would accept.
    // The owner is asked both times, because the finger is outside its box.
    EXPECT_EQ(take(), (Journal{"w1 releaseLeft f0", "w1 releaseLeft f0"}));

    move(0, 280, 100);
    frame();
    // The order matters to handlers: the new widget agrees first, then the old owner loses the
    // finger and its loss is reported, and the gain is reported last.
    EXPECT_EQ(take(), (Journal{"w4 acceptEntered f0", "w1 lost f0", "focus w1 LOST", "focus w4 ENTERED"}));
    EXPECT_EQ(manager().getFingerInfo(0)->mOwner, smaller);

    // The take-over is checked before the owner is asked about the motion.
    RecordingWidget* first = add(5, {280, 100}, {40, 40}, 0);
    first->acceptEntered = true;
    take();
    move(0, 281, 100);
    frame();
    // There is no releaseMoved from w4, although the finger moved inside its box: a successful
    // take-over settles the matter before that question.
    EXPECT_EQ(take(), (Journal{"w5 acceptEntered f0", "w4 lost f0", "focus w4 LOST", "focus w5 ENTERED"}));
}

TEST_F(WidgetManagerTest, OneFrameReleasesThenFindsNewOwnersThenUpdatesThenConsumesTheMotion)
{
    RecordingWidget* a = add(1, {100, 100}, {50, 50}, 0);
    RecordingWidget* b = add(2, {300, 100}, {50, 50}, 0);
    a->letGoMoved = true;
    a->reports = true;
    b->reports = true;
    down(0, 100, 100);
    frame();
    // Cleared directly, because the journal below is compared with its update lines included.
    journal.clear();

    // One finger in motion and one new finger in the same frame show that the passes run one after
    // another for all fingers, and not finger by finger.
    move(0, 105, 100);
    down(1, 300, 100);
    frame();
    // The finger w1 let go of is offered to entered-finger takers in the same frame.
    EXPECT_EQ(journal, (Journal{"w1 releaseMoved f0", "focus w1 MOVED_RELEASED", "w1 acceptEntered f0",
                                "w2 acceptDown f1", "focus w2 DOWN", "w1 update", "event 1", "w2 update", "event 2"}));
    // The motion is consumed at the very end: the finger rests and its last position catches up
    // with its current one.
    EXPECT_EQ(manager().getFingerInfo(0)->mState, FingerInfo::FS_RESTING);
    EXPECT_EQ(manager().getFingerInfo(0)->mLastPosition, Vector2(105, 100));
}

TEST_F(WidgetManagerTest, AWidgetSeesTheMotionOfItsFingerDuringItsOwnUpdate)
{
    RecordingWidget* w = add(1, {100, 100}, {50, 50}, 0);
    down(0, 100, 100);
    frame();
    move(0, 104, 100);
    // Two moves between updates count as one motion. The widget sees the newest position, 107,
    // while the last position stays at 100, where the previous update left it.
    move(0, 107, 102);
    frame();
    EXPECT_EQ(w->heldDuringUpdate, "state 1 at 107,102 from 100,100");
    frame();
    // With the motion consumed, current and last position agree, so a widget that drags by their
    // difference stands still.
    EXPECT_EQ(w->heldDuringUpdate, "state 3 at 107,102 from 107,102");
}

TEST_F(WidgetManagerTest, EventsCarryWhatTheWidgetReportedAndAreClearedBeforeEachUpdate)
{
    RecordingWidget* a = add(7, {100, 100}, {50, 50}, 0);
    add(8, {100, 100}, {50, 50}, 1);
    a->reports = true;
    frame();
    ASSERT_EQ(screen().events.size(), 1u);
    // Widget 7 reports and widget 8 doesn't, so there is one event, and it carries the id.
    EXPECT_EQ(screen().events[0].mInt, 7);
    // Fields the widget didn't set arrive at their cleared values, not with something left from an
    // earlier update.
    EXPECT_FALSE(screen().events[0].mFlag);
    EXPECT_EQ(screen().events[0].mFloat1, 0.0f);
}

TEST_F(WidgetManagerTest, LiftingAHeldFingerTellsTheOwnerAndForgetsTheRecord)
{
    add(1, {100, 100}, {50, 50}, 0);
    down(0, 100, 100);
    frame();
    take();
    // The lift is far outside the box, yet the owner hears releaseUp and not releaseLeft: lifting
    // is handled at once, without the questions of a frame.
    up(0, 500, 500);
    EXPECT_EQ(take(), (Journal{"w1 releaseUp f0", "focus w1 UP"}));
    EXPECT_EQ(manager().getFingerInfo(0), nullptr);
    up(0, 0, 0); // unknown: ignored
    EXPECT_EQ(take(), Journal{});
}

TEST_F(WidgetManagerTest, ASecondDownOfARecordedFingerCompletesTheOldTouchFirst)
{
    add(1, {100, 100}, {50, 50}, 0);
    take();
    // Never updated: the old record is offered, then lifted.
    down(0, 100, 100);
    // The first touch was never updated, so it gets its offer and its lift before the second one
    // begins. Otherwise a lost lift would leave a widget pressed for good.
    down(0, 300, 300);
    EXPECT_EQ(take(), (Journal{"w1 acceptDown f0", "focus w1 DOWN", "w1 releaseUp f0", "focus w1 UP"}));
    const FingerInfo* f = manager().getFingerInfo(0);
    ASSERT_NE(f, nullptr);
    // The second touch starts from nothing: new state, new position and no owner, although w1 held
    // the finger a moment before.
    EXPECT_EQ(f->mState, FingerInfo::FS_NEW);
    EXPECT_EQ(f->mPosition, Vector2(300, 300));
    EXPECT_EQ(f->mOwner, nullptr);
}

TEST_F(WidgetManagerTest, AnInactiveManagerIgnoresTouchesAndFramesAndKeepsItsRecords)
{
    RecordingWidget* w = add(1, {100, 100}, {50, 50}, 0);
    w->reports = true;
    down(0, 100, 100);
    frame();
    take();
    manager().setActive(false);
    EXPECT_FALSE(manager().isActive());
    up(0, 100, 100);
    down(1, 100, 100);
    move(0, 120, 100);
    frame();
    // Not even an update line appears, so the widgets stand still along with the touches.
    EXPECT_EQ(journal, Journal{});
    EXPECT_EQ(manager().getFingerInfo(0)->mOwner, w);
    // The move to 120 wasn't stored. The record shows the state from before the manager was
    // switched off.
    EXPECT_EQ(manager().getFingerInfo(0)->mPosition, Vector2(100, 100));
    EXPECT_EQ(manager().getFingerInfo(1), nullptr);

    // The lift was missed: the next down of that finger completes it.
    manager().setActive(true);
    down(0, 300, 300);
    EXPECT_EQ(take(), (Journal{"w1 releaseUp f0", "focus w1 UP"}));
}

TEST_F(WidgetManagerTest, MovingAnUnknownFingerPrintsAndChangesNothing)
{
    TestSupport::captureLog();
    move(7, 10, 10);
    // Only the message is left behind: a move must not create a record, because a finger becomes
    // known by its down.
    EXPECT_EQ(TestSupport::capturedLog(), "ERROR touchMoved ERROR - moved finger not found in map! 7\n");
    EXPECT_EQ(manager().getFingerInfo(7), nullptr);
}

TEST_F(WidgetManagerTest, ClearingFingersTellsTheHoldersAndResetsEveryWidgetWithoutReports)
{
    add(1, {100, 100}, {50, 50}, 0);
    add(2, {300, 100}, {50, 50}, 0);
    down(0, 100, 100);
    // Lies over no widget, so it has a record but no owner. It must vanish as well, without
    // anybody being told.
    down(1, 400, 300);
    frame();
    take();
    // As the screen stack does when another screen covers this one.
    ScreenManager::resetFingers();
    // The holder alone hears lost, each widget is reset, and no focus line appears, since the
    // handler isn't told.
    EXPECT_EQ(take(), (Journal{"w1 lost f0", "w1 reset", "w2 reset"}));
    EXPECT_EQ(manager().getFingerInfo(0), nullptr);
    EXPECT_EQ(manager().getFingerInfo(1), nullptr);
}

TEST_F(WidgetManagerTest, TheRegistryIsWalkedInPriorityOrder)
{
    EXPECT_EQ(manager().getFirstWidget(), nullptr);
    RecordingWidget* a = add(1, {}, {}, 3);
    RecordingWidget* b = add(2, {}, {}, 1);
    RecordingWidget* c = add(1, {}, {}, 1);
    std::vector<Widget*> order;
    for (Widget* w = manager().getFirstWidget(); w != nullptr; w = manager().getNextWidget()) order.push_back(w);
    EXPECT_EQ(order, (std::vector<Widget*>{b, c, a}));
    EXPECT_EQ(manager().getNextWidget(), nullptr);
    // Two widgets share the id 1. The lookup gives c, which was added later than a but comes
    // earlier by priority.
    EXPECT_EQ(manager().getWidget(1), c); // the first in registry order
    EXPECT_EQ(manager().getWidget(9), nullptr);
    EXPECT_EQ(a->getOwner(), &manager());

    // Removing the widget the walk stands on.
    order.clear();
    // The walk is kept in the manager, so removing the current widget must leave the next step
    // pointing at c. After the removal b is used as a bare pointer value for comparison and not
    // dereferenced.
    for (Widget* w = manager().getFirstWidget(); w != nullptr; w = manager().getNextWidget()) {
        order.push_back(w);
        if (w == b) manager().removeAndDestroyWidget(b);
    }
    EXPECT_EQ(order, (std::vector<Widget*>{b, c, a}));
    // Lives on the stack. The manager must leave an unregistered widget alone, as deleting it
    // would be an error.
    RecordingWidget stranger(5, {}, {}, &journal);
    manager().removeAndDestroyWidget(&stranger); // not registered: nothing happens
    EXPECT_EQ(manager().getWidget(5), nullptr);
    EXPECT_EQ(manager().getWidget(2), nullptr);
}

TEST_F(WidgetManagerTest, TheLayerCountIsOneAboveTheHighestLayerSeenAndNeverFalls)
{
    EXPECT_EQ(manager().getLayerCount(), 1);
    RecordingWidget* w[3];
    const int layers[3] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        w[i] = new RecordingWidget(i, {}, {}, &journal);
        w[i]->setLayer(layers[i]); // before it has an owner
        // The layer was set while the widget had no owner to tell, so the manager has to read it
        // when the widget is added.
        manager().addWidget(w[i], 0);
    }
    // The highest layer is 3, and counting from layer 0 makes 4.
    EXPECT_EQ(manager().getLayerCount(), 4);
    w[1]->setLayer(0);
    EXPECT_EQ(manager().getLayerCount(), 4);
    // This time the widget has an owner, so a later change of layer must reach the manager by
    // itself.
    w[0]->setLayer(6);
    EXPECT_EQ(manager().getLayerCount(), 7);
    manager().removeAndDestroyWidget(w[0]);
    EXPECT_EQ(manager().getLayerCount(), 7);

    SpriteBatch batch;
    journal.clear();
    manager().drawLayer(batch, 2);
    // Widget 1 went to layer 0 and widget 0 is gone, so layer 2 holds widget 2 alone.
    EXPECT_EQ(journal, (Journal{"w2 draw"}));
}

// ---- the manager's own lifetime and widgets removed while it works

TEST_F(WidgetManagerTest, DestroyingTheManagerDeletesItsWidgetsAndTellsNoWidgetOfItsFingers)
{
    // A separate journal and manager, because the destructor is what is being tested and has to
    // run in the middle of the test.
    Journal j;
    struct Handler : WidgetManagerEventHandler {} handler;
    {
        WidgetManager m(&handler, Vector2(480, 320));
        m.addWidget(new RecordingWidget(1, {100, 100}, {50, 50}, &j), 0);
        m.addWidget(new RecordingWidget(2, {100, 100}, {50, 50}, &j), 0);
        m.touchDown(0, Vector2(100, 100));
        // The first widget now holds the finger. Destruction must delete both widgets without
        // sending lost to that holder.
        m.update(0.1f);
        j.clear();
    }
    EXPECT_EQ(j, (Journal{"w1 destroyed", "w2 destroyed"}));
    {
        // Owners that clear first, as the screens do, are fine too.
        WidgetManager m(&handler, Vector2(480, 320));
        m.addWidget(new RecordingWidget(3, {}, {}, &j), 0);
        m.clearAndDestroyAllWidgets();
    }
    EXPECT_EQ(j.back(), "w3 destroyed");
}

TEST_F(WidgetManagerTest, RemovingAWidgetDropsTheFingersItHolds)
{
    RecordingWidget* holder = add(1, {100, 100}, {50, 50}, 0);
    add(2, {300, 100}, {50, 50}, 0);
    down(0, 100, 100);
    down(1, 400, 300); // held by nobody
    frame();
    manager().removeAndDestroyWidget(holder);
    // The record goes with its owner, so no record can point at a deleted widget. The finger that
    // nobody held keeps its own.
    EXPECT_EQ(manager().getFingerInfo(0), nullptr);
    ASSERT_NE(manager().getFingerInfo(1), nullptr);
    take();
    // Nothing reaches the deleted widget afterwards.
    TestSupport::captureLog();
    // The finger is still down, but the manager no longer knows it. The move and the lift must
    // come to nothing, though w2 lies right under them, and the message this prints is swallowed.
    move(0, 300, 100);
    frame();
    up(0, 300, 100);
    TestSupport::capturedLog();
    EXPECT_EQ(take(), Journal{});

    manager().clearAndDestroyAllWidgets();
    // Clearing all widgets drops the records of held fingers. This one has no owner and survives.
    EXPECT_NE(manager().getFingerInfo(1), nullptr);
}

// The manager calls the handler from within its walk over the widgets, so the walk has to cope
// with entries that vanish before, at or after the current one, without skipping or repeating a
// widget.
TEST_F(WidgetManagerTest, AHandlerMayRemoveWidgetsWhileTheManagerUpdatesThem)
{
    struct Case {
        const char* name;
        // Called from within the manager's update, at the moment w2 reports its event.
        std::function<void(WidgetManager&, Widget* reported)> removal; // when w2 reports
        Journal updates;
    };
    const Case cases[] = {
        {"the next one", [](WidgetManager& m, Widget*) { m.removeAndDestroyWidget(m.getWidget(3)); },
         {"w1 update", "w2 update", "w4 update"}},
        {"an earlier one", [](WidgetManager& m, Widget*) { m.removeAndDestroyWidget(m.getWidget(1)); },
         {"w1 update", "w2 update", "w3 update", "w4 update"}},
        {"the reported one", [](WidgetManager& m, Widget* w) { m.removeAndDestroyWidget(w); },
         {"w1 update", "w2 update", "w3 update", "w4 update"}},
        {"all of them", [](WidgetManager& m, Widget*) { m.clearAndDestroyAllWidgets(); }, {"w1 update", "w2 update"}},
        {"the fingers", [](WidgetManager& m, Widget*) { m._clearFingers(); },
         {"w1 update", "w2 update", "w3 update", "w4 update"}},
    };
    for (const Case& c : cases) {
        manager().clearAndDestroyAllWidgets();
        // The widgets stand at x = 100, 200, 300 and 400, and just the second one reports, so the
        // removal happens once in the middle of the walk.
        for (int id = 1; id <= 4; ++id) add(id, {100.0f * id, 100}, {50, 50}, 0)->reports = id == 2;
        down(0, 100, 100);
        down(1, 400, 100);
        // Gives the frame a held finger in motion on w4 as well, so that the cleanup of fingers
        // after the updates also meets the changed set of widgets.
        move(1, 410, 100);
        screen().onEvent = [&](int, const Widget::WidgetActionRet&, Widget* w) { c.removal(manager(), w); };
        journal.clear();
        frame();
        // Must be reset before the second frame, which would otherwise carry out the removal
        // again.
        screen().onEvent = nullptr;
        EXPECT_EQ(takeUpdates(), c.updates) << c.name;
        frame(); // and the next frame runs on what is left
        takeUpdates();
        up(0, 0, 0);
        up(1, 0, 0);
    }
}

TEST_F(WidgetManagerTest, AHandlerMayClearFingersOrRemoveWidgetsWhileFocusIsReported)
{
    add(1, {100, 100}, {50, 50}, 0);
    add(2, {300, 100}, {50, 50}, 0);
    down(0, 100, 100);
    down(1, 300, 100);
    // Clears all fingers from inside the first focus report, while the manager is still handing
    // out the new ones.
    screen().onFocus = [&](Widget*, FocusEvent e) {
        if (e == FE_FINGER_DOWN) manager()._clearFingers();
    };
    frame();
    // Nothing follows for finger 1: its record was dropped before its turn came, so w2 is never
    // offered it.
    EXPECT_EQ(take(), (Journal{"w1 acceptDown f0", "focus w1 DOWN", "w1 lost f0", "w1 reset", "w2 reset"}));
    EXPECT_EQ(manager().getFingerInfo(1), nullptr);

    // A take-over whose new owner is removed when the old one's loss is heard.
    RecordingWidget* owner = add(3, {100, 200}, {50, 50}, 5);
    RecordingWidget* taker = add(4, {200, 200}, {50, 50}, 1);
    owner->letGoLeft = false;
    taker->acceptEntered = true;
    screen().onFocus = [&](Widget*, FocusEvent e) {
        // Runs between the loss and the gain. The manager has already chosen w4 as the new owner
        // and has to notice that it is gone.
        if (e == FE_FINGER_LOST) manager().removeAndDestroyWidget(taker);
    };
    down(2, 100, 200);
    frame();
    move(2, 200, 200);
    take();
    frame();
    // The sequence ends with the destruction. No ENTERED is reported for w4, and the finger's
    // record goes with it.
    EXPECT_EQ(take(), (Journal{"w4 acceptEntered f2", "w3 lost f2", "focus w3 LOST", "w4 destroyed"}));
    EXPECT_EQ(manager().getFingerInfo(2), nullptr);
    // The handler refers to local variables of this test, so it must not stay behind when the test
    // ends.
    screen().onFocus = nullptr;
}

// ---- customize mode

TEST_F(WidgetManagerTest, SnappingKeepsWidgetsFourUnitsInsideANearEdgeAndTheirCentreOnScreen)
{
    // The snapped centre is half the size plus 4 away from the edge: 20 + 4 = 24 and 480 - 24 =
    // 456. A target less than 13 from that spot is pulled onto it, so 36.9 gives 24 and 37 stays.
    // Other targets are just kept on screen, so -5 becomes 0.
    struct Case {
        float target;
        float expected;
    };
    // A 40 x 20 widget in 480 x 320: x snaps at 24 and 456, y at 14 and 306.
    const Case xs[] = {{30, 24}, {36.9f, 24}, {37, 37}, {11.1f, 24}, {11, 11}, {450, 456}, {443.1f, 456},
                       {443, 443}, {-5, 0}, {500, 480}};
    const Case ys[] = {{20, 14}, {26.9f, 14}, {27, 27}, {300, 306}, {160, 160}, {-30, 0}, {400, 320}};
    RecordingWidget w(1, {}, {40, 20}, &journal);
    const AABB bounds(Vector2(0, 0), Vector2(480, 320));
    // The other coordinate is held at the middle of the screen, far from any edge, so the two
    // directions are tested apart.
    for (const Case& c : xs) EXPECT_FLOAT_EQ(manager()._snapWidget(&w, Vector2(c.target, 160), bounds).X, c.expected) << c.target;
    for (const Case& c : ys) EXPECT_FLOAT_EQ(manager()._snapWidget(&w, Vector2(240, c.target), bounds).Y, c.expected) << c.target;
    // The stored size counts, whatever the orientation.
    w.setOrientation(WO_LANDSCAPE_UP);
    // With the sides swapped the spot would be 10 + 4 = 14, and 30 would be too far away to snap.
    // The result 24 shows that they aren't swapped.
    EXPECT_FLOAT_EQ(manager()._snapWidget(&w, Vector2(30, 160), bounds).X, 24);
}

TEST_F(WidgetManagerTest, CustomizeModeDragsTheCustomizableVisibleWidgetsOnly)
{
    RecordingWidget* movable = add(1, {200, 100}, {40, 40}, 0);
    RecordingWidget* fixed = add(2, {300, 100}, {40, 40}, 0);
    RecordingWidget* hidden = add(3, {100, 200}, {40, 40}, 0);
    fixed->setCustomizable(false);
    hidden->setVisible(false);
    movable->reports = true;
    manager().setCustomizeMode(true);
    EXPECT_TRUE(manager().isCustomizeMode());
    take();

    down(0, 300, 100);
    down(1, 100, 200);
    frame();
    EXPECT_FALSE(manager().isLayoutChanged());
    // No widget could be picked up, so the finger keeps its "new" state: the usual passes, which
    // would have ended it, don't run in this mode.
    EXPECT_EQ(manager().getFingerInfo(0)->mState, FingerInfo::FS_NEW);

    // A finger that slides onto a movable widget picks it up there.
    move(0, 205, 100);
    frame();
    // Picking a widget up already counts as a change, before it has moved at all.
    EXPECT_TRUE(manager().isLayoutChanged());
    EXPECT_EQ(manager().getFingerInfo(0)->mOwner, movable);
    // The finger took hold 5 to the right of the centre, and this distance is kept: 255 - 5 = 250.
    move(0, 255, 150);
    frame();
    EXPECT_EQ(movable->getPosition(), Vector2(250, 150));
    frame(); // no motion: put on the same spot again
    EXPECT_EQ(movable->getPosition(), Vector2(250, 150));
    // The distance is taken off first, 30 - 5 = 25, and the result then snaps to 24.
    move(0, 30, 150); // near the left edge: snapped
    frame();
    EXPECT_EQ(movable->getPosition(), Vector2(24, 150));
    // No questions, updates, events or focus reports while dragging.
    EXPECT_EQ(journal, Journal{});

    up(0, 30, 150);
    // The drag itself is silent, but the lift goes the ordinary way, so the widget hears a release
    // it was never asked to accept.
    EXPECT_EQ(take(), (Journal{"w1 releaseUp f0", "focus w1 UP"}));
    EXPECT_EQ(movable->getPosition(), Vector2(24, 150));
    EXPECT_EQ(fixed->getPosition(), Vector2(300, 100));

    // Either switch forgets fingers and the change.
    down(2, 24, 150);
    frame();
    take();
    manager().setCustomizeMode(false);
    EXPECT_FALSE(manager().isLayoutChanged());
    // Leaving the mode clears the fingers as _clearFingers does: the holder loses its finger, and
    // every widget is reset, the hidden one included.
    EXPECT_EQ(take(), (Journal{"w1 lost f2", "w1 reset", "w2 reset", "w3 reset"}));
    frame();
    EXPECT_EQ(screen().events.size(), 1u); // updates run again
}

TEST_F(WidgetManagerTest, DraggableWidgetsTrembleUntilTheFirstPickUp)
{
    RecordingWidget* movable = add(1, {200, 100}, {40, 40}, 0);
    RecordingWidget* fixed = add(2, {300, 100}, {40, 40}, 0);
    fixed->setCustomizable(false);
    SpriteBatch batch;
    // The offsets vary in direction, so their lengths are what is compared. The values are the
    // ones that the trembling may produce.
    const float lengths[] = {0.0f, 0.04f, 0.32f, 0.36f, 0.64f, 0.68f, 0.96f, 1.0f};
    const auto lengthIsOneOfTheSteps = [&](const Vector2& v) {
        for (float l : lengths) {
            if (std::fabs(v.length() - l) < 1e-4f) return true;
        }
        return false;
    };

    manager().drawAll(batch);
    EXPECT_EQ(movable->drawOffsets.back(), Vector2::Zero);

    manager().setCustomizeMode(true);
    movable->drawOffsets.clear();
    // The trembling has a random part, so many draws are taken and the test asks for well under
    // half of them to be moved.
    for (int i = 0; i < 300; ++i) manager().drawAll(batch);
    int moved = 0;
    for (const Vector2& v : movable->drawOffsets) {
        EXPECT_TRUE(lengthIsOneOfTheSteps(v)) << v.X << "," << v.Y;
        if (v != Vector2::Zero) ++moved;
    }
    EXPECT_GT(moved, 100);
    // A widget that can't be dragged has to stay still, since the trembling shows what may be
    // moved.
    for (const Vector2& v : fixed->drawOffsets) EXPECT_EQ(v, Vector2::Zero);

    down(0, 200, 100);
    // The pick-up happens in this frame, and from then on both ways of drawing must be still.
    frame();
    movable->drawOffsets.clear();
    manager().drawAll(batch);
    manager().drawLayer(batch, 1);
    EXPECT_EQ(movable->drawOffsets, (std::vector<Vector2>{Vector2::Zero, Vector2::Zero}));

    // The mode is on already. Setting it again still starts over, and it also clears the finger
    // that holds the widget.
    manager().setCustomizeMode(true); // trembling again until the next pick-up
    movable->drawOffsets.clear();
    for (int i = 0; i < 20; ++i) manager().drawLayer(batch, 1);
    int again = 0;
    for (const Vector2& v : movable->drawOffsets) again += v != Vector2::Zero;
    EXPECT_GT(again, 0);
}

TEST_F(WidgetManagerTest, RemovingAPickedUpWidgetEndsTheDrag)
{
    RecordingWidget* movable = add(1, {200, 100}, {40, 40}, 0);
    manager().setCustomizeMode(true);
    down(0, 200, 100);
    frame();
    manager().removeAndDestroyWidget(movable);
    TestSupport::captureLog();
    move(0, 250, 100);
    frame();
    // The record went with its widget, so the finger that is still down is unknown from here on.
    EXPECT_EQ(TestSupport::capturedLog(), "ERROR touchMoved ERROR - moved finger not found in map! 0\n");
    EXPECT_EQ(manager().getFingerInfo(0), nullptr);
    // A widget added afterwards is picked up afresh.
    RecordingWidget* next = add(2, {200, 100}, {40, 40}, 0);
    // The mode is still on. The finger takes hold 10 to the right of the centre, so the move to
    // 260 must give 250. A distance left over from the removed widget would give another value.
    down(1, 210, 100);
    frame();
    move(1, 260, 100);
    frame();
    EXPECT_EQ(next->getPosition(), Vector2(250, 100));
}

// Keyboard focus, tested on plain key targets. Ids are handed out by position in the tests, so a
// list of ids reads as the path that the focus took.
class KeyFocusTest : public WidgetScript::ScriptTest {
protected:
    // Hands the target over to the manager, which deletes it. All get priority 0, so place on the
    // screen and not priority has to explain the order.
    Widget* control(int id, float x, float y, float w = 40, float h = 30)
    {
        auto* target = new Widget_KeyTarget(id, Vector2(x, y), Vector2(w, h));
        manager().addWidget(target, 0);
        return target;
    }
    // Answers -1 when nothing has the focus, so no control in these tests may use that id. The
    // cast is needed because manager() can't be called on a const fixture.
    int focused() const
    {
        const Widget* w = const_cast<KeyFocusTest*>(this)->manager().getKeyFocus();
        return w != nullptr ? w->getId() : -1;
    }
};

TEST_F(KeyFocusTest, TheFirstKeyShowsTheFocusOnThePreferredControlElseTheFirstInReadingOrder)
{
    Widget* lower = control(1, 100, 200);
    control(2, 300, 60);
    Widget* hidden = control(3, 50, 40);
    hidden->setVisible(false);
    Widget* disabled = control(4, 60, 60);
    disabled->setEnabled(false);
    EXPECT_FALSE(manager().moveKeyFocus(KeyMove::Down)) << "nothing shown yet to move from";
    EXPECT_TRUE(manager().showKeyFocus(nullptr));
    // Widgets 3 and 4 would come earlier by place, but one is hidden and the other disabled. Of
    // the remaining two, the one at y = 60 comes before the one at y = 200.
    EXPECT_EQ(focused(), 2) << "the first shown, enabled control in reading order";
    EXPECT_FALSE(manager().showKeyFocus(lower)) << "shown already";
    // showKeyFocus leaves a focus alone that is already shown, so it has to be taken away before
    // the preferred control can be tried.
    manager().setKeyFocus(nullptr);
    EXPECT_TRUE(manager().showKeyFocus(lower));
    EXPECT_EQ(focused(), 1);
    // A control that goes (hidden, disabled, removed) takes the focus with it.
    lower->setVisible(false);
    EXPECT_EQ(focused(), -1);
    EXPECT_TRUE(manager().showKeyFocus(disabled));
    // The preferred control can't be used, so the choice falls back to reading order. Widget 1 is
    // hidden by now, which leaves 2.
    EXPECT_EQ(focused(), 2) << "a disabled control is never chosen";
    manager().removeAndDestroyWidget(manager().getWidget(2));
    EXPECT_EQ(focused(), -1);
}

TEST_F(KeyFocusTest, TabWalksEveryControlInReadingOrderRoundBothWaysAndAListWalksItWithUpAndDown)
{
    // Two rows of two and one under them, added out of order.
    control(5, 200, 200);
    control(2, 300, 60);
    control(4, 300, 130);
    control(1, 100, 60);
    control(3, 100, 130);
    manager().showKeyFocus(nullptr);
    std::vector<int> walk;
    // Six steps for five controls: the last entry shows that the walk goes round to the first.
    for (int i = 0; i < 6; ++i) {
        walk.push_back(focused());
        manager().stepKeyFocus(1);
    }
    EXPECT_EQ(walk, (std::vector<int>{1, 2, 3, 4, 5, 1}));
    manager().setKeyFocus(manager().getWidget(1));
    manager().stepKeyFocus(-1);
    EXPECT_EQ(focused(), 5) << "Shift+Tab from the first goes round to the last";

    // By place, Down from 4 goes to 5 and stops there; on a list Down goes
    // on in reading order and round, Up back; Left and Right go by place.
    manager().setKeyFocus(manager().getWidget(4));
    EXPECT_TRUE(manager().moveKeyFocus(KeyMove::Down));
    EXPECT_EQ(focused(), 5);
    EXPECT_FALSE(manager().moveKeyFocus(KeyMove::Down));
    // From here on Up and Down follow the reading order, which goes round at the ends. That is the
    // difference to the failed Down just before.
    manager().setKeyFocusList(true);
    manager().setKeyFocus(manager().getWidget(1));
    walk.clear();
    for (int i = 0; i < 6; ++i) {
        walk.push_back(focused());
        manager().moveKeyFocus(KeyMove::Down);
    }
    EXPECT_EQ(walk, (std::vector<int>{1, 2, 3, 4, 5, 1}));
    manager().setKeyFocus(manager().getWidget(1));
    manager().moveKeyFocus(KeyMove::Up);
    EXPECT_EQ(focused(), 5);
    manager().setKeyFocus(manager().getWidget(3));
    EXPECT_TRUE(manager().moveKeyFocus(KeyMove::Right));
    EXPECT_EQ(focused(), 4);
}

TEST_F(KeyFocusTest, AnArrowGoesIntoAListOfIconsMovesInsideAndLeavesPastItsEdge)
{
    // Left of a grid of 2 x 2 icons, each 20 wide with 4 between: the list
    // spans x 144..196 around 170.
    control(1, 60, 100);
    auto* icons = new Widget_IconList(2, Vector2(170, 100), Vector2(20, 20), 2, 100, 6, 4, nullptr, nullptr, nullptr);
    // The ids 20 to 23 belong to the positions 0 to 3, two in a row: 0 and 1 on top, 2 and 3
    // below. Ids and positions differ on purpose, so that one can't pass for the other.
    for (int i = 0; i < 4; ++i) icons->addIcon(nullptr, 20 + i);
    manager().addWidget(icons, 0);
    control(3, 300, 100);
    // Id 22 is position 2, the lower left icon. The steps below expect the focus to enter the list
    // there.
    icons->selectIconWithID(22);
    manager().setKeyFocus(manager().getWidget(1));
    struct Step {
        KeyMove move;
        int widget;
        int icon;
    };
    // From 3, Up leads to 1, and Right leaves the list with its position still at 1. Coming back
    // with Left lands on the selected icon 2 again, not on the 1 where the keys left it. That icon
    // is in the left column, so the next Left leads out.
    const std::vector<Step> steps = {
        {KeyMove::Right, 2, 2},  // in, on the selected icon
        {KeyMove::Right, 2, 3},  {KeyMove::Up, 2, 1}, {KeyMove::Right, 3, 1},  // past the edge: out
        {KeyMove::Left, 2, 2},   {KeyMove::Left, 1, 2},
    };
    for (const Step& s : steps) {
        manager().moveKeyFocus(s.move);
        EXPECT_EQ(focused(), s.widget);
        EXPECT_EQ(icons->getKeyIcon(), s.icon);
    }
    // Return on it reports the icon keys stand on, as a tap on it does.
    manager().moveKeyFocus(KeyMove::Right);
    // The first Right enters the list on icon 2 and this one goes on to icon 3, which isn't the
    // selected one.
    manager().moveKeyFocus(KeyMove::Right);
    ASSERT_EQ(icons->getKeyIcon(), 3);
    EXPECT_TRUE(manager().pressKeyFocus());
    // The press alone reports nothing to the screen. The event comes with the next update, as it
    // does for touches.
    frame();
    ASSERT_EQ(screen().events.size(), 1u);
    EXPECT_TRUE(screen().events[0].mFlag);
    // The event carries the id given to the icon, 20 + 3, while getSelectedIcon below answers with
    // the position.
    EXPECT_EQ(screen().events[0].mInt, 23);
    EXPECT_EQ(icons->getSelectedIcon(), 3);
}

} // namespace WidgetManagerTests
