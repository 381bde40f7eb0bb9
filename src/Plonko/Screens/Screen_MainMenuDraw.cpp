// The main menu's look over the block menu: the help graphics in the menu's
// world, then in screen pixels the captions and progress of the blocks, the
// widgets, the letterbox bars and the drag hint's finger.
#include <algorithm>
#include <cmath>

#include <GLES/gl.h>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/Screen_MainMenu.h"

namespace Plonko {

using Orvane::Color;
using Orvane::SpriteBatch;
using Orvane::Vector2;

namespace {

const Color kWhite(255, 255, 255, 255);
const Color kBlack(0, 0, 0, 255);

} // namespace

// The base draws the layer first, so on layer 1 the help graphics and captions come after the
// blocks and ropes. Other layers end with the base's drawing.
void Screen_MainMenu::draw(int layer)
{
    Screen_MenuBase::draw(layer);
    if (layer != 1) return;
    // The help graphics are placed in world units, so the camera's projection must be in force
    // until their flush.
    _setupMatrices();
    mSpriteBatch.start(SpriteBatch::BM_LAYERED);
    _drawHelpGraphics();
    // The batch holds its quads until it is flushed. They have to go out before _drawFG switches
    // to pixels, or world positions would be taken for pixel positions.
    mSpriteBatch.flush();
    mSpriteBatch.start(SpriteBatch::BM_LAYERED);
    _drawFG();
    mSpriteBatch.flush();
}

// One index i runs through the parallel tables of QuivoConstant and through mStoryFGCurves, so a
// new help graphic needs an entry in each of them and a higher kHelpGraphicCount. The picture is
// queued on layer 1 and its moving element on layer 2, above it.
void Screen_MainMenu::_drawHelpGraphics()
{
    using namespace QuivoConstant;
    for (int i = 0; i < kHelpGraphicCount; ++i) {
        const Vector2 position = MenuHelpGraphicPositions[i];
        // The picture's own box decides for the whole graphic: when it is out of view, the strip
        // and the moving element are skipped with it.
        if (!Orvane::AABB::around(position, MenuHelpGraphicSizes[i]).intersects(mViewAABB)) continue;
        if (MenuHelpGraphicHasBGElement[i]) {
            // The strip scrolls by its texture window, so it wraps instead of
            // stopping at its edge; it lies under the picture and is drawn now.
            if (auto strip = loadTexture(MenuHelpGraphicBGNames[i])) {
                // The window stays one texture wide and high and only its corner moves. At a speed
                // of 0.1 it starts at 2.5 after 25 seconds, which under GL_REPEAT looks the same
                // as 0.5.
                const Vector2 scroll = MenuHelpGraphicBGScrollSpeeds[i] * mHelpGraphicTime;
                Orvane::QuadHelper::drawQuad(strip->getGLName(), position + MenuHelpGraphicBGBaseOffsets[i], 0.0f,
                                             MenuHelpGraphicBGSizes[i], Orvane::Rect(scroll.X, scroll.Y, 1.0f, 1.0f),
                                             kWhite, GL_REPEAT);
            }
        }
        if (auto picture = loadTexture(DesktopVariant::picture(MenuHelpGraphicNames[i])))
            mSpriteBatch.drawQuad(1, picture, position, 0.0f, MenuHelpGraphicSizes[i], kWhite);
        if (MenuHelpGraphicHasFGElement[i]) {
            const StoryFGCurveSet& curves = mStoryFGCurves[i];
            // The curves give a displacement from the element's base offset, not a position, and
            // the three are read at the same time so that path and turn stay in step.
            const Vector2 offset(curves.x.Evaluate(mHelpGraphicTime), curves.y.Evaluate(mHelpGraphicTime));
            if (auto element = loadTexture(MenuHelpGraphicFGNames[i])) {
                mSpriteBatch.drawQuad(2, element, position + MenuHelpGraphicFGBaseOffsets[i] + offset,
                                      curves.angle.Evaluate(mHelpGraphicTime), MenuHelpGraphicFGSizes[i], kWhite);
            }
        }
    }
}

// Works in screen pixels throughout: what hangs on a block is converted with _worldToScreen and
// its relatives. The column number goes along with the block because a caption block finds its
// text by column.
void Screen_MainMenu::_drawFG()
{
    setScreenProjection();
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        for (MenuBlock* block : mColumns[c]) _drawBlockOverlay(block, c);
    }
    mWidgetMgr->drawAll(mSpriteBatch);
    if (mLetterboxAlpha > 0) {
        // The cast needs a value that fits a byte; _updateLetterbox keeps mLetterboxAlpha between
        // 0 and kLetterboxMaxAlpha.
        const Color bar(0, 0, 0, static_cast<unsigned char>(mLetterboxAlpha));
        // Each bar is 4% of the screen high and is placed by its centre, so centres at 2% and 98%
        // put the bars flush with the top and bottom edges. On a screen 640 pixels high they cover
        // 0 to 25.6 and 614.4 to 640.
        const Vector2 size = Orvane::ScreenCoord(Vector2(1.0f, 0.04f), Vector2()).toScreen();
        for (float y : {0.02f, 0.98f}) {
            Orvane::QuadHelper::drawQuadColored(Orvane::ScreenCoord(Vector2(0.5f, y), Vector2()).toScreen(), 0.0f,
                                                size, bar);
        }
    }
    _drawFinger();
}

