#include "Classes/TextEntryHost.h"

#include "Classes/OverlayCard.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/MainLoop.h"

TextEntryHost::TextEntryHost(Platform::MainLoop& runLoop) : mRunLoop(runLoop)
{
    mRunLoop.addEventHandler(&mTextInput);
}

TextEntryHost::~TextEntryHost()
{
    mRunLoop.removeEventHandler(&mTextInput);
}

void TextEntryHost::present(const std::string& prompt, const std::string& defaultText)
{
    // The overlay lives in the shell, beside this host: made here, not by id.
    auto* entry = new TextInputViewController();
    entry->setDelegate(this);
    entry->setTextInput(&mTextInput);
    entry->setPrompt(prompt);
    entry->setText(defaultText);
    Orvane::ScreenManager::prepPushScreen(entry);
    Orvane::ScreenManager::flushPrepScreens();
}

void TextEntryHost::textInputFinished(TextInputViewController* screen, const std::string& text)
{
    (void)text;  // the game has it from the screen's own broadcast
    OverlayCard::closeIfOnTop(screen);
}
