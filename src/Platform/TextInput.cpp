/*
 * Routes SDL text and key events to the one sink that holds the keyboard, and drops them while
 * there is none. Characters come from SDL_TEXTINPUT; key presses serve only for editing keys and
 * paste, so a typed letter is not inserted twice.
 */
#include "Platform/TextInput.h"

#include <SDL.h>

#include "Platform/WindowPlacement.h"

namespace Platform {

TextInput::~TextInput()
{
    setSink(nullptr);
}

void TextInput::setSink(TextInputSink* sink)
{
    if (sink == mSink) return;
    mSink = sink;
    // The sink is recorded even without SDL video, but SDL's text input is left alone, as when
    // this object is destroyed after SDL has shut down.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (mSink != nullptr) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void TextInput::handleEvent(const SDL_Event& event)
{
    if (mSink == nullptr) return;
    if (event.type == SDL_TEXTINPUT) {
        mSink->insertText(event.text.text);
        return;
    }
    if (event.type != SDL_KEYDOWN) return;
    const SDL_Keycode key = event.key.keysym.sym;
    const Uint16 mod = event.key.keysym.mod;
    if (key == SDLK_BACKSPACE) {
        mSink->deleteBackward();
    } else if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !WindowPlacement::isFullScreenKey(key, mod)) {
        // Alt+Return is the window's full screen, not the box's OK.
        mSink->returnPressed();
    } else if ((key == SDLK_v && (mod & KMOD_CTRL) != 0) || (key == SDLK_INSERT && (mod & KMOD_SHIFT) != 0)) {
        if (SDL_HasClipboardText() == SDL_TRUE) {
            char* text = SDL_GetClipboardText();
            if (text != nullptr) {
                // Copied so that SDL's buffer is already freed when the sink runs.
                const std::string pasted(text);
                SDL_free(text);
                if (!pasted.empty()) mSink->insertText(pasted);
            }
        }
    }
}

} // namespace Platform
