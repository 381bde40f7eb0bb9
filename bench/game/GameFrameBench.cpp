// Plays a busy level on the game screen headless (960 x 640, Mesa's software
// GL) with the drive held, and prints per-frame figures of the steady frames:
// CPU time of the update and of the draw (glFinish included), GL draw calls,
// vertices and indices the level batch submitted, and heap allocations; and
// the allocations of every frame from the first after the load, the game's
// apart from the GL driver's own (which sets itself up at its first draws).
//
//   game_frame_bench [--one-core | --all-cores] [--core N] [--per-call] [--png PREFIX] [--timed-clear]
//                    [frames [width height]]
//
// By default it runs twice: first pinned to one core with llvmpipe on no
// threads of its own (the figure that moves with what we draw), then on all
// cores as the game runs. --per-call then times each draw call of the last
// frames with glFinish on both sides and counts the pixels it covers;
// --png writes a few frames' pictures (PREFIX-FRAME.png) to compare builds.
// Each frame starts on a magenta picture, cleared before the clock starts
// (the game does not clear); --timed-clear counts the clear in the draw.
// At a quarter of the pixels the part of the draw time that is filling
// pixels shows.
#include <GLES/gl.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Platform/PngWriter.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "screens-support/GameScreenPeer.h"
#include "support/GLTestContext.h"

// gcc names the address sanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define BENCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BENCH_ASAN 1
#endif
#endif

namespace {

std::atomic<long> gAllocations{0};
std::atomic<long> gDriverAllocations{0};
#if !defined(BENCH_ASAN)
thread_local bool tLookingUp = false;
#endif

} // namespace

#if !defined(BENCH_ASAN)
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

// --- The per-call profile ---------------------------------------------------
// The benchmark's own glDrawArrays, glDrawElements and glTexImage2D stand in
// front of the driver's (the game's libraries are linked into this program,
// so their calls come here first). While a profile is on, each draw call is
// timed alone with glFinish on both sides and the window pixels its
// triangles cover are summed (a pixel covered twice counts twice: that is
// what llvmpipe fills). A call timed alone starts on cold caches, where in
// the frame llvmpipe runs every call of a 64 x 64 tile together: small
// blended calls (the heads-up display) show about twice their share a pixel.

struct TextureInfo {
    int width = 0, height = 0;
    GLenum format = 0, type = 0;
};
constexpr GLuint kMaxTextureNames = 4096;
std::array<TextureInfo, kMaxTextureNames> gTextures;

struct CallRecord {
    double ms = 0, cpuMs = 0, pixels = 0;
    GLenum mode = 0;
    int count = 0;
    bool blend = false, texturing = false, alphaTest = false;
    GLuint texture = 0;
    GLint minFilter = 0, magFilter = 0, envMode = 0;
};
bool gProfiling = false;
std::vector<CallRecord> gCalls;

template <typename Fn>
Fn realGL(const char* name)
{
    void* f = dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        std::fprintf(stderr, "no %s in the GL library\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(f);
}

// CPU time of the whole process (llvmpipe's threads included), in ms. On a
// shared machine the pinned run's CPU time is the steadier figure: time the
// core spent on other processes is not in it.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Point {
    double x, y;
};

// The area of a triangle's part inside the viewport (Sutherland-Hodgman
// against its four edges).
double clippedArea(const Point (&t)[3], const GLint (&vp)[4])
{
    Point a[12], b[12];
    int n = 3;
    std::copy(t, t + 3, a);
    const double edges[4] = {static_cast<double>(vp[0]), static_cast<double>(vp[0] + vp[2]),
                             static_cast<double>(vp[1]), static_cast<double>(vp[1] + vp[3])};
    for (int e = 0; e < 4 && n > 0; ++e) {
        const bool isX = e < 2;
        const double limit = edges[e];
        const double sign = (e % 2 == 0) ? 1.0 : -1.0; // keep v >= limit, or v <= limit
        auto inside = [&](const Point& p) { return sign * ((isX ? p.x : p.y) - limit) >= 0.0; };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Point& p = a[i];
            const Point& q = a[(i + 1) % n];
            if (inside(p)) b[m++] = p;
            if (inside(p) != inside(q)) {
                const double pv = isX ? p.x : p.y, qv = isX ? q.x : q.y;
                const double s = (limit - pv) / (qv - pv);
                b[m++] = Point{p.x + s * (q.x - p.x), p.y + s * (q.y - p.y)};
            }
        }
        n = m;
        std::copy(b, b + m, a);
    }
    double area = 0;
    for (int i = 0; i < n; ++i) area += a[i].x * a[(i + 1) % n].y - a[(i + 1) % n].x * a[i].y;
    return std::abs(area) * 0.5;
}

