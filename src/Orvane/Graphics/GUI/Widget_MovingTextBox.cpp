/*
 * Scrolls one queued string at a time through a box and turns a finger's press and release into a
 * single report. mCurrent picks the string and mTextOffset holds its place relative to the box
 * centre; update moves that offset, tests it against the text area and goes on to the next string
 * once the current one is out. Drawing only reads this state. The touch side runs apart from the
 * scrolling: the finger methods set mFingerId and mTouched, and update hands a waiting tap over
 * and clears it.
 */
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"

#include <cstdio>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

Widget_MovingTextBox::Widget_MovingTextBox(int id, const Vector2& pos, const Vector2& size,
                                           std::shared_ptr<Texture> background, BitmapFont* font,
                                           MovementDirection direction, float paddingLeft, float paddingRight,
                                           float paddingTop, float paddingBottom, float speed)
    : Widget(id, WT_MOVING_TEXT_BOX, pos, size, WO_PORTRAIT_UP, 1),
      mBGTexture(std::move(background)),
      mFont(font),
      mPadding{paddingLeft, paddingRight, paddingTop, paddingBottom},
      mDirection(direction),
      mSpeed(speed)
{
    _updateTextArea();
}

void Widget_MovingTextBox::_updateTextArea()
{
    // Kept as a stored rectangle that both the leaving test and the clipping read, so whatever
    // changes the position or the size has to call this afterwards.
    mTextArea = Rect(mPosition.X - mSize.X * 0.5f + mPadding[0], mPosition.Y - mSize.Y * 0.5f + mPadding[2],
                     mSize.X - mPadding[0] - mPadding[1], mSize.Y - mPadding[2] - mPadding[3]);
}

void Widget_MovingTextBox::setPosition(Vector2 pos)
{
    // The text offset is relative to the centre, so the moving string travels with the box and
    // keeps its progress.
    mPosition = pos;
    _updateTextArea();
}

void Widget_MovingTextBox::setSize(Vector2 size)
{
    mSize = size;
    _updateTextArea();
}

int Widget_MovingTextBox::getCurrentStringIndex() const
{
    return mCurrent == kNoString ? -1 : static_cast<int>(mCurrent);
}

void Widget_MovingTextBox::addString(const std::string& text)
{
    const Vector2 size = mFont != nullptr ? mFont->measureString(text, mTextScale) : Vector2::Zero;
    mStrings.emplace_back(text, size);
    // Later strings just wait their turn: the one on its way keeps its index and its place.
    if (mStrings.size() == 1) {
        mCurrent = 0;
        _setStartPosition();
    }
}

void Widget_MovingTextBox::clearText()
{
    mStrings.clear();
    // Without this, update and drawMe would index into the emptied queue.
    mCurrent = kNoString;
}

void Widget_MovingTextBox::advanceToNextString()
{
    // _setStartPosition reads the current string's size, so it must not run on an empty queue.
    if (mStrings.empty()) {
        mCurrent = kNoString;
        return;
    }
    mCurrent = (mCurrent == kNoString || mCurrent + 1 >= mStrings.size()) ? 0 : mCurrent + 1;
    _setStartPosition();
}

void Widget_MovingTextBox::_setStartPosition()
{
    const Vector2& s = mStrings[mCurrent].mSize;
    // From the widget's full size, not the text area: the string starts just
    // outside the box.
    switch (mDirection) {
    // Box 200 wide, string 80 wide: the middle starts (200 + 80) / 2 = 140 right of the centre, so
    // the string's left end touches the box's right edge at 100. The y of minus half the height
    // centres the line, since y is its top.
    case MOVE_LEFT: mTextOffset = Vector2((mSize.X + s.X) * 0.5f, -s.Y * 0.5f); break;
    case MOVE_RIGHT: mTextOffset = Vector2(-(mSize.X + s.X) * 0.5f, -s.Y * 0.5f); break;
    case MOVE_UP: mTextOffset = Vector2(-s.X * 0.5f, (mSize.Y + s.Y) * 0.5f); break;
    case MOVE_DOWN: mTextOffset = Vector2(-s.X * 0.5f, -(mSize.Y + s.Y) * 0.5f); break;
    default: break;
    }
}

