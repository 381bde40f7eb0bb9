#pragma once

#include <string>

#include "Classes/TextInputViewController.h"
#include "Platform/TextInput.h"

namespace Platform {
class MainLoop;
}

// The text entry overlay over the game: the keyboard the overlays write with,
// fed by the run loop's events for as long as this host lives, and the
// overlay itself, put up on a text request and taken off once it has
// answered. The game has the text from the overlay's own broadcast.
class TextEntryHost : public TextInputViewController::Delegate {
public:
    explicit TextEntryHost(Platform::MainLoop& runLoop);
    ~TextEntryHost() override;

    TextEntryHost(const TextEntryHost&) = delete;
    TextEntryHost& operator=(const TextEntryHost&) = delete;

    Platform::TextInput& getTextInput() { return mTextInput; }

    // Pushes the overlay on top of whatever is shown.
    void present(const std::string& prompt, const std::string& defaultText);

    // TextInputViewController::Delegate
    void textInputFinished(TextInputViewController* screen, const std::string& text) override;

private:
    Platform::MainLoop& mRunLoop;
    Platform::TextInput mTextInput;
};