double coveredPixels(GLenum mode, GLint first, GLsizei count, const GLushort* indices)
{
    GLfloat mv[16], pr[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    GLint size = 0, type = 0, stride = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    if (pointer == nullptr || type != GL_FLOAT || size < 2) return 0;
    if (stride == 0) stride = size * static_cast<GLint>(sizeof(GLfloat));
    const auto window = [&](int i) {
        const auto* v = reinterpret_cast<const GLfloat*>(static_cast<const char*>(pointer) + i * stride);
        double eye[4];
        for (int r = 0; r < 4; ++r) eye[r] = mv[r] * v[0] + mv[4 + r] * v[1] + mv[12 + r];
        double clip[4];
        for (int r = 0; r < 4; ++r) {
            clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
        }
        return Point{vp[0] + (clip[0] / clip[3] + 1.0) * 0.5 * vp[2], vp[1] + (clip[1] / clip[3] + 1.0) * 0.5 * vp[3]};
    };
    const auto vertex = [&](int k) { return window(indices != nullptr ? indices[k] : first + k); };
    double total = 0;
    const auto add = [&](int i, int j, int k) {
        const Point t[3] = {vertex(i), vertex(j), vertex(k)};
        total += clippedArea(t, vp);
    };
    if (mode == GL_TRIANGLES) {
        for (int i = 0; i + 2 < count; i += 3) add(i, i + 1, i + 2);
    } else if (mode == GL_TRIANGLE_STRIP) {
        for (int i = 0; i + 2 < count; ++i) add(i, i + 1, i + 2);
    } else if (mode == GL_TRIANGLE_FAN) {
        for (int i = 1; i + 1 < count; ++i) add(0, i, i + 1);
    }
    return total;
}

template <typename Draw>
void profiledCall(GLenum mode, GLint first, GLsizei count, const GLushort* indices, Draw draw)
{
    if (!gProfiling) {
        draw();
        return;
    }
    CallRecord r;
    r.mode = mode;
    r.count = count;
    r.blend = glIsEnabled(GL_BLEND) != 0;
    r.texturing = glIsEnabled(GL_TEXTURE_2D) != 0;
    r.alphaTest = glIsEnabled(GL_ALPHA_TEST) != 0;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    r.texture = static_cast<GLuint>(bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &r.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &r.magFilter);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &r.envMode);
    r.pixels = coveredPixels(mode, first, count, indices);
    glFinish();
    const double c0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    glFinish();
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.cpuMs = cpuMs() - c0;
    gCalls.push_back(r);
}

} // namespace

extern "C" {

GL_API void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto real = realGL<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    profiledCall(mode, first, count, nullptr, [&] { real(mode, first, count); });
}

GL_API void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static const auto real = realGL<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    const auto* shorts = type == GL_UNSIGNED_SHORT ? static_cast<const GLushort*>(indices) : nullptr;
    profiledCall(mode, 0, type == GL_UNSIGNED_SHORT ? count : 0, shorts, [&] { real(mode, count, type, indices); });
}

GL_API void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                                     GLint border, GLenum format, GLenum type, const void* pixels)
{
    static const auto real =
        realGL<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (level == 0 && bound > 0 && static_cast<GLuint>(bound) < kMaxTextureNames) {
        gTextures[static_cast<std::size_t>(bound)] = TextureInfo{width, height, format, type};
    }
    real(target, level, internalformat, width, height, border, format, type, pixels);
}

} // extern "C"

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
    double updateMs, drawMs, cpuMs;
    unsigned drawCalls;
    long vertices, indices, allocations, driverAllocations;
};

struct Options {
    int frames = 600;
    int width = 960;
    int height = 640;
    enum Cores { BOTH, ONE_CORE, ALL_CORES } cores = BOTH;
    int core = -1; // the last core this process may run on
    int profileFrames = 0;
    std::string pngPrefix;
    bool timedClear = false;
};

const char* usage = "usage: game_frame_bench [--one-core | --all-cores] [--core N] [--per-call] [--png PREFIX] "
                    "[--timed-clear] [frames [width height]]\n";

