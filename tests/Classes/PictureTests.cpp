// Pictures through the dispatcher: the flipbook made of real captures of the
// drawn frame (read back by poppler: its pages, pictures and their numbers),
// and a photo imported as a 256 x 256 skin.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "Classes/RecordingImagePicker.h"
#include "Classes/RecordingImports.h"
#include "Classes/ShellFixture.h"
#include "Classes/ViewControllerMessageForwarder.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Platform/PdfDocument.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_ProgressIndicator.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "Plonko/Message_StartExportPDF.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

namespace shell {
namespace PictureTests {
namespace {

namespace QC = QuivoConstant;
using Orvane::Message;
using Orvane::ScreenManager;

// A screen that paints the whole frame, as the game's screens do: white, the
// lower-left quarter red.
class WholeFrameScreen : public RecordingScreen {
public:
    void draw(int layer) override
    {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        RecordingScreen::draw(layer);
    }
};

TEST_F(ShellTest, FlipbookOfTwentyOneCapturesHasTwoPagesEachCellWithItsNumberAndThePictureWithoutTheBusyIndicator)
{
    TestSupport::TempFolder folder;
    Plonko::GameSettings::UserStoreBasePath = folder.path();
    ViewControllerMessageForwarder forwarder(controller.get());
    auto* bus = Orvane::BroadcastManager::getInstancePtr();
    ScreenManager::pushScreen(new WholeFrameScreen(), false);
    startUpWithoutSplash();
    controller->drawFrame();

    bus->messageTx(Message(Orvane::MC_PLATFORM, QC::MID_PDF_ADD_PAGE));
    bus->messageTx(Message(Orvane::MC_PLATFORM, QC::MID_PDF_END));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Documents")) << "out of order: refused, nothing made";

    // As the replay controller exports: the busy indicator shows the whole
    // time, pictures are asked for during a frame's update and taken of that
    // frame's screens, without the indicator over them.
    bus->messageTx(Plonko::Message_StartExportPDF("run.1"));
    bus->messageTx(Plonko::Message_ProgressIndicator(true));
    controller->drawFrame();
    for (int i = 0; i < 21; ++i) bus->messageTx(Message(Orvane::MC_PLATFORM, QC::MID_PDF_ADD_PAGE));
    bus->messageTx(Message(Orvane::MC_PLATFORM, QC::MID_PDF_END));
    controller->drawFrame();
    bus->messageTx(Plonko::Message_ProgressIndicator(false));
    const std::string pdf = folder.path() + "/Documents/run-1.pdf";
    ASSERT_EQ(controller->getExportPDFPath(), pdf);
    const std::string info = TestSupport::ShellCommand::output("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    EXPECT_NE(info.find(" 2\n", info.find("Pages:")), std::string::npos) << info;

    // Each picture's number, as poppler reads the text back: once, on its
    // page, left of its picture in its cell (pages 576 x 720 points, y from
    // the top; two columns of ten cells 72 points high, the pictures 1.5 as
    // wide as high and the first column's 18 points left of the middle).
    const std::string words = TestSupport::ShellCommand::output("pdftotext -bbox '" + pdf + "' -");
    std::map<int, std::vector<std::string>> found;
    int page = 0;
    std::istringstream lines(words);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        char text[32] = {};
        const std::size_t at = line.find("<word ");
        if (at == std::string::npos ||
            std::sscanf(line.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%31[^<]", &x0, &y0,
                        &x1, &y1, text) != 5)
            continue;
        const int n = std::atoi(text);
        const int i = (n - 1) % 20;
        const int column = i < 10 ? 0 : 1;
        const double row = i % 10;
        const double pictureLeft = 288.0 * (column + 1) - 72.0 * 1.5 + (column == 0 ? -18.0 : 0.0) + 2.0;
        const bool inCell = page == (n - 1) / 20 + 1 && x0 >= 288.0 * column && x1 <= pictureLeft &&
                            y0 >= 72.0 * row && y1 <= 72.0 * row + 72.0;
        found[n].push_back(std::string(text) + (inCell ? "" : " outside its cell: page " + std::to_string(page) +
                                                                   " " + line));
    }
    for (int n = 1; n <= 21; ++n) {
        ASSERT_EQ(found[n].size(), 1u) << "picture " << n << " is numbered once\n" << words;
        EXPECT_EQ(found[n][0], std::to_string(n));
    }
    EXPECT_EQ(found.size(), 21u) << words;

    ASSERT_EQ(std::system(("pdftoppm -r 72 -f 2 -l 2 '" + pdf + "' '" + folder.path() + "/p'").c_str()), 0);
    std::ifstream in(folder.path() + "/p-2.ppm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(w, 576);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    auto at = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; };
    // Picture 21: column 1, row 0; x 164..268, y from the top 2..70. Its
    // lower-left quarter is red, the rest white.
    EXPECT_GT(at(175, 62)[0], 200);
    EXPECT_LT(at(175, 62)[1], 60) << "lower left of the picture is red";
    EXPECT_GT(at(250, 20)[1], 200) << "upper right of the picture is white, not dimmed by the busy indicator";
    Plonko::GameSettings::UserStoreBasePath.clear();
}

// The longest path the game makes in the user folder: a flipbook of the
// longest name a player can type (twenty characters of four bytes), its
// ninety-nine numbered copies taken before it. In the deepest user folder the
// start takes, its path is exactly as long as the system allows, and it is
// written whole.
TEST_F(ShellTest, TheFlipbookOfTheLongestNameFitsTheDeepestUserFolderExactly)
{
    namespace fs = std::filesystem;
    std::string name;
    for (int i = 0; i < 20; ++i) name += "\xF0\x9F\x98\x80";  // U+1F600, four bytes in UTF-8
    const std::size_t longest = std::string("/Documents/").size() + name.size() + std::string("(99).pdf").size();
    ASSERT_EQ(Plonko3ViewController::longestDocumentBelow(), longest);
    TestSupport::TempFolder folder;
    std::string user = folder.path();
    while (user.size() + 1 + 200 + 1 + 10 < 4095 - longest) user += "/" + std::string(200, 'd');
    user += "/" + std::string(4095 - longest - user.size() - 1, 'u');
    fs::create_directories(user + "/Documents");
    std::ofstream(user + "/Documents/" + name + ".pdf") << "taken";
    for (int n = 1; n < Platform::PdfDocument::kMaxCopies; ++n)
        std::ofstream(user + "/Documents/" + name + "(" + std::to_string(n) + ").pdf") << "taken";
    Plonko::GameSettings::UserStoreBasePath = user;
    ViewControllerMessageForwarder forwarder(controller.get());
    auto* bus = Orvane::BroadcastManager::getInstancePtr();
    ScreenManager::pushScreen(new WholeFrameScreen(), false);
    startUpWithoutSplash();
    controller->drawFrame();

    bus->messageTx(Plonko::Message_StartExportPDF(name));
    controller->drawFrame();
    bus->messageTx(Message(Orvane::MC_PLATFORM, QC::MID_PDF_ADD_PAGE));
    bus->messageTx(Message(Orvane::MC_PLATFORM, QC::MID_PDF_END));
    controller->drawFrame();

    const std::string pdf = user + "/Documents/" + name + "(99).pdf";
    EXPECT_EQ(controller->getExportPDFPath(), pdf);
    EXPECT_EQ(pdf.size(), 4095u);
    const std::string bytes = TestSupport::readFileBytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_NE(bytes.find("%%EOF"), std::string::npos) << "the document is finished";
    Plonko::GameSettings::UserStoreBasePath.clear();
}

TEST_F(ShellTest, APickedPhotoBecomesA256SquareSkinAndACancelledPickSendsNothing)
{
    TestSupport::TempFolder folder;
    Plonko::GameSettings::UserStoreBasePath = folder.path();
    std::filesystem::create_directory(folder.path() + "/Materials");
    RecordingImagePicker picker;
    controller->setImagePicker(&picker);
    ViewControllerMessageForwarder forwarder(controller.get());
    RecordingImports imports;
    auto* bus = Orvane::BroadcastManager::getInstancePtr();

    bus->messageTx(Plonko::Message_ShowImportMaterialRequest(1, 2, 3, 4));
    picker.answer(Platform::ImagePicker::Outcome::Cancelled);
    queue.drain();
    EXPECT_TRUE(imports.files.empty());

    // A 300 x 100 photo, green.
    std::vector<std::uint8_t> photo(300u * 100u * 4u);
    for (std::size_t i = 0; i < photo.size(); i += 4) {
        photo[i + 1] = 200;
        photo[i + 3] = 255;
    }
    const std::string picked = folder.path() + "/photo.png";
    ASSERT_TRUE(Orvane::ImageFile::writePNG(picked, 300, 100, photo.data()));
    bus->messageTx(Plonko::Message_ShowImportMaterialRequest(1, 2, 3, 4));
    picker.answer(Platform::ImagePicker::Outcome::Picked, picked);
    // The picture is decoded on a worker, which hands the result to the main thread's queue.
    ASSERT_TRUE(TestSupport::waitFor(
        [&] {
            queue.drain();
            return !imports.files.empty();
        },
        "the imported skin"));
    const std::string imported = folder.path() + "/Materials/imported.png";
    ASSERT_EQ(imports.files, std::vector<std::string>{imported});
    Orvane::ImageFile::Image image;
    ASSERT_EQ(Orvane::ImageFile::read(imported, 4096, image), Orvane::ImageFile::RESULT_OK);
    EXPECT_EQ(image.Width, 256u);
    EXPECT_EQ(image.Height, 256u);
    EXPECT_EQ(image.Pixels[128u * 256u * 4u + 128u * 4u + 1], 200);
    Plonko::GameSettings::UserStoreBasePath.clear();
}

} // namespace
} // namespace PictureTests
} // namespace shell
