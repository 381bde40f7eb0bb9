// Photo import through the dispatcher and the frame loop, with a recording
// image picker: a picked 4000 x 3000 photo arrives as a 256 x 256 skin of its
// centred square (or of the square the player framed) while frames go on
// under the loading indicator, holding a few megabytes at most; a cancel
// says and shows nothing; a picker that cannot be shown and a picture that
// cannot be used (bombs too) tell the player; quitting stops the decoding;
// and from the garage's import button to the new skin in the garage.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "Classes/PhotoImport.h"
#include "Classes/RecordingImagePicker.h"
#include "Classes/RecordingImports.h"
#include "Classes/RecordingServices.h"
#include "Classes/ShellFixture.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Platform/ImageScaler.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "support/LogCapture.h"
#include "support/ProcessMemory.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

namespace shell {
namespace PhotoImportTests {
namespace {

using Orvane::ScreenManager;
using Outcome = Platform::ImagePicker::Outcome;

struct Rgb {
    int r, g, b;
};
// The photo's four quarters: top left, top right, bottom left, bottom right.
const Rgb kQuarters[4] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {230, 220, 40}};

// A JPEG of four coloured quarters, written by libjpeg.
void writeQuarters(const std::string& path, unsigned w, unsigned h)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const Rgb& c = kQuarters[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
        }
    ASSERT_TRUE(TestFiles::writeJPEG(path, w, h, rgb));
}

// The same as a PNG (RGBA).
void writeQuartersPNG(const std::string& path, unsigned w, unsigned h)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const Rgb& c = kQuarters[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = 255;
        }
    ASSERT_TRUE(TestFiles::writePNG(path, w, h, rgba));
}

// The skin's pixel at (x, y), opaque and near the colour.
void expectSkinPixel(const std::vector<std::uint8_t>& skin, int x, int y, const Rgb& c, int tolerance)
{
    const std::uint8_t* p = &skin[(static_cast<std::size_t>(y) * 256u + x) * 4u];
    SCOPED_TRACE("at " + std::to_string(x) + ", " + std::to_string(y));
    EXPECT_NEAR(p[0], c.r, tolerance);
    EXPECT_NEAR(p[1], c.g, tolerance);
    EXPECT_NEAR(p[2], c.b, tolerance);
    EXPECT_EQ(p[3], 255);
}

// 256 x 256 RGBA pixels near the photo's four colours, one in each quarter.
void expectQuarterPixels(const std::vector<std::uint8_t>& pixels)
{
    ASSERT_EQ(pixels.size(), 256u * 256u * 4u);
    const int probes[4][2] = {{64, 64}, {192, 64}, {64, 192}, {192, 192}};
    for (int q = 0; q < 4; ++q) expectSkinPixel(pixels, probes[q][0], probes[q][1], kQuarters[q], 12);
}