bool parse(int argc, char** argv, Options& o)
{
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--one-core") {
            o.cores = Options::ONE_CORE;
        } else if (a == "--all-cores") {
            o.cores = Options::ALL_CORES;
        } else if (a == "--timed-clear") {
            o.timedClear = true;
        } else if (a == "--per-call") {
            o.profileFrames = 60;
        } else if ((a == "--core" || a == "--png") && i + 1 < argc) {
            if (a == "--core") {
                o.core = std::atoi(argv[++i]);
            } else {
                o.pngPrefix = argv[++i];
            }
        } else if (!a.empty() && a[0] != '-') {
            numbers.push_back(std::atoi(a.c_str()));
        } else {
            return false;
        }
    }
    if (!numbers.empty()) o.frames = std::max(120, numbers[0]);
    if (numbers.size() >= 3) {
        o.width = std::max(16, numbers[1]);
        o.height = std::max(16, numbers[2]);
    }
    return true;
}

// This process, and the driver threads it starts later, on one core; llvmpipe
// told to start none (it then rasterises on the calling thread).
bool pinToOneCore(int core)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return false;
    if (core < 0) {
        for (int c = CPU_SETSIZE - 1; c >= 0; --c) {
            if (CPU_ISSET(c, &allowed)) {
                core = c;
                break;
            }
        }
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof(one), &one) != 0) return false;
    setenv("LP_NUM_THREADS", "0", 1);
    std::printf("pinned to core %d, LP_NUM_THREADS=0\n", core);
    return true;
}

void writeFrame(const std::string& prefix, int frame, int width, int height)
{
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> rows(bottomUp.size());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(&rows[static_cast<std::size_t>(y) * stride], &bottomUp[static_cast<std::size_t>(height - 1 - y) * stride],
                    stride);
    }
    std::string error;
    const std::string path = prefix + "-" + std::to_string(frame) + ".png";
    if (!Platform::PngWriter::writeRgb(path, width, height, rows, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    }
}

const char* filterName(GLint f)
{
    switch (f) {
    case GL_NEAREST: return "nearest";
    case GL_LINEAR: return "linear";
    case GL_NEAREST_MIPMAP_NEAREST: return "near-mip-near";
    case GL_LINEAR_MIPMAP_NEAREST: return "lin-mip-near";
    case GL_NEAREST_MIPMAP_LINEAR: return "near-mip-lin";
    case GL_LINEAR_MIPMAP_LINEAR: return "trilinear";
    default: return "?";
    }
}

std::string formatName(const TextureInfo& t)
{
    if (t.width == 0) return "?";
    std::string f = std::to_string(t.width) + "x" + std::to_string(t.height) + " ";
    if (t.type == GL_UNSIGNED_SHORT_5_6_5) return f + "565";
    if (t.type == GL_UNSIGNED_SHORT_4_4_4_4) return f + "4444";
    if (t.type == GL_UNSIGNED_SHORT_5_5_5_1) return f + "5551";
    if (t.format == GL_RGBA) return f + "rgba8";
    if (t.format == GL_RGB) return f + "rgb8";
    if (t.format == GL_ALPHA) return f + "a8";
    return f + "other";
}