// Picks the look by the block's mID: help caption, pack or progress card, social button, or a
// plain centred caption. Scales come from world sizes, so the text grows and shrinks with the
// camera's zoom. The variable size is filled in by the scale helper and must be read after it,
// since the strings are placed by their top left corner.
void Screen_MainMenu::_drawBlockOverlay(MenuBlock* block, std::size_t column)
{
    Orvane::BitmapFont* font = Orvane::FontManager::getInstancePtr()->getFont("normal");
    if (font == nullptr) return;
    const float angle = screenAngleDegrees(block);
    Vector2 size;

    // Handled before the view test below because the text stands at MenuHelpTextPositions, not on
    // the block: the block's box says nothing about whether the text is in view.
    if (block->mID == BA_CAPTION) {
        // Only the help graphics have captions: one further right draws none.
        if (column >= static_cast<std::size_t>(kHelpGraphicCount)) return;
        std::string text = DesktopVariant::text(QuivoConstant::MenuHelpText[column]);
        // An empty table entry means no caption, whatever the variant lookup returned for it.
        if (QuivoConstant::MenuHelpText[column].empty()) text.clear();
        const float scale = _calcTextScaleForWorldSize(0.07f, 28.8f, font, text, size);
        mSpriteBatch.drawString(2, font, text, _worldToScreen(QuivoConstant::MenuHelpTextPositions[column]) - size * 0.5f,
                                0.0f, scale, kBlack, SpriteBatch::JUSTIFY_LEFT);
        return;
    }
    if (!block->mAABB.intersects(mViewAABB)) return;

    std::string caption = block->mText;
    if (block->mID == BA_LEVEL_PACK || block->mID == BA_PROGRESS) {
        auto found = mLevelPackInfo.find(block);
        // A locked pack's block is dimmed dark: its caption is written in white to stay legible.
        const bool locked = found != mLevelPackInfo.end() && found->second.locked;
        const float scale = _calcTextScaleForWorldSize(0.09f, 18.72f, font, caption, size);
        // A pack's caption leaves the right of its card to the lock; the
        // progress card has no lock, so its caption is centred as a plain block's.
        const Vector2 captionAt = block->mID == BA_PROGRESS ? Vector2(0.1f, 0.42f) : Vector2(-2.4f, 0.84f);
        mSpriteBatch.drawString(2, font, caption, _blockPointToScreen(block, captionAt) - size * 0.5f, angle, scale,
                                locked ? kWhite : kBlack, SpriteBatch::JUSTIFY_LEFT);
        // A block without an entry in mLevelPackInfo keeps its caption but gets no lock and no
        // counts.
        if (found == mLevelPackInfo.end()) return;
        const LevelListBlockInfo& info = found->second;
        if (info.locked) {
            if (mLockIcon) {
                mSpriteBatch.drawQuad(3, mLockIcon, _blockPointToScreen(block, Vector2(7.2f, 0.0f)), angle,
                                      _worldSizeToScreenSize(Vector2(3.36f, 3.36f)), kWhite);
            }
            std::string required = std::to_string(info.starsRequired);
            const float scale2 = _calcTextScaleForWorldSize(0.1f, 6.0f, font, required, size);
            mSpriteBatch.drawString(2, font, required,
                                    _blockPointToScreen(block, Vector2(9.6f, 0.42f)) - size * 0.5f, angle, scale2,
                                    Color::Yellow, SpriteBatch::JUSTIFY_LEFT);
            // A locked pack shows what it costs instead of what has been achieved, so the progress
            // lines below are for open packs and the progress card.
            return;
        }
        // The total allows three stars a level: 20 levels give "/60".
        _drawProgressLine(std::to_string(info.starCount) + "/" + std::to_string(3 * info.levelCount),
                          Vector2(11.52f, -0.42f), block, mStarIcon, 1.3f);
        // With a count of 0 the second line is left out altogether. Block offsets run y up, so
        // 1.05 puts it above the star line at -0.42.
        if (info.secretCount > 0) {
            _drawProgressLine(std::to_string(info.secretCount) + "/" + std::to_string(info.levelCount),
                              Vector2(11.52f, 1.05f), block, mSecretIcon, 1.2f);
        }
        return;
    }
    if (block->mID == BA_SOCIAL_PAGE || block->mID == BA_SOCIAL_LOGOUT) {
        // Logo, a gap and the caption, centred together on the block.
        const float scale = _calcTextScaleForWorldSize(0.09f, 19.2f, font, caption, size);
        // For a caption 10 units wide the row is 10 + 0.84 + 3.8 = 14.64, so half is 7.32: the
        // logo covers -7.32 to -3.52 and the text runs from -2.68 to 7.32. The logo's room is kept
        // even when its texture is absent.
        const float half = (_screenToWorldSize(size).X + 0.84f + 3.8f) * 0.5f;
        if (mSocialLogo) {
            mSpriteBatch.drawQuad(3, mSocialLogo, _blockPointToScreen(block, Vector2(-half + 1.9f, 0.0f)), angle,
                                  _worldSizeToScreenSize(Vector2(3.8f, 3.8f)), kWhite);
        }
        // 4.64 is the logo's width plus the gap, 3.8 + 0.84. The point is the middle of the text's
        // left edge, so only half the height is taken off below.
        const Vector2 left = _blockPointToScreen(block, Vector2(-half + 4.64f, 0.0f));
        mSpriteBatch.drawString(3, font, caption, Vector2(left.X, left.Y - size.Y * 0.5f), angle, scale, kBlack,
                                SpriteBatch::JUSTIFY_LEFT);
        return;
    }
    const float scale = _calcTextScaleForWorldSize(0.1f, 21.6f, font, caption, size);
    mSpriteBatch.drawString(3, font, caption, _blockPointToScreen(block, Vector2(0.1f, 0.42f)) - size * 0.5f, angle,
                            scale, kBlack, SpriteBatch::JUSTIFY_LEFT);
}

