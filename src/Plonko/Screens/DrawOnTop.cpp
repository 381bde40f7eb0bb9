#include "Plonko/Screens/DrawOnTop.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/WidgetType.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/ScreenId.h"

namespace Plonko {

using Orvane::Color;
using Orvane::ScreenCoord;
using Orvane::Vector2;

DrawOnTop* DrawOnTop::mInstance = nullptr;

namespace {

// The stars' springs are stepped in fixed steps whatever the frame time.
constexpr int kStarStepsPerFrame = 9;
constexpr float kStarStep = 0.005f;

// Where the celebration's stars hang from, in screen fractions: just above
// the top edge, or (with no text bar) far enough above it that they rest
// along the top edge.
constexpr float kAnchorY = -0.05f;
constexpr float kBareAnchorY = -0.22f;
constexpr float kBareDrop = 0.04f;  // how far above its rest a star starts

// A banner's bar and stars, in screen fractions and design points; the
// clouds are drawn at twice their half sizes.
constexpr float kBarHeight = 0.1f;
constexpr float kStarSpacing = 0.125f;
constexpr float kCloudHalfWidth = 36.0f;
constexpr float kCloudHalfHeight = 18.0f;
// Narrower free stretches than this are no place for a caption.
constexpr float kMinBannerWidth = 0.3f;
// Widgets are kept this far clear of, in points (a bar right against a
// button reads as part of it), and a widget of no size still counts as met.
constexpr float kWidgetMargin = 8.0f;
// A star's swing is measured over a 5 s celebration at 60 frames a second;
// it only dies down after that.
constexpr int kReachSteps = 5 * 60 * 9;

Vector2 screenAt(float x, float y)
{
    return ScreenCoord(Vector2(x, y), Vector2()).toScreen();
}

// The stars' scatter comes from the overlay's own generator, seeded at every
// init, so nothing else drawing random numbers changes how they hang.
constexpr std::uint32_t kCelebrationSeed = 20161;

float scatter(std::minstd_rand& random, float center, float range)
{
    const float u = static_cast<float>(random() % 100) / 100.0f;
    return center + (u - 0.5f) * 2.0f * range;
}

// A notification's text that would shrink below this for one line takes two.
constexpr float kTwoLinesBelow = 0.8f;
// A notification's bar leaves the bottom edge for a place higher up where
// the widest stretch free there is narrower than this share of the width.
constexpr float kMinNotificationWidth = 0.6f;

// The widest stretch of [0, width] outside the taken spans: its left end and width.
std::pair<float, float> widestFreeStretch(std::vector<std::pair<float, float>> taken, float width)
{
    std::sort(taken.begin(), taken.end());
    taken.emplace_back(width, width);
    float freeFrom = 0.0f, bestLeft = 0.0f, bestWidth = 0.0f;
    for (const auto& [from, to] : taken) {
        const float end = std::min(from, width);
        if (end - freeFrom > bestWidth) {
            bestLeft = freeFrom;
            bestWidth = end - freeFrom;
        }
        freeFrom = std::max(freeFrom, to);
    }
    return {bestLeft, bestWidth};
}

} // namespace

DrawOnTop* DrawOnTop::getInstancePtr()
{
    if (mInstance == nullptr) mInstance = new DrawOnTop();
    return mInstance;
}

void DrawOnTop::init()
{
    mFont = nullptr;
    mFillTexture = PlonkoScreen::loadTexture("Content/Textures/Fill/fill2.pvr4");
    mCloudTexture = PlonkoScreen::loadTexture("Content/Textures/UI/happycloud.png");
    mStarTexture = PlonkoScreen::loadTexture("Content/Textures/UI/star.png");
    mCloudUV = mCloudTexture ? mCloudTexture->getUVRect() : Orvane::Rect();

    mCelebrationStars.clear();
    mRandom.seed(kCelebrationSeed);
    for (int i = 0; i < kCelebrationStarCount; ++i) {
        const bool even = i % 2 == 0;
        const Vector2 position = screenAt(0.125f * i, kAnchorY);
        const Vector2 offset =
            screenAt(scatter(mRandom, 0.0f, 0.02f), scatter(mRandom, 0.0f, 0.03f) + (even ? 0.2f : 0.25f));
        const float k = scatter(mRandom, 600.0f, 90.0f);
        const float damp = scatter(mRandom, 2.0f, 0.25f);
        HappyStar star(position, offset, k, damp);
        star.mCoilLength = (even ? 12.0f : 16.0f) * ScreenCoord::sResConvert.X;
        mCelebrationStars.push_back(star);
    }
    mStarReach = Vector2::Zero;
    for (const HappyStar& star : mCelebrationStars) {
        HappyStar probe = star;
        probe.setPosition(probe.mAnchor + probe.mOffset - screenAt(0.0f, kBareDrop));
        for (int i = 0; i < kReachSteps; ++i) {
            probe.update(kStarStep);
            const Vector2 d = probe.mPointMass.Position - probe.mAnchor;
            mStarReach.X = std::max(mStarReach.X, std::fabs(d.X));
            mStarReach.Y = std::max(mStarReach.Y, d.Y);
        }
    }
    mBannerPlace = BannerPlace{false, 0.0f, ScreenCoord::sScreenSize.X, kCelebrationStarCount};

    Orvane::ScreenManager::setPostDrawCallback(&DrawOnTop::_drawOnTopCallback, this);
    Orvane::ScreenManager::setUpdateCallback(&DrawOnTop::_updateCallback, this);

    // A second init rebuilds the counter rather than leaking the first.
    delete mStarCountWidgets;
    mStarCountWidgets = new Orvane::WidgetManager(this, ScreenCoord::sScreenSize);
    mStarCountLabel = nullptr;
    PlonkoScreen::loadLayout("/Data/SN_StarCount.xml", mStarCountWidgets);
    mStarCountLabel = dynamic_cast<Orvane::Widget_Label*>(mStarCountWidgets->getWidget(0));
    if (mStarCountLabel != nullptr) mStarCountBaseScale = mStarCountLabel->getTextScale();
    mStarCount = GameSettings::getTotalStarCount();
    _setStarCountText(mStarCount);

    const std::string curves = GameSettings::ContentBasePath + "/Curves/";
    mStarCountEnterCurve = Orvane::Curve::loadFromXml(curves + "StarCountEnter.xml");
    mStarCountExitCurve = Orvane::Curve::loadFromXml(curves + "StarCountExit.xml");
    mStarCountPulseCurve = Orvane::Curve::loadFromXml(curves + "StarCountChangeScale.xml");
    mInitialised = true;
}

void DrawOnTop::goNotification(int id, float duration, std::string text, float fade,
                               std::shared_ptr<Orvane::Texture> picture)
{
    if (!mInitialised) return;
    if (mNotifyTime > 0.0f && mNotifyId >= id) return;
    mNotifyId = id;
    mNotifyTime = duration;
    mNotifyDuration = duration;
    mNotifyText = std::move(text);
    mNotifyFade = fade;
    mNotifyPicture = std::move(picture);
    mNotifyScreen = Orvane::ScreenManager::peekTop();
    mNotifyScreenId = mNotifyScreen != nullptr ? mNotifyScreen->getName() : 0;
}

bool DrawOnTop::isNotificationShown() const
{
    if (!mInitialised || mNotifyTime <= 0.0f) return false;
    const Orvane::GameScreen* top = Orvane::ScreenManager::peekTop();
    return mNotifyScreen == nullptr || (top == mNotifyScreen && top->getName() == mNotifyScreenId);
}

std::vector<Orvane::AABB> DrawOnTop::_notificationObstacles() const
{
    std::vector<Orvane::AABB> boxes;
    auto* screen = dynamic_cast<PlonkoScreen*>(Orvane::ScreenManager::peekTop());
    if (screen == nullptr || screen->mWidgetMgr == nullptr) return boxes;
    Orvane::WidgetManager& widgets = *screen->mWidgetMgr;
    for (Orvane::Widget* w = widgets.getFirstWidget(); w != nullptr; w = widgets.getNextWidget()) {
        const Orvane::KeyCap* key = w->getKeyCap();
        if (!w->isVisible() || key == nullptr) continue;
        Orvane::AABB box = w->getAABB();
        const Orvane::AABB cap = key->boxFor(w->getPosition(), w->getSize());
        if (cap.isValid()) box.expandToInclude(cap);
        boxes.push_back(box);
    }
    for (const Orvane::AABB& box : screen->getReadoutBoxes()) boxes.push_back(box);
    return boxes;
}

Orvane::AABB DrawOnTop::notificationRect() const
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    // A bar with a picture is half as tall again, for the picture to read.
    const float height = kBarHeight * screen.Y * (mNotifyPicture ? 1.5f : 1.0f);
    const std::vector<Orvane::AABB> obstacles = _notificationObstacles();
    // Along the bottom edge, in the widest stretch they leave free there;
    // where that is too narrow, just above the ones it meets, and so on up.
    for (float bottom = screen.Y; bottom - height >= screen.Y * 0.5f;) {
        std::vector<std::pair<float, float>> taken;
        float highest = bottom;
        for (const Orvane::AABB& box : obstacles) {
            if (box.Max.Y + kWidgetMargin > bottom - height && box.Min.Y - kWidgetMargin < bottom) {
                taken.emplace_back(box.Min.X - kWidgetMargin, box.Max.X + kWidgetMargin);
                highest = std::min(highest, box.Min.Y - kWidgetMargin);
            }
        }
        const auto [left, width] = widestFreeStretch(taken, screen.X);
        if (width >= kMinNotificationWidth * screen.X) {
            return Orvane::AABB(Vector2(left, bottom - height), Vector2(left + width, bottom));
        }
        bottom = highest;
    }
    // Not into the upper half, where the play is: rather over what is there.
    return Orvane::AABB(Vector2(0.0f, screen.Y - height), screen);
}

