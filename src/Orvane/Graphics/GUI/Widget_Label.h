#pragma once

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

// A background picture and lines of text inside a box. The text is drawn at
// scale 1, or shrunk so that the widest and the tallest line fit the box less
// the padding on every side, and aligned inside the box. Takes no fingers and
// reports nothing. y grows downward.
class Widget_Label : public Widget {
public:
    enum VAlign : int { VALIGN_TOP = 0, VALIGN_CENTER = 1, VALIGN_BOTTOM = 2 };
    enum HAlign : int { HALIGN_LEFT = 0, HALIGN_CENTER = 1, HALIGN_RIGHT = 2 };

    // A text label; a non-empty text becomes the first line. The font is not
    // owned; padding in screen units.
    Widget_Label(int id, const Vector2& pos, const Vector2& size, std::shared_ptr<Texture> background,
                 const std::string& text, BitmapFont* font, float textPadding, VAlign vAlign, HAlign hAlign);
    // A background-only label: no font, padding 0, centred.
    Widget_Label(int id, const Vector2& pos, const Vector2& size, std::shared_ptr<Texture> background);

    // Appends a line measured with the font, then fits and places the text.
    // Without a font the line is kept unmeasured and never drawn.
    void addTextLine(const std::string& text);
    // Removes every line; the scale goes back to 1, the placement stays.
    void clearText();
    // An empty pointer keeps the old texture rectangle.
    void setBGTexture(std::shared_ptr<Texture> texture);

    // Unlike the base, these leave the hit box as it was.
    void setPosition(Vector2 pos) override;
    void setSize(Vector2 size) override;
    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;

    const std::vector<TextLineInfo>& getTextLines() const { return mTextLines; }
    const Vector2& getTextTopLeft() const { return mTextTopLeft; }
    float getTextScale() const { return mTextScale; }
    // Replaces the fitted scale until the next line or resize.
    void setTextScale(float scale) { mTextScale = scale; }
    const Color& getTextColor() const { return mTextColor; }
    void setTextColor(const Color& color) { mTextColor = color; }
    BitmapFont* getFont() const { return mFont; }
    float getTextPadding() const { return mTextPadding; }
    VAlign getVAlign() const { return mVAlign; }
    void setVAlign(VAlign align) { mVAlign = align; }
    HAlign getHAlign() const { return mHAlign; }
    void setHAlign(HAlign align) { mHAlign = align; }
    const std::shared_ptr<Texture>& getBGTexture() const { return mBGTexture; }
    // The tint of the background (white draws it as it is).
    const Color& getBGColor() const { return mBGColor; }
    void setBGColor(const Color& color) { mBGColor = color; }

private:
    void _setTextScale();
    void _setTextTopLeft();

    std::shared_ptr<Texture> mBGTexture;
    Color mBGColor = Color::White;
    Rect mBGRect;
    Vector2 mTextTopLeft; // x the box centre, y the top of the first line
    std::vector<TextLineInfo> mTextLines;
    Color mTextColor = Color(0, 0, 0, 255);
    BitmapFont* mFont = nullptr;
    float mTextPadding = 0.0f;
    float mTextScale = 1.0f;
    VAlign mVAlign = VALIGN_CENTER;
    HAlign mHAlign = HALIGN_CENTER;
};

} // namespace Orvane
