/*
 * Runs a vertically scrolling icon grid whose input is recorded first and settled later. Finger
 * callbacks drag mScrollOffset directly, but a tap or a key press just leaves an index in
 * mTappedIcon, and a request to show an icon just sets the reveal fields. update then does the
 * timed work: it measures or coasts the velocity, springs the offset back, reports the waiting tap
 * and scrolls toward the icon to reveal. The offset is what _iconCentre, _iconFromPos and drawMe
 * share, so hit testing and drawing must keep the same cell arithmetic. Both work in the list's
 * unrotated frame, and the angle is applied outside them.
 */
#include "Orvane/Graphics/GUI/Widget_IconList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Orvane/Graphics/GUI/FingerInfo.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

const float kScrollBarWidth = 12.0f; // the track right of the list, screen units
const float kBGScrollBarRoom = 14.0f; // how far a background picture reaches over the scroll bar
const float kSpringTop = 1.0f; // the spring-back's upper limit of the offset

int atLeastOneIconPerRow(int iconsPerRow)
{
    if (iconsPerRow >= 1) return iconsPerRow;
    Log::warningf("an icon list with %d icons per row shows one per row", iconsPerRow);
    return 1;
}

} // namespace

// The rectangle is read from the member, since the parameter has already been moved from; this
// relies on mTexture being declared before mTexRect.
Widget_IconList::Icon::Icon(std::shared_ptr<Texture> texture, int id)
    : mTexture(std::move(texture)), mTexRect(_uvRectOf(mTexture)), mId(id)
{
}

// The base class is built before mIconsPerRow exists, so the size clamps the parameter itself with
// std::max, and the later helper call gives the same value and logs the warning once. The
// rectangles read the texture members, which must stay declared ahead of them.
Widget_IconList::Widget_IconList(int id, Vector2 centre, Vector2 iconSize, int iconsPerRow, int listHeight,
                                 int edgePadding, int iconPadding, std::shared_ptr<Texture> background,
                                 std::shared_ptr<Texture> scrollBar, std::shared_ptr<Texture> highlight)
    : Widget(id, WT_ICON_LIST, centre,
             _listSize(iconSize, std::max(iconsPerRow, 1), listHeight, edgePadding, iconPadding), WO_PORTRAIT_UP, 1),
      mIconsPerRow(atLeastOneIconPerRow(iconsPerRow)),
      mEdgePadding(edgePadding),
      mIconPadding(iconPadding),
      mIconSize(iconSize),
      mBGTexture(std::move(background)),
      mScrollBarTexture(std::move(scrollBar)),
      mHighlightTexture(std::move(highlight)),
      mBGRect(_uvRectOf(mBGTexture)),
      mScrollBarRect(_uvRectOf(mScrollBarTexture)),
      mHighlightRect(_uvRectOf(mHighlightTexture))
{
}

Vector2 Widget_IconList::_listSize(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding,
                                   int iconPadding)
{
    // Gaps lie between icons, so there is one fewer than icons: 4 icons of 64 with edge 10 and gap
    // 8 give 20 + 256 + 24 = 300.
    const float width = 2.0f * static_cast<float>(edgePadding) + static_cast<float>(iconsPerRow) * iconSize.X +
                        static_cast<float>(iconsPerRow - 1) * static_cast<float>(iconPadding);
    return Vector2(width, static_cast<float>(listHeight));
}

// With 4 icons per row, 8 icons give 2.999 and so 2 rows, while 9 give 3.249 and so 3.
int Widget_IconList::getRowCount() const
{
    // A whole quotient stays; anything more rounds up.
    return _toInt(static_cast<float>(mIcons.size()) / static_cast<float>(mIconsPerRow) + 0.999f);
}

void Widget_IconList::addIcon(std::shared_ptr<Texture> texture, int id)
{
    mIcons.emplace_back(std::move(texture), id);
    // A gap is counted after every row, the last included. 5 rows of 64 + 8 make 360; a list 220
    // high with edge 10 shows 200, so mMinScroll becomes -160, and there the last row ends 8 above
    // the inner bottom edge.
    const float content = static_cast<float>(getRowCount()) * (static_cast<float>(mIconPadding) + mIconSize.Y);
    const float visible = mSize.Y - 2.0f * static_cast<float>(mEdgePadding);
    mMinScroll = visible < content ? visible - content : 0.0f;
}

