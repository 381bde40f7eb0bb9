// The paint editor's brush engine without GL: brush rows and tinting, stamp
// spacing and clipping, the blend against a texel-by-texel reference, the
// rectangle shown each frame, strokes from touches, undo and the scribble
// sound's on/off.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/Screens/PaintBrush.h"
#include "Plonko/Screens/PaintCanvas.h"
#include "Plonko/Screens/PaintStrokes.h"
#include "Plonko/Screens/PaintSurface.h"

namespace PaintEngineTests {

namespace {

using Orvane::Color;
using Orvane::Vector2;
using Plonko::BrushInfo;
using Plonko::PaintBrush;
using Plonko::PaintCanvas;
using Plonko::PaintStrokes;

constexpr int kSize = PaintCanvas::kSize;

struct Upload {
    int x, y, w, h; // w == -1: the whole canvas
    bool operator==(const Upload& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Stands in for the GL side of the canvas and keeps each upload as a value, so a test can count
// the uploads and compare their rectangles. A whole-canvas upload is stored as {0, 0, -1, -1},
// which no real rectangle equals, so the two kinds can't be mistaken for each other.
class RecordingSurface : public Plonko::PaintSurface {
public:
    void uploadRect(int x, int y, int width, int height) override { uploads.push_back({x, y, width, height}); }
    void uploadAll() override { uploads.push_back({0, 0, -1, -1}); }
    std::vector<Upload> uploads;
};

// A square brush of one colour at every pixel.
PaintBrush solidBrush(int width, Color pixel, Color paint, float opacity)
{
    PaintBrush brush;
    // A refused image is reported but doesn't stop the helper, so the caller still gets a brush
    // back, one with no image. Tinting comes after the image because the tinted rows are worked
    // out from its pixels.
    EXPECT_TRUE(brush.setImage(std::vector<Color>(static_cast<std::size_t>(width * width), pixel), width, width));
    brush.tint(paint, opacity);
    return brush;
}

// A premultiplied white disc whose coverage falls off towards its rim.
std::vector<Color> softDisc(int width)
{
    std::vector<Color> image;
    const float centre = width / 2.0f;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance is measured from pixel centres as a fraction of the radius. With width 9
            // the middle pixel has d = 0 and coverage 255, the pixel in the middle of the left
            // edge has d = 4 / 4.5 = 0.89 and coverage 28, and the corners lie beyond 1 and get 0.
            const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre) / centre;
            const int a = d >= 1.0f ? 0 : static_cast<int>(255.0f * (1.0f - d));
            image.push_back(Color(a, a, a, a));
        }
    }
    return image;
}

// Finds what was painted by comparing with the colour the canvas was filled with. A stamp that
// leaves a texel at exactly that colour goes unseen, and a texel stamped twice is listed once, so
// callers use a brush that contrasts with the background.
std::set<std::pair<int, int>> changedTexels(const PaintCanvas& canvas, Color background)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (canvas.texel(x, y) != background) out.insert({x, y});
        }
    }
    return out;
}

} // namespace

TEST(PaintBrush, RedAtFortyPercentOverWhiteIsTheDocumentedPink)
{
    RecordingSurface surface;
    PaintCanvas canvas(&surface);
    PaintBrush brush = solidBrush(1, Color(255, 255, 255, 255), Color(255, 0, 0, 255), 0.4f);
    // The tinted row is premultiplied: 255 x 0.4 = 102 in both red and alpha. The share of the
    // canvas that stays is 1 - 102 / 255 = 0.6.
    EXPECT_EQ(brush.getPixels()[0], Color(102, 0, 0, 102));
    EXPECT_NEAR(brush.getKeep()[0], 0.6f, 1e-6f);
    canvas.blitBrush(Vector2(40.0f, 50.0f), Vector2(40.0f, 50.0f), brush, 12);
    // Red is 102 + 255 x 0.6 = 255, green and blue are 0 + 255 x 0.6 = 153. The canvas isn't
    // filled first, so the result also relies on a new canvas being white.
    EXPECT_EQ(canvas.texel(40, 50), Color(255, 153, 153, 255));
}

