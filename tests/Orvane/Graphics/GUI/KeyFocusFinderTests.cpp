// Where an arrow takes the keys' choice among boxes laid out as the game's
// screens lay out their controls, and the reading order Tab walks.
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/KeyFocusFinder.h"

namespace KeyFocusFinderTests {

using namespace Orvane;

namespace {

AABB box(float x, float y, float w, float h)
{
    return AABB::around(Vector2(x, y), Vector2(w, h));
}

constexpr std::size_t kNone = KeyFocusFinder::kNone;

} // namespace

TEST(KeyFocusFinderTest, AnArrowGoesToTheNearestBoxThatWayARowOrColumnBeforeOneFurtherOn)
{
    struct Case {
        const char* what;
        AABB from;
        KeyMove move;
        std::vector<AABB> boxes;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        // A wide button over two and one more under them: the row below
        // comes first, of its two the first given.
        {"a row below first", box(240, 160, 140, 40), KeyMove::Down,
         {box(240, 256, 140, 40), box(160, 208, 130, 40), box(320, 208, 130, 40)}, 1},
        // A small button at the top left over three wide sliders and a row
        // of buttons: the first slider, though a button lies straight below.
        {"the slider under it", box(67, 48, 30, 30), KeyMove::Down,
         {box(115, 256, 100, 35), box(240, 256, 100, 35), box(288, 102, 190, 20), box(288, 147, 190, 20)}, 2},
        // Right goes to a box level with it, not to a nearer one below aside.
        {"level before nearer aside", box(100, 100, 40, 40), KeyMove::Right,
         {box(170, 170, 40, 40), box(400, 100, 40, 40)}, 1},
        // A corner's overlap is not level: from a button in a top corner,
        // Right goes to the one in the other corner, past a large picture
        // whose top reaches a little way up beside it.
        {"a corner's worth is not level", box(57, 24, 96, 32), KeyMove::Right,
         {box(240, 120, 180, 180), box(422, 24, 96, 32)}, 1},
        // Of two level boxes the nearer; one behind never.
        {"the nearer level box", box(100, 100, 40, 40), KeyMove::Left,
         {box(200, 100, 40, 40), box(20, 100, 30, 30), box(60, 100, 20, 20)}, 2},
        // Up from a row: the box above whose middle lies nearest across.
        {"nearest across", box(300, 280, 40, 40), KeyMove::Up, {box(40, 40, 40, 40), box(440, 40, 60, 40)}, 1},
        // A button on a block: the block's own buttons lie the way their
        // middles do, and the block again the other way.
        {"into a block's button", box(120, 100, 240, 40), KeyMove::Right, {box(200, 100, 20, 20)}, 0},
        {"back out of it", box(200, 100, 20, 20), KeyMove::Left, {box(120, 100, 240, 40)}, 0},
        {"nothing that way", box(400, 100, 40, 40), KeyMove::Right, {box(100, 100, 40, 40)}, kNone},
        {"not itself", box(100, 100, 40, 40), KeyMove::Down, {box(100, 100, 40, 40)}, kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyFocusFinder::nearest(c.from, c.move, c.boxes), c.expected) << c.what;
    }
}

TEST(KeyFocusFinderTest, ReadingOrderRunsRowByRowLeftToRight)
{
    // A card: a wide button, two under it, one under them; a small back
    // button a little higher than a wide title row beside it.
    const std::vector<AABB> boxes = {
        box(240, 256, 140, 40), box(320, 208, 130, 40), box(240, 160, 140, 40), box(160, 208, 130, 40),
        box(300, 42, 200, 50),  box(40, 34, 30, 30),
    };
    EXPECT_EQ(KeyFocusFinder::readingOrder(boxes), (std::vector<std::size_t>{5, 4, 2, 3, 1, 0}));
    EXPECT_TRUE(KeyFocusFinder::readingOrder({}).empty());
}

} // namespace KeyFocusFinderTests
