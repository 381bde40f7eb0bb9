#pragma once

#include <string>

#include "Platform/SocialNetworkClient.h"
#include "Platform/TextInput.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/ScreenId.h"

// The overlay that shows the picture of the car about to be posted and lets
// the player write a few lines to go with it. The text box starts with the
// placeholder ("FACEBOOK_CHECKOUT_ZQ3"), emptied when editing first begins;
// a single line break (Return) closes the keyboard and is not added, while a
// pasted text keeps its line breaks. Post reports (true, the text), which is
// the placeholder's translation when the player wrote nothing; Cancel
// reports (false, "").
class FacebookCarPostPreviewController : public Plonko::PlonkoScreen, public Platform::TextInputSink {
public:
    static constexpr Plonko::ScreenId kScreenId = Plonko::SID_CAR_POST_PREVIEW;
    static constexpr const char* kPlaceholderKey = "FACEBOOK_CHECKOUT_ZQ3";

    enum WidgetId { W_PANEL = 0, W_POST = 1, W_CANCEL = 2, W_TEXT = 3, W_LOGO = 4, W_PICTURE = 5, W_LABEL = 6 };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void facebookPostFinished(FacebookCarPostPreviewController* screen, bool posted,
                                          const std::string& text) = 0;
    };

    FacebookCarPostPreviewController();
    ~FacebookCarPostPreviewController() override;

    void setDelegate(Delegate* delegate) { mDelegate = delegate; }
    void setTextInput(Platform::TextInput* input) { mTextInput = input; }
    // The picture shown (RGBA rows, top first).
    void setPicture(const Platform::SocialNetworkClient::Picture& picture) { mPicture = picture; }
    const Platform::SocialNetworkClient::Picture& getPicture() const { return mPicture; }

    const std::string& getText() const { return mText; }
    bool isEditing() const { return mEditing; }

    // The text box got the finger: editing begins.
    void beginEditing();
    void endEditing();
    void postPressed();
    void cancelPressed();

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses Cancel; the other keys are the text box's own.
    int commandButton(Orvane::GameCommand command) const override;
    void commandBegan(Orvane::GameCommand command) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;

    // Platform::TextInputSink
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // A new line, unless the keys have chosen a button: Return presses that.
    void returnPressed() override;

private:
    void _showText();
    void _uploadPicture();
    void _finish(bool posted, const std::string& text);

    Delegate* mDelegate = nullptr;
    Platform::TextInput* mTextInput = nullptr;
    Platform::SocialNetworkClient::Picture mPicture;
    unsigned mPictureTexture = 0;
    std::string mText;
    bool mPlaceholderShown = true;
    bool mEditing = false;
    bool mActive = true;
    bool mFinished = false;
};