// The skin's four quarters, read back by the PNG decoder, near the photo's colours.
void expectQuarters(const std::string& png)
{
    Orvane::ImageFile::Image image;
    ASSERT_EQ(Orvane::ImageFile::read(png, 4096, image), Orvane::ImageFile::RESULT_OK) << png;
    ASSERT_EQ(image.Width, 256u);
    ASSERT_EQ(image.Height, 256u);
    expectQuarterPixels(image.Pixels);
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The worker's part alone: JPEGs decoded small, PNGs averaged down by whole
// blocks first, odd sizes and the limit.
TEST(PhotoImportDecode, EveryPictureBecomesTheSkinWithItsQuartersInPlace)
{
    TestSupport::TempFolder folder;
    struct Case {
        const char* file;
        unsigned w, h;
        ::PhotoImport::Decoded decoded;
    };
    const std::vector<Case> cases = {
        {"a.jpg", 4000, 3000, ::PhotoImport::Decoded::Ok},  {"b.jpg", 300, 300, ::PhotoImport::Decoded::Ok},
        {"c.jpg", 200, 120, ::PhotoImport::Decoded::Ok},    {"d.png", 2048, 1536, ::PhotoImport::Decoded::Ok},
        {"e.png", 1030, 2100, ::PhotoImport::Decoded::Ok},  {"f.png", 300, 100, ::PhotoImport::Decoded::Ok},
        {"g.jpg", 8200, 16, ::PhotoImport::Decoded::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.path() + "/" + c.file;
        if (std::string(c.file).find(".png") != std::string::npos) {
            writeQuartersPNG(path, c.w, c.h);
        } else {
            writeQuarters(path, c.w, c.h);
        }
        std::vector<std::uint8_t> rgba;
        ASSERT_EQ(::PhotoImport::decodeForSkin(path, rgba), c.decoded);
        if (c.decoded == ::PhotoImport::Decoded::Ok) expectQuarterPixels(rgba);
    }
}

// Four bands across the picture, along x for a wide picture and along y for
// a tall one: red, green, blue, yellow, the outer two exactly what the
// centred square leaves out.
void writeBands(const std::string& path, unsigned w, unsigned h)
{
    const bool wide = w > h;
    const unsigned length = wide ? w : h;
    const unsigned cut = (length - std::min(w, h)) / 2;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 255);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const unsigned at = wide ? x : y;
            const int band = at < cut ? 0 : at < length / 2 ? 1 : at < length - cut ? 2 : 3;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(kQuarters[band].r);
            p[1] = static_cast<std::uint8_t>(kQuarters[band].g);
            p[2] = static_cast<std::uint8_t>(kQuarters[band].b);
        }
    if (path.find(".png") != std::string::npos) {
        ASSERT_TRUE(TestFiles::writePNG(path, w, h, rgba));
        return;
    }
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    ASSERT_TRUE(TestFiles::writeJPEG(path, w, h, rgb));
}

// The skin shows the two middle bands only, each on its half, along the
// axis given (x for wide pictures): a squeezed picture shows the outer
// bands at its edges.
void expectMiddleBands(const std::vector<std::uint8_t>& skin, bool alongX)
{
    ASSERT_EQ(skin.size(), 256u * 256u * 4u);
    for (int along : {2, 64, 125, 130, 192, 253}) {
        for (int across : {8, 128, 248}) {
            expectSkinPixel(skin, alongX ? along : across, alongX ? across : along, kQuarters[along < 128 ? 1 : 2], 24);
        }
    }
}

TEST(PhotoImportDecode, TheSkinIsThePicturesCentredSquareAndASquarePictureIsOnlyScaled)
{
    TestSupport::TempFolder folder;
    struct Case {
        const char* file;
        unsigned w, h;
    };
    for (const Case& c : std::vector<Case>{{"wide.png", 1200, 900},
                                           {"wide.jpg", 1200, 900},
                                           {"odd.jpg", 1001, 751},
                                           {"tall.png", 600, 1000},
                                           {"tall.jpg", 750, 1000},
                                           {"narrow.png", 2000, 300}}) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.path() + "/" + c.file;
        writeBands(path, c.w, c.h);
        std::vector<std::uint8_t> rgba;
        ASSERT_EQ(::PhotoImport::decodeForSkin(path, rgba), ::PhotoImport::Decoded::Ok);
        expectMiddleBands(rgba, c.w > c.h);
    }

    // A square picture: the scaler's own result for it, nothing cut.
    std::vector<std::uint8_t> noise(400u * 400u * 4u);
    unsigned seed = 1;
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    for (std::size_t i = 3; i < noise.size(); i += 4) noise[i] = 255;
    const std::string square = folder.path() + "/square.png";
    ASSERT_TRUE(TestFiles::writePNG(square, 400, 400, noise));
    std::vector<std::uint8_t> rgba;
    ASSERT_EQ(::PhotoImport::decodeForSkin(square, rgba), ::PhotoImport::Decoded::Ok);
    EXPECT_TRUE(rgba == Platform::ImageScaler::scale(noise, 400, 400, 256, 256));

    std::atomic<bool> cancel{true};
    EXPECT_EQ(::PhotoImport::decodeForSkin(square, rgba, &cancel), ::PhotoImport::Decoded::Cancelled);
    EXPECT_TRUE(rgba.empty());
}

// A grid of cells, four across and three down, each of its own colour.
Rgb gridColour(int column, int row) { return {30 + 60 * column, 40 + 70 * row, 200 - 40 * column}; }