Orvane::AABB DrawOnTop::notificationPictureRect() const
{
    const Orvane::AABB bar = notificationRect();
    if (!mNotifyPicture) return Orvane::AABB(bar.Min, Vector2(bar.Min.X, bar.Max.Y));
    // The picture's own shape (3 : 2), the bar's height, inset a little.
    const float height = (bar.Max.Y - bar.Min.Y) * 0.9f;
    const Vector2 size(height * 1.5f, height);
    const Vector2 centre(bar.Min.X + kWidgetMargin + size.X * 0.5f, (bar.Min.Y + bar.Max.Y) * 0.5f);
    return Orvane::AABB::around(centre, size);
}

void DrawOnTop::killNotification(int id)
{
    if (!mInitialised) return;
    if (mNotifyId == id && mNotifyTime > mNotifyFade) mNotifyTime = mNotifyFade;
}

void DrawOnTop::goCelebration(float duration, std::string text, bool force)
{
    if (!mInitialised) return;
    if (mCelebrationTime > 0.0f && !force) return;
    mCelebrationTime = duration;
    mCelebrationText = std::move(text);
    if (!mCelebrationText.empty()) {
        _placeBanner(chooseBannerPlace());
        return;
    }
    // Without a text bar (a level's finish) the stars hang along the top edge
    // and drop in from just above their rest, so even their first bounce
    // stays clear of the title of the card below them.
    mBannerPlace = BannerPlace{false, 0.0f, ScreenCoord::sScreenSize.X, kCelebrationStarCount};
    for (int i = 0; i < static_cast<int>(mCelebrationStars.size()); ++i) {
        HappyStar& star = mCelebrationStars[i];
        star.mOffset.Y = std::fabs(star.mOffset.Y);
        star.mAnchor = screenAt(0.125f * i, kBareAnchorY);
        star.setPosition(star.mAnchor + star.mOffset - screenAt(0.0f, kBareDrop));
    }
}

