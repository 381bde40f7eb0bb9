#pragma once

// The overlay of the screen tests with the achievements wired as the shell
// wires them, for tests that look at a banner over a screen.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"

namespace PlonkoTest {

// The overlay quiet, as a test starts from it: no notice, no celebration,
// no star count.
inline Plonko::DrawOnTop* quietOverlay()
{
    Plonko::DrawOnTop* overlay = Plonko::DrawOnTop::getInstancePtr();
    overlay->init();
    overlay->mNotifyTime = -1.0f;
    overlay->mCelebrationTime = -1.0f;
    overlay->mStarCountShown = false;
    overlay->mStarCountSlideTime = 0.0f;
    return overlay;
}

// The achievements of the game's database, an unlock celebrating on the
// overlay, the manager's update after the screens' every frame (perFrame,
// the harness's).
inline void celebrateAchievements(Plonko::DrawOnTop* overlay, std::vector<std::function<void(float)>>& perFrame)
{
    auto* achievements = Orvane::AchievementManager::getInstancePtr();
    achievements->setDatabase(Plonko::GameSettings::Database);
    achievements->loadAchievements("Achievements");
    achievements->setAchievementNotificationEvent(&Plonko::DrawOnTop::achievementCelebration, overlay);
    perFrame.push_back([](float dt) { Orvane::AchievementManager::getInstancePtr()->update(dt); });
}

// Unhooks the celebration and ends one that runs.
inline void stopCelebrating(Plonko::DrawOnTop* overlay)
{
    Orvane::AchievementManager::getInstancePtr()->setAchievementNotificationEvent(
        [](Plonko::DrawOnTop*, const std::string&) {}, overlay);
    overlay->mCelebrationTime = -1.0f;
}

// Everything the banner draws this frame on a screen of the size: its bar
// and, around each of its stars, the cloud (72 x 36) and the spring up to
// its anchor, cut to the screen (only what lies on it can hide anything).
inline Orvane::AABB drawnBanner(const Plonko::DrawOnTop& overlay, Orvane::Vector2 screen)
{
    using Orvane::AABB;
    using Orvane::Vector2;
    const Plonko::DrawOnTop::BannerPlace& place = overlay.mBannerPlace;
    const float barTop = place.bottom ? screen.Y * 0.9f : 0.0f;
    AABB box(Vector2(place.left, barTop), Vector2(place.left + place.width, barTop + screen.Y * 0.1f));
    for (int i = 0; i < place.stars; ++i) {
        const auto& star = overlay.mCelebrationStars[static_cast<std::size_t>(i)];
        const Vector2 at = star.mPointMass.Position;
        box.expandToInclude(AABB(at - Vector2(36.0f, 18.0f), at + Vector2(36.0f, 18.0f)));
        box.expandToInclude(AABB(star.mAnchor, star.mAnchor));
    }
    box.Min = Vector2(std::max(box.Min.X, 0.0f), std::max(box.Min.Y, 0.0f));
    box.Max = Vector2(std::min(box.Max.X, screen.X), std::min(box.Max.Y, screen.Y));
    return box;
}

// Boxes that share area; touching edges do not count.
inline bool boxesMeet(const Orvane::AABB& a, const Orvane::AABB& b)
{
    return a.Min.X < b.Max.X && b.Min.X < a.Max.X && a.Min.Y < b.Max.Y && b.Min.Y < a.Max.Y;
}

}  // namespace PlonkoTest