void Widget_IconList::setIconTexture(int id, const std::shared_ptr<Texture>& texture)
{
    // The loop goes on after a match because ids may repeat. The whole entry is rebuilt so that
    // the texture rectangle changes with the picture.
    for (Icon& icon : mIcons) {
        if (icon.mId == id) icon = Icon(texture, id);
    }
}

// The selection is set directly, not through mTappedIcon, so update reports no event for it. A tap
// still waiting replaces this selection at the next update.
void Widget_IconList::selectIconWithID(int id)
{
    for (std::size_t i = 0; i < mIcons.size(); ++i) {
        if (mIcons[i].mId != id) continue;
        mSelectedIcon = static_cast<int>(i);
        _reveal(mSelectedIcon);
        return;
    }
}

// Just leaves the request; update scrolls a step at a time until the icon fits, and a new finger
// on the list cancels it.
void Widget_IconList::_reveal(int index)
{
    mRevealIcon = index;
    mRevealSelection = true;
}

// Moves mKeyIcon alone; the selection stays until keyPress. A next of -1 means the grid ends in
// that direction, and false is returned with nothing changed.
bool Widget_IconList::keyMove(KeyMove move)
{
    const int count = static_cast<int>(mIcons.size());
    if (mKeyIcon < 0 || mKeyIcon >= count) return false;
    const int column = mKeyIcon % mIconsPerRow;
    int next = -1;
    switch (move) {
    case KeyMove::Left: next = column > 0 ? mKeyIcon - 1 : -1; break;
    case KeyMove::Right: next = column + 1 < mIconsPerRow && mKeyIcon + 1 < count ? mKeyIcon + 1 : -1; break;
    case KeyMove::Up: next = mKeyIcon >= mIconsPerRow ? mKeyIcon - mIconsPerRow : -1; break;
    // With 10 icons, 4 per row, Down from icon 7 aims at 11 and lands on 9; from icon 8, already
    // in the last row, it leaves the grid.
    case KeyMove::Down:
        // Into a shorter last row: its last icon.
        if (mKeyIcon / mIconsPerRow + 1 < getRowCount()) next = std::min(mKeyIcon + mIconsPerRow, count - 1);
        break;
    }
    if (next < 0) return false;
    mKeyIcon = next;
    _reveal(mKeyIcon);
    return true;
}

// An empty list leaves index 0 here, which is why the other users of mKeyIcon check it against the
// icon count.
void Widget_IconList::keyFocusEntered()
{
    mKeyIcon = mSelectedIcon >= 0 && mSelectedIcon < static_cast<int>(mIcons.size()) ? mSelectedIcon : 0;
    _reveal(mKeyIcon);
}

// Takes the same route as a lifted finger: update reports the icon and makes it the selected one.
bool Widget_IconList::keyPress()
{
    if (mKeyIcon < 0 || mKeyIcon >= static_cast<int>(mIcons.size())) return false;
    mTappedIcon = mKeyIcon;
    return true;
}

AABB Widget_IconList::getKeyFocusBox() const
{
    if (mKeyIcon < 0 || mKeyIcon >= static_cast<int>(mIcons.size())) return mAABB;
    const Vector2 centre =
        mPosition + VectorTools::rotateVector(_iconCentre(mKeyIcon), _getOrientationAngle() * kDegreesToRadians);
    const Vector2 half = mIconSize * 0.5f;
    // Kept within the visible part while it scrolls into view.
    const float e = static_cast<float>(mEdgePadding);
    const Vector2 inner = mSize * 0.5f - Vector2(e, e);
    const Vector2 low = mPosition - inner + half, high = mPosition + inner - half;
    // An icon larger than the visible part puts low beyond high, and std::clamp needs ordered
    // bounds, hence the min and max.
    const Vector2 clamped(std::clamp(centre.X, std::min(low.X, high.X), std::max(low.X, high.X)),
                          std::clamp(centre.Y, std::min(low.Y, high.Y), std::max(low.Y, high.Y)));
    return AABB(clamped - half, clamped + half);
}