TEST(PaintBrush, ImagesThatAreNotSquareOrDoNotMatchTheirSizeAreRefused)
{
    // Some rows pass one check and must fail another: 4 x 3 with 12 pixels has the right count but
    // isn't square, and -2 x -2 with 4 pixels is square and its product matches, so the sign has
    // to be looked at too. An empty image is refused although 0 x 0 = 0.
    struct Case {
        int width, height;
        std::size_t pixels;
        bool ok;
    } cases[] = {{4, 4, 16, true}, {4, 3, 12, false}, {3, 4, 12, false}, {0, 0, 0, false}, {4, 4, 15, false},
                 {4, 4, 17, false}, {-2, -2, 4, false}};
    for (const Case& c : cases) {
        PaintBrush brush;
        EXPECT_EQ(brush.setImage(std::vector<Color>(c.pixels, Color::White), c.width, c.height), c.ok)
            << c.width << " x " << c.height << ", " << c.pixels << " pixels";
        EXPECT_EQ(brush.isLoaded(), c.ok);
    }
    // A refused image leaves the brush it had.
    PaintBrush brush = solidBrush(3, Color::White, Color::Black, 1.0f);
    // Six pixels do match 3 x 2, so this is refused for its shape alone. Width and pixels must
    // both still be those of the 3 x 3 brush; a half-replaced brush would have rows that don't fit
    // its width.
    EXPECT_FALSE(brush.setImage(std::vector<Color>(6, Color::White), 3, 2));
    EXPECT_EQ(brush.getWidth(), 3);
    EXPECT_EQ(brush.getPixels().size(), 9u);
}

