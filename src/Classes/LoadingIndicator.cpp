/*
 * Keeps the wheel's position as a fraction of a turn and paints it in two layers. advance() moves
 * the fraction by frame time, getLeadSpoke() turns it into a spoke index, and draw() lays the
 * shade and then the spokes, each fading by its distance behind the lead. While hidden, advance()
 * leaves the wheel where it stopped, so the next show goes on from there.
 */
#include "Classes/LoadingIndicator.h"

#include <cmath>

#include "Classes/OverlayProjection.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Math/Vector2.h"

void LoadingIndicator::advance(float dt)
{
    // Written as a negated test so that a NaN time is refused too and can't spoil mTurn for good.
    if (!mShown || !(dt > 0.0f)) return;
    mTurn = std::fmod(mTurn + dt * kTurnsPerSecond, 1.0f);
}

int LoadingIndicator::getLeadSpoke() const
{
    return static_cast<int>(mTurn * kSpokes) % kSpokes;
}

void LoadingIndicator::drawShade(float width, float height)
{
    if (width <= 0.0f || height <= 0.0f) return;
    const OverlayProjection projection(width, height);
    // Ink over the picture; premultiplied, as the quad's blending expects.
    const int shade = 140;
    // The colour is scaled by the alpha beforehand: red is 0x1d * 140 / 255 = 15.
    Orvane::QuadHelper::drawQuadColored(
        Orvane::Vector2(width * 0.5f, height * 0.5f), 0.0f, Orvane::Vector2(width, height),
        Orvane::Color(0x1d * shade / 255, 0x23 * shade / 255, 0x30 * shade / 255, shade));
}

void LoadingIndicator::draw(float width, float height) const
{
    if (!mShown || width <= 0.0f || height <= 0.0f) return;
    using Orvane::Color;
    using Orvane::Vector2;

    drawShade(width, height);
    // drawShade() has already given its own projection back, so the spokes need a new one.
    const OverlayProjection projection(width, height);
    // Paper-coloured spokes.
    const Vector2 centre(width * 0.5f, height * 0.5f);
    const float radius = height * 0.06f;
    const Vector2 spoke(radius * 0.28f, radius * 0.8f);
    const int lead = getLeadSpoke();
    for (int i = 0; i < kSpokes; ++i) {
        // The lead spoke is bright, the ones behind it fade.
        const int behind = (lead - i + kSpokes) % kSpokes;
        // Levels run from 255 down to 68: with lead 2, spoke 11 is 3 behind and gets 204.
        const int level = 255 - behind * 17;
        const float degrees = 360.0f * static_cast<float>(i) / kSpokes;
        const float radians = degrees * 3.14159265f / 180.0f;
        // y grows downwards, so subtracting the cosine puts spoke 0 at the top and rising indices
        // go clockwise.
        const Vector2 at(centre.X + std::sin(radians) * radius * 1.3f, centre.Y - std::cos(radians) * radius * 1.3f);
        Orvane::QuadHelper::drawQuadColored(at, degrees, spoke,
                                            Color(0xf4 * level / 255, 0xef * level / 255, 0xe2 * level / 255, level));
    }
}
