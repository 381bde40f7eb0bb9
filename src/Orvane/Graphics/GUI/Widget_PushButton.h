#pragma once

#include <memory>
#include <string>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

class BitmapFont;

// The ordinary button: a texture, another one while pressed, and optionally
// a one-line text shrunk to fit. A normal button reports a press when the
// finger that pressed it is lifted inside it; a react-on-down button reports
// a press on every touch-down and a release when a finger lifts or slides
// off. Events: flag true for a press, false for a release.
class Widget_PushButton : public Widget {
public:
    // A text button: the text (already translated) in font, which is not owned.
    Widget_PushButton(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> normal,
                      std::shared_ptr<Texture> highlight, bool reactOnDown, std::string text, BitmapFont* font);
    // An image-only button: no highlight texture, no text.
    Widget_PushButton(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> texture, bool reactOnDown);

    // A null texture keeps the old texture rectangle.
    void setTexture(std::shared_ptr<Texture> texture);
    // Fits the text into the width less the padding; called after setText.
    void _resizeFont();

    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;

    const std::string& getText() const { return mText; }
    // Stores the text as shown; call _resizeFont afterwards.
    void setText(const std::string& text) { mText = text; }
    BitmapFont* getFont() const { return mFont; }
    float getTextScale() const { return mTextScale; }
    // A scale of its own (a pulsing button); _resizeFont fits it again.
    void setTextScale(float scale) { mTextScale = scale; }
    const Color& getTextColor() const { return mTextColor; }
    void setTextColor(const Color& color) { mTextColor = color; }
    const Color& getHighlightColor() const { return mHighlightColor; }
    void setHighlightColor(const Color& color) { mHighlightColor = color; }
    bool isHighlighted() const { return mHighlighted; }
    bool isReactOnDown() const { return mReactOnDown; }
    const std::shared_ptr<Texture>& getTexture() const { return mNormalTexture; }
    const std::shared_ptr<Texture>& getHighlightTexture() const { return mHighlightTexture; }

protected:
    // A button with a picture or a text; not one that acts while held
    // (react-on-down: a key of its own holds it), nor a bare touch area.
    bool takesKeyFocus() const override;

private:
    int mFingerId = -1; // the finger holding a normal button pressed
    std::shared_ptr<Texture> mNormalTexture;
    std::shared_ptr<Texture> mHighlightTexture;
    Rect mNormalRect;
    Rect mHighlightRect;
    bool mReactOnDown;
    bool mPressPending = false;
    bool mReleasePending = false;
    bool mHighlighted = false;
    float mTextPadding = 20.0f; // both sides together, screen units
    float mTextScale = 1.0f;
    BitmapFont* mFont = nullptr;
    std::string mText;
    Color mTextColor = Color::Black;
    Color mHighlightColor = Color(0.2f, 0.2f, 0.2f, 1.0f);
};

} // namespace Orvane