Vector2 DrawOnTop::_starAnchor(const BannerPlace& place, int i) const
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    const float spacing = kStarSpacing * screen.X;
    const float fromMiddle = static_cast<float>(i) - static_cast<float>(place.stars - 1) * 0.5f;
    const float x = place.left + place.width * 0.5f + fromMiddle * spacing;
    return Vector2(x, place.bottom ? (1.0f - kAnchorY) * screen.Y : kAnchorY * screen.Y);
}

void DrawOnTop::_placeBanner(const BannerPlace& place)
{
    // The stars hang below the bar (above it at the bottom edge) and bounce
    // in from just short of their rest: dropped from the anchor, their first
    // swing would reach across half the screen.
    mBannerPlace = place;
    const float drop = screenAt(0.0f, kBareDrop).Y;
    for (int i = 0; i < static_cast<int>(mCelebrationStars.size()); ++i) {
        HappyStar& star = mCelebrationStars[i];
        star.mOffset.Y = place.bottom ? -std::fabs(star.mOffset.Y) : std::fabs(star.mOffset.Y);
        star.mAnchor = _starAnchor(place, i);
        star.setPosition(star.mAnchor + star.mOffset + Vector2(0.0f, place.bottom ? drop : -drop));
    }
}

Orvane::AABB DrawOnTop::bannerRect(const BannerPlace& place) const
{
    const Vector2 screen = ScreenCoord::sScreenSize;
    const Vector2 cloud(kCloudHalfWidth * ScreenCoord::sResConvert.X, kCloudHalfHeight * ScreenCoord::sResConvert.Y);
    const float depth = std::max(kBarHeight * screen.Y, kAnchorY * screen.Y + mStarReach.Y + cloud.Y);
    float left = place.left;
    float right = place.left + place.width;
    if (place.stars > 0) {
        left = std::min(left, _starAnchor(place, 0).X - mStarReach.X - cloud.X);
        right = std::max(right, _starAnchor(place, place.stars - 1).X + mStarReach.X + cloud.X);
    }
    left = std::max(left, 0.0f);
    right = std::min(right, screen.X);
    return place.bottom ? Orvane::AABB(Vector2(left, screen.Y - depth), Vector2(right, screen.Y))
                        : Orvane::AABB(Vector2(left, 0.0f), Vector2(right, depth));
}

