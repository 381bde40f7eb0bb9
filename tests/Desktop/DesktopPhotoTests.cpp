// A photo chosen in the desktop helper's real dialog (GTK on the display of
// Xvfb) becomes the skin of its centred square: the game's import button,
// the helper's answer through the main-thread queue, the decoding on the
// worker, and the file the garage receives, read back by a PNG decoder of
// its own (python's standard library).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Classes/RecordingImports.h"
#include "Desktop/DesktopPagesFixture.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Platform/DesktopImagePicker.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "support/ShellCommand.h"

namespace desktop {
namespace DesktopPhotoTests {
namespace {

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

TEST_F(DesktopPages, APhotoChosenInTheDialogBecomesTheSkinOfItsCentredSquare)
{
    // 1200 x 900 in four bands across: red, green, blue, yellow; the outer
    // two (150 pixels each) are what the centred square leaves out.
    const unsigned w = 1200;
    const unsigned h = 900;
    const int colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {230, 220, 40}};
    std::vector<std::uint8_t> rgba;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const int* c = colours[x < 150 ? 0 : x < 600 ? 1 : x < 1050 ? 2 : 3];
            rgba.insert(rgba.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
        }
    const std::string picture = folder.path() + "/bands.png";
    ASSERT_TRUE(TestFiles::writePNG(picture, w, h, rgba));

    Platform::DesktopImagePicker picker(*helper);
    controller->setImagePicker(&picker);
    shell::RecordingImports imports;
    helper->stop();  // the helper takes the switch when it starts
    setenv("PLONKO3_DESKTOP_TEST_PICK", ("choose:" + picture).c_str(), 1);
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowImportMaterialRequest(1, 2, 3, 4));
    const bool imported = turnUntil([&] { return !imports.files.empty(); });
    unsetenv("PLONKO3_DESKTOP_TEST_PICK");
    controller->setImagePicker(nullptr);
    ASSERT_TRUE(imported);
    ASSERT_EQ(imports.files, std::vector<std::string>{folder.path() + "/Materials/imported.png"});

    // Green on the left half and blue on the right, edge to edge: a
    // squeezed picture would show red and yellow at its edges.
    std::vector<std::pair<int, int>> points;
    for (int x : {1, 64, 124, 131, 192, 254})
        for (int y : {1, 128, 254}) points.emplace_back(x, y);
    const std::vector<int> values = pixelsAt(imports.files.front(), points);
    ASSERT_EQ(values.size(), 2 + points.size() * 3) << "python could not read the skin";
    EXPECT_EQ(values[0], 256);
    EXPECT_EQ(values[1], 256);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int* c = colours[points[i].first < 128 ? 1 : 2];
        SCOPED_TRACE("at " + std::to_string(points[i].first) + ", " + std::to_string(points[i].second));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(values[2 + i * 3 + k], c[k], 8);
    }
}

} // namespace
} // namespace DesktopPhotoTests
} // namespace desktop
