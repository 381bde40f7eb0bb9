/*
 * Checks the plain calculations of the game's settings class (time texts, sound volume, stars,
 * random steps) and the values its statics start with. The calculations are tried at and around
 * their limits, where an off-by-one would show. No fixture is used, so nothing is reset between
 * the tests: the start values hold only while whatever ran earlier in the same process has left
 * the statics as they were or put them back.
 */
#include <cmath>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"

namespace GameStateTests {

using Plonko::GameSettings;

namespace {

TEST(GameState, TimeToStringCountsWholeMilliseconds)
{
    struct Case {
        int ms;
        bool short_;
        const char* text;
    };
    // 83456 is 1 minute, 23 seconds and 456 milliseconds. The short form drops the milliseconds
    // without rounding, so 59999 gives 0:59 and not 1:00.
    const Case cases[] = {
        {0, false, "0:00.000"},      {1234, false, "0:01.234"},    {59999, true, "0:59"},
        {59999, false, "0:59.999"},  {600000, false, "10:00.000"}, {83456, false, "1:23.456"},
        {83456, true, "1:23"},       {3599999, false, "59:59.999"}, {7, false, "0:00.007"},
    };
    for (const Case& c : cases) EXPECT_EQ(GameSettings::timeToString(c.ms, c.short_), c.text) << c.ms;
    // Every millisecond of the first minute reads back as itself.
    for (int ms = 0; ms < 60000; ++ms) {
        // Below one minute the text is "0:SS.mmm", with the seconds at 2 and the milliseconds from
        // 5: "0:01.234" gives 1 * 1000 + 234.
        const std::string text = GameSettings::timeToString(ms, false);
        ASSERT_EQ(std::stoi(text.substr(2, 2)) * 1000 + std::stoi(text.substr(5)), ms) << text;
    }
}

TEST(GameState, SoundVolumeFallsLinearlyBetweenTheTwoDistances)
{
    const Orvane::Vector2 listener(3.0f, 4.0f);
    struct Case {
        float distance;
        float factor;
    };
    // Between the limits the factor is (25 - distance) / 10, so 17.5 gives 0.75; outside them it
    // stays at 1 or 0.
    const Case cases[] = {{20.0f, 0.5f}, {10.0f, 1.0f}, {30.0f, 0.0f}, {15.0f, 1.0f}, {25.0f, 0.0f}, {17.5f, 0.75f}};
    for (const Case& c : cases) {
        const Orvane::Vector2 source(3.0f, 4.0f + c.distance);
        EXPECT_FLOAT_EQ(GameSettings::calculateSoundVolumeFactor(listener, source, 15.0f, 25.0f), c.factor)
            << c.distance;
    }
}

TEST(GameState, StarsForATime)
{
    struct Case {
        int time;
        int stars;
    };
    // Each limit still earns its stars: 30000 gives three, one millisecond more gives two.
    const Case cases[] = {{0, 3}, {30000, 3}, {30001, 2}, {45000, 2}, {45001, 1}, {60000, 1}, {60001, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(GameSettings::getStarsForTimeAndStars(c.time, 60000, 45000, 30000), c.stars) << c.time;
    }
}

TEST(GameState, RandomRangeTakesOneOfAHundredStepsFromTheLowEnd)
{
    EXPECT_EQ(GameSettings::randomRange(5.0f, 0.0f), 5.0f);
    std::srand(12345);
    std::set<int> steps;
    for (int i = 0; i < 20000; ++i) {
        const float v = GameSettings::randomRange(10.0f, 5.0f);
        ASSERT_GE(v, 5.0f);
        // The steps are 0.1 wide and start at 5, so the highest, step 99, is 14.9; the rest is
        // room for float rounding.
        ASSERT_LE(v, 10.0f + 0.98f * 5.0f + 1e-4f);
        const float step = (v - 5.0f) / 0.1f;
        ASSERT_NEAR(step, std::round(step), 1e-3f) << v;
        steps.insert(static_cast<int>(std::round(step)));
    }
    EXPECT_EQ(steps.size(), 100u);
    EXPECT_EQ(*steps.begin(), 0);
    EXPECT_EQ(*steps.rbegin(), 99);
}

TEST(GameState, StartValues)
{
    EXPECT_EQ(GameSettings::SelectedCar, "8.car");
    EXPECT_EQ(GameSettings::SelectedMaterial.mFilename, "car_classic.jpg");
    EXPECT_TRUE(GameSettings::SelectedMaterial.mBuiltIn);
    EXPECT_FALSE(GameSettings::SelectedMaterial.mEditable);
    EXPECT_EQ(GameSettings::SelectedBrushColor, Orvane::Color(255, 68, 0, 255)); // 0.27 x 255 = 68.85
    EXPECT_EQ(GameSettings::UserName, "QuivoFan");
    EXPECT_FLOAT_EQ(GameSettings::AccelerometerSensitivity, 1.5f);
    EXPECT_TRUE(GameSettings::ShareMyGhosts);
    EXPECT_FALSE(GameSettings::DownloadFriendGhosts);
    EXPECT_TRUE(GameSettings::ShouldPromptForRating);
    EXPECT_EQ(GameSettings::CurrentDeviceOrientation, 2);
    EXPECT_EQ(GameSettings::BlockMenuCameraSize, Orvane::Vector2(1.0f, 1.0f));
    EXPECT_EQ(GameSettings::BlockMenuRootColor, Orvane::Color::White);
    EXPECT_EQ(GameSettings::Database, nullptr);
    // Asserted, not just expected, because the next line reads through the pointer.
    ASSERT_NE(GameSettings::ReplayManager, nullptr);
    EXPECT_EQ(GameSettings::ReplayManager->mMode, Orvane::ReplayManager::MODE_RECORD);
    EXPECT_TRUE(GameSettings::GhostCarsToLoad.empty());
}

} // namespace

} // namespace GameStateTests
