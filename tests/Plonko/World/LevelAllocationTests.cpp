// Every shipped level, loaded by the game's Level with the game's recorder,
// plays its first 200 sub-steps with the car driving without a heap
// allocation: the load reserves what the steps and the recording fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/Level.h"
#include "support/AllocationCounter.h"

namespace LevelAllocationTests {

namespace fs = std::filesystem;

TEST(LevelAllocation, FirstStepsOfEveryShippedLevelAllocateNothing)
{
    const fs::path content(PLONKO_TEST_CONTENT_DIR);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(content / "ScenesCompiled")) {
        if (entry.path().extension() == ".scene") files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 20u);

    Orvane::ReplayManager& replays = *Plonko::GameSettings::ReplayManager;
    const int steps = Plonko::Level::subStepsForFrame(1.0f / 60.0f, false);
    for (const std::string& file : files) {
        replays.reset();
        {
            Plonko::Level level;
            Plonko::Level::Source source;
            source.mContentBase = content.string();
            source.mLevelFile = file;
            source.mCarFile = (content / "Cars" / "8.car").string();
            source.mReplays = &replays;
            level.load(source);
            ASSERT_NE(level.car(), nullptr) << file << ": " << level.loadError();
            level.car()->setTorque(1.0f);

            const long long before = PlonkoTest::allocationCount();
            // As the game screen plays a frame: the sub-steps, then the recording.
            for (int done = 0; done < 200; done += steps) {
                level.frame(steps);
                replays.addKeyframes(static_cast<float>(steps) * Plonko::Level::kStep);
            }
            EXPECT_EQ(PlonkoTest::allocationCount() - before, 0) << file;
        }
        replays.reset();
    }
}

} // namespace LevelAllocationTests
