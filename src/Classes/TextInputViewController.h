#pragma once

#include <string>

#include "Platform/TextInput.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/ScreenId.h"

// The overlay in which the player types one short line (a replay's name):
// the prompt on a paper card, the line in an inked box with a caret, and OK.
// Typing comes through the keyboard's text input (layouts and input methods),
// Backspace deletes the last character, a paste is one change, Return is OK.
// The line holds at most 20 characters, counted as code points: a change that
// would leave more is refused as a whole, except that a deletion is always
// allowed (a longer default text can be shortened). OK broadcasts the text
// (message 3), gives the keyboard back, then tells the delegate.
class TextInputViewController : public Plonko::PlonkoScreen, public Platform::TextInputSink {
public:
    static constexpr Plonko::ScreenId kScreenId = Plonko::SID_TEXT_INPUT;
    static constexpr std::size_t kMaxCharacters = 20;

    enum WidgetId { W_PANEL = 0, W_OK_BUTTON = 1, W_FIELD = 2, W_LOGO = 3, W_PROMPT = 4 };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void textInputFinished(TextInputViewController* screen, const std::string& text) = 0;
    };

    TextInputViewController();
    ~TextInputViewController() override;

    void setDelegate(Delegate* delegate) { mDelegate = delegate; }
    // The keyboard the field takes while the overlay is up (not owned; may be null).
    void setTextInput(Platform::TextInput* input) { mTextInput = input; }
    void setPrompt(const std::string& prompt);
    // The starting text, kept as given even when longer than the limit.
    void setText(const std::string& text);
    const std::string& getText() const { return mText; }
    const std::string& getPrompt() const { return mPrompt; }

    // Whether the field takes a change from current to proposed.
    static bool allowsChange(const std::string& current, const std::string& proposed);

    void okPressed();

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    // Return (a controller's A) presses OK, as the box's own Return does.
    int commandButton(Orvane::GameCommand command) const override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;

    // Platform::TextInputSink
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnPressed() override { okPressed(); }

private:
    void _showText();

    Delegate* mDelegate = nullptr;
    Platform::TextInput* mTextInput = nullptr;
    std::string mPrompt;
    std::string mText;
    float mCaretTime = 0.0f;
    bool mActive = true;
    bool mFinished = false;
};
