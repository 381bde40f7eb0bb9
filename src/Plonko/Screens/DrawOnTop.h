#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Orvane/Graphics/GUI/WidgetManagerEventHandler.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/World/GeometryBatch.h"
#include "Plonko/World/HappyStar.h"

namespace Orvane {
class BitmapFont;
class Texture;
class WidgetManager;
class Widget_Label;
} // namespace Orvane

namespace Plonko {

// Drawn above every screen and alive for the whole run: the one-line
// notification at the bottom (higher ids win), the celebration (nine stars
// hanging on springs from the top edge, on clouds, with a caption) and the
// player's star counter. Hooked into the screen manager's update and
// post-draw callbacks by init, so it keeps running while screens change; its
// update also runs the sound manager's per-frame upkeep. Main thread only.
// Until init every call does nothing.
class DrawOnTop : public Orvane::WidgetManagerEventHandler {
public:
    static constexpr int kCelebrationStarCount = 9;
    static constexpr float kStarCountSlideTime = 0.5f;
    // Room for the nine spring bands.
    static constexpr int kSpringVertices = 1000;
    static constexpr int kSpringIndices = 5000;

    static DrawOnTop* getInstancePtr();

    // Loads the pictures, the counter's layout and curves, places the stars
    // and hooks into the screen manager. Again: starts over from scratch.
    void init();
    bool isInitialised() const { return mInitialised; }

    void goNotification(int id, float duration, std::string text, float fade);
    void killNotification(int id);
    void goCelebration(float duration, std::string text, bool force);
    void goCelebration(float duration);
    void achievementCelebration(std::string text);
    void showHideStarCount(bool show);
    // -1: the total of the progress database.
    void updateStarCount(int count);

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

private:
    DrawOnTop() = default;
    ~DrawOnTop() = default;

    void _drawCelebration();
    void _drawNotification();
    void _drawStarCount();
    // A dark bar across the screen at the relative height y with the text
    // fitted to the screen's width and centred on it, queued on layer 1.
    void _drawBarWithText(float y, const std::string& text, const Orvane::Color& color);
    void _setStarCountText(int count);

    bool mInitialised = false;
    std::minstd_rand mRandom;

    static DrawOnTop* mInstance;
};

} // namespace Plonko
