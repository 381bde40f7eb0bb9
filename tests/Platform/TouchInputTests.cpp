#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/TouchInput.h"
#include "SdlEvents.h"

namespace TouchInputTests {

using Orvane::Vector2;
using Platform::Touch;
using Platform::TouchInput;
using namespace sdl_events;

namespace {

// Writes each touch as "phase finger x,y" (and "<-x,y" for the previous position of a move).
class RecordingHandler : public Platform::TouchHandler {
public:
    std::vector<std::string> log;

    void touchesBegan(const std::vector<Touch>& t) override { note("down", t, false); }
    void touchesMoved(const std::vector<Touch>& t) override { note("move", t, true); }
    void touchesEnded(const std::vector<Touch>& t) override { note("up", t, false); }
    void touchesCancelled(const std::vector<Touch>& t) override { note("cancel", t, false); }

private:
    void note(const char* phase, const std::vector<Touch>& touches, bool withPrevious)
    {
        for (const Touch& t : touches) {
            std::ostringstream s;
            s << phase << " " << t.finger << " " << t.position.X << "," << t.position.Y;
            if (withPrevious) s << " <-" << t.previousPosition.X << "," << t.previousPosition.Y;
            log.push_back(s.str());
        }
    }
};

class TouchInputTest : public Queue {
protected:
    RecordingHandler handler;
    // A 960 x 640 window showing the 480 x 320 point picture: two pixels a point.
    TouchInput input{handler, Vector2(960.0f, 640.0f), Vector2(480.0f, 320.0f)};

    std::vector<std::string> take()
    {
        pump(input);
        std::vector<std::string> out;
        out.swap(handler.log);
        return out;
    }
    using Log = std::vector<std::string>;
};

} // namespace

TEST_F(TouchInputTest, LeftMouseButtonIsFingerZeroInPoints)
{
    push(mouseMotion(10, 10));  // no button: nothing
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60));
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60, SDL_BUTTON_RIGHT));
    push(mouseMotion(120, 80));
    push(mouseMotion(130, 90));
    push(mouseButton(SDL_MOUSEBUTTONUP, 140, 100));
    push(mouseMotion(150, 100));
    EXPECT_EQ(take(), (Log{"down 0 50,30", "move 0 60,40 <-50,30", "move 0 65,45 <-60,40", "up 0 70,50"}));
    EXPECT_EQ(input.getFingerCount(), 0u);
}

TEST_F(TouchInputTest, TouchFingersGetSmallStableIdsAndFreedIdsAreReused)
{
    push(finger(SDL_FINGERDOWN, 7, 1001, 0.5f, 0.5f));
    push(finger(SDL_FINGERDOWN, 7, 1002, 0.25f, 0.25f));
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 0, 0));
    push(finger(SDL_FINGERMOTION, 7, 1001, 0.75f, 0.5f));
    push(finger(SDL_FINGERUP, 7, 1001, 0.75f, 0.5f));
    push(finger(SDL_FINGERDOWN, 7, 1003, 0.0f, 1.0f));  // takes the id just freed
    push(finger(SDL_FINGERMOTION, 7, 1002, 0.5f, 0.25f));
    push(finger(SDL_FINGERMOTION, 9, 1002, 0.5f, 0.25f));  // same finger number, other device: unknown
    EXPECT_EQ(take(), (Log{"down 1 240,160", "down 2 120,80", "down 0 0,0", "move 1 360,160 <-240,160",
                           "up 1 360,160", "down 1 0,320", "move 2 240,80 <-120,80"}));
    EXPECT_EQ(input.getFingerCount(), 3u);
}

TEST_F(TouchInputTest, LosingFocusCancelsEveryFingerAtItsLastPosition)
{
    push(finger(SDL_FINGERDOWN, 7, 1, 0.5f, 0.5f));
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 20, 20));
    push(mouseMotion(40, 20));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(mouseButton(SDL_MOUSEBUTTONUP, 40, 20));  // the finger is gone already
    push(finger(SDL_FINGERUP, 7, 1, 0.5f, 0.5f));
    EXPECT_EQ(take(), (Log{"down 1 240,160", "down 0 10,10", "move 0 20,10 <-10,10", "cancel 1 240,160",
                           "cancel 0 20,10"}));

    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_EQ(take(), Log{}) << "nothing to cancel";
}

TEST_F(TouchInputTest, SynthesisedCopiesAreIgnoredAndResizingKeepsPointsOnThePicture)
{
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    push(finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 1, 0.5f, 0.5f));
    EXPECT_EQ(take(), Log{});

    // Wider window: the picture is 480 x 320 window units with 120-unit bars left and right.
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 720, 320));
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 120, 0));
    push(mouseButton(SDL_MOUSEBUTTONUP, 600, 320));
    push(finger(SDL_FINGERDOWN, 1, 1, 0.5f, 0.5f));
    EXPECT_EQ(take(), (Log{"down 0 0,0", "up 0 480,320", "down 1 240,160"}));
}

// In a window of another shape the picture lies between bars: a press on a
// bar goes nowhere (its moves and release neither), while a finger pressed on
// the picture is followed out onto the bar until it lifts.
TEST_F(TouchInputTest, APressOnABarGoesNowhereAndAFingerOnThePictureIsFollowedOntoOne)
{
    // 1000 x 900: the picture is 1000 x 667 pixels from row 116, bars above and below.
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 900));
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 500, 50));     // the bar above
    push(mouseMotion(500, 450));
    push(mouseButton(SDL_MOUSEBUTTONUP, 500, 450));
    push(finger(SDL_FINGERDOWN, 7, 1, 0.5f, 0.95f));     // the bar below
    push(finger(SDL_FINGERMOTION, 7, 1, 0.5f, 0.5f));
    push(finger(SDL_FINGERUP, 7, 1, 0.5f, 0.5f));
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(input.getFingerCount(), 0u);

    push(mouseButton(SDL_MOUSEBUTTONDOWN, 500, 116));    // the picture's top row
    push(mouseMotion(500, 20));                           // dragged up onto the bar
    push(mouseButton(SDL_MOUSEBUTTONUP, 500, 20));
    const std::vector<std::string> seen = take();
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], "down 0 240,0");
    EXPECT_EQ(seen[2].rfind("up 0 240,-46.", 0), 0u) << seen[2];
}

TEST_F(TouchInputTest, ASecondDownForTheSameFingerEndsTheFirst)
{
    push(finger(SDL_FINGERDOWN, 7, 5, 0.5f, 0.5f));
    push(finger(SDL_FINGERDOWN, 7, 5, 0.25f, 0.5f));
    EXPECT_EQ(take(), (Log{"down 1 240,160", "up 1 240,160", "down 1 120,160"}));
    EXPECT_EQ(input.getFingerCount(), 1u);
}

} // namespace TouchInputTests
