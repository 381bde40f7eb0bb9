#pragma once

// The tests of the garage stage, the car chooser and the showroom: the
// selected car and skin and the content folder put back after each test, the
// screens' factory holding the chooser and the showroom, and the mean colour
// of a small square of the picture (a skin's hatching and patterns are finer
// than a pixel probe can judge alone).
#include <string>
#include <vector>

#include "Plonko/GameSettings.h"
#include "Plonko/MaterialInfo.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_Showroom.h"
#include "ScreenHarness.h"

namespace PlonkoTest {

class GarageScreenFixture : public ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        mSavedCar = Plonko::GameSettings::SelectedCar;
        mSavedSkin = Plonko::GameSettings::SelectedMaterial;
        mSavedContent = Plonko::GameSettings::ContentBasePath;
        Plonko::GameSettings::SelectedCar = "8.car";
        Plonko::GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_classic.jpg", true, false);
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        Plonko::GameSettings::SelectedCar = mSavedCar;
        Plonko::GameSettings::SelectedMaterial = mSavedSkin;
        Plonko::GameSettings::ContentBasePath = mSavedContent;
    }

    // The mean colour of the (2 r + 1)^2 pixels around p.
    Orvane::Color area(const Orvane::Vector2& p, int r = 2) const
    {
        int red = 0, green = 0, blue = 0;
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const Orvane::Color c = pixel(static_cast<int>(p.X) + dx, static_cast<int>(p.Y) + dy);
                red += c.R;
                green += c.G;
                blue += c.B;
            }
        }
        const int n = (2 * r + 1) * (2 * r + 1);
        return Orvane::Color(red / n, green / n, blue / n, 255);
    }

    std::string mSavedCar;
    Plonko::MaterialInfo mSavedSkin = Plonko::MaterialInfo("", false, false);
    std::string mSavedContent;
};

} // namespace PlonkoTest
