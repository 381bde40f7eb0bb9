/*
 * Checks that known model identifiers map to their names while unknown or empty ones give no
 * value, and that the screen reports fixed phone measurements and keeps the last usable scale.
 */
#include <gtest/gtest.h>

#include "Classes/DeviceHelpers.h"

namespace DeviceHelpersTests {

TEST(DeviceHelpers, ModelTableNamesKnownIdentifiersOnly)
{
    const std::pair<const char*, const char*> known[] = {
        {"iPhone1,1", "iPhone 1G"},   {"iPhone1,2", "iPhone 3G"},     {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4G"},   {"iPod1,1", "iPod touch 1G"},   {"iPod2,1", "iPod touch 2G"},
        {"iPod3,1", "iPod touch 3G"}, {"iPad1,1", "iPad 1G"},
    };
    for (const auto& k : known) EXPECT_EQ(DeviceHelpers::platformStringForIdentifier(k.first), k.second);
    EXPECT_FALSE(DeviceHelpers::platformStringForIdentifier("iPhone9,9").has_value());
    EXPECT_FALSE(DeviceHelpers::platformStringForIdentifier("").has_value());
    EXPECT_FALSE(DeviceHelpers::platform().empty());
    // The machine running the tests has an identifier, but it is not in the table. The identifier
    // is printed if that changes.
    EXPECT_FALSE(DeviceHelpers::platformString().has_value()) << DeviceHelpers::platform();
}

TEST(DeviceHelpers, ScreenIsAPhoneSizedLandscapeAtTheWindowScale)
{
    EXPECT_FALSE(DeviceHelpers::isIpad());
    EXPECT_EQ(DeviceHelpers::screenDimensionsInMMLandscape(), Orvane::Vector2(76.2f, 50.8f));
    EXPECT_EQ(DeviceHelpers::screenDimensionsInMMPortrait(), Orvane::Vector2(50.8f, 76.2f));
    DeviceHelpers::setScreenScale(3.0f);
    // Zero and negative scales are ignored, so the 3 set before them must remain.
    DeviceHelpers::setScreenScale(0.0f);
    DeviceHelpers::setScreenScale(-1.0f);
    EXPECT_EQ(DeviceHelpers::screenScale(), 3.0f);
    // The scale is shared by the whole process, so the test leaves it at 2.
    DeviceHelpers::setScreenScale(2.0f);
}

} // namespace DeviceHelpersTests