// Draws one right-aligned count with its icon to the left. The font is used without a test because
// _drawBlockOverlay, the caller, has already returned when there is none.
void Screen_MainMenu::_drawProgressLine(const std::string& text, Vector2 anchor, const MenuBlock* block,
                                        const std::shared_ptr<Orvane::Texture>& icon, float iconSize)
{
    Orvane::BitmapFont* font = Orvane::FontManager::getInstancePtr()->getFont("normal");
    std::string line = text;
    Vector2 size;
    const float scale = _calcTextScaleForWorldSize(0.05f, 12.0f, font, line, size);
    // The text's right edge and top sit on the anchor.
    const Vector2 corner = _blockPointToScreen(block, anchor);
    const Vector2 topLeft(corner.X - size.X, corner.Y);
    const float angle = screenAngleDegrees(block);
    mSpriteBatch.drawString(2, font, line, topLeft, angle, scale, kBlack, SpriteBatch::JUSTIFY_LEFT);
    if (icon) {
        // Measured from the text's left edge, so the icon moves with the length of the count. With
        // a size of 1.3 it ends 0.15 units short of the text: 0.8 minus half of 1.3.
        const Vector2 iconCentre(topLeft.X - _worldSizeToScreenSize(Vector2(0.8f, 0.0f)).X, topLeft.Y + 0.6f * size.Y);
        mSpriteBatch.drawQuad(3, icon, iconCentre, 0.0f, _worldSizeToScreenSize(Vector2(iconSize, iconSize)), kWhite);
    }
}