DrawOnTop::Coverage DrawOnTop::_covered(const Orvane::AABB& rect) const
{
    float controls = 0.0f, others = 0.0f, hidden = 0.0f;
    auto* screen = dynamic_cast<PlonkoScreen*>(Orvane::ScreenManager::peekTop());
    if (screen == nullptr || screen->mWidgetMgr == nullptr) return {controls, others, hidden};
    // The area of the box, with the margin kept around it, inside the rectangle.
    const auto overlap = [&rect](const Orvane::AABB& box) {
        const float width = std::min(box.Max.X, rect.Max.X) - std::max(box.Min.X, rect.Min.X) + 2.0f * kWidgetMargin;
        const float height = std::min(box.Max.Y, rect.Max.Y) - std::max(box.Min.Y, rect.Min.Y) + 2.0f * kWidgetMargin;
        return width > 0.0f && height > 0.0f ? width * height : 0.0f;
    };
    Orvane::WidgetManager& widgets = *screen->mWidgetMgr;
    for (Orvane::Widget* w = widgets.getFirstWidget(); w != nullptr; w = widgets.getNextWidget()) {
        const unsigned type = w->getType();
        const bool control = w->isEnabled() && type != Orvane::WT_LABEL && type != Orvane::WT_PROGRESS_BAR &&
                             type != Orvane::WT_MOVING_TEXT_BOX;
        (!w->isVisible() ? hidden : control ? controls : others) += overlap(w->getAABB());
    }
    for (const Orvane::AABB& box : screen->getReadoutBoxes()) others += overlap(box);
    return {controls, others, hidden};
}

