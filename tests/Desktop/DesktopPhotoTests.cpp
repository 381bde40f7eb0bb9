// A photo from the garage's import button through the real desktop helper as
// a player takes it, on the suite's own screen under openbox
// (DesktopChooserFixture): the chooser, the path typed into its location
// entry, the framing window with its square zoomed by the wheel and dragged
// by the pointer, OK, and the skin the garage receives, read back by a PNG
// decoder of its own (python's standard library); what the framing window
// shows is read back from X. Every way of cancelling, in the chooser with a
// picture selected and in the framing window, changes nothing. And the
// game takes the helper's square only when its answer parses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "Classes/RecordingImports.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "support/ShellCommand.h"

// Last: it brings Xlib, whose macros would break the headers above.
#include "Desktop/DesktopChooserFixture.h"

namespace desktop {
namespace DesktopPhotoTests {
namespace {

// The picture: a grid of cells, eight across and two down, 200 x 400 pixels
// each. Each cell's colour has a channel far above what any darkened pixel
// can reach, and is unlike the window's greys and paper, so a pixel of it
// on the screen is that cell, shown bright.
const int kColumns = 8;
const int kRows = 2;
const unsigned kWidth = 1600;
const unsigned kHeight = 800;
const Rgb kPalette[kColumns] = {{224, 75, 60},  {242, 155, 56}, {246, 208, 77}, {107, 184, 81},
                                {63, 167, 160}, {62, 127, 209}, {138, 92, 194}, {220, 60, 180}};

Rgb cellColour(int column, int row)
{
    const Rgb c = kPalette[column];
    if (row == 0) return c;
    // Halfway to white.
    return {std::uint8_t((c.r + 255) / 2), std::uint8_t((c.g + 255) / 2), std::uint8_t((c.b + 255) / 2)};
}

bool writeGrid(const std::string& path)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t(kWidth) * kHeight * 4);
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x) {
            const Rgb c = cellColour(int(x * kColumns / kWidth), int(y * kRows / kHeight));
            rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
        }
    return TestFiles::writePNG(path, kWidth, kHeight, rgba);
}

struct Cell {
    int column, row;
    bool operator<(const Cell& o) const { return column != o.column ? column < o.column : row < o.row; }
    bool operator==(const Cell& o) const { return column == o.column && row == o.row; }
};
void PrintTo(const Cell& c, std::ostream* os) { *os << "(" << c.column << ", " << c.row << ")"; }

// What a window shows of the grid, bright: the cells seen, and the box
// (in the window's pixels) they fill.
struct Seen {
    std::set<Cell> cells;
    int pixels = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The pixel's red, green and blue at each (x, y), as python decodes the file.
std::vector<int> pixelsAt(const std::string& png, const std::vector<std::pair<int, int>>& points)
{
    const std::string support = std::filesystem::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "support";
    std::string code = "import sys; sys.path.insert(0, sys.argv[1]); from pngdecode import decode; "
                       "w, h, n, rows = decode(sys.argv[2]); "
                       "print(w, h, *[c for x, y in zip(*[iter(map(int, sys.argv[3:]))] * 2) "
                       "for c in rows[y][x * n:x * n + 3]])";
    std::string command = "python3 -c '" + code + "' '" + support + "' '" + png + "'";
    for (const auto& p : points) command += " " + std::to_string(p.first) + " " + std::to_string(p.second);
    std::istringstream out(TestSupport::ShellCommand::output(command));
    std::vector<int> values;
    for (int v; out >> v;) values.push_back(v);
    return values;
}

class DesktopPhoto : public DesktopChooser {
protected:
    void SetUp() override
    {
        DesktopChooser::SetUp();
        if (HasFatalFailure()) return;
        picture = pictures + "/grid.png";
        ASSERT_TRUE(writeGrid(picture));
        std::filesystem::create_directories(folder.path() + "/Materials");
        gameWindow();
        controller->setImagePicker(&picker);
        mListener = helper->addListener([this](const std::vector<std::string>& f) {
            if (f[0] == "picked" || f[0] == "cancelled") answers.push_back(f);
        });
    }
    void TearDown() override
    {
        helper->removeListener(mListener);
        controller->setImagePicker(nullptr);
        DesktopChooser::TearDown();
    }

