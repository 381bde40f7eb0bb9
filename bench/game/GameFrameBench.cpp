// Plays a busy level on the game screen headless (960 x 640, Mesa's software
// GL) with the drive held, and prints per-frame figures of the steady frames:
// CPU time of the update and of the draw (glFinish included), GL draw calls,
// vertices and indices the level batch submitted, and heap allocations; and
// the allocations of every frame from the first after the load, the game's
// apart from the GL driver's own (which sets itself up at its first draws).
// Arguments: frames (600), width and height (960 x 640); at a quarter of
// the pixels the part of the draw time that is filling pixels shows.
#include <GLES/gl.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "screens-support/GameScreenPeer.h"
#include "support/GLTestContext.h"

namespace {

std::atomic<long> gAllocations{0};
std::atomic<long> gDriverAllocations{0};
thread_local bool tLookingUp = false;

} // namespace

// The bounds of the program's own code (the linker's symbols).
extern "C" char __executable_start;
extern "C" char etext;

namespace {

bool inProgram(const void* address)
{
    return address >= static_cast<const void*>(&__executable_start) && address < static_cast<const void*>(&etext);
}

// An allocation the program did not ask for: the nearest caller outside the
// C++ library is in a shared library (the GL driver, SDL).
bool askedByLibrary(const void* caller)
{
    if (inProgram(caller) || tLookingUp) return false;
    tLookingUp = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    bool library = true;
    for (int k = 1; k < n; ++k) {
        if (inProgram(frames[k])) {
            library = false;
            break;
        }
        Dl_info info;
        if (dladdr(frames[k], &info) != 0 && info.dli_fname != nullptr && std::strstr(info.dli_fname, "libstdc++")) continue;
        if (k > 1) break;
    }
    tLookingUp = false;
    return library;
}

void countAllocation(const void* caller)
{
    if (askedByLibrary(caller)) {
        ++gDriverAllocations;
    } else {
        ++gAllocations;
    }
}

} // namespace

// gcc names the address sanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define BENCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BENCH_ASAN 1
#endif
#endif

// Counting allocations replaces the global operator new, which the address
// sanitizer's own allocator does not allow; sanitized builds do not count.
#if defined(BENCH_ASAN)
constexpr bool kCountsAllocations = false;
#else
constexpr bool kCountsAllocations = true;

void* operator new(std::size_t size)
{
    countAllocation(__builtin_return_address(0));
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Both deletes must match the malloc above (the sanitizer checks pairs).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The aligned forms, which memory resources use, are counted too.
void* operator new(std::size_t size, std::align_val_t alignment)
{
    countAllocation(__builtin_return_address(0));
    const std::size_t a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (void* p = std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

#if defined(BENCH_ASAN)
// The driver and the engine's caches keep memory to the end of the process.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

// Ground from -10 to 110, the slabs (20 wide) end to end so that the car
// does not drop out of the level and lose it, 32 crates stacked in rows, a platform on a path, a
// motor plank, a switch with a rope to it, and the goal at the far end.
std::string busyScene()
{
    std::string s = R"(<Scene>
  <Car posX="-6" posY="3"/>
  <Settings fallLine="-30"/>
  <Objects>
    <Object name="ground" posX="0" posY="0" angle="0" scaleX="1" scaleY="1" material="0"/>
    <Object name="ground" posX="20" posY="0" angle="0" scaleX="1" scaleY="1" material="0"/>
    <Object name="ground" posX="40" posY="0" angle="0" scaleX="1" scaleY="1" material="0"/>
    <Object name="ground" posX="60" posY="0" angle="0" scaleX="1" scaleY="1" material="0"/>
    <Object name="ground" posX="80" posY="0" angle="0" scaleX="1" scaleY="1" material="0"/>
    <Object name="ground" posX="100" posY="0" angle="0" scaleX="1" scaleY="1" material="0"/>
    <Path name="path_oval" posX="20" posY="6" angle="0" scaleX="1" scaleY="1" closed="true"/>
    <Object name="plank" posX="20" posY="6" angle="0" scaleX="1" scaleY="1" material="0">
      <KinematicControls><PlatformMotion path="6" secondsPerLoop="6" pauseAtEnds="0"/></KinematicControls>
    </Object>
    <Object name="plank" posX="40" posY="4" angle="0" scaleX="1" scaleY="1" material="0">
      <KinematicControls><Motor triggerBehavior="1"><MotorCommand type="Rotate" duration="2" angle="1.57"/>
      </Motor></KinematicControls>
    </Object>
    <Object name="crate" posX="2" posY="1" angle="0" scaleX="0.6" scaleY="0.6" material="0" triggerTargets="8"/>
)";
    for (int i = 0; i < 32; ++i) {
        const float x = 5.0f + static_cast<float>(i % 8) * 1.1f;
        const float y = 1.0f + static_cast<float>(i / 8) * 1.1f;
        s += "    <Object name=\"crate\" posX=\"" + std::to_string(x) + "\" posY=\"" + std::to_string(y) +
             "\" angle=\"0\" scaleX=\"1\" scaleY=\"1\" material=\"1\"/>\n";
    }
    s += R"(    <Object name="goal" posX="95" posY="1" angle="0" scaleX="1" scaleY="1" material="0"/>
  </Objects>
</Scene>
)";
    return s;
}

struct Frame {
    double updateMs, drawMs;
    unsigned drawCalls;
    long vertices, indices, allocations, driverAllocations;
};

} // namespace

