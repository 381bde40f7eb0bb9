#pragma once

#include <memory>
#include <string>

#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

class BitmapFont;

// An on/off switch. Each touch that lands on it flips it; it shows the
// texture of its state and two fixed captions, beside it or stacked on its
// right. Event, once after each flip: flag = the new state (true for on).
class Widget_Toggle : public Widget {
public:
    enum CaptionPlacement : int {
        CAPTIONS_BESIDE = 0,  // off caption left of the switch, on caption right of it
        CAPTIONS_STACKED = 1, // both on the right, on at the top, off at the bottom
        // any other value: no captions
    };

    // Off, nothing to report, caption scale 1, captions stacked until the
    // builder says otherwise. The captions are already translated; the font
    // is not owned (null: no captions).
    Widget_Toggle(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> on, std::shared_ptr<Texture> off,
                  std::string onText, std::string offText, BitmapFont* font);

    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    // A disabled toggle refuses, so the finger falls through to the widgets
    // after it. Otherwise it flips and keeps the finger until it leaves.
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    bool isOn() const { return mOn; }
    // Sets the state without a report.
    void setOn(bool on) { mOn = on; }
    float getTextScale() const { return mTextScale; }
    void setTextScale(float scale) { mTextScale = scale; }
    int getCaptionPlacement() const { return mCaptionPlacement; }
    void setCaptionPlacement(int placement) { mCaptionPlacement = placement; }
    const std::string& getOnText() const { return mOnText; }
    const std::string& getOffText() const { return mOffText; }
    BitmapFont* getFont() const { return mFont; }
    const std::shared_ptr<Texture>& getOnTexture() const { return mOnTexture; }
    const std::shared_ptr<Texture>& getOffTexture() const { return mOffTexture; }

protected:
    bool takesKeyFocus() const override { return true; }

private:
    std::shared_ptr<Texture> mOnTexture;
    std::shared_ptr<Texture> mOffTexture;
    Rect mOnRect;
    Rect mOffRect;
    std::string mOnText;
    std::string mOffText;
    BitmapFont* mFont;
    float mTextScale = 1.0f;
    int mCaptionPlacement = CAPTIONS_STACKED;
    bool mOn = false;
    bool mChanged = false; // a flip waits to be reported
};

} // namespace Orvane
