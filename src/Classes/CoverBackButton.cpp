/*
 * Draws a square back button over a cover and calls a handler when it is pressed. Drawing and
 * touch testing both take their rectangle from bounds(), so what is seen is what can be hit. A
 * press belongs to one finger: it is claimed when it lands on the button, and fires only if it
 * also lifts there.
 */
#include "Classes/CoverBackButton.h"

#include <exception>

#include <GLES/gl.h>

#include "Classes/OverlayProjection.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/Log.h"

using Orvane::Vector2;

namespace {

const char* const kBackButtonPicture = "Content/Textures/UI/resetbtn.png";

// The edges count as inside on all four sides.
bool onBackButton(const Vector2& p)
{
    const Orvane::Rect r = CoverBackButton::bounds();
    return p.X >= r.UpperLeft.X && p.Y >= r.UpperLeft.Y && p.X <= r.UpperLeft.X + r.Size.X &&
           p.Y <= r.UpperLeft.Y + r.Size.Y;
}

} // namespace

CoverBackButton::CoverBackButton(std::function<void()> pressed) : mPressed(std::move(pressed)) {}

CoverBackButton::~CoverBackButton() = default;

Orvane::Rect CoverBackButton::bounds()
{
    using Orvane::ScreenCoord;
    // The screens' back buttons: 9 mm a side (14 on a tablet).
    const Vector2 size = ScreenCoord::sRealScreenConvert * (Orvane::PlatformManager::isTabletPlatform() ? 14.0f : 9.0f);
    const Vector2 centre = ScreenCoord(Vector2(0.07f, 0.085f), Vector2()).toScreen();
    // The rectangle wants its upper left corner, so half the size is taken off the centre: 90 wide
    // around x = 100 runs from 55 to 145.
    return Orvane::Rect(centre - size * 0.5f, size);
}

void CoverBackButton::draw(float width, float height)
{
    if (width <= 0.0f || height <= 0.0f) return;
    if (!mTextureTried) {
        // Set before the load, so a missing picture is tried and logged once and not on each
        // frame.
        mTextureTried = true;
        try {
            mTexture = Orvane::TextureManager::getManager()->getTexture(kBackButtonPicture, false);
        } catch (const std::exception& e) {
            Orvane::Log::errorf("Texture %s could not be loaded: %s", kBackButtonPicture, e.what());
        }
    }
    const OverlayProjection projection(width, height);
    const Orvane::Rect r = bounds();
    const Vector2 centre = r.UpperLeft + r.Size * 0.5f;
    if (mTexture && mTexture->getGLName() != Orvane::Texture::kNoGLName) {
        Orvane::QuadHelper::drawQuad(mTexture->getGLName(), centre, 0.0f, r.Size, mTexture->getUVRect(),
                                     Orvane::Color::White, GL_CLAMP_TO_EDGE);
    } else {
        // Without its picture it is still there to be pressed.
        Orvane::QuadHelper::drawQuadColored(centre, 0.0f, r.Size, Orvane::Color(0xf4, 0xef, 0xe2, 255));
    }
}

void CoverBackButton::touchesBegan(const std::vector<Platform::Touch>& touches)
{
    for (const Platform::Touch& t : touches) {
        // A negative mFinger means no press is under way; further fingers are ignored until the
        // first one lifts or is cancelled.
        if (mFinger < 0 && onBackButton(t.position)) mFinger = t.finger;
    }
}

void CoverBackButton::touchesEnded(const std::vector<Platform::Touch>& touches)
{
    for (const Platform::Touch& t : touches) {
        if (t.finger != mFinger) continue;
        // Released before the handler runs, since no member may be touched after it.
        mFinger = -1;
        // The handler may drop this button: call a copy, last.
        const std::function<void()> pressed = mPressed;
        if (onBackButton(t.position) && pressed) pressed();
        return;
    }
}

void CoverBackButton::touchesCancelled(const std::vector<Platform::Touch>& touches)
{
    for (const Platform::Touch& t : touches) {
        if (t.finger == mFinger) mFinger = -1;
    }
}