    // The garage's import button, as it asks.
    void press()
    {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowImportMaterialRequest(10, 20, 30, 30));
    }
    // The folder's one picture selected in the chooser (End), its preview shown.
    bool pictureSelected(Window chooser)
    {
        return pressUntil(XK_End, [&] { return seenIn(chooser, false).pixels > 2000; });
    }
    // The framing window once it shows the picture; 0 when it never does.
    Window framingShown()
    {
        const Window framer = focusedWindow(kFramerTitle);
        if (framer == 0) return 0;
        return turnUntil([&] { return !seenIn(framer).cells.empty(); }) ? framer : 0;
    }
    // What the window shows of the grid, bright: on the framing window's
    // paper only (the window's buttons may share a colour with a cell), or
    // anywhere in it.
    Seen seenIn(Window window, bool onPaper = true)
    {
        const Rgb paper{0xf4, 0xef, 0xe2};
        int paperLeft = 1 << 30, paperTop = 1 << 30, paperRight = -1, paperBottom = -1;
        if (onPaper) {
            eachPixel(window, [&](int px, int py, int r, int g, int b) {
                if (std::abs(r - paper.r) > 2 || std::abs(g - paper.g) > 2 || std::abs(b - paper.b) > 2) return;
                paperLeft = std::min(paperLeft, px);
                paperTop = std::min(paperTop, py);
                paperRight = std::max(paperRight, px + 1);
                paperBottom = std::max(paperBottom, py + 1);
            });
        }
        Seen seen;
        std::map<Cell, int> counts;
        eachPixel(window, [&](int px, int py, int r, int g, int b) {
            if (onPaper && (px < paperLeft || px >= paperRight || py < paperTop || py >= paperBottom)) return;
            for (int column = 0; column < kColumns; ++column) {
                for (int row = 0; row < kRows; ++row) {
                    const Rgb c = cellColour(column, row);
                    if (std::abs(r - c.r) > 12 || std::abs(g - c.g) > 12 || std::abs(b - c.b) > 12) continue;
                    ++counts[{column, row}];
                    ++seen.pixels;
                    seen.left = std::min(seen.left, px);
                    seen.top = std::min(seen.top, py);
                    seen.right = std::max(seen.right, px + 1);
                    seen.bottom = std::max(seen.bottom, py + 1);
                }
            }
        });
        // A few pixels are the edges of cells blended by the scaling.
        for (const auto& [cell, count] : counts)
            if (count > 40) seen.cells.insert(cell);
        return seen;
    }
    // A point of a window on the screen.
    std::pair<int, int> onScreen(Window window, int wx, int wy)
    {
        int sx = 0;
        int sy = 0;
        Window child = 0;
        XTranslateCoordinates(x, window, DefaultRootWindow(x), wx, wy, &sx, &sy, &child);
        return {sx, sy};
    }

    Platform::DesktopImagePicker picker{*helper};
    shell::RecordingImports imports;
    std::string picture;
    std::vector<std::vector<std::string>> answers;  // the helper's picked and cancelled lines

private:
    int mListener = 0;
};

