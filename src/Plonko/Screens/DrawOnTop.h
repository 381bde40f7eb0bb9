#pragma once

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Orvane/Graphics/GUI/WidgetManagerEventHandler.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/World/GeometryBatch.h"
#include "Plonko/World/HappyStar.h"

namespace Orvane {
class BitmapFont;
class GameScreen;
class Texture;
class WidgetManager;
class Widget_Label;
} // namespace Orvane

namespace Plonko {

// Drawn above every screen and alive for the whole run: the one-line
// notification at the bottom (higher ids win; over the screen that asked
// for it only, clear of its keyed controls), the celebration (nine stars
// hanging on springs from the top edge, on clouds, with a caption) and the
// player's star counter. A celebration with a caption (a banner) keeps clear
// of the widgets of the screen on top, hidden ones included (their places
// fill again), and of what that screen draws for the player to read (a
// level's timer, counted as a visible label): it takes the top edge when
// that hides none, else the bottom edge, else the widest free stretch of
// either edge with as many stars as fit, else the place hiding least (of the
// enabled controls first, of hidden widgets last); when the screen below
// changes it moves to a place that hides less. It takes no touches, so
// everything beside it stays usable. Hooked into the screen manager's update
// and post-draw callbacks by init, so it keeps running while screens change;
// its update also runs the sound manager's per-frame upkeep. Main thread
// only. Until init every call does nothing. A dialogue on top covers the
// star counter: it is not drawn then.
class DrawOnTop : public Orvane::WidgetManagerEventHandler {
public:
    static constexpr int kCelebrationStarCount = 9;
    static constexpr float kStarCountSlideTime = 0.5f;
    // Room for the nine spring bands.
    static constexpr int kSpringVertices = 1000;
    static constexpr int kSpringIndices = 5000;

    // Where a banner shows: along the top or the bottom edge, across
    // [left, left + width], with the first `stars` stars.
    struct BannerPlace {
        bool bottom = false;
        float left = 0.0f;
        float width = 0.0f;
        int stars = kCelebrationStarCount;
        bool operator==(const BannerPlace& other) const
        {
            return bottom == other.bottom && left == other.left && width == other.width && stars == other.stars;
        }
    };

    static DrawOnTop* getInstancePtr();

    // Loads the pictures, the counter's layout and curves, places the stars
    // and hooks into the screen manager. Again: starts over from scratch.
    void init();
    bool isInitialised() const { return mInitialised; }

    // The notification belongs to the screen on top as it is asked for: it
    // shows only while that screen is on top (never over a card pushed on
    // it). A picture, when given, is drawn at the bar's left end, rocking.
    void goNotification(int id, float duration, std::string text, float fade,
                        std::shared_ptr<Orvane::Texture> picture = nullptr);
    void killNotification(int id);
    // Whether the notification shows now (its time runs and its screen is on top).
    bool isNotificationShown() const;
    // The notification's bar: across the screen along its bottom edge,
    // raised above what the top screen names a key for (a control with its
    // key picture) or reads out there, so that it covers none of them.
    Orvane::AABB notificationRect() const;
    // Where a notification's picture is drawn: at the bar's left end.
    Orvane::AABB notificationPictureRect() const;
    void goCelebration(float duration, std::string text, bool force);
    void goCelebration(float duration);
    void achievementCelebration(std::string text);
    void showHideStarCount(bool show);
    // -1: the total of the progress database.
    void updateStarCount(int count);

    // The screen's rectangle a banner at this place can cover: its bar and
    // its stars' clouds through their whole swing.
    Orvane::AABB bannerRect(const BannerPlace& place) const;
    // The place that hides least of the top screen's widgets (see the class comment).
    BannerPlace chooseBannerPlace() const;

    static void _updateCallback(void* self, float dt);
    static void _drawOnTopCallback(void* self);
    void _update(float dt);
    void _drawOnTop();

    std::vector<HappyStar> mCelebrationStars;
    std::shared_ptr<Orvane::Texture> mFillTexture;
    std::shared_ptr<Orvane::Texture> mCloudTexture;
    std::shared_ptr<Orvane::Texture> mStarTexture;
    Orvane::Rect mCloudUV;
    GeometryBatch mSpringBatch{kSpringVertices, kSpringIndices};
    float mCelebrationTime = -1.0f;
    std::string mCelebrationText;
    float mNotifyTime = -1.0f;
    float mNotifyDuration = 0.0f;
    std::string mNotifyText;
    float mNotifyFade = 0.0f;
    int mNotifyId = 0;
    std::shared_ptr<Orvane::Texture> mNotifyPicture;
    // The screen the notification belongs to (null: none was on top), and its id.
    const Orvane::GameScreen* mNotifyScreen = nullptr;
    unsigned int mNotifyScreenId = 0;
    Orvane::BitmapFont* mFont = nullptr;
    Orvane::WidgetManager* mStarCountWidgets = nullptr;
    Orvane::Widget_Label* mStarCountLabel = nullptr;
    int mStarCount = 0;
    bool mStarCountShown = false;
    float mStarCountSlideTime = 0.0f;
    float mStarCountPulseTime = 1.0f;
    float mStarCountBaseScale = 1.0f;
    Orvane::Curve mStarCountPulseCurve;
    Orvane::Curve mStarCountEnterCurve;
    Orvane::Curve mStarCountExitCurve;
    Orvane::SpriteBatch mSpriteBatch;
    BannerPlace mBannerPlace;
    // How far a banner's star swings from its anchor as it bounces in: down
    // (Y, for a star hanging from the top) and sideways (X).
    Orvane::Vector2 mStarReach;

private:
    DrawOnTop() = default;
    ~DrawOnTop() = default;

    void _drawCelebration();
    void _drawNotification();
    void _drawStarCount();
    // A dark bar across [left, left + width] at the relative height y with
    // the text fitted to its width and centred on it, queued on layer 1.
    void _drawBarWithText(float y, float left, float width, const std::string& text, const Orvane::Color& color);
    // The text fitted to the width (at most at the scale given) and centred
    // on the point, queued on layer 1.
    void _drawFittedText(const Orvane::Vector2& centre, float width, const std::string& text,
                         const Orvane::Color& color, float largest = 1.0f);
    // The notification's text in the room centred there: one line, or two
    // where one would be small.
    void _drawNotificationText(const Orvane::Vector2& centre, const Orvane::Vector2& room, const std::string& text,
                               const Orvane::Color& color);
    // The boxes a notification keeps clear of (see notificationRect).
    std::vector<Orvane::AABB> _notificationObstacles() const;
    // Hangs the stars from the place's anchors, just short of their rest.
    void _placeBanner(const BannerPlace& place);
    // The area of the top screen's widgets the rectangle covers, in the order
    // it matters: the visible enabled controls, the other visible widgets
    // (labels, cards) with the screen's readouts, then the hidden ones (a screen shows some again later,
    // such as a button hidden while its question is out).
    using Coverage = std::tuple<float, float, float>;
    Coverage _covered(const Orvane::AABB& rect) const;
    // Where star i of a banner at the place hangs from.
    Orvane::Vector2 _starAnchor(const BannerPlace& place, int i) const;
    void _setStarCountText(int count);

    bool mInitialised = false;
    std::minstd_rand mRandom;

    static DrawOnTop* mInstance;
};

} // namespace Plonko