DrawOnTop::BannerPlace DrawOnTop::chooseBannerPlace() const
{
    const float screenWidth = ScreenCoord::sScreenSize.X;
    std::vector<BannerPlace> places{{false, 0.0f, screenWidth, kCelebrationStarCount},
                                    {true, 0.0f, screenWidth, kCelebrationStarCount}};
    auto* screen = dynamic_cast<PlonkoScreen*>(Orvane::ScreenManager::peekTop());
    if (screen != nullptr && screen->mWidgetMgr != nullptr) {
        const std::vector<Orvane::AABB> readouts = screen->getReadoutBoxes();
        const float spacing = kStarSpacing * screenWidth;
        const float cloud = kCloudHalfWidth * ScreenCoord::sResConvert.X + mStarReach.X;
        // The stretches free of every widget, and those free of the visible
        // ones alone (for when the hidden ones leave no room).
        for (const bool withHidden : {true, false}) {
            for (const bool bottom : {false, true}) {
                // The widest stretch of the edge's band that no widget reaches into.
                const Orvane::AABB band = bannerRect(places[bottom ? 1 : 0]);
                std::vector<std::pair<float, float>> taken;
                const auto take = [&](const Orvane::AABB& box) {
                    if (box.Max.Y + kWidgetMargin > band.Min.Y && box.Min.Y - kWidgetMargin < band.Max.Y) {
                        taken.emplace_back(box.Min.X - kWidgetMargin, box.Max.X + kWidgetMargin);
                    }
                };
                Orvane::WidgetManager& widgets = *screen->mWidgetMgr;
                for (Orvane::Widget* w = widgets.getFirstWidget(); w != nullptr; w = widgets.getNextWidget()) {
                    if (withHidden || w->isVisible()) take(w->getAABB());
                }
                for (const Orvane::AABB& box : readouts) take(box);
                const auto [bestLeft, bestWidth] = widestFreeStretch(taken, screenWidth);
                if (bestWidth < kMinBannerWidth * screenWidth || bestWidth >= screenWidth) continue;
                const int stars = 1 + static_cast<int>(std::floor((bestWidth - 2.0f * cloud) / spacing));
                if (stars < 1) continue;
                places.push_back({bottom, bestLeft, bestWidth, std::min(stars, kCelebrationStarCount)});
            }
        }
    }
    // The first place that hides nothing, else the one that hides least: of
    // the controls first, then of the rest, then of the hidden widgets.
    const Coverage nothing(0.0f, 0.0f, 0.0f);
    std::size_t best = 0;
    Coverage least = _covered(bannerRect(places[0]));
    for (std::size_t i = 1; i < places.size() && least != nothing; ++i) {
        const Coverage covered = _covered(bannerRect(places[i]));
        if (covered < least) {
            best = i;
            least = covered;
        }
    }
    return places[best];
}

void DrawOnTop::goCelebration(float duration)
{
    goCelebration(duration, std::string(), false);
}

void DrawOnTop::achievementCelebration(std::string text)
{
    if (!mInitialised) return;
    goCelebration(5.0f, std::move(text), false);
    GameSettings::playCustomizableSound("WIN", 1.0f);
}

void DrawOnTop::showHideStarCount(bool show)
{
    if (!mInitialised || show == mStarCountShown) return;
    mStarCountShown = show;
    mStarCountSlideTime = kStarCountSlideTime;
}

void DrawOnTop::updateStarCount(int count)
{
    if (!mInitialised) return;
    if (count == -1) count = GameSettings::getTotalStarCount();
    if (count > mStarCount) mStarCountPulseTime = 0.0f;
    if (count != mStarCount) {
        mStarCount = count;
        _setStarCountText(count);
        if (mStarCountLabel != nullptr) mStarCountBaseScale = mStarCountLabel->getTextScale();
    }
}

void DrawOnTop::_setStarCountText(int count)
{
    if (mStarCountLabel == nullptr) return;
    mStarCountLabel->clearText();
    mStarCountLabel->addTextLine(std::to_string(count));
}

void DrawOnTop::_updateCallback(void* self, float dt)
{
    static_cast<DrawOnTop*>(self)->_update(dt);
}

void DrawOnTop::_drawOnTopCallback(void* self)
{
    static_cast<DrawOnTop*>(self)->_drawOnTop();
}

void DrawOnTop::_update(float dt)
{
    // A banner whose screen changed under it (or whose widgets moved) moves
    // to a place that hides less; not while it slides away.
    if (mCelebrationTime > 1.0f && !mCelebrationText.empty()) {
        const BannerPlace better = chooseBannerPlace();
        if (!(better == mBannerPlace) && _covered(bannerRect(better)) < _covered(bannerRect(mBannerPlace))) {
            _placeBanner(better);
        }
    }
    if (mCelebrationTime >= 0.0f) {
        mCelebrationTime -= dt;
        for (HappyStar& star : mCelebrationStars) {
            for (int i = 0; i < kStarStepsPerFrame; ++i) star.update(kStarStep);
        }
    }
    if (mNotifyTime >= 0.0f) mNotifyTime -= dt;
    if (mStarCountSlideTime > 0.0f) mStarCountSlideTime -= dt;
    if (mStarCountPulseTime < 1.0f) {
        mStarCountPulseTime += dt;
        if (mStarCountLabel != nullptr) {
            mStarCountLabel->setTextScale(mStarCountPulseCurve.Evaluate(mStarCountPulseTime) * mStarCountBaseScale);
        }
    }
    GameSettings::getSoundManager()->update(dt);
}