int main(int argc, char** argv)
{
    const int frameCount = argc > 1 ? std::max(60, std::atoi(argv[1])) : 600;
    const int width = argc > 3 ? std::max(16, std::atoi(argv[2])) : 960;
    const int height = argc > 3 ? std::max(16, std::atoi(argv[3])) : 640;
    PlonkoTest::GLTestContext context(width, height);
    if (!context.ok()) {
        std::fprintf(stderr, "no GL context: %s\n", context.error().c_str());
        return 1;
    }
    namespace fs = std::filesystem;
    const fs::path user = fs::temp_directory_path() / ("plonko_game_bench_" + std::to_string(::getpid()));
    fs::create_directories(user / "Scenes");
    std::ofstream(user / "Scenes" / "busy.scene") << busyScene();

    using Plonko::GameSettings;
    GameSettings::ContentBasePath = PLONKO_CONTENT_DIR;
    GameSettings::UserStoreBasePath = user.string();
    Orvane::PlatformManager::getInstancePtr()->setBasePath(fs::path(PLONKO_CONTENT_DIR).parent_path().string() +
                                                           "/");
    Orvane::ScreenCoord::sScreenSize = Orvane::Vector2(static_cast<float>(width), static_cast<float>(height));
    Orvane::ScreenCoord::setDesignResolution(Orvane::Vector2(480.0f, 320.0f));
    Orvane::ReplayManager replays;
    GameSettings::ReplayManager = &replays;
    GameSettings::SelectedLevel = "busy.scene";
    GameSettings::SelectedCar = "8.car";
    GameSettings::IgnoreScoring = true;

    auto* game = new Plonko::Screen_Game();
    game->enter();
    if (!game->loadError().empty() || game->playerCar() == nullptr || game->level().objects().empty()) {
        std::fprintf(stderr, "level refused: %s\n", game->loadError().c_str());
        return 1;
    }
    std::printf("level: %zu objects, %zu paths, car with %zu tires\n", game->level().objects().size(), game->level().paths().size(),
                game->playerCar()->mTires.size());

    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(frameCount));
    const float dt = 1.0f / 60.0f;
    using Clock = std::chrono::steady_clock;
    // A finger held on the right of the drive area, as a player drives.
    game->touchDown(0, Orvane::Vector2(0.8f * width, 0.55f * height));
    Plonko::GeometryBatch& batch = Plonko::GameScreenPeer(game).batch();
    for (int i = 0; i < frameCount; ++i) {
        const long allocationsBefore = gAllocations.load();
        const long driverAllocationsBefore = gDriverAllocations.load();
        Orvane::GraphicsGL::resetDrawCallCount();
        batch.resetSubmittedCounts();
        const auto t0 = Clock::now();
        game->update(dt, true);
        const auto t1 = Clock::now();
        glViewport(0, 0, width, height);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        game->draw(0);
        game->draw(1);
        glFinish();
        const auto t2 = Clock::now();
        frames.push_back({std::chrono::duration<double, std::milli>(t1 - t0).count(),
                          std::chrono::duration<double, std::milli>(t2 - t1).count(),
                          Orvane::GraphicsGL::getDrawCallCount(), batch.getSubmittedVertices(), batch.getSubmittedIndices(),
                          gAllocations.load() - allocationsBefore, gDriverAllocations.load() - driverAllocationsBefore});
    }
    const float carX = game->playerCar()->mChassis->mDerivedPosition.X;
    game->exit();
    delete game;
    GameSettings::ReplayManager = nullptr;
    fs::remove_all(user);

    // The first second settles the level (and fills the texture caches); the rest is the steady frame.
    const std::size_t first = std::min<std::size_t>(60, frames.size() - 1);
    std::vector<double> total;
    double update = 0, draw = 0, worst = 0;
    unsigned maxCalls = 0;
    long maxVerts = 0, maxIndices = 0, allocations = 0, allocatingFrames = 0;
    for (std::size_t i = first; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        update += f.updateMs;
        draw += f.drawMs;
        total.push_back(f.updateMs + f.drawMs);
        worst = std::max(worst, f.updateMs + f.drawMs);
        maxCalls = std::max(maxCalls, f.drawCalls);
        maxVerts = std::max(maxVerts, f.vertices);
        maxIndices = std::max(maxIndices, f.indices);
        allocations += f.allocations;
        if (f.allocations > 0) ++allocatingFrames;
    }
    const double n = static_cast<double>(total.size());
    std::sort(total.begin(), total.end());
    const auto percentile = [&total](double p) {
        return total[std::min(total.size() - 1, static_cast<std::size_t>(p * static_cast<double>(total.size())))];
    };
    std::printf("%d x %d, steady frames: %zu (car drove to x = %.1f)\n", width, height, total.size(), carX);
    std::printf("update  mean %.3f ms\n", update / n);
    std::printf("draw    mean %.3f ms (glFinish included)\n", draw / n);
    std::printf("frame   mean %.3f ms, median %.3f ms, 95th %.3f ms, 99th %.3f ms, worst %.3f ms\n",
                (update + draw) / n, percentile(0.5), percentile(0.95), percentile(0.99), worst);
    std::printf("draw calls per frame: at most %u\n", maxCalls);
    std::printf("level batch per frame: at most %ld vertices, %ld indices\n", maxVerts, maxIndices);
    if (kCountsAllocations) {
        long fromFirst = 0, fromFirstFrames = 0, driver = 0, driverSteady = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            fromFirst += frames[i].allocations;
            if (frames[i].allocations > 0) ++fromFirstFrames;
            driver += frames[i].driverAllocations;
            if (i >= first) driverSteady += frames[i].driverAllocations;
        }
        std::printf("heap allocations from frame 0: %ld in %ld of %zu frames (%ld in frame 0); GL driver %ld (%ld in "
                    "frame 0, %ld in the steady frames)\n",
                    fromFirst, fromFirstFrames, frames.size(), frames[0].allocations, driver,
                    frames[0].driverAllocations, driverSteady);
        std::printf("heap allocations: %.2f per frame (%ld in %ld of %zu steady frames)\n",
                    static_cast<double>(allocations) / n, allocations, allocatingFrames, total.size());
    } else {
        std::printf("heap allocations: not counted in a sanitized build\n");
    }
    return 0;
}
