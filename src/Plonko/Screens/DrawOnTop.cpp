#include "Plonko/Screens/DrawOnTop.h"

#include <GLES/gl.h>

#include <cstdint>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/PlonkoScreen.h"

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

void DrawOnTop::goNotification(int id, float duration, std::string text, float fade)
{
    if (!mInitialised) return;
    if (mNotifyTime > 0.0f && mNotifyId >= id) return;
    mNotifyId = id;
    mNotifyTime = duration;
    mNotifyDuration = duration;
    mNotifyText = std::move(text);
    mNotifyFade = fade;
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
    // Under a text bar the stars drop from its edge and hang below it.
    // Without one (a level's finish) they hang along the top edge and drop
    // in from just above their rest, so even their first bounce stays clear
    // of the title of the card below them.
    const bool bare = mCelebrationText.empty();
    for (int i = 0; i < static_cast<int>(mCelebrationStars.size()); ++i) {
        HappyStar& star = mCelebrationStars[i];
        star.mAnchor = screenAt(0.125f * i, bare ? kBareAnchorY : kAnchorY);
        star.setPosition(bare ? star.mAnchor + star.mOffset - screenAt(0.0f, kBareDrop) : star.mAnchor);
    }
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
    if (mNotifyTime > 0.0f) _drawNotification();
    if (mStarCountShown || mStarCountSlideTime > 0.0f) _drawStarCount();
}

void DrawOnTop::_drawCelebration()
{
    const float height = ScreenCoord::sScreenSize.Y;
    // In its last second the whole celebration slides up by half a screen.
    const float offset = mCelebrationTime > 1.0f ? 0.0f : (1.0f - mCelebrationTime) * 0.5f * height;
    PlonkoScreen::setScreenProjection(offset);
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);

    mSpringBatch.clear();
    const float bandWidth = 16.0f * ScreenCoord::sResConvert.X;
    for (const HappyStar& star : mCelebrationStars) {
        star.addSpringVertsAndIndices(QuivoConstant::DefaultCelebrationCloudLineColor, bandWidth, mSpringBatch);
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

    const Vector2 cloudSize(72.0f * ScreenCoord::sResConvert.X, 36.0f * ScreenCoord::sResConvert.Y);
    const Vector2 starSize(34.0f * ScreenCoord::sResConvert.X, 34.0f * ScreenCoord::sResConvert.Y);
    for (const HappyStar& star : mCelebrationStars) {
        const Vector2& at = star.mPointMass.Position;
        if (mCloudTexture) mSpriteBatch.drawQuad(0, mCloudTexture, at, 0.0f, cloudSize, mCloudUV, Color::White);
        if (mStarTexture) mSpriteBatch.drawQuad(1, mStarTexture, at, 0.0f, starSize, Color::White);
    }
    if (!mCelebrationText.empty()) _drawBarWithText(0.05f, mCelebrationText, Color::White);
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
    if (!mNotifyText.empty()) _drawBarWithText(0.95f, mNotifyText, Color::Yellow);
    mSpriteBatch.flush();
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

void DrawOnTop::_drawBarWithText(float y, const std::string& text, const Color& color)
{
    const Vector2 centre = screenAt(0.5f, y);
    Orvane::QuadHelper::drawQuadColored(centre, 0.0f, screenAt(1.0f, 0.1f), Color(0, 0, 0, 175));
    if (mFont == nullptr) mFont = Orvane::FontManager::getInstancePtr()->getFont("normal");
    if (mFont == nullptr) return;
    Vector2 size = mFont->measureString(text, 1.0f);
    float scale = 1.0f;
    const float width = ScreenCoord::sScreenSize.X;
    if (size.X > width) {
        scale = width / size.X - 0.05f;
        size *= scale;
    }
    mSpriteBatch.drawString(1, mFont, text, centre - size * 0.5f, 0.0f, scale, color,
                            Orvane::SpriteBatch::JUSTIFY_LEFT);
}

} // namespace Plonko
