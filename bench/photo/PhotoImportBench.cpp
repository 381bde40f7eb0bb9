// Imports a 4000 x 3000 JPEG (four coloured quarters, made here by libjpeg)
// as a skin and reports:
// - ToFinishedPng: the worker's decode, scale and PNG encoding plus the main
//   thread's file write, pinned to one core (the figure to hold to 0.5 s),
//   and the same picture as a PNG for comparison;
// - FramesWhileImporting: the game as it runs, the real view controller and
//   main loop (unpaced, so every pass draws a frame) on the offscreen GL
//   context with the main menu on screen: the longest frame between the
//   import button and the broadcast of the skin (the frame that writes the
//   PNG included; to hold to 50 ms), the frames drawn meanwhile, and the
//   time from the pick to the broadcast;
// - Bombs: the import's decoding of hostile pictures made here (a few
//   hundred bytes to a few megabytes each: pictures declared huge, PNG
//   chunks beside the pixels or data after them, a JPEG's scans over all
//   its blocks, arithmetic coding) and, for comparison, the slowest pictures
//   within every limit: the processor time of the decoding and the memory
//   it added at its peak (each to hold to 0.5 s and 64 MB), and whether it
//   was refused;
// - CancelDuringDecoding: how long a decoding that is stopped (as quitting
//   stops it) runs on after its flag is raised (to hold to 0.1 s).
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Classes/DeviceHelpers.h"
#include "Classes/EAGLView.h"
#include "Classes/PhotoImport.h"
#include "Classes/Plonko3ViewController.h"
#include "Classes/ViewControllerMessageForwarder.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/Accelerometer.h"
#include "Platform/GLWindow.h"
#include "Platform/ImagePicker.h"
#include "Platform/MainLoop.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/MonotonicClock.h"
#include "Platform/SdlSystem.h"
#include "Platform/TimerQueue.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ImportMaterialWithImg.h"
#include "Plonko/Message_ShowImportMaterialRequest.h"
#include "support/ProcessMemory.h"
#include "support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The photo (four coloured quarters, 4000 x 3000), written once per run as
// a JPEG or (png true) as a PNG.
const std::string& photo(bool png = false)
{
    static TestSupport::TempFolder folder;
    auto write = [](bool asPng) {
        const unsigned w = 4000, h = 3000;
        const std::uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {230, 220, 40}};
        const std::size_t channels = asPng ? 4 : 3;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * channels, 255);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const std::uint8_t* c = colours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
                std::copy(c, c + 3, &pixels[(static_cast<std::size_t>(y) * w + x) * channels]);
            }
        const std::string p = folder.path() + (asPng ? "/photo.png" : "/photo.jpg");
        const bool ok = asPng ? TestFiles::writePNG(p, w, h, pixels) : TestFiles::writeJPEG(p, w, h, pixels);
        if (!ok) std::fprintf(stderr, "the photo could not be written\n");
        return p;
    };
    static const std::string jpeg = write(false);
    static const std::string pngPath = write(true);
    return png ? pngPath : jpeg;
}

// Runs on one core, as a slow machine would, and back on all of them after.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof(mAll), &mAll);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &mAll)) {
                CPU_SET(c, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof(mAll), &mAll); }

private:
    cpu_set_t mAll;
};

void ToFinishedPng(benchmark::State& state)
{
    TestSupport::TempFolder out;
    const std::string& path = photo(state.range(0) != 0);
    OneCore pinned;
    for (auto _ : state) {
        std::vector<std::uint8_t> rgba;
        if (PhotoImport::decodeForSkin(path, rgba) != PhotoImport::Decoded::Ok) {
            state.SkipWithError("the photo could not be decoded");
            break;
        }
        // As the import does it: encoded on the worker, written on the main thread.
        std::string png;
        if (!Orvane::ImageFile::encodePNG(256, 256, rgba.data(), png) ||
            !Orvane::FileHelper::replaceWholeFile(out.path() + "/imported.png", png)) {
            state.SkipWithError("the PNG could not be written");
            break;
        }
    }
}
// from_png 0: the JPEG, the figure asked for; 1: the same picture as a PNG,
// which has no reduced decode (averaged down by blocks instead).
BENCHMARK(ToFinishedPng)->ArgName("from_png")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(5)->Repetitions(3);