bool Widget_MovingTextBox::update(float dt, WidgetActionRet& ret)
{
    if (mCurrent != kNoString) {
        const Vector2& s = mStrings[mCurrent].mSize;
        const float step = dt * mSpeed;
        bool gone = false;
        switch (mDirection) {
        case MOVE_LEFT:
            mTextOffset.X -= step;
            // With the box centre at x 100 and a left padding of 10, the area starts at 10. The 80
            // wide string is gone once its middle is below -30, an offset below -130; from 140
            // that is 270 units, or 5.4 seconds at speed 50.
            gone = mPosition.X + mTextOffset.X + s.X * 0.5f < mTextArea.UpperLeft.X;
            break;
        case MOVE_RIGHT:
            mTextOffset.X += step;
            gone = mPosition.X + mTextOffset.X - s.X * 0.5f > mTextArea.UpperLeft.X + mTextArea.Size.X;
            break;
        case MOVE_UP:
            mTextOffset.Y -= step;
            gone = mPosition.Y + mTextOffset.Y + s.Y * 0.5f < mTextArea.UpperLeft.Y;
            break;
        case MOVE_DOWN:
            mTextOffset.Y += step;
            gone = mPosition.Y + mTextOffset.Y - s.Y * 0.5f > mTextArea.UpperLeft.Y + mTextArea.Size.Y;
            break;
        default: break;
        }
        if (gone) advanceToNextString(); // a queue of one restarts its string
    }
    // Outside the scrolling block, so a box with no strings still reports its taps. Taps that pile
    // up before one update give one report.
    if (!mTouched) return false;
    Log::debug("firing touch event");
    mTouched = false;
    ret.mFlag = true;
    return true;
}

void Widget_MovingTextBox::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const float angle = _getAngle();
    auto layer = static_cast<unsigned char>(mLayer);
    if (mBGTexture) {
        // Grey while a finger holds the box.
        const Color color = mFingerId == -1 ? mBGColor : Color(128, 128, 128, 255);
        batch.drawQuad(layer, mBGTexture, mPosition + offset * 2.0f, angle, mSize, color);
        ++layer;
    }
    // The background is already drawn by now, so a box without a font or strings still shows it.
    if (mFont == nullptr || mCurrent == kNoString) return;
    const Color color = mEnabled ? mTextColor : Color(0, 0, 0, 96);
    // The text does not move with the draw offset.
    batch.drawStringClipped(layer, mFont, mStrings[mCurrent].mText, mPosition + mTextOffset, mTextArea, angle,
                            mTextScale, color, SpriteBatch::JUSTIFY_CENTER);
}

void Widget_MovingTextBox::reset()
{
    // A release that arrives later for the dropped finger no longer matches the id and makes no
    // tap.
    mFingerId = -1;
}

bool Widget_MovingTextBox::acceptNewFingerDown(int fingerId, FingerInfo* /*finger*/)
{
    Log::debugf("MovinxBox::acceptfinger( %d )  mFingerId[%d]", fingerId, mFingerId);
    // One finger at a time: a second one is refused and the first keeps its hold.
    if (mFingerId != -1) return false;
    Log::debug("accepted.");
    mFingerId = fingerId;
    return true;
}

bool Widget_MovingTextBox::releaseFingerMoved(int fingerId, FingerInfo* /*finger*/)
{
    // True lets the finger go. The holder gets false, so moving about inside the box does not
    // spoil the tap.
    return fingerId != mFingerId;
}

bool Widget_MovingTextBox::releaseFingerStayed(int fingerId, FingerInfo* /*finger*/)
{
    return fingerId != mFingerId;
}

void Widget_MovingTextBox::releaseFingerUp(int fingerId, FingerInfo* /*finger*/)
{
    Log::debugf("MovinxBox::releaseFingerUp( %d )  mFingerId[%d]", fingerId, mFingerId);
    if (fingerId != mFingerId) return;
    Log::debug("setting touched flag!");
    mTouched = true;
    mFingerId = -1;
}

bool Widget_MovingTextBox::releaseFingerLeft(int fingerId, FingerInfo* /*finger*/)
{
    Log::debugf("MovinxBox::releaseFingerLeft( %d )  mFingerId[%d]", fingerId, mFingerId);
    if (fingerId != mFingerId) return false;
    Log::debug("released!");
    mFingerId = -1; // slid out: no tap
    return true;
}

void Widget_MovingTextBox::notifyFingerLost(int fingerId, FingerInfo* /*finger*/)
{
    // Frees the box for the next finger without setting mTouched, so a lost finger does not count
    // as a tap.
    if (fingerId == mFingerId) mFingerId = -1;
}

} // namespace Orvane
