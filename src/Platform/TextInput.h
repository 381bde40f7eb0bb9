#pragma once

#include <string>

#include "Platform/EventHandler.h"

namespace Platform {

// Where typed text goes: the text box that has the keyboard.
class TextInputSink {
public:
    virtual ~TextInputSink() = default;
    // Typed, composed (an input method) or pasted text, UTF-8; a paste is one call.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnPressed() = 0;
};

// The keyboard for the game's text boxes: SDL's text input (so keyboard
// layouts and input methods work), Backspace, Return (not Alt+Return: the
// window's full screen), and the clipboard on Ctrl+V or Shift+Insert. SDL's
// text input runs only while a box has the keyboard.
class TextInput : public EventHandler {
public:
    TextInput() = default;
    ~TextInput() override;

    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // Gives the keyboard to a box (null: to none).
    void setSink(TextInputSink* sink);
    TextInputSink* getSink() const { return mSink; }
    // Takes the keyboard away only from that box.
    void release(TextInputSink* sink)
    {
        if (mSink == sink) setSink(nullptr);
    }

    void handleEvent(const SDL_Event& event) override;

private:
    TextInputSink* mSink = nullptr;
};

} // namespace Platform
