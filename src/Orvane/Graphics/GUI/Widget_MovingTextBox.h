#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/TextLineInfo.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

class BitmapFont;

// A ticker: a queue of strings that scroll through the box one at a time,
// each entering at one edge and leaving at the opposite one, the queue
// starting over after its last string. The text is clipped to the box less
// its paddings. A tap (down and up while the box holds the finger) is
// reported with the flag set. y grows downward.
class Widget_MovingTextBox : public Widget {
public:
    enum MovementDirection : int {
        MOVE_LEFT = 0,
        MOVE_RIGHT = 1,
        MOVE_UP = 2,
        MOVE_DOWN = 3,
    };

    // The font is not owned; paddings in screen units; speed in screen units
    // per second.
    Widget_MovingTextBox(int id, const Vector2& pos, const Vector2& size, std::shared_ptr<Texture> background,
                         BitmapFont* font, MovementDirection direction, float paddingLeft, float paddingRight,
                         float paddingTop, float paddingBottom, float speed);

    // Appends a string measured at the text scale; the first string of an
    // empty queue starts moving from its starting place. Without a font the
    // string is kept unmeasured and never drawn.
    void addString(const std::string& text);
    // Empties the queue.
    void clearText();
    // The next string of the queue (the first after the last) starts moving.
    void advanceToNextString();

    // Move the text area with the box; unlike the base, the hit box stays.
    void setPosition(Vector2 pos) override;
    void setSize(Vector2 size) override;
    // A waiting tap stays.
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    const std::vector<TextLineInfo>& getStrings() const { return mStrings; }
    // The moving string's index in the queue, or -1 without one.
    int getCurrentStringIndex() const;
    // Where the moving string is drawn from the centre: x its middle, y its top.
    const Vector2& getTextOffset() const { return mTextOffset; }
    const Rect& getTextArea() const { return mTextArea; }
    const Color& getTextColor() const { return mTextColor; }
    void setTextColor(const Color& color) { mTextColor = color; }
    const Color& getBGColor() const { return mBGColor; }
    void setBGColor(const Color& color) { mBGColor = color; }
    float getTextScale() const { return mTextScale; }
    // Strings added from now on are measured at this scale.
    void setTextScale(float scale) { mTextScale = scale; }
    BitmapFont* getFont() const { return mFont; }
    MovementDirection getDirection() const { return mDirection; }
    float getSpeed() const { return mSpeed; }
    // left, right, top, bottom
    float getPadding(int side) const { return mPadding[side]; }
    const std::shared_ptr<Texture>& getBGTexture() const { return mBGTexture; }
    bool isHeld() const { return mFingerId != -1; }

private:
    static constexpr std::size_t kNoString = static_cast<std::size_t>(-1);

    void _updateTextArea();
    // Puts the current string just outside the edge it enters from.
    void _setStartPosition();

    std::shared_ptr<Texture> mBGTexture;
    Color mBGColor = Color::White;
    Rect mTextArea; // the clip of the text
    Vector2 mTextOffset;
    std::vector<TextLineInfo> mStrings;
    std::size_t mCurrent = kNoString;
    Color mTextColor = Color::Black;
    BitmapFont* mFont;
    float mPadding[4]; // left, right, top, bottom
    float mTextScale = 1.0f;
    MovementDirection mDirection;
    float mSpeed;
    int mFingerId = -1;   // the finger that holds the box
    bool mTouched = false; // a tap waits to be reported
};

} // namespace Orvane