// Each draw call of the profiled frames by its place in the frame: mean time
// alone, pixels covered, state. Frames whose call count differs from the
// most common one are left out, so that places line up.
void printProfile(const std::vector<std::vector<CallRecord>>& frames, const std::map<GLuint, std::string>& names,
                  int width, int height)
{
    std::map<std::size_t, int> counts;
    for (const auto& f : frames) ++counts[f.size()];
    std::size_t calls = 0;
    int most = 0;
    for (const auto& [n, k] : counts) {
        if (k > most) {
            most = k;
            calls = n;
        }
    }
    std::printf("\nper draw call (%d of %zu profiled frames with %zu calls; glFinish around each call):\n", most,
                frames.size(), calls);
    std::printf("%3s %7s %7s %9s %6s %6s  %-5s %-4s %-10s %-7s %-9s %-14s %s\n", "#", "ms", "cpu ms", "pixels",
                "cpu ns/px", "prims", "blend", "tex", "min filter", "mag", "env", "texture", "name");
    double totalMs = 0, totalCpu = 0, totalPixels = 0;
    for (std::size_t i = 0; i < calls; ++i) {
        // The median of the call's times, the mean of its pixels.
        std::vector<double> ms, cpu;
        double pixels = 0;
        const CallRecord* last = nullptr;
        for (const auto& f : frames) {
            if (f.size() != calls) continue;
            ms.push_back(f[i].ms);
            cpu.push_back(f[i].cpuMs);
            pixels += f[i].pixels;
            last = &f[i];
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        const double medianMs = ms[ms.size() / 2], medianCpu = cpu[cpu.size() / 2];
        pixels /= most;
        totalMs += medianMs;
        totalCpu += medianCpu;
        totalPixels += pixels;
        const CallRecord& r = *last;
        const int prims = r.mode == GL_TRIANGLES ? r.count / 3 : std::max(0, r.count - 2);
        const auto name = names.find(r.texture);
        const char* env = r.envMode == GL_MODULATE ? "modulate" : r.envMode == GL_REPLACE ? "replace" : "other";
        std::printf("%3zu %7.3f %7.3f %9.0f %9.2f %6d  %-5s %-4s %-10s %-7s %-9s %-14s %s\n", i, medianMs, medianCpu,
                    pixels, pixels > 0 ? medianCpu * 1e6 / pixels : 0.0, prims, r.blend ? "on" : "off", r.texturing ? "on" : "off",
                    r.texturing ? filterName(r.minFilter) : "-", r.texturing ? filterName(r.magFilter) : "-",
                    r.texturing ? env : "-",
                    r.texturing ? formatName(gTextures[std::min<GLuint>(r.texture, kMaxTextureNames - 1)]).c_str() : "-",
                    r.texturing && name != names.end() ? name->second.c_str() : "");
    }
    std::printf("all calls: %.3f ms (cpu %.3f ms), %.0f pixels covered = %.2f x the screen\n", totalMs, totalCpu,
                totalPixels, totalPixels / (static_cast<double>(width) * height));
}

// Names of the textures the game screen holds, by GL name, for the profile.
std::map<GLuint, std::string> textureNames(Plonko::Screen_Game* game)
{
    std::map<GLuint, std::string> names;
    const Plonko::GameScreenPeer peer(game);
    const auto add = [&names](const std::shared_ptr<Orvane::Texture>& t) {
        if (t != nullptr) names[t->getGLName()] = std::filesystem::path(t->getName()).filename().string();
    };
    add(peer.backgroundTexture());
    for (const auto& t : peer.fillTextures()) add(t);
    add(peer.goalTexture());
    add(peer.triggerPortalTexture());
    add(peer.happyStarTexture());
    for (const auto* car : peer.cars()) {
        if (car != nullptr) add(car->mTexture);
    }
    for (const std::string& name : peer.uiTextureNames()) {
        add(Orvane::TextureManager::getManager()->getTexture(name, false));
    }
    return names;
}

int run(const Options& o)
{
    const int width = o.width, height = o.height;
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
    // The game plays with its progress database open (a fresh copy of the seed
    // in the bench's own user folder); without it every query logs a failure.
    if (!GameSettings::prepareProgressDatabase()) {
        std::fprintf(stderr, "no progress database in %s\n", user.c_str());
        return 1;
    }

    auto* game = new Plonko::Screen_Game();
    game->enter();
    if (!game->loadError().empty() || game->playerCar() == nullptr || game->level().objects().empty()) {
        std::fprintf(stderr, "level refused: %s\n", game->loadError().c_str());
        return 1;
    }
    std::printf("level: %zu objects, %zu paths, car with %zu tires\n", game->level().objects().size(), game->level().paths().size(),
                game->playerCar()->mTires.size());

    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(o.frames));
    std::vector<std::vector<CallRecord>> profile;
    gCalls.reserve(1024);
    const float dt = 1.0f / 60.0f;
    using Clock = std::chrono::steady_clock;
    // A finger held on the right of the drive area, as a player drives.
    game->touchDown(0, Orvane::Vector2(0.8f * width, 0.55f * height));
    Plonko::GeometryBatch& batch = Plonko::GameScreenPeer(game).batch();
    const int pngFrames[3] = {60, o.frames / 2, o.frames - 1};
    for (int i = 0; i < o.frames + o.profileFrames; ++i) {
        // The profiled frames come after the timed ones, not among them.
        gProfiling = i >= o.frames;
        gCalls.clear();
        const long allocationsBefore = gAllocations.load();
        const long driverAllocationsBefore = gDriverAllocations.load();
        Orvane::GraphicsGL::resetDrawCallCount();
        batch.resetSubmittedCounts();
        // Magenta shows in the pictures where nothing was drawn. The game
        // itself never clears (its paper covers the picture), so the clear is
        // done before the frame's clock starts unless --timed-clear asks.
        const auto clear = [width, height] {
            glViewport(0, 0, width, height);
            glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        };
        if (!o.timedClear) {
            clear();
            glFinish();
        }
        const double c0 = cpuMs();
        const auto t0 = Clock::now();
        game->update(dt, true);
        const auto t1 = Clock::now();
        if (o.timedClear) clear();
        game->draw(0);
        game->draw(1);
        glFinish();
        const auto t2 = Clock::now();
        const double c2 = cpuMs();
        if (gProfiling) {
            profile.push_back(gCalls);
            continue;
        }
        frames.push_back({std::chrono::duration<double, std::milli>(t1 - t0).count(),
                          std::chrono::duration<double, std::milli>(t2 - t1).count(), c2 - c0,
                          Orvane::GraphicsGL::getDrawCallCount(), batch.getSubmittedVertices(), batch.getSubmittedIndices(),
                          gAllocations.load() - allocationsBefore, gDriverAllocations.load() - driverAllocationsBefore});
        if (!o.pngPrefix.empty() && std::find(std::begin(pngFrames), std::end(pngFrames), i) != std::end(pngFrames)) {
            writeFrame(o.pngPrefix, i, width, height);
        }
    }
    const std::map<GLuint, std::string> names = o.profileFrames > 0 ? textureNames(game) : std::map<GLuint, std::string>();
    const float carX = game->playerCar()->mChassis->mDerivedPosition.X;
    game->exit();
    delete game;
    GameSettings::ReplayManager = nullptr;
    GameSettings::closeDatabase();
    fs::remove_all(user);

    // The first second settles the level (and fills the texture caches); the rest is the steady frame.
    const std::size_t first = std::min<std::size_t>(60, frames.size() - 1);
    std::vector<double> total, cpu;
    double update = 0, draw = 0, worst = 0;
    unsigned maxCalls = 0;
    long maxVerts = 0, maxIndices = 0, allocations = 0, allocatingFrames = 0;
    for (std::size_t i = first; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        update += f.updateMs;
        draw += f.drawMs;
        total.push_back(f.updateMs + f.drawMs);
        cpu.push_back(f.cpuMs);
        worst = std::max(worst, f.updateMs + f.drawMs);
        maxCalls = std::max(maxCalls, f.drawCalls);
        maxVerts = std::max(maxVerts, f.vertices);
        maxIndices = std::max(maxIndices, f.indices);
        allocations += f.allocations;
        if (f.allocations > 0) ++allocatingFrames;
    }
    const double n = static_cast<double>(total.size());
    std::sort(total.begin(), total.end());
    std::sort(cpu.begin(), cpu.end());
    const auto at = [](const std::vector<double>& sorted, double p) {
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
    };
    const auto percentile = [&](double p) { return at(total, p); };
    std::printf("%d x %d, steady frames: %zu (car drove to x = %.1f)\n", width, height, total.size(), carX);
    std::printf("update  mean %.3f ms\n", update / n);
    std::printf("draw    mean %.3f ms (glFinish included)\n", draw / n);
    std::printf("frame   mean %.3f ms, median %.3f ms, 95th %.3f ms, 99th %.3f ms, worst %.3f ms\n",
                (update + draw) / n, percentile(0.5), percentile(0.95), percentile(0.99), worst);
    std::printf("cpu     median %.3f ms, 95th %.3f ms, 99th %.3f ms (CPU time of the process, its threads included)\n",
                at(cpu, 0.5), at(cpu, 0.95), at(cpu, 0.99));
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
    if (!profile.empty()) printProfile(profile, names, width, height);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (o.cores == Options::BOTH) {
        // The pinned run in a child of its own, before this process starts
        // any GL (llvmpipe reads its thread count when the driver loads).
        std::printf("== one core ==\n");
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            if (!pinToOneCore(o.core)) _exit(1);
            const int code = run(o);
            std::fflush(stdout);
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        std::printf("\n== all cores ==\n");
        return run(o);
    }
    if (o.cores == Options::ONE_CORE && !pinToOneCore(o.core)) return 1;
    return run(o);
}
