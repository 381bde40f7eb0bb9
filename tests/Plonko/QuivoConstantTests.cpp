/*
 * Checks constant tables against literal values and against one another. The tests share no state,
 * so they can run in any order. Tables read by a common index are walked together, so an entry
 * shifted in just one of them shows up.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Plonko/QuivoConstant.h"

namespace QuivoConstantTests {

namespace QC = QuivoConstant;

namespace {

TEST(QuivoConstant, ColoursMadeFromFloatsAreTruncated)
{
    EXPECT_EQ(QC::LineColor, Orvane::Color(38, 38, 38, 255)); // 0.15 x 255 = 38.25
    // A half such as 127.5 tells truncation from rounding; 38.25 gives 38 either way.
    EXPECT_EQ(QC::PathColor, Orvane::Color(127, 127, 127, 255)); // not 128
    EXPECT_EQ(QC::MenuBlockLevelPack3Star, Orvane::Color(123, 250, 31, 255));
}

TEST(QuivoConstant, LayoutsAndBackgrounds)
{
    for (const std::string& file : QC::GameWidgetLayoutFiles) EXPECT_EQ(file, "/Data/SN_Game.xml");
    for (const std::string& file : QC::BGTextures) EXPECT_EQ(file.find("2paper"), std::string::npos) << file;
    EXPECT_EQ(QC::UILayoutFiles[2], "layoutRace.bin");
}

TEST(QuivoConstant, CustomSoundTablesLineUp)
{
    // Recordings already stored under this stem rely on its word order.
    EXPECT_EQ(QC::CustomizableSounds[7], "PICKUP_GET");
    // The stem has "get" before "pickup", so lowercasing the key PICKUP_GET would not produce it.
    EXPECT_EQ(QC::CustomSoundFilenames[7], "custom_get_pickup");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(QC::CustomSoundNames[i], "MYSOUND_NAME_" + QC::CustomizableSounds[i]);
        // Group ids run from 900 to 908 in table order, so reordering the sounds renumbers them.
        EXPECT_EQ(QC::CustomSoundGroupNames[i], 900 + i);
        EXPECT_EQ(QC::CustomSoundVariationCount[i], i == 0 ? 5 : 1);
    }
}

TEST(QuivoConstant, StoryPageThreeHasNoTextAndNoForeground)
{
    EXPECT_TRUE(QC::MenuHelpText[3].empty());
    EXPECT_FALSE(QC::MenuHelpGraphicHasFGElement[3]);
    // The flag alone marks the missing foreground: offset and size stay non-zero here, the height
    // even negative.
    EXPECT_EQ(QC::MenuHelpGraphicFGBaseOffsets[3], Orvane::Vector2(-2.0f, -4.0f));
    EXPECT_EQ(QC::MenuHelpGraphicFGSizes[3], Orvane::Vector2(5.0f, -2.0f));
    for (int page = 0; page < 7; ++page) {
        const bool hasElements = page == 2;
        EXPECT_EQ(QC::MenuHelpGraphicHasFGElement[page], hasElements);
        EXPECT_EQ(QC::MenuHelpGraphicHasBGElement[page], hasElements);
        EXPECT_EQ(QC::MenuHelpGraphicFGCurveX[page].empty(), !hasElements);
        // Pages stand 30 units apart: page 2 at 60, page 6 at 180.
        EXPECT_EQ(QC::MenuHelpGraphicPositions[page].X, 30.0f * page);
    }
}

TEST(QuivoConstant, AchievementIdsAreDistinct)
{
    // A set drops repeats, so one duplicate among 27 ids would leave 26.
    const std::set<std::string> ids(std::begin(QC::AchievementIdentifiers), std::end(QC::AchievementIdentifiers));
    EXPECT_EQ(ids.size(), 27u);
    EXPECT_EQ(QC::AchievementIdentifiers[3], "ACH_CUSTOM_PAINT_NAME");
    EXPECT_EQ(QC::AchievementIdentifiers[12], "ACH_UNLOCK_ADVENTURE_NAME");
    EXPECT_EQ(QC::AchievementIdentifiers[26], "ACH_UPSIDE_DOWN_NAME");
}

} // namespace

} // namespace QuivoConstantTests