void DrawOnTop::_drawOnTop()
{
    if (!mInitialised) return;
    if (mCelebrationTime > 0.0f) _drawCelebration();
    if (isNotificationShown()) _drawNotification();
    // A dialogue covers everything of the screens below it, the counter they
    // ask for (or that slides away as the dialogue comes) included.
    const Orvane::GameScreen* top = Orvane::ScreenManager::peekTop();
    const bool dialogueOnTop = top != nullptr && top->getName() == SID_DIALOGUE_BOX;
    if ((mStarCountShown || mStarCountSlideTime > 0.0f) && !dialogueOnTop) _drawStarCount();
}

void DrawOnTop::_drawCelebration()
{
    const float height = ScreenCoord::sScreenSize.Y;
    // In its last second the whole celebration slides off its edge by half a screen.
    const float slide = mCelebrationTime > 1.0f ? 0.0f : (1.0f - mCelebrationTime) * 0.5f * height;
    const float offset = mBannerPlace.bottom ? -slide : slide;
    const int stars = std::clamp(mBannerPlace.stars, 0, static_cast<int>(mCelebrationStars.size()));
    PlonkoScreen::setScreenProjection(offset);
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);

    mSpringBatch.clear();
    const float bandWidth = 16.0f * ScreenCoord::sResConvert.X;
    for (int i = 0; i < stars; ++i) {
        mCelebrationStars[i].addSpringVertsAndIndices(QuivoConstant::DefaultCelebrationCloudLineColor, bandWidth,
                                                      mSpringBatch);
    }
    if (mSpringBatch.vertCount() > 0) {
        // The bands are opaque hatching: drawn without blending over the fill texture.
        Orvane::GraphicsGL::setAlphaBlending(false, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        Orvane::GraphicsGL::setTextureEnabled(true);
        if (mFillTexture) Orvane::GraphicsGL::bindTexture(mFillTexture->getGLName());
        mSpringBatch.flush();
    }
    Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Orvane::GraphicsGL::setTextureEnabled(true);

    // The size the banner's place is measured with.
    const Vector2 cloudSize(2.0f * kCloudHalfWidth * ScreenCoord::sResConvert.X,
                            2.0f * kCloudHalfHeight * ScreenCoord::sResConvert.Y);
    const Vector2 starSize(34.0f * ScreenCoord::sResConvert.X, 34.0f * ScreenCoord::sResConvert.Y);
    for (int i = 0; i < stars; ++i) {
        const Vector2& at = mCelebrationStars[i].mPointMass.Position;
        if (mCloudTexture) mSpriteBatch.drawQuad(0, mCloudTexture, at, 0.0f, cloudSize, mCloudUV, Color::White);
        if (mStarTexture) mSpriteBatch.drawQuad(1, mStarTexture, at, 0.0f, starSize, Color::White);
    }
    if (!mCelebrationText.empty()) {
        _drawBarWithText(mBannerPlace.bottom ? 1.0f - kBarHeight * 0.5f : kBarHeight * 0.5f, mBannerPlace.left,
                         mBannerPlace.width, mCelebrationText, Color::White);
    }
    mSpriteBatch.flush();
}