int Widget_IconList::_iconFromPos(const Vector2& p) const
{
    const float e = static_cast<float>(mEdgePadding);
    const float cellW = static_cast<float>(mIconPadding) + mIconSize.X;
    const float cellH = static_cast<float>(mIconPadding) + mIconSize.Y;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes before the divisions below.
    if (!(cellW > 0.0f) || !(cellH > 0.0f)) return -1;
    const float top = mScrollOffset - mSize.Y * 0.5f;
    const float left = -mSize.X * 0.5f;
    // Toward zero: the gap after an icon belongs to that icon's cell.
    const int row = _toInt((p.Y - (top + e)) / cellH);
    // Truncation also turns a point less than one cell before the grid into 0, so the left margin
    // counts as the first column.
    const int column = _toInt((p.X - (left + e)) / cellW);
    // Beside the grid is no icon, not one of the neighbouring row.
    if (column < 0 || column >= mIconsPerRow) return -1;
    // The column is below mIconsPerRow here, so a negative row always gives a negative index. Row
    // 2, column 1 with 4 per row is icon 9; an unfilled place in the last row falls past the count
    // and gives -1.
    const long index = static_cast<long>(mIconsPerRow) * row + column;
    if (index < 0 || index >= static_cast<long>(mIcons.size())) return -1;
    return static_cast<int>(index);
}

// The forward counterpart of _iconFromPos; change both together. In a list 300 wide with edge 10,
// icons of 64 and gap 8, column 1 is centred at -150 + 10 + 32 + 72 = -36.
Vector2 Widget_IconList::_iconCentre(int index) const
{
    const int column = index % mIconsPerRow;
    const int row = index / mIconsPerRow;
    const float e = static_cast<float>(mEdgePadding);
    const float g = static_cast<float>(mIconPadding);
    return Vector2(-mSize.X * 0.5f + e + mIconSize.X * 0.5f + static_cast<float>(column) * (mIconSize.X + g),
                   mScrollOffset - mSize.Y * 0.5f + e + mIconSize.Y * 0.5f + static_cast<float>(row) * (mIconSize.Y + g));
}

void Widget_IconList::_updateFinger()
{
    if (mFinger == nullptr) return;
    // The widget's "down" on the screen.
    const Vector2 axis = VectorTools::rotateVector(Vector2(0.0f, 1.0f), _getOrientationAngle() * kDegreesToRadians);
    // Only the part of the movement along the list's own vertical counts, so a sideways drag does
    // not scroll, even when the widget is turned.
    const float d = (mFinger->mPosition - mFinger->mLastPosition).dot(axis);
    mLastDrag = d;
    // From offset 10 a drag of 8 would reach 18 but stops at 14; a drag of -4 leads back toward
    // the grid and counts in full, giving 6. With mMinScroll at -160, a drag of -20 from there
    // moves just 1 unit.
    const float n = mScrollOffset + d;
    // Pulled further past an end, the whole step meets resistance: half at
    // the top, a twentieth at the bottom.
    if (n > 0.0f && mScrollOffset < n) {
        mScrollOffset += 0.5f * d;
    } else if (n < mMinScroll && mScrollOffset > n) {
        mScrollOffset += 0.05f * d;
    } else {
        mScrollOffset = n;
    }
}

// A pressed icon may stay behind; the next acceptNewFingerDown overwrites it.
void Widget_IconList::reset()
{
    mFinger = nullptr;
}