TEST_F(DesktopPhoto, ASquareZoomedAndDraggedToTheCornerIsTheSkinWithTheCellsItHoldsAlone)
{
    press();
    const Window chooser = focusedChooser();
    ASSERT_NE(chooser, 0u) << "the garage's button opened the chooser";
    ASSERT_TRUE(pictureSelected(chooser)) << "the picture is selected and previewed";
    ASSERT_TRUE(chooseByPath(picture));
    const Window framer = framingShown();
    ASSERT_NE(framer, 0u) << "the framing window showed the picture";

    // At first the centred square, as high as the picture: the middle four
    // columns, both rows. The picture is twice as wide, so its place on the
    // screen follows from the square's (to a few pixels: the square's lines
    // cover its edge).
    const Seen first = seenIn(framer);
    const std::set<Cell> middle = {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    EXPECT_EQ(first.cells, middle);
    const int half = (first.right - first.left) / 2;
    const int pictureLeft = first.left - half;
    const int pictureTop = first.top;

    // Six notches of the wheel up zoom in; a drag far up and to the left
    // takes the square to the picture's corner, where it stops.
    const auto [cx, cy] = onScreen(framer, (first.left + first.right) / 2, (first.top + first.bottom) / 2);
    wheel(cx, cy, 6);
    drag(cx, cy, cx - 700, cy - 700);
    ASSERT_TRUE(turnUntil([&] {
        const Seen now = seenIn(framer);
        return std::abs(now.left - pictureLeft) <= 5 && now.top == pictureTop &&
               now.bottom - now.top < first.bottom - first.top - 20;
    })) << "the square, smaller, lies in the picture's top-left corner: the bright box was " << first.left << ","
        << first.top << " to " << first.right << "," << first.bottom << ", is " << seenIn(framer).left << ","
        << seenIn(framer).top << " to " << seenIn(framer).right << "," << seenIn(framer).bottom;
    const Seen framed = seenIn(framer);
    key(XK_Return);  // OK

    ASSERT_TRUE(turnUntil([&] { return !imports.files.empty(); })) << "the skin arrived";
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), 7u) << "the helper sent the square with the picture";
    EXPECT_EQ(answers[0][2], picture);
    const double left = std::atof(answers[0][3].c_str()) / 1e6;
    const double top = std::atof(answers[0][4].c_str()) / 1e6;
    const double right = std::atof(answers[0][5].c_str()) / 1e6;
    const double bottom = std::atof(answers[0][6].c_str()) / 1e6;
    EXPECT_EQ(left, 0.0);
    EXPECT_EQ(top, 0.0);
    EXPECT_LT(bottom - top, 0.9) << "zoomed in";
    EXPECT_NEAR((right - left) * kWidth, (bottom - top) * kHeight, 4.0) << "a square";

    // What the window showed bright is what the square holds: every cell
    // wholly inside it, and only cells it reaches into.
    const double sideColumns = right * kColumns;
    const double sideRows = bottom * kRows;
    for (int column = 0; column < kColumns; ++column) {
        for (int row = 0; row < kRows; ++row) {
            SCOPED_TRACE("cell " + std::to_string(column) + ", " + std::to_string(row));
            const bool inside = column + 1 <= sideColumns && row + 1 <= sideRows;
            const bool reached = column < sideColumns && row < sideRows;
            if (inside) {
                EXPECT_EQ(framed.cells.count({column, row}), 1u) << "shown bright";
            }
            if (!reached) {
                EXPECT_EQ(framed.cells.count({column, row}), 0u) << "darkened";
            }
        }
    }

    // The skin holds the square's cells alone, each where the square has it.
    ASSERT_EQ(imports.files, std::vector<std::string>{folder.path() + "/Materials/imported.png"});
    std::vector<std::pair<int, int>> points;
    std::vector<Cell> expected;
    for (int sx = 8; sx < 256; sx += 16) {
        for (int sy = 8; sy < 256; sy += 16) {
            // Where the skin's pixel lies in the picture; not at a cell's edge.
            const double px = left * kWidth + (sx + 0.5) / 256 * (right - left) * kWidth;
            const double py = top * kHeight + (sy + 0.5) / 256 * (bottom - top) * kHeight;
            const double cellWidth = double(kWidth) / kColumns;
            const double cellHeight = double(kHeight) / kRows;
            const double fromEdgeX = std::min(std::fmod(px, cellWidth), cellWidth - std::fmod(px, cellWidth));
            const double fromEdgeY = std::min(std::fmod(py, cellHeight), cellHeight - std::fmod(py, cellHeight));
            if (fromEdgeX < 12 || fromEdgeY < 12) continue;
            points.emplace_back(sx, sy);
            expected.push_back({int(px / cellWidth), int(py / cellHeight)});
        }
    }
    const std::vector<int> values = pixelsAt(imports.files.front(), points);
    ASSERT_EQ(values.size(), 2 + points.size() * 3) << "python could not read the skin";
    EXPECT_EQ(values[0], 256);
    EXPECT_EQ(values[1], 256);
    std::set<Cell> inSkin;
    std::vector<std::string> wrong;  // the skin's pixels not of the cell under them
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Rgb c = cellColour(expected[i].column, expected[i].row);
        inSkin.insert(expected[i]);
        const int* got = &values[2 + i * 3];
        if (std::abs(got[0] - c.r) > 10 || std::abs(got[1] - c.g) > 10 || std::abs(got[2] - c.b) > 10)
            wrong.push_back(std::to_string(points[i].first) + "," + std::to_string(points[i].second) + ": " +
                            std::to_string(got[0]) + " " + std::to_string(got[1]) + " " + std::to_string(got[2]));
    }
    EXPECT_EQ(wrong, std::vector<std::string>()) << "of " << points.size() << " pixels of the skin";
    EXPECT_EQ(inSkin.count({5, 0}), 0u) << "nothing of the centred square's right half";
    EXPECT_EQ(inSkin.count({0, 0}), 1u) << "the corner's cell";
}