// Drawn only while the hint is on and touches are accepted, so it does not show during the
// letterbox presentations. _updateFingerHint runs the timer that the two curves are read at.
void Screen_MainMenu::_drawFinger()
{
    if (!mShowFingerHint || !mInputEnabled) return;
    auto finger = loadTexture("Content/Textures/finger.png");
    if (!finger) return;
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    const float fx = mFingerCurveX.Evaluate(mFingerHintTimer);
    const float fy = mFingerCurveY.Evaluate(mFingerHintTimer);
    const float exactWidth = 0.25f * screen.X;
    const float width = static_cast<float>(static_cast<int>(exactWidth));
    // The screen's width cancels out, leaving three quarters of its height: 960 by 640 gives a
    // picture of 240 by 480. Both sizes are cut to whole pixels.
    const float height = static_cast<float>(static_cast<int>(3.0f * exactWidth / (screen.X / screen.Y)));
    // The curve gives the middle of the picture's top edge; half the height in pixels is added to
    // reach its centre.
    const Vector2 exact = Orvane::ScreenCoord(Vector2(fx, fy), Vector2(0.0f, height * 0.5f)).toScreen();
    const Vector2 centre(static_cast<float>(static_cast<int>(exact.X)), static_cast<float>(static_cast<int>(exact.Y)));
    // The hint shows the swipe over the story; it never lies over a button
    // (it would hide the very blocks the player is to find).
    if (_coversAButton(Orvane::AABB::around(centre, Vector2(width, height)))) return;
    mSpriteBatch.drawQuad(3, finger, centre, 0.0f, Vector2(width, height), kWhite);
}

// Tests the finger's box against the blocks that can be tapped and the visible push buttons.
// Touching one of them is enough to hide the hint for this frame; nothing is remembered, so it
// returns when the way is clear.
bool Screen_MainMenu::_coversAButton(const Orvane::AABB& screenBox) const
{
    // Only what is on the screen counts: the finger runs off its bottom edge.
    Orvane::AABB shown;
    shown.expandToInclude(Vector2(std::max(screenBox.Min.X, 0.0f), std::max(screenBox.Min.Y, 0.0f)));
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    shown.expandToInclude(Vector2(std::min(screenBox.Max.X, screen.X), std::min(screenBox.Max.Y, screen.Y)));
    for (const auto& column : mColumns) {
        for (const MenuBlock* block : column) {
            if (block->mID == BA_DECORATION || block->mID == MenuBlock::HeaderID || block->mID == BA_CAPTION) continue;
            Orvane::AABB onScreen;
            // The world runs y up and the screen y down, so Min and Max swap their vertical order
            // on conversion. Including both corners in a fresh box puts them in order again.
            onScreen.expandToInclude(_worldToScreen(block->mAABB.Min));
            onScreen.expandToInclude(_worldToScreen(block->mAABB.Max));
            if (onScreen.intersects(shown)) return true;
        }
    }
    for (const Orvane::Widget* widget : mWidgetMgr->getWidgetsInOrder()) {
        // Other widgets, such as the ticker's text box, and buttons that are hidden do not hold
        // the finger back.
        if (widget->isVisible() && dynamic_cast<const Orvane::Widget_PushButton*>(widget) != nullptr &&
            widget->getAABB().intersects(shown)) {
            return true;
        }
    }
    return false;
}

} // namespace Plonko