// Returns true when ret holds a report, which happens for at most one tap per call.
bool Widget_IconList::update(float dt, WidgetActionRet& ret)
{
    if (mFinger != nullptr) {
        // A frame without time measures no velocity: the last one stands.
        if (dt > 0.0f) mScrollVelocity = mLastDrag / dt;
    } else {
        // Coasts with the velocity left from the last held frame: 600 becomes 540, then 486. The
        // spring follows in the same update, so it also corrects what this step overshoots.
        mScrollOffset += dt * mScrollVelocity;
        mScrollVelocity *= mDamping; // once per update, whatever dt is
        float gap = 0.0f;
        if (mScrollOffset > kSpringTop) {
            gap = kSpringTop - mScrollOffset;
        } else if (mScrollOffset < mMinScroll) {
            gap = mMinScroll - mScrollOffset;
        }
        // Half way back while 4 units or more away, then onto the limit.
        if (std::fabs(std::trunc(gap)) > 3.0f) gap *= 0.5f;
        mScrollOffset += gap;
    }

    if (mTappedIcon != -1) {
        ret.mFlag = true;
        // The index needs no check: it comes from _iconFromPos or from keyPress, which both test
        // the range, and icons are only ever appended.
        ret.mInt = mIcons[static_cast<std::size_t>(mTappedIcon)].mId;
        mSelectedIcon = mTappedIcon;
        mTappedIcon = -1;
        return true;
    }
    // Reached when no tap was reported; a reveal under way waits out that one update.
    if (mRevealSelection && mRevealIcon >= 0 && mRevealIcon < static_cast<int>(mIcons.size())) {
        const float e = static_cast<float>(mEdgePadding);
        const float innerTop = -mSize.Y * 0.5f + e;
        const float innerBottom = mSize.Y * 0.5f - e;
        const Vector2 c = _iconCentre(mRevealIcon);
        const float top = c.Y - mIconSize.Y * 0.5f;
        const float bottom = c.Y + mIconSize.Y * 0.5f;
        if (top >= innerTop && bottom <= innerBottom) {
            mRevealSelection = false;
        } else {
            // Two icon heights per second, the grid moving down when the icon is above.
            mScrollOffset += (top < innerTop ? 2.0f : -2.0f) * mIconSize.Y * dt;
        }
    }
    return false;
}

bool Widget_IconList::acceptNewFingerDown(int /*fingerId*/, FingerInfo* finger)
{
    if (mFinger != nullptr) return false;
    mFinger = finger;
    const Vector2 p = VectorTools::rotateVector(finger->mPosition - mPosition,
                                                -_getOrientationAngle() * kDegreesToRadians);
    // Looked up before _updateFinger, which may shift the grid under the finger.
    mPressedIcon = _iconFromPos(p);
    _updateFinger();
    mRevealSelection = false; // touching the list stops the reveal
    return true;
}

// A finger sliding in from outside is refused, so scrolling starts with a finger that lands on the
// list.
bool Widget_IconList::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget_IconList::releaseFingerMoved(int /*fingerId*/, FingerInfo* /*finger*/)
{
    mPressedIcon = -1; // any movement cancels the tap
    _updateFinger();
    return false;
}

bool Widget_IconList::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    _updateFinger();
    return false;
}

void Widget_IconList::releaseFingerUp(int /*fingerId*/, FingerInfo* /*finger*/)
{
    // The test keeps an earlier tap that still waits for its report from being wiped by the end of
    // a drag.
    if (mPressedIcon != -1) mTappedIcon = mPressedIcon;
    mPressedIcon = -1;
    mFinger = nullptr;
}

bool Widget_IconList::releaseFingerLeft(int /*fingerId*/, FingerInfo* /*finger*/)
{
    // No tap is recorded, but the velocity stays, so a drag that runs off the list still coasts.
    mFinger = nullptr;
    return true;
}

void Widget_IconList::notifyFingerLost(int /*fingerId*/, FingerInfo* /*finger*/)
{
    // The pointer is not owned, so it must not be kept once the finger is lost.
    mFinger = nullptr;
}