void DrawOnTop::_drawNotification()
{
    const float height = ScreenCoord::sScreenSize.Y;
    const float elapsed = mNotifyDuration - mNotifyTime;
    float offset = 0.0f;
    if (mNotifyFade > 0.0f) {
        if (elapsed <= mNotifyFade) {
            offset = (mNotifyFade - elapsed) / mNotifyFade * (-0.2f * height);
        } else if (mNotifyTime <= mNotifyFade) {
            offset = (mNotifyFade - mNotifyTime) / mNotifyFade * (-0.2f * height);
        }
    }
    PlonkoScreen::setScreenProjection(offset);
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    const Orvane::AABB bar = notificationRect();
    const Vector2 centre = (bar.Min + bar.Max) * 0.5f;
    Orvane::QuadHelper::drawQuadColored(centre, 0.0f, bar.Max - bar.Min, Color(0, 0, 0, 175));
    float textLeft = bar.Min.X;
    if (mNotifyPicture) {
        // Rocking, as the car is to be rocked.
        const Orvane::AABB picture = notificationPictureRect();
        const float angle = 12.0f * std::sin(3.0f * elapsed);
        mSpriteBatch.drawQuad(1, mNotifyPicture, (picture.Min + picture.Max) * 0.5f, angle, picture.Max - picture.Min,
                              Color::White);
        textLeft = picture.Max.X;
    }
    if (!mNotifyText.empty()) {
        const float width = bar.Max.X - textLeft - kWidgetMargin;
        _drawNotificationText(Vector2(textLeft + (bar.Max.X - textLeft) * 0.5f, centre.Y),
                              Vector2(width, bar.Max.Y - bar.Min.Y), mNotifyText, Color::Yellow);
    }
    mSpriteBatch.flush();
}

void DrawOnTop::_drawNotificationText(const Vector2& centre, const Vector2& room, const std::string& text,
                                      const Color& color)
{
    if (mFont == nullptr) mFont = Orvane::FontManager::getInstancePtr()->getFont("normal");
    if (mFont == nullptr) return;
    // One line, shrunk to the width; or, where that leaves it small and the
    // bar has the height, two lines broken at the word nearest the middle.
    const Vector2 whole = mFont->measureString(text, 1.0f);
    const float oneLine = whole.X > room.X ? room.X / whole.X : 1.0f;
    std::size_t split = std::string::npos;
    for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
        const auto distance = [&text](std::size_t i) { return i > text.size() / 2 ? i - text.size() / 2 : text.size() / 2 - i; };
        if (split == std::string::npos || distance(at) < distance(split)) split = at;
    }
    if (oneLine < kTwoLinesBelow && split != std::string::npos) {
        const std::string lines[2] = {text.substr(0, split), text.substr(split + 1)};
        const Vector2 first = mFont->measureString(lines[0], 1.0f);
        const Vector2 second = mFont->measureString(lines[1], 1.0f);
        const float twoLines = std::min({1.0f, room.X / std::max(first.X, second.X), room.Y * 0.9f / (first.Y + second.Y)});
        if (twoLines > oneLine) {
            const float lineHeight = first.Y * twoLines;
            _drawFittedText(centre - Vector2(0.0f, lineHeight * 0.5f), room.X, lines[0], color, twoLines);
            _drawFittedText(centre + Vector2(0.0f, lineHeight * 0.5f), room.X, lines[1], color, twoLines);
            return;
        }
    }
    _drawFittedText(centre, room.X, text, color);
}

void DrawOnTop::_drawStarCount()
{
    const float t = kStarCountSlideTime - mStarCountSlideTime;
    const Orvane::Curve& curve = mStarCountShown ? mStarCountEnterCurve : mStarCountExitCurve;
    PlonkoScreen::setScreenProjection(ScreenCoord::sScreenSize.Y * curve.Evaluate(t));
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    mStarCountWidgets->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void DrawOnTop::_drawBarWithText(float y, float left, float width, const std::string& text, const Color& color)
{
    const Vector2 centre(left + width * 0.5f, screenAt(0.0f, y).Y);
    Orvane::QuadHelper::drawQuadColored(centre, 0.0f, Vector2(width, screenAt(0.0f, kBarHeight).Y),
                                        Color(0, 0, 0, 175));
    _drawFittedText(centre, width, text, color);
}

void DrawOnTop::_drawFittedText(const Vector2& centre, float width, const std::string& text, const Color& color,
                                float largest)
{
    if (mFont == nullptr) mFont = Orvane::FontManager::getInstancePtr()->getFont("normal");
    if (mFont == nullptr) return;
    Vector2 size = mFont->measureString(text, largest);
    float scale = largest;
    if (size.X > width) {
        scale = largest * (width / size.X) - 0.05f;
        size = mFont->measureString(text, scale);
    }
    mSpriteBatch.drawString(1, mFont, text, centre - size * 0.5f, 0.0f, scale, color,
                            Orvane::SpriteBatch::JUSTIFY_LEFT);
}

} // namespace Plonko