// The scans of a grey progressive JPEG of `blocks` blocks, its DC scan and
// then AC scans over its whole band (or first, in refinementBomb, the DC and
// AC scans each twice), that the decoder's cap on work holds.
int scansWithinWork(std::uint64_t blocks, bool refinements)
{
    using Orvane::ImageFile;
    const auto progressive = [](std::uint64_t work) { return work + work / 2; };
    const std::uint64_t dc = progressive(blocks * (1 + ImageFile::kJpegBlockWork));
    const std::uint64_t ac = progressive(blocks * (63 + ImageFile::kJpegBlockWork));
    const std::uint64_t first = refinements ? 2 * (dc + ac) : dc;
    return (refinements ? 4 : 1) + static_cast<int>((ImageFile::kMaxJpegWork - first) / ac);
}
int refinementsWithinWork() { return scansWithinWork(600 * 600, true); }

// The pictures of the bombs benchmark, written once per run.
struct Bomb {
    const char* name;
    std::vector<std::uint8_t> (*make)();
};
const Bomb kBombs[] = {
    // The progressive JPEG of a few hundred bytes and many scans declaring
    // 8192 x 8192 (over the pixel budget), the same within the budget (its
    // coefficients over the decoder's memory cap), and one whose
    // coefficients fit but whose scans go on past the cap on scans.
    {"jpeg_8192x8192_1000_scans", [] { return TestFiles::progressiveBomb(8192, 8192, 1000); }},
    {"jpeg_8192x6144_1000_scans", [] { return TestFiles::progressiveBomb(8192, 6144, 1000); }},
    {"jpeg_2048x3072_5000_scans", [] { return TestFiles::progressiveBomb(2048, 3072, 5000); }},
    // 5 KB of PNG cut short declaring 8192 x 8192, and the same within the budget.
    {"png_8192x8192_cut_5k", [] { return TestFiles::zeroPNG(8192, 8192, 4, 5000); }},
    {"png_8192x6144_cut_5k", [] { return TestFiles::zeroPNG(8192, 6144, 4, 5000); }},
    // 780 KB of PNG of 256 x 256 carrying 100 compressed text chunks of 8 MB
    // each, and 260 KB whose pixel data runs on with 256 MB of zeros.
    {"png_256x256_100_text_chunks_of_8mb", [] { return TestFiles::textChunkBomb(256, 256, 100, 7999000); }},
    {"png_256x256_256mb_after_its_rows", [] { return TestFiles::zeroPNG(256, 256, 1, 0, false, {}, 256u << 20); }},
    // 90 KB of grey 4800 x 4800 progressive JPEG (its coefficients under the
    // memory cap) in 99 scans, each refining every coefficient of the picture.
    {"jpeg_grey_4800x4800_99_refinements", [] { return TestFiles::refinementBomb(4800, 4800, 99); }},
    // Arithmetic-coded progressive JPEGs of a kilobyte, grey, in 72 scans
    // that each refine every coefficient of the picture: 2048 x 2048 (a
    // skin's largest) and 4800 x 4800; and a sequential one of 2048 x 2048
    // with every coefficient set (9 MB).
    {"jpeg_arith_grey_2048x2048_72_refinements", [] { return TestFiles::arithmeticRefinementBomb(2048, 2048, 72); }},
    {"jpeg_arith_grey_4800x4800_72_refinements", [] { return TestFiles::arithmeticRefinementBomb(4800, 4800, 72); }},
    {"jpeg_arith_2048x2048_every_coefficient",
     [] { return TestFiles::everyCoefficientJPEG(2048, 2048, 3, false, 1023, true); }},
    // Not bombs: the most costly pictures within every limit. The most pixels
    // a PNG may have, read whole; the grey progressive JPEG above in as many
    // refinements as the cap on work allows; the JPEG of the most pixels
    // (colour at half resolution) with every coefficient set (19 MB); a grey
    // 1024 x 1024 progressive JPEG whose scans each set every coefficient of
    // the picture at the largest magnitude, as many as the cap allows (about
    // 80 MB); and an arithmetic-coded one of 1536 x 1536 with every
    // coefficient set at the largest magnitude arithmetic coding has.
    {"png_8192x6144_whole", [] { return TestFiles::zeroPNG(8192, 6144, 4); }},
    {"jpeg_grey_4800x4800_refinements_within_work",
     [] { return TestFiles::refinementBomb(4800, 4800, refinementsWithinWork()); }},
    {"jpeg_8192x6144_every_coefficient", [] { return TestFiles::everyCoefficientJPEG(8192, 6144, 3, true, 1, false); }},
    {"jpeg_grey_1024x1024_every_coefficient_scans_within_work",
     [] { return TestFiles::everyCoefficientJPEG(1024, 1024, 1, false, 1023, false, scansWithinWork(128 * 128, false)); }},
    {"jpeg_arith_grey_1536x1536_every_coefficient",
     [] { return TestFiles::everyCoefficientJPEG(1536, 1536, 1, false, 16383, true); }},
};
const std::string& bombPath(int index)
{
    static TestSupport::TempFolder folder;
    static std::vector<std::string> paths;
    if (paths.empty()) {
        for (const Bomb& b : kBombs) {
            paths.push_back(folder.path() + "/" + b.name);
            if (!TestFiles::writeBytes(paths.back(), b.make())) std::fprintf(stderr, "%s not written\n", b.name);
        }
    }
    return paths[static_cast<std::size_t>(index)];
}

