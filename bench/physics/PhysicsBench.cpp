// Steps the scenes after a warm-up and reports, per step: the time, the
// time per point mass, the contacts the world resolved and the heap
// allocations made; and the allocations of every step from the first,
// warm-up included, which a scene that reserves what it needs when it is
// built keeps at 0. Each scene runs several times; the minimum is the figure
// to compare with the targets (typical level 6 us, no allocation, and a time
// per point mass that stays flat as the stress row grows from 25 to 800 bodies).
// A summary at the end gives those figures in one place: the least processor
// time a step of the typical level and of the stress scene, and the cost a
// point of the 800-body row over that of the 25-body row. Instructions a
// step, steadier than time on a shared machine: bench/physics/instructions.sh.
// Then every shipped level, loaded by the game's Level and played with its
// recorded drive frame by frame from the first: allocations in the first 100
// steps, from step 0 to the end, and per step after the first 100.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "LevelTrackRun.h"
#include "PhysicsScenes.h"
#include "support/AllocationCounter.h"
#include "Plonko/World/Level.h"

namespace {

long long gContacts = 0;

// The least processor seconds a step, over the repetitions, by scene name.
std::map<std::string, double> gLeastStep;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

bool countContact(void*, QuivoPhysics::Body*, int, QuivoPhysics::Body*, int, int, Orvane::Vector2, float)
{
    ++gContacts;
    return true;
}

// Counts every contact of every pair; the world's own filter accepts them all too.
void countContactsOf(QuivoPhysics::World& world)
{
    for (int a = 0; a < world.mMaterialCount; ++a) {
        for (int b = 0; b < world.mMaterialCount; ++b) world.setMaterialPairFilterCallback(a, b, &countContact, nullptr);
    }
}

void runScene(benchmark::State& state, const std::string& name, std::unique_ptr<QuivoPhysics::Scenes::Scene> scene,
              int warmUpSteps)
{
    countContactsOf(*scene->world);
    const long long allocationsAtStart = PlonkoTest::allocationCount();
    scene->step(warmUpSteps);

    gContacts = 0;
    const long long allocationsBefore = PlonkoTest::allocationCount();
    const double started = threadSeconds();
    for (auto _ : state) scene->world->update(QuivoPhysics::Scenes::kStep);
    const double perStep = (threadSeconds() - started) / static_cast<double>(state.iterations());
    const long long allocations = PlonkoTest::allocationCount() - allocationsBefore;
    const auto least = gLeastStep.find(name);
    if (least == gLeastStep.end() || perStep < least->second) gLeastStep[name] = perStep;
    state.counters["allocsFromStep0"] = static_cast<double>(PlonkoTest::allocationCount() - allocationsAtStart);

    const double steps = static_cast<double>(state.iterations());
    state.counters["contacts/step"] = static_cast<double>(gContacts) / steps;
    state.counters["allocs/step"] = static_cast<double>(allocations) / steps;
    state.counters["bodies"] = static_cast<double>(scene->bodies.size());
    state.counters["points"] = static_cast<double>(scene->pointMassCount());
    // Processor seconds per point mass per step, like the CPU column: less
    // disturbed by other work on a shared machine than the wall-clock time.
    state.counters["time/point"] =
        benchmark::Counter(static_cast<double>(scene->pointMassCount()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["penetrations"] = scene->world->mPenetrationCount;
    state.counters["nonFinite"] = scene->world->getNonFiniteBodyCount();
}

// The car drives for the 2 s of warm-up and the 10 s measured.
void TypicalLevel(benchmark::State& state)
{
    runScene(state, "TypicalLevel", QuivoPhysics::Scenes::makeTypicalLevel(), 400);
}

// The row settles during the warm-up; the measure is of bodies at rest.
void StressScene(benchmark::State& state)
{
    runScene(state, "StressScene", QuivoPhysics::Scenes::makeStressScene(), 400);
}

// Rows of 25 to 800 bodies of the stress scene's kind, for how the step grows with the scene.
void StressRow(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    runScene(state, "StressRow/" + std::to_string(count) + "/", QuivoPhysics::Scenes::makeStressRow(count), 400);
}

// One frame at a time, as the game plays it (four sub-steps at 60 frames a
// second); the level goes on stepping after its end is reached.
void ShippedLevel(benchmark::State& state, const std::string& name)
{
    std::vector<DriveTrack::Event> track;
    try {
        track = DriveTrack::load(PLONKO_LEVEL_SOURCE_DIR "/" + name + ".drive");
    } catch (const std::exception&) {
        // A level without a recorded drive is played standing still.
    }
    LevelTrackRun run(PLONKO_CONTENT_DIR, name + ".scene");
    const long long allocationsAtStart = PlonkoTest::allocationCount();
    const int stepsPerFrame = Plonko::Level::subStepsForFrame(1.0f / 60.0f, false);
    long long allocationsFirst100 = 0;
    int steps = 0;
    for (auto _ : state) {
        run.play(track, static_cast<float>(run.levelTimeMs()) / 1000.0f + 0.001f);
        steps += stepsPerFrame;
        if (steps <= 100) allocationsFirst100 = PlonkoTest::allocationCount() - allocationsAtStart;
    }
    const long long allocations = PlonkoTest::allocationCount() - allocationsAtStart;
    state.counters["allocsFirst100Steps"] = static_cast<double>(allocationsFirst100);
    state.counters["allocsFromStep0"] = static_cast<double>(allocations);
    state.counters["allocs/step"] =
        steps > 100 ? static_cast<double>(allocations - allocationsFirst100) / (steps - 100) : 0.0;
    state.counters["bodies"] = static_cast<double>(run.level().world().mBodies.size());
    state.counters["steps"] = steps;
}

double minimum(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(TypicalLevel)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ComputeStatistics("min", minimum)
    ->ReportAggregatesOnly(true);
BENCHMARK(StressScene)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000)
    ->Repetitions(5)
    ->ComputeStatistics("min", minimum)
    ->ReportAggregatesOnly(true);

namespace {

// About the same number of point masses stepped at every size.
bool registerStressRows()
{
    for (int count : {25, 50, 100, 200, 400, 800}) {
        benchmark::RegisterBenchmark("StressRow", &StressRow)
            ->Arg(count)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(100000 / count)
            ->Repetitions(5)
            ->ComputeStatistics("min", minimum)
            ->ReportAggregatesOnly(true);
    }
    return true;
}

const bool gStressRowsRegistered = registerStressRows();

// Ten seconds of every shipped level with a recorded drive, once each.
bool registerShippedLevels()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PLONKO_LEVEL_SOURCE_DIR)) {
        if (entry.path().extension() == ".drive" && entry.path().stem().extension().empty()) {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        benchmark::RegisterBenchmark(("ShippedLevel/" + name).c_str(),
                                     [name](benchmark::State& state) { ShippedLevel(state, name); })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(600);
    }
    return true;
}

const bool gShippedLevelsRegistered = registerShippedLevels();

} // namespace

namespace {

// Prints nothing for a scene the filter left out.
void printSummary()
{
    const auto leastOf = [](const std::string& prefix, double& out) {
        for (const auto& entry : gLeastStep) {
            if (entry.first.compare(0, prefix.size(), prefix) == 0) {
                out = entry.second;
                return true;
            }
        }
        return false;
    };
    double seconds = 0.0;
    std::printf("\nSummary (least processor time a step over the repetitions):\n");
    if (leastOf("TypicalLevel", seconds)) std::printf("  typical level  %8.3f us a step\n", seconds * 1e6);
    if (leastOf("StressScene", seconds)) std::printf("  stress scene   %8.3f us a step\n", seconds * 1e6);
    double small = 0.0;
    double large = 0.0;
    if (leastOf("StressRow/25/", small) && leastOf("StressRow/800/", large)) {
        const double smallPoint = small / QuivoPhysics::Scenes::makeStressRow(25)->pointMassCount();
        const double largePoint = large / QuivoPhysics::Scenes::makeStressRow(800)->pointMassCount();
        std::printf("  cost a point   %8.2f ns at 25 bodies, %.2f ns at 800: ratio %.3f\n", smallPoint * 1e9,
                    largePoint * 1e9, largePoint / smallPoint);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