TEST_F(DesktopPhoto, EveryCancelInTheChooserWithAPictureSelectedOrInTheFramingChangesNoSkinAndImportsNothing)
{
    Plonko::GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_lime.jpg", true, false);
    Orvane::GameScreen* top = Orvane::ScreenManager::peekTop();
    struct Case {
        const char* what;
        bool framing;  // else in the chooser
        std::function<void(Window)> close;
    };
    const auto cancelButton = [&](Window) { key(XK_c, XK_Alt_L); };  // its mnemonic, as Alt+C
    const auto escape = [&](Window) { key(XK_Escape); };
    const auto windowManager = [&](Window w) { closeByWindowManager(w); };
    const std::vector<Case> cases = {
        {"the chooser's Cancel", false, cancelButton},
        {"Escape in the chooser", false, escape},
        {"the window manager's close of the chooser", false, windowManager},
        {"the framing's Cancel", true, cancelButton},
        {"Escape in the framing", true, escape},
        {"the window manager's close of the framing", true, windowManager},
    };
    // One after the other: each cancel leaves the import ready for the next press.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        press();
        const Window chooser = focusedChooser();
        ASSERT_NE(chooser, 0u) << "the garage's button opened the chooser";
        Window closing = chooser;
        // The folder's picture selected: its preview shows.
        ASSERT_TRUE(pictureSelected(chooser)) << "the picture is selected and previewed";
        if (c.framing) {
            ASSERT_TRUE(chooseByPath(picture));
            closing = framingShown();
            ASSERT_NE(closing, 0u) << "the framing window showed the picture";
            // Moved off the centre first: a cancel drops that too.
            const Seen seen = seenIn(closing);
            const auto [cx, cy] = onScreen(closing, (seen.left + seen.right) / 2, (seen.top + seen.bottom) / 2);
            drag(cx, cy, cx + 80, cy);
        }
        c.close(closing);
        ASSERT_TRUE(turnUntil([&] { return answers.size() == i + 1; })) << "the helper answered";
        EXPECT_EQ(answers.back(), (std::vector<std::string>{"cancelled", std::to_string(i + 1)}));
        EXPECT_TRUE(turnUntil([&] { return helperWindow(kChooserTitle) == 0 && helperWindow(kFramerTitle) == 0; }))
            << "no window of the pick is left";
    }
    // Whatever was queued has arrived.
    turnUntil([&] { return false; }, 1.0);
    EXPECT_EQ(answers.size(), cases.size()) << "one answer for each pick";
    EXPECT_TRUE(imports.files.empty()) << "no import broadcast";
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Materials/imported.png"));
    EXPECT_EQ(Plonko::GameSettings::SelectedMaterial.mFilename, "car_lime.jpg");
    EXPECT_TRUE(Plonko::GameSettings::SelectedMaterial.mBuiltIn);
    EXPECT_EQ(Orvane::ScreenManager::peekTop(), top) << "no notice: a cancel says nothing";
}

// A stand-in helper that answers the first pick with a line of the test's.
TEST_F(DesktopPages, TheGameTakesTheHelpersSquareOnlyFromAnAnswerThatParses)
{
    using Outcome = Platform::ImagePicker::Outcome;
    using Region = Orvane::ImageFile::Region;
    struct Case {
        std::vector<std::string> answer;  // after "picked 1"
        Outcome outcome;
        std::optional<Region> square;
    };
    const std::vector<Case> cases = {
        {{"/p.png", "250000", "0", "750000", "1000000"}, Outcome::Picked, Region{0.25, 0, 0.75, 1}},
        {{"/p.png"}, Outcome::Picked, std::nullopt},  // the helper could not show it: the centred square
        {{"/p.png", "0", "0", "1000001", "500000"}, Outcome::Unavailable, std::nullopt},
        {{"/p.png", "-1", "0", "500000", "500000"}, Outcome::Unavailable, std::nullopt},
        {{"/p.png", " 1", "0", "500000", "500000"}, Outcome::Unavailable, std::nullopt},
        {{"/p.png", "1x", "0", "500000", "500000"}, Outcome::Unavailable, std::nullopt},
        {{"/p.png", "500000", "0", "500000", "500000"}, Outcome::Unavailable, std::nullopt},  // empty
        {{"/p.png", "0", "0", "500000"}, Outcome::Unavailable, std::nullopt},
        {{"p.png", "0", "0", "500000", "500000"}, Outcome::Unavailable, std::nullopt},  // not absolute
    };
    const std::string script = folder.path() + "/helper.sh";
    for (const Case& c : cases) {
        std::string line = "picked\\t1";
        for (const std::string& field : c.answer) line += "\\t" + field;
        SCOPED_TRACE(line);
        std::ofstream(script) << "#!/bin/sh\nprintf 'ready\\n'\nread pick\nprintf '" << line
                              << "\\n'\nexec cat >/dev/null\n";
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        Platform::DesktopHelper stand(script, {}, queue);
        Platform::DesktopImagePicker picker(stand);
        Answer answer;
        picker.pick([&answer](Outcome outcome, const std::string& path, const Platform::ImagePicker::Square& square) {
            ++answer.count;
            answer.outcome = outcome;
            answer.path = path;
            answer.square = square;
        });
        ASSERT_TRUE(turnUntil([&] { return answer.count > 0; }));
        EXPECT_EQ(answer.outcome, c.outcome) << answer.path;
        ASSERT_EQ(answer.square.has_value(), c.square.has_value());
        if (!c.square) continue;
        EXPECT_EQ(answer.square->Left, c.square->Left);
        EXPECT_EQ(answer.square->Top, c.square->Top);
        EXPECT_EQ(answer.square->Right, c.square->Right);
        EXPECT_EQ(answer.square->Bottom, c.square->Bottom);
    }
}

} // namespace
} // namespace DesktopPhotoTests
} // namespace desktop