using TestSupport::statusKb;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Bombs(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    const std::string& path = bombPath(index);
    state.SetLabel(kBombs[index].name);
    double cpu = 0;
    double peak = 0;
    PhotoImport::Decoded decoded = PhotoImport::Decoded::Ok;
    for (auto _ : state) {
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak back to the memory now
        const long before = statusKb("VmRSS");
        const double start = threadCpuMs();
        std::vector<std::uint8_t> rgba;
        decoded = PhotoImport::decodeForSkin(path, rgba);
        cpu = std::max(cpu, threadCpuMs() - start);
        peak = std::max(peak, double(statusKb("VmHWM") - before) / 1024.0);
    }
    state.counters["cpu_ms"] = cpu;
    state.counters["peak_mb"] = peak;
    state.counters["refused"] = decoded != PhotoImport::Decoded::Ok ? 1 : 0;
}
BENCHMARK(Bombs)->ArgName("bomb")->DenseRange(0, int(std::size(kBombs)) - 1)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void CancelDuringDecoding(benchmark::State& state)
{
    // 0: the most pixels a PNG may have; 1: a progressive JPEG of as many
    // scans as its work allows, its coefficients just under the memory cap.
    static TestSupport::TempFolder folder;
    const bool jpeg = state.range(0) != 0;
    const std::string path = folder.path() + (jpeg ? "/slow.jpg" : "/slow.png");
    if (!std::filesystem::exists(path)) {
        TestFiles::writeBytes(path, jpeg ? TestFiles::refinementBomb(4800, 4800, refinementsWithinWork())
                                         : TestFiles::zeroPNG(8192, 6144, 4));
    }
    double longest = 0;
    int cancelled = 0;
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        PhotoImport::Decoded decoded = PhotoImport::Decoded::Ok;
        std::thread worker([&] {
            std::vector<std::uint8_t> rgba;
            decoded = PhotoImport::decodeForSkin(path, rgba, &cancel);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto raised = Clock::now();
        cancel = true;
        worker.join();
        longest = std::max(longest, msSince(raised));
        cancelled += decoded == PhotoImport::Decoded::Cancelled;
    }
    state.SetLabel(jpeg ? "progressive_jpeg" : "png");
    state.counters["raise_to_return_ms"] = longest;
    state.counters["cancelled"] = cancelled;
}
BENCHMARK(CancelDuringDecoding)->ArgName("jpeg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(5);

// Answers every pick with the photo, through the main loop's queue.
class PhotoPicker : public Platform::ImagePicker {
public:
    explicit PhotoPicker(Platform::MainThreadQueue& queue) : mQueue(queue) {}
    void pick(Done done) override
    {
        mQueue.post([done = std::move(done)] { done(Outcome::Picked, photo(), std::nullopt); });
    }

private:
    Platform::MainThreadQueue& mQueue;
};

class Broadcasts : public Orvane::MessageReceiver {
public:
    Broadcasts() : MessageReceiver(63) {}
    bool messageRx(const Orvane::Message& m) override
    {
        if (dynamic_cast<const Plonko::Message_ImportMaterialWithImg*>(&m) != nullptr) ++imports;
        return false;
    }
    int imports = 0;
};

void FramesWhileImporting(benchmark::State& state)
{
    const bool oneCore = state.range(0) != 0;
    // Pinned before the GL context is made, so that the driver's threads are on the same core.
    std::unique_ptr<OneCore> pinned;
    if (oneCore) pinned = std::make_unique<OneCore>();
    TestSupport::TempFolder user;
    Plonko::GameSettings::UserStoreBasePath = user.path();
    Plonko::GameSettings::ContentBasePath = PLONKO_CONTENT_DIR;
    Orvane::TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;
    photo();
    Platform::SdlSystem sdl;
    DeviceHelpers::setScreenScale(2.0f);
    Platform::MonotonicClock clock;
    Platform::MainThreadQueue queue;
    Platform::TimerQueue timers(clock);
    Platform::MainLoop loop(clock, timers, queue);
    loop.setPaced(false);
    Platform::Accelerometer accelerometer(timers);
    Platform::GLWindow window("bench", 960, 640);
    EAGLView view(window);
    PhotoPicker picker(queue);
    {
        Plonko3ViewController controller(view, loop, accelerometer, clock);
        controller.setImagePicker(&picker);
        controller.awakeFromNib();
        controller.viewDidLoad();
        controller.viewWillAppear();
        for (int i = 0; i < 3; ++i) loop.runOnce(false);
        // The splash has finished: the main menu.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(Orvane::MC_PLATFORM, 9));
        for (int i = 0; i < 30; ++i) loop.runOnce(false);
        Broadcasts broadcasts;
        double longest = 0, frames = 0, toBroadcast = 0, steady = 0;
        int runs = 0;
        for (auto _ : state) {
            // A steady frame first, for comparison.
            const auto s = Clock::now();
            loop.runOnce(false);
            steady = std::max(steady, msSince(s));
            const int before = broadcasts.imports;
            const auto start = Clock::now();
            auto* bus = Orvane::BroadcastManager::getInstancePtr();
            bus->messageTx(Plonko::Message_ShowImportMaterialRequest(0, 0, 1, 1));
            while (broadcasts.imports == before && msSince(start) < 10000) {
                const std::uint64_t n = loop.getFrameCount();
                const auto f = Clock::now();
                loop.runOnce(false);
                longest = std::max(longest, msSince(f));
                frames += static_cast<double>(loop.getFrameCount() - n);
            }
            toBroadcast += msSince(start);
            ++runs;
        }
        state.counters["longest_frame_ms"] = longest;
        state.counters["steady_frame_ms"] = steady;
        state.counters["frames_per_import"] = runs > 0 ? frames / runs : 0;
        state.counters["pick_to_broadcast_ms"] = runs > 0 ? toBroadcast / runs : 0;
        if (broadcasts.imports != runs) state.SkipWithError("an import was not broadcast");
        controller.viewWillDisappear();
        Orvane::ScreenManager::clearPrepScreens();
        while (Orvane::ScreenManager::getScreenCount() > 0) Orvane::ScreenManager::popScreen();
    }
    Plonko::GameSettings::closeDatabase();
    Plonko::GameSettings::UserStoreBasePath.clear();
}
BENCHMARK(FramesWhileImporting)->ArgName("one_core")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