void Widget_IconList::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const Vector2 c = mPosition + offset;
    const float w = mSize.X;
    const float h = mSize.Y;
    const float e = static_cast<float>(mEdgePadding);
    const float g = static_cast<float>(mIconPadding);
    const float angle = _getAngle();
    const float radians = angle * kDegreesToRadians;
    const auto layer = static_cast<unsigned char>(mLayer);
    const Color shade(0.0f, 0.0f, 0.0f, 0.6f);

    // The untextured quads are drawn at once, so whatever the batch draws
    // later in the frame covers them. The background box, the clip and the
    // scroll bar follow the screen's axes; only the icons follow the angle.
    if (mBGTexture) {
        const AABB box(Vector2(c.X - w * 0.5f - e, c.Y - h * 0.5f - e),
                       Vector2(c.X + w * 0.5f + e + kBGScrollBarRoom, c.Y + h * 0.5f + e));
        batch.drawQuad(layer, mBGTexture, box.getCenter(), angle, box.getSize(), mBGRect, Color::White);
    } else {
        QuadHelper::drawQuadColored(c, angle, mSize, shade);
    }

    const AABB clip(Vector2(c.X - w * 0.5f + e, c.Y - h * 0.5f + e), Vector2(c.X + w * 0.5f - e, c.Y + h * 0.5f - e));
    for (std::size_t i = 0; i < mIcons.size(); ++i) {
        const Icon& icon = mIcons[i];
        const Vector2 centre = _iconCentre(static_cast<int>(i));
        AABB box(c + centre - mIconSize * 0.5f, c + centre + mIconSize * 0.5f);
        if (!box.intersects(clip)) continue;

        // Cut at the top and bottom edges, the texture rectangle with it.
        Rect rect = icon.mTexRect;
        // An icon 64 high reaching 16 above the clip loses a quarter: its texture rectangle starts
        // a quarter lower and keeps three quarters of its height, so the picture is cut and not
        // squeezed.
        if (box.Min.Y < clip.Min.Y) {
            const float f = (clip.Min.Y - box.Min.Y) / mIconSize.Y;
            rect.UpperLeft.Y += f * rect.Size.Y;
            rect.Size.Y *= 1.0f - f;
            box.Min.Y = clip.Min.Y;
        }
        if (box.Max.Y > clip.Max.Y) {
            // Measured again because the top may already be cut, as happens with an icon taller
            // than the clip; the share must refer to what is left.
            const float boxHeight = box.Max.Y - box.Min.Y;
            rect.Size.Y *= (clip.Max.Y - box.Min.Y) / boxHeight;
            box.Max.Y = clip.Max.Y;
        }
        const Vector2 size = box.getSize();
        const Vector2 placed = c + VectorTools::rotateVector(box.getCenter() - c, radians);

        if (static_cast<int>(i) == mSelectedIcon) {
            // The frame follows the cut size, so the highlight shrinks with a partly hidden icon.
            const Vector2 frame = size + Vector2(2.0f * g, 2.0f * g);
            if (mHighlightTexture) {
                batch.drawQuad(layer, mHighlightTexture, placed, angle, frame, mHighlightRect, Color::Red);
            } else {
                QuadHelper::drawQuadColored(placed, angle, frame, Color::Red);
            }
        }
        // One layer above the list; layer 255 wraps to 0.
        batch.drawQuad(static_cast<unsigned char>(layer + 1), icon.mTexture, placed, angle, size, rect, Color::White);
    }

    const Vector2 track(c.X + w * 0.5f + kScrollBarWidth * 0.5f, c.Y);
    if (!mBGTexture) QuadHelper::drawQuadColored(track, angle, Vector2(kScrollBarWidth, h), shade);

    const float visible = h - 2.0f * e;
    // The thumb takes the same share of the track as the visible part takes of the content. With
    // 200 visible and mMinScroll -160 the span is 360, the thumb about 111 and the free way about
    // 89.
    const float span = std::fabs(std::trunc(mMinScroll)) + visible;
    const float thumbHeight = span > 0.0f ? visible * visible / span : 0.0f;
    const float free = visible - thumbHeight;
    // With nothing to scroll the thumb fills the track and stays put.
    const float t = mMinScroll != 0.0f ? mScrollOffset / mMinScroll : 0.0f;
    // Offset 0 puts the thumb at the top and mMinScroll at the bottom; the clamp holds it in the
    // track while the list is pulled past an end. The absolute values keep the bounds ordered when
    // the free way is negative, as with edges wider than the list is high.
    const float thumbOffset = std::clamp((t - 0.5f) * free, -std::abs(free) * 0.5f, std::abs(free) * 0.5f);
    const Vector2 thumbCentre(track.X, track.Y + thumbOffset);
    const Vector2 thumbSize(kScrollBarWidth - 6.0f, std::trunc(thumbHeight));
    if (mScrollBarTexture) {
        batch.drawQuad(layer, mScrollBarTexture, thumbCentre, angle, thumbSize, mScrollBarRect, Color::White);
    } else {
        QuadHelper::drawQuadColored(thumbCentre, angle, thumbSize, Color::White);
    }
    Widget::drawMe(batch, offset);
}

} // namespace Orvane