void writeGrid(const std::string& path, unsigned w, unsigned h)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const Rgb c = gridColour(int(x * 4 / w), int(y * 3 / h));
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
        }
    if (path.find(".png") == std::string::npos) {
        ASSERT_TRUE(TestFiles::writeJPEG(path, w, h, rgb));
        return;
    }
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    ASSERT_TRUE(TestFiles::writePNG(path, w, h, rgba));
}

// Each quarter of the skin shows the cell of the grid under its middle when
// the square is laid on the picture (none: the centred square).
void expectGridUnder(const std::vector<std::uint8_t>& skin, unsigned w, unsigned h,
                     const std::optional<Orvane::ImageFile::Region>& square)
{
    ASSERT_EQ(skin.size(), 256u * 256u * 4u);
    const double side = std::min(w, h);
    const Orvane::ImageFile::Region r =
        square ? *square
               : Orvane::ImageFile::Region{(w - side) / 2 / w, (h - side) / 2 / h, (w + side) / 2 / w, (h + side) / 2 / h};
    for (int sx : {64, 192}) {
        for (int sy : {64, 192}) {
            const double px = (r.Left + (sx + 0.5) / 256 * (r.Right - r.Left)) * w;
            const double py = (r.Top + (sy + 0.5) / 256 * (r.Bottom - r.Top)) * h;
            expectSkinPixel(skin, sx, sy, gridColour(int(px * 4 / w), int(py * 3 / h)), 12);
        }
    }
}