TEST(PaintBrush, RowsAreCheckedAndCorrected)
{
    // Values out of range are corrected and the row is kept, while values that can't be read as a
    // number make the whole row fail. The opacity and steps given for a failing row are
    // placeholders that the loop never compares.
    struct Case {
        std::vector<const char*> values;
        bool ok;
        float opacity;
        int steps;
    } cases[] = {
        {{"a.png", "a_icon.png", "0.5", "12"}, true, 0.5f, 12},
        {{"a.png", "a_icon.png", "0.5", "0"}, true, 0.5f, 1},    // no spacing of zero
        {{"a.png", "a_icon.png", "0.5", "-3"}, true, 0.5f, 1},
        {{"a.png", "a_icon.png", "1.7", "2"}, true, 1.0f, 2},    // opacity clamped
        {{"a.png", "a_icon.png", "-1", "2"}, true, 0.0f, 2},
        {{"a.png", "a_icon.png", "0.5"}, false, 0, 0},           // a column missing
        {{"a.png", nullptr, "0.5", "2"}, false, 0, 0},           // NULL
        {{"a.png", "a_icon.png", "half", "2"}, false, 0, 0},     // not a number
        {{"a.png", "a_icon.png", "0.5", "2x"}, false, 0, 0},
        {{"a.png", "a_icon.png", "nan", "2"}, false, 0, 0},
        {{"../a.png", "a_icon.png", "0.5", "2"}, false, 0, 0},   // not a plain file name
        {{"", "a_icon.png", "0.5", "2"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<char*> values;
        // The row is passed as an array of char*, as a database callback receives it, with a null
        // pointer for NULL. The cast drops const from string literals, so the parser must not
        // write into its input.
        for (const char* v : c.values) values.push_back(const_cast<char*>(v));
        BrushInfo row;
        const bool ok = BrushInfo::fromRow(static_cast<int>(values.size()), values.data(), row);
        ASSERT_EQ(ok, c.ok) << (c.values.size() > 2 && c.values[2] ? c.values[2] : "?");
        if (!ok) continue;
        EXPECT_EQ(row.TextureFilename, "a.png");
        EXPECT_EQ(row.IconFilename, "a_icon.png");
        EXPECT_FLOAT_EQ(row.Opacity, c.opacity);
        EXPECT_EQ(row.Steps, c.steps);
    }
}

TEST(PaintCanvas, StampsFallEveryStepsTexelsOrOnceAtTheStart)
{
    // The number of gaps is n = length / Steps, cut to a whole number, and the n + 1 stamps are
    // spread evenly from start to end. A length of 30 with Steps 12 gives n = 2 and a spacing of
    // 15, so the gaps stretch to reach the end and are never shorter than Steps. With n = 0 the
    // start alone is stamped.
    struct Case {
        Vector2 from, to;
        int steps;
        std::vector<std::pair<int, int>> stamps;
    } cases[] = {
        {{100, 100}, {130, 100}, 12, {{100, 100}, {115, 100}, {130, 100}}}, // n = 2: 0, 15, 30
        {{100, 100}, {111, 100}, 12, {{100, 100}}},                         // shorter than Steps: its start
        {{20, 200}, {20, 176}, 12, {{20, 200}, {20, 188}, {20, 176}}},      // upwards, exactly 2 x Steps
        {{10, 10}, {40, 50}, 25, {{10, 10}, {25, 30}, {40, 50}}},           // 50 texels long, diagonal
        {{60.4f, 60.6f}, {60.4f, 60.6f}, 12, {{60, 61}}},                   // a tap rounds to its texel
    };
    for (const Case& c : cases) {
        // A canvas without a surface still takes fills and stamps; nothing is shown, and the test
        // reads the texels directly.
        PaintCanvas canvas(nullptr);
        canvas.fill(Color::White);
        canvas.blitBrush(c.from, c.to, solidBrush(1, Color::White, Color::Black, 1.0f), c.steps);
        const auto changed = changedTexels(canvas, Color::White);
        EXPECT_EQ(changed, (std::set<std::pair<int, int>>(c.stamps.begin(), c.stamps.end())))
            << "(" << c.from.X << ", " << c.from.Y << ") to (" << c.to.X << ", " << c.to.Y << ")";
    }
}

TEST(PaintCanvas, TheSharedEndOfTwoSegmentsIsStampedTwice)
{
    PaintCanvas canvas(nullptr);
    canvas.fill(Color::White);
    const PaintBrush brush = solidBrush(1, Color::White, Color::Black, 0.5f);
    canvas.blitBrush(Vector2(50, 50), Vector2(60, 50), brush, 5);
    // Ten texels at Steps 5 give stamps at 50, 55, 60 and then at 60, 65, 70. Both segments stamp
    // their own ends, so a translucent stroke is darker wherever two moves join.
    canvas.blitBrush(Vector2(60, 50), Vector2(70, 50), brush, 5);
    // Black at half opacity: 255 keeps 0.5 of itself once, twice at the shared point.
    const Color once(127, 127, 127, 255), twice(63, 63, 63, 255);
    for (int x : {50, 55, 65, 70}) EXPECT_EQ(canvas.texel(x, 50), once) << x;
    EXPECT_EQ(canvas.texel(60, 50), twice);
}

TEST(PaintCanvas, StampsAreClippedAtEveryEdgeAndCorner)
{
    // With an even width the square runs from centre - 6 to centre + 5. The centres cover the four
    // sides, the four corners, points just outside that still reach in by a texel or two, two far
    // outside, and one in the middle where nothing is cut.
    const int width = 12, half = 6;
    const Vector2 centres[] = {{3, 128},   {252, 128}, {128, 3},   {128, 252}, {0, 0},      {255, 255},
                               {-5, -5},   {260, 260}, {-5, 255},  {255, -5},  {-6, 128},   {128, 261},
                               {-400, 90}, {90, 900},  {128, 128}};
    for (const Vector2& c : centres) {
        RecordingSurface surface;
        PaintCanvas canvas(&surface);
        canvas.fill(Color::White);
        // Filling the canvas may already have uploaded something or marked it as changed. Both
        // records are emptied so that what follows comes from the one stamp.
        surface.uploads.clear();
        canvas.clearFrameDirtyRect();
        canvas.blitBrush(c, c, solidBrush(width, Color::White, Color::Black, 1.0f), 12);
        // The brush square around the rounded centre, cut to the canvas.
        std::set<std::pair<int, int>> expected;
        // The cast cuts towards zero, so negative centres round differently from positive ones: -6
        // + 0.5 = -5.5 becomes -5, the square covers -11 to 0, and column 0 is painted. Rounding
        // down would give -6 and miss the canvas. The canvas has to round the same way for this
        // case to pass.
        const int cx = static_cast<int>(c.X + 0.5f), cy = static_cast<int>(c.Y + 0.5f);
        for (int y = cy - half; y < cy - half + width; ++y) {
            for (int x = cx - half; x < cx - half + width; ++x) {
                if (x >= 0 && y >= 0 && x < kSize && y < kSize) expected.insert({x, y});
            }
        }
        EXPECT_EQ(changedTexels(canvas, Color::White), expected) << c.X << ", " << c.Y;
        canvas.uploadFrameDirtyRect();
        // A stamp wholly outside must leave the changed rectangle empty, so asking for the upload
        // makes no call to the surface at all.
        if (expected.empty()) {
            EXPECT_TRUE(surface.uploads.empty()) << c.X << ", " << c.Y;
            continue;
        }
        // The bounds start inside out, so the first texel sets all four. Both ends are inclusive,
        // hence the + 1 in the size: columns 0 to 8 are 9 wide.
        int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1;
        for (auto [x, y] : expected) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        ASSERT_EQ(surface.uploads.size(), 1u);
        EXPECT_EQ(surface.uploads[0], (Upload{x0, y0, x1 - x0 + 1, y1 - y0 + 1})) << c.X << ", " << c.Y;
    }
}

TEST(PaintCanvas, OnlyA256SquareIsTakenAsItsPixels)
{
    PaintCanvas canvas(nullptr);
    // No pixels, one row too few, and one texel too many.
    for (std::size_t size : {0u, 255u * 256u, 65537u}) {
        EXPECT_FALSE(canvas.setPixels(std::make_shared<std::vector<Color>>(size, Color::Black))) << size;
    }
    EXPECT_FALSE(canvas.setPixels(nullptr));
    auto pixels = std::make_shared<std::vector<Color>>(65536u, Color::Black);
    EXPECT_TRUE(canvas.setPixels(pixels));
    // Compares the pointers, not the colours: the canvas takes the caller's vector itself, so
    // whoever keeps this pointer shares storage with the canvas.
    EXPECT_EQ(canvas.getPixels(), pixels);
}

// Strokes from touches against a reference that blends texel by texel: for
// every canvas texel, every stamp in order whose square covers it.
TEST(PaintStrokes, ScriptedStrokesMatchAReferenceBlendOverTheWholeCanvas)
{
    const int width = 9, steps = 4;
    const Color paint(200, 90, 40, 255);
    const float opacity = 0.7f;
    const std::vector<Color> image = softDisc(width);

    RecordingSurface surface;
    PaintCanvas canvas(&surface);
    canvas.fill(Color(240, 230, 200, 255));
    // A copy of the filled canvas, taken before the first stroke. The reference is blended into
    // this copy and must not share the canvas's own pixels, or the comparison would prove nothing.
    std::vector<Color> reference = *canvas.getPixels();
    PaintBrush brush;
    ASSERT_TRUE(brush.setImage(image, width, width));
    brush.tint(paint, opacity);

    PaintStrokes strokes;
    strokes.setScreenSize(Vector2(480, 320)); // a texel a pixel, the canvas's top-left at (112, 32)
    const Vector2 origin(112, 32);
    // Screen segments per frame; a segment (p, p) is a tap.
    std::vector<std::vector<std::pair<Vector2, Vector2>>> frames = {
        {{{100, 40}, {130, 52}}, {{130, 52}, {160, 71}}}, // two moves in one frame
        {{{160, 71}, {161, 72}}},                         // shorter than Steps
        {{{360, 280}, {400, 300}}},                       // off the bottom-right
        {{{200, 150}, {200, 150}}},                       // a tap
        {{{115, 300}, {100, 20}}},                        // up the left edge
    };
    for (const auto& frame : frames) {
        bool tap = frame.size() == 1 && frame[0].first.X == frame[0].second.X &&
                   frame[0].first.Y == frame[0].second.Y;
        // A tap has no move and is queued by the finger going up. A drag is stepped once with the
        // finger still down, then again after it lifts, which ends the stroke. The reference has
        // no stamp for that lift, so touchUp after a move must not add one. Note that touchMoved
        // takes the new position first and the old one second.
        strokes.touchDown(false);
        for (const auto& [from, to] : frame) {
            if (!tap) strokes.touchMoved(to, from, false);
        }
        if (tap) strokes.touchUp(frame[0].first);
        strokes.step(canvas, brush, steps);
        if (!tap) strokes.touchUp(frame.back().second);
        strokes.step(canvas, brush, steps);

        for (const auto& [from, to] : frame) {
            const Vector2 a = from - origin, b = to - origin;
            const float d = (b - a).length();
            const int n = static_cast<int>(d / steps);
            for (int i = 0; i <= n; ++i) {
                // With n = 0 the division has to be skipped. The move from (160, 71) to (161, 72)
                // is 1.4 texels long, under the 4 of Steps, and leaves one stamp at its start.
                const Vector2 p = n == 0 ? a : a + (b - a) * (static_cast<float>(i) / n);
                const int cx = static_cast<int>(p.X + 0.5f) - width / 2;
                const int cy = static_cast<int>(p.Y + 0.5f) - width / 2;
                for (int y = 0; y < kSize; ++y) {
                    for (int x = 0; x < kSize; ++x) {
                        const int c = x - cx, r = y - cy;
                        if (c < 0 || r < 0 || c >= width || r >= width) continue;
                        const Color t = image[static_cast<std::size_t>(r * width + c)];
                        // Tint: the brush pixel x the colour x the opacity, then over the canvas.
                        const auto tint = [&](int brushChannel, int paintChannel) {
                            return static_cast<int>(brushChannel / 255.0f * paintChannel * opacity);
                        };
                        const int br = tint(t.R, paint.R), bg = tint(t.G, paint.G), bb = tint(t.B, paint.B);
                        // Tinted channels are cut to whole numbers before the blend, and the kept
                        // share comes from the cut alpha. For the middle pixel alpha is 255 x 0.7
                        // = 178.5, cut to 178, so keep is 1 - 178 / 255 = 0.302. Using 0.3
                        // directly would drift from the canvas by a step here and there.
                        const float keep = 1.0f - tint(t.A, paint.A) / 255.0f;
                        Color& out = reference[static_cast<std::size_t>(y * kSize + x)];
                        // Reads the result of earlier stamps, so the stamps must be applied in
                        // stroke order. For the first stamp's middle, red is 140 + 240 x 0.302 =
                        // 212.5, cut to 212. Alpha stays 255, as the canvas is opaque.
                        out = Color(static_cast<int>(br + out.R * keep), static_cast<int>(bg + out.G * keep),
                                    static_cast<int>(bb + out.B * keep), 255);
                    }
                }
            }
        }
    }
    int different = 0;
    // Counts differing texels so that a mismatch gives one number instead of up to 65536 failures.
    for (int i = 0; i < PaintCanvas::kTexels; ++i) different += (*canvas.getPixels())[i] != reference[i];
    EXPECT_EQ(different, 0);
    EXPECT_EQ(canvas.getUndoCount(), 5); // one per stroke
    // Two untouched canvases would also agree, so this makes sure that paint did land.
    EXPECT_NE(changedTexels(canvas, Color(240, 230, 200, 255)).size(), 0u);
}

TEST(PaintStrokes, EachFrameShowsTheUnionOfItsStamps)
{
    RecordingSurface surface;
    PaintCanvas canvas(&surface);
    PaintStrokes strokes;
    strokes.setScreenSize(Vector2(480, 320));
    const PaintBrush brush = solidBrush(5, Color::White, Color::Black, 1.0f);
    strokes.touchDown(false);
    strokes.touchMoved(Vector2(132, 52), Vector2(122, 42), false); // texels (10, 10) to (20, 20)
    strokes.touchMoved(Vector2(312, 252), Vector2(302, 262), false); // (190, 230) to (200, 220)
    // Both moves are about 14 texels long, far below 100, so neither gets a second stamp.
    strokes.step(canvas, brush, 100);
    // One stamp at each start: squares of 5 around (10, 10) and (190, 230).
    ASSERT_EQ(surface.uploads.size(), 1u);
    // The two squares reach from 10 - 2 = 8 to 190 + 2 = 192 across and to 230 + 2 = 232 down. One
    // upload covers both, including the unpainted area between them.
    EXPECT_EQ(surface.uploads[0], (Upload{8, 8, 192 - 8 + 1, 232 - 8 + 1}));
    // A frame without segments shows nothing; the next shows only its own stamps.
    strokes.step(canvas, brush, 100);
    strokes.touchMoved(Vector2(112, 32), Vector2(112, 32), false);
    strokes.step(canvas, brush, 100);
    ASSERT_EQ(surface.uploads.size(), 2u);
    // Texel (0, 0) with a 5-wide brush covers -2 to 2, cut to 0 to 2. An upload larger than 3 x 3
    // would mean that the first frame's rectangle had not been cleared.
    EXPECT_EQ(surface.uploads[1], (Upload{0, 0, 3, 3}));
}

TEST(PaintStrokes, AStrokeIsOneUndoLevelAndFiveAreKept)
{
    PaintCanvas canvas(nullptr);
    canvas.fill(Color::White);
    PaintStrokes strokes;
    strokes.setScreenSize(Vector2(480, 320));
    const PaintBrush brush = solidBrush(3, Color::White, Color::Black, 1.0f);
    std::vector<std::vector<Color>> before;
    for (int i = 0; i < 6; ++i) {
        // The canvas as it was before stroke i + 1, copied by value so that later strokes don't
        // change it.
        before.push_back(*canvas.getPixels());
        const Vector2 p(130.0f + 20.0f * i, 100.0f);
        strokes.touchDown(false);
        strokes.touchMoved(p + Vector2(0, 10), p, false);
        strokes.step(canvas, brush, 2);
        EXPECT_TRUE(strokes.isStrokeInProgress());
        strokes.touchMoved(p + Vector2(0, 20), p + Vector2(0, 10), false);
        EXPECT_FALSE(strokes.step(canvas, brush, 2).strokeEnded) << "a finger is still down";
        strokes.touchUp(p + Vector2(0, 20));
        EXPECT_TRUE(strokes.step(canvas, brush, 2).strokeEnded);
        // The sixth stroke pushes out the oldest level, so the count stays at 5.
        EXPECT_EQ(canvas.getUndoCount(), std::min(i + 1, 5));
    }
    // Levels come back newest first. The state before the first stroke was dropped, so after five
    // undos the canvas still shows that stroke and before[0] can't be reached.
    for (int i = 5; i >= 1; --i) {
        EXPECT_TRUE(canvas.goUndo());
        EXPECT_TRUE(*canvas.getPixels() == before[static_cast<std::size_t>(i)])
            << "undo back to before stroke " << i + 1;
    }
    EXPECT_EQ(canvas.getUndoCount(), 0);
    const std::vector<Color> now = *canvas.getPixels();
    EXPECT_FALSE(canvas.goUndo());
    EXPECT_TRUE(*canvas.getPixels() == now);

    // Touches that write nothing (on the buttons beside the canvas) make no level.
    strokes.touchDown(false);
    // At 480 x 320 this point is texel (-92, -12), too far out for a 3-wide brush to reach the
    // canvas.
    strokes.touchUp(Vector2(20, 20));
    EXPECT_FALSE(strokes.step(canvas, brush, 2).strokeEnded);
    EXPECT_EQ(canvas.getUndoCount(), 0);
}

TEST(PaintStrokes, TheScribbleSoundPlaysOnlyWhileAFingerMovesMoreThanTwoTexels)
{
    // The limit is strict: 2 texels is silent and 3 is heard. A finger that lifts in the same
    // frame as its move is silent too, although its segment is still queued for painting.
    struct Case {
        const char* what;
        bool fingerDown;
        float move; // texels along x this frame; 0: no movement queued
        bool soundOn;
    } cases[] = {
        {"moving 3 texels", true, 3.0f, true},
        {"moving exactly 2", true, 2.0f, false},
        {"resting", true, 0.0f, false},
        {"lifted after moving", false, 3.0f, false},
    };
    const PaintBrush brush = solidBrush(1, Color::White, Color::Black, 1.0f);
    for (const Case& c : cases) {
        PaintCanvas canvas(nullptr);
        PaintStrokes strokes;
        strokes.setScreenSize(Vector2(480, 320));
        strokes.touchDown(false);
        if (c.move > 0.0f) strokes.touchMoved(Vector2(200 + c.move, 100), Vector2(200, 100), false);
        if (!c.fingerDown) strokes.touchUp(Vector2(200 + c.move, 100));
        EXPECT_EQ(strokes.step(canvas, brush, 12).soundOn, c.soundOn) << c.what;
    }
}

TEST(PaintStrokes, ABlockedTouchQueuesNothingAndAnUpWithoutADownCountsNoFinger)
{
    PaintCanvas canvas(nullptr);
    PaintStrokes strokes;
    strokes.setScreenSize(Vector2(480, 320));
    strokes.touchDown(true);
    strokes.touchMoved(Vector2(200, 100), Vector2(190, 100), true);
    // The point lies on the canvas, where an unblocked tap would queue a segment. A touch blocked
    // at its start must therefore stay without paint when it lifts, even though touchUp isn't told
    // that it was blocked.
    strokes.touchUp(Vector2(200, 100));
    EXPECT_EQ(strokes.getQueuedSegments(), 0u);
    // One lift more than there were touches. If the count went to -1, the next finger down would
    // bring it to 0 and the canvas would think no finger was there.
    strokes.touchUp(Vector2(200, 100));
    EXPECT_EQ(strokes.getFingerCount(), 0);
    strokes.touchDown(false);
    EXPECT_EQ(strokes.getFingerCount(), 1);
}

TEST(PaintStrokes, TheCanvasIsASquareOfEightTenthsOfTheScreenHeight)
{
    // Corner and size are cut to whole pixels separately. For 1024 x 768 the side is 614.4, the
    // left edge (1024 - 614.4) / 2 = 204.8 becomes 204 and the top 76.8 becomes 76. Working from
    // the cut side of 614 would give 205 and 77.
    struct Case {
        Vector2 screen;
        Orvane::Rect rect;
    } cases[] = {{{480, 320}, {112, 32, 256, 256}},
                 {{960, 640}, {224, 64, 512, 512}},
                 {{1024, 768}, {204, 76, 614, 614}}};
    for (const Case& c : cases) {
        PaintStrokes strokes;
        strokes.setScreenSize(c.screen);
        const Orvane::Rect& r = strokes.getCanvasRect();
        EXPECT_EQ(r.UpperLeft.X, c.rect.UpperLeft.X) << c.screen.X;
        EXPECT_EQ(r.UpperLeft.Y, c.rect.UpperLeft.Y) << c.screen.X;
        EXPECT_EQ(r.Size.X, c.rect.Size.X) << c.screen.X;
        EXPECT_EQ(r.Size.Y, c.rect.Size.Y) << c.screen.X;
        // The far corner maps to 256 at any screen size, one past the last texel, 255. The scale
        // must come from the cut size of the rectangle for this to hold at 614 pixels.
        const Vector2 far = strokes.screenToTexture(r.UpperLeft + r.Size);
        EXPECT_FLOAT_EQ(far.X, 256.0f);
        EXPECT_FLOAT_EQ(far.Y, 256.0f);
    }
}

} // namespace PaintEngineTests