TEST(PhotoImportDecode, AFramedSquareBecomesTheSkinWhereverItLies)
{
    TestSupport::TempFolder folder;
    using Region = Orvane::ImageFile::Region;
    struct Case {
        const char* file;
        unsigned w, h;
        std::optional<Region> square;
    };
    const std::vector<Case> cases = {
        {"centred.jpg", 1600, 1200, std::nullopt},
        {"middle-top.jpg", 1600, 1200, Region{0.25, 0, 0.75, 2.0 / 3}},
        {"one-cell.png", 1600, 1200, Region{0.75, 2.0 / 3, 1, 1}},
        {"across-four-cells.png", 1600, 1200, Region{0.125, 1.0 / 6, 0.375, 0.5}},
        {"small-in-a-large-photo.jpg", 4000, 3000, Region{0.45, 0.6, 0.55, 0.7333}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.path() + "/" + c.file;
        writeGrid(path, c.w, c.h);
        std::vector<std::uint8_t> rgba;
        ASSERT_EQ(::PhotoImport::decodeForSkin(path, rgba, nullptr, c.square), ::PhotoImport::Decoded::Ok);
        expectGridUnder(rgba, c.w, c.h, c.square);
    }
}

class PhotoImport : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        Plonko::GameSettings::UserStoreBasePath = folder.path();
        Plonko::GameSettings::ContentBasePath = PLONKO_TEST_CONTENT_DIR;
        controller->setServices(&services);
        controller->setImagePicker(&picker);
        loop.setAfterFrame([this](std::uint64_t) { clock.advance(1.0 / 60.0); });
        controller->viewWillAppear();
        runFrames(3);  // the white frame, the one-time initialisation, a first timed frame
        ASSERT_TRUE(controller->isInitialized());
        closeScreens();
    }
    void TearDown() override
    {
        if (controller) controller->viewWillDisappear();
        closeScreens();
        Plonko::GameSettings::closeDatabase();
        Plonko::GameSettings::UserStoreBasePath.clear();
        ShellTest::TearDown();
    }

    // A screen under everything that paints its lower-left quarter red.
    void recordingScreen()
    {
        ScreenManager::pushScreen(new RecordingScreen(), true);
        runFrames(1);
    }
    void runFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::uint64_t before = loop.getFrameCount();
            loop.runOnce(false);
            if (loop.getFrameCount() == before) clock.advance(1.0 / 60.0);
        }
    }
    // The red of a pixel in the recording screen's red quarter (960 x 640 pixels):
    // 255 plain, dimmed under the indicator.
    int redQuarter()
    {
        const auto rgba = pixels();
        return rgba[(600u * 960u + 100u) * 4u];
    }
    // The garage's import request, as its button sends it.
    void press()
    {
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ShowImportMaterialRequest(1, 2, 3, 4));
    }
    // Turns of the main loop until the import has been broadcast (or a hang);
    // the frames drawn before the broadcast, each checked for the indicator
    // over the picture.
    int framesUntilImported(int& dimmedFrames)
    {
        int frames = 0;
        dimmedFrames = 0;
        const auto deadline = std::chrono::steady_clock::now() + TestSupport::kHangGuard;
        while (imports.files.empty() && std::chrono::steady_clock::now() < deadline) {
            const std::uint64_t before = loop.getFrameCount();
            loop.runOnce(false);
            // The result is taken before the frame is drawn: a frame of a
            // pass without the broadcast was drawn while importing.
            if (loop.getFrameCount() != before && imports.files.empty()) {
                ++frames;
                if (redQuarter() < 150) ++dimmedFrames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frames;
    }
    Plonko::Screen_DialogueBox* notice() const
    {
        return dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
    }

    TestSupport::TempFolder folder;
    RecordingServices services;
    RecordingImagePicker picker;
    RecordingImports imports;
};

TEST_F(PhotoImport, APicked4000By3000PhotoArrivesAsA256SkinWhileFramesGoOnUnderTheIndicator)
{
    recordingScreen();
    const std::string photo = folder.path() + "/photo.jpg";
    writeQuarters(photo, 4000, 3000);
    EXPECT_EQ(redQuarter(), 255);

    press();
    ASSERT_TRUE(picker.isOpen());
    EXPECT_FALSE(controller->getLoadingIndicator().isShown()) << "the chooser is open, nothing is imported yet";
    press();
    EXPECT_EQ(picker.picks, 1) << "a press while the chooser is open does nothing";

    picker.answer(Outcome::Picked, photo);
    EXPECT_TRUE(controller->getLoadingIndicator().isShown());
    press();
    EXPECT_EQ(picker.picks, 1) << "a press while a photo is imported does nothing";
    // The display link's frames go on, however long the decoding takes: the
    // result waits in the main thread's queue, which these do not drain.
    for (int i = 0; i < 3; ++i) {
        clock.advance(1.0 / 60.0);
        controller->drawFrame();
        EXPECT_LT(redQuarter(), 150) << "the indicator is over the game";
    }
    EXPECT_TRUE(imports.files.empty()) << "the game draws on while the photo is decoded";
    int dimmed = 0;
    const int frames = framesUntilImported(dimmed);
    ASSERT_EQ(imports.files, std::vector<std::string>{folder.path() + "/Materials/imported.png"});
    EXPECT_EQ(dimmed, frames) << "every frame of the main loop meanwhile shows the indicator";
    EXPECT_FALSE(controller->getLoadingIndicator().isShown());
    runFrames(1);
    EXPECT_EQ(redQuarter(), 255);
    expectQuarters(imports.files.front());

    press();
    EXPECT_EQ(picker.picks, 2) << "the next press picks again";
    picker.answer(Outcome::Cancelled);
}

TEST_F(PhotoImport, A4000By3000JpegIsImportedWholeOrFramedHoldingAFewMegabytesNotTheWholePicture)
{
    // 36 MB as RGB, 48 MB as RGBA, if it were ever decoded whole.
    const std::string photo = folder.path() + "/photo.jpg";
    writeGrid(photo, 4000, 3000);
    using Region = Orvane::ImageFile::Region;
    for (const std::optional<Region>& square :
         {std::optional<Region>(), std::optional<Region>(Region{0.5, 1.0 / 3, 0.75, 2.0 / 3}),
          std::optional<Region>(Region{0.7, 0.1, 0.8, 0.2333})}) {
        SCOPED_TRACE(square ? "framed" : "centred");
        imports.files.clear();
        const double peak = TestSupport::peakMegabytesOf([&] {
            press();
            picker.answer(Outcome::Picked, photo, square);
            const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            // The import's own work alone: the worker's result is taken from
            // the main thread's queue, without the frames the game draws meanwhile.
            while (imports.files.empty() && std::chrono::steady_clock::now() < guard) {
                queue.drain();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        ASSERT_EQ(imports.files.size(), 1u) << "the import never ended";
        EXPECT_LT(peak, 8.0) << "MB more at the peak of the import";
        Orvane::ImageFile::Image skin;
        ASSERT_EQ(Orvane::ImageFile::read(imports.files.front(), 4096, skin), Orvane::ImageFile::RESULT_OK);
        expectGridUnder(skin.Pixels, 4000, 3000, square);
    }
}

TEST_F(PhotoImport, AControllerThatGoesDuringTheImportStopsTheDecodingAndItsResultIsDropped)
{
    // Within every limit but slow to read: 50 million pixels.
    const std::string photo = folder.path() + "/photo.png";
    ASSERT_TRUE(TestFiles::writeBytes(photo, TestFiles::zeroPNG(8192, 6144, 1)));
    TestSupport::LogCapture log;
    press();
    picker.answer(Outcome::Picked, photo);
    controller.reset();
    EXPECT_EQ(queue.size(), 1u) << "the worker has ended and its result is queued";
    EXPECT_TRUE(log.has("the import of " + photo + " was stopped")) << log.text();
    queue.drain();
    EXPECT_TRUE(imports.files.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Materials/imported.png"));
}

TEST_F(PhotoImport, ACancelSendsNothingAndShowsNoIndicator)
{
    recordingScreen();
    press();
    picker.answer(Outcome::Cancelled);
    for (int i = 0; i < 5; ++i) {
        runFrames(1);
        EXPECT_FALSE(controller->getLoadingIndicator().isShown());
        EXPECT_EQ(redQuarter(), 255);
    }
    EXPECT_TRUE(imports.files.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Materials/imported.png"));
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(PhotoImport, NoChooserOrAPictureThatCannotBeUsedGivesTheNoticeAndSendsNothing)
{
    const std::string garbage = folder.path() + "/notes.jpg";
    std::ofstream(garbage) << "not a picture at all";
    const std::string cut = folder.path() + "/cut.jpg";
    writeQuarters(cut, 640, 480);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    // A side over 8192 pixels (PNG, whose sides are read from its header).
    const std::string wide = folder.path() + "/wide.png";
    ASSERT_TRUE(TestFiles::writePNG(wide, 8193, 1, std::vector<std::uint8_t>(8193u * 4u, 200)));
    // A few hundred bytes of progressive JPEG and a few kilobytes of PNG cut
    // short, each declaring 8192 x 8192.
    const std::string scans = folder.path() + "/scans.jpg";
    ASSERT_TRUE(TestFiles::writeBytes(scans, TestFiles::progressiveBomb(8192, 8192, 60)));
    const std::string cutPng = folder.path() + "/cut.png";
    ASSERT_TRUE(TestFiles::writeBytes(cutPng, TestFiles::zeroPNG(8192, 8192, 4, 5000)));
    // A kilobyte of arithmetic-coded JPEG whose 72 scans each refine every
    // coefficient of its 2048 x 2048 pixels: seconds of decoding, read whole.
    const std::string refined = folder.path() + "/refined.jpg";
    ASSERT_TRUE(TestFiles::writeBytes(refined, TestFiles::arithmeticRefinementBomb(2048, 2048, 72)));

    struct Case {
        const char* what;
        bool hasPicker;
        Outcome outcome;
        std::string path;
        std::string line1;  // the notice's first line
    };
    const std::vector<Case> cases = {
        {"no chooser at all", false, Outcome::Unavailable, "", "No picture can be chosen here."},
        {"the chooser cannot be shown", true, Outcome::Unavailable, "no display", "No picture can be chosen here."},
        {"not a picture", true, Outcome::Picked, garbage, "That picture could not be read."},
        {"a picture cut short", true, Outcome::Picked, cut, "That picture could not be read."},
        {"a missing file", true, Outcome::Picked, folder.path() + "/gone.png", "That picture could not be read."},
        {"wider than 8192 pixels", true, Outcome::Picked, wide, "That picture is too large."},
        {"a progressive JPEG bomb", true, Outcome::Picked, scans, "That picture is too large."},
        {"a PNG bomb cut short", true, Outcome::Picked, cutPng, "That picture is too large."},
        {"an arithmetic-coded JPEG bomb", true, Outcome::Picked, refined, "That picture is too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeScreens();
        recordingScreen();
        controller->setImagePicker(c.hasPicker ? &picker : nullptr);
        press();
        picker.answer(c.outcome, c.path);
        if (c.outcome == Outcome::Picked) {
            // Nothing is broadcast: the loop runs until the indicator goes.
            const auto deadline = std::chrono::steady_clock::now() + TestSupport::kHangGuard;
            while (controller->getLoadingIndicator().isShown() && std::chrono::steady_clock::now() < deadline) {
                runFrames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        runFrames(1);
        EXPECT_FALSE(controller->getLoadingIndicator().isShown());
        EXPECT_TRUE(imports.files.empty());
        Plonko::Screen_DialogueBox* box = notice();
        ASSERT_NE(box, nullptr) << "the player is told";
        EXPECT_EQ(box->mLine1, c.line1);
        EXPECT_EQ(box->mDialogueKind, Plonko::Screen_DialogueBox::DK_ONE_BUTTON);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/Materials/imported.png"));
}

TEST_F(PhotoImport, TheGaragesImportButtonTurnsThePickedPhotoIntoTheSelectedSkin)
{
    const std::string photo = folder.path() + "/photo.jpg";
    writeQuarters(photo, 1200, 900);
    const std::string savedCar = Plonko::GameSettings::SelectedCar;
    const Plonko::MaterialInfo savedSkin = Plonko::GameSettings::SelectedMaterial;
    Plonko::GameSettings::SelectedCar = "8.car";
    // The garage's pictures and layout are found from the bundle, as the game finds them.
    Orvane::PlatformManager* platform = Orvane::PlatformManager::getInstancePtr();
    const std::string savedBase = platform->getBasePath();
    platform->setBasePath(std::filesystem::path(PLONKO_TEST_CONTENT_DIR).parent_path().string() + "/");
    auto* chooser = new Plonko::Screen_CarChooser();
    ScreenManager::prepPushScreen(chooser);
    ScreenManager::flushPrepScreens();
    runFrames(2);
    ASSERT_EQ(ScreenManager::peekTop(), chooser);

    // The button, pressed and let go through the view as the window's touches are.
    Orvane::Widget* button = chooser->mWidgetMgr->getWidget(Plonko::Screen_CarChooser::W_IMPORT);
    ASSERT_NE(button, nullptr);
    const Orvane::Vector2 at = button->getAABB().getCenter();
    controller->getView().touchesBegan({Platform::Touch{1, at, at}});
    runFrames(1);
    controller->getView().touchesEnded({Platform::Touch{1, at, at}});
    runFrames(1);
    ASSERT_EQ(picker.picks, 1);
    picker.answer(Outcome::Picked, photo);
    int dimmed = 0;
    framesUntilImported(dimmed);
    ASSERT_EQ(imports.files.size(), 1u);

    // The garage stores it as the player's first own skin, selects it and
    // opens a new chooser that lists it first.
    auto chooserOnTop = [] {
        auto* top = dynamic_cast<Plonko::Screen_CarChooser*>(ScreenManager::peekTop());
        return top != nullptr && ScreenManager::getScreenCount() == 1 ? top : nullptr;
    };
    for (int i = 0; i < 60 && (chooserOnTop() == nullptr || chooserOnTop() == chooser); ++i) runFrames(1);
    Plonko::Screen_CarChooser* fresh = chooserOnTop();
    ASSERT_NE(fresh, nullptr);
    const std::string skin = folder.path() + "/Materials/0.png";
    EXPECT_EQ(fileBytes(skin), fileBytes(imports.files.front()));
    expectQuarters(skin);
    EXPECT_EQ(Plonko::GameSettings::SelectedMaterial.mFilename, "0.png");
    ASSERT_FALSE(fresh->mMaterials.empty());
    EXPECT_EQ(fresh->mMaterials.front().mFilename, "0.png");
    Plonko::SQLStatement row(Plonko::GameSettings::Database,
                             "SELECT COUNT(*) FROM CarMaterialInfo WHERE Filename = ? AND Editable = 1", "0.png");
    EXPECT_TRUE(row.nextRow() && row.columnInt(0) == 1);
    Plonko::GameSettings::SelectedCar = savedCar;
    Plonko::GameSettings::SelectedMaterial = savedSkin;
    platform->setBasePath(savedBase);
}

} // namespace
} // namespace PhotoImportTests
} // namespace shell
