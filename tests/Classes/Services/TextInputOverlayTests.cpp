// The text entry overlay in the screen harness: editing through the keyboard
// layer's SDL events, the 20-character limit, OK's order of answers, what the
// player sees, and a replay saved under the name typed into it.
#include <string>
#include <vector>

#include <SDL.h>

#include "Classes/TextInputViewController.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/TextInput.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_TextRequest.h"
#include "Plonko/Message_TextResult.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "ScreenHarness.h"

namespace TextInputOverlayTests {
namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Calls = std::vector<std::string>;

// Keys and text as SDL hands them to the keyboard layer.
void typeText(Platform::TextInput& input, const std::string& text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text.c_str(), sizeof(e.text.text));
    input.handleEvent(e);
}

void pressKey(Platform::TextInput& input, SDL_Keycode key, Uint16 mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    input.handleEvent(e);
}

class Answers : public Orvane::MessageReceiver, public TextInputViewController::Delegate {
public:
    Answers() : MessageReceiver(16) {}
    bool messageRx(const Orvane::Message& m) override
    {
        if (auto* r = dynamic_cast<const Plonko::Message_TextResult*>(&m)) got.push_back("broadcast '" + r->mText + "'");
        return false;
    }
    void textInputFinished(TextInputViewController*, const std::string& text) override
    {
        got.push_back("delegate '" + text + "'");
    }
    Calls got;
};

class TextInputOverlay : public PlonkoTest::ScreenHarness {
protected:
    TextInputViewController* open(const std::string& prompt, const std::string& text)
    {
        auto* entry = new TextInputViewController();
        entry->setTextInput(&input);
        entry->setDelegate(&answers);
        entry->setPrompt(prompt);
        entry->setText(text);
        ScreenManager::prepPushScreen(entry);
        ScreenManager::flushPrepScreens();
        frame();
        return entry;
    }
    // Ink-dark pixels inside a box of the frame.
    int darkPixels(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Orvane::Color c = pixel(x, y);
                n += (c.R < 90 && c.G < 90 && c.B < 110) ? 1 : 0;
            }
        return n;
    }

    Platform::TextInput input;
    Answers answers;
};

const std::string k20 = "abcdefghijklmnopqrst";

TEST_F(TextInputOverlay, EditingKeepsTheLineToTwentyCharactersAndRefusesALongerChangeWhole)
{
    struct Case {
        const char* what;
        std::string start;
        std::function<void()> edit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"typing", "Ab", [&] { typeText(input, "c"); }, "Abc"},
        {"an input method's composed text", "", [&] { typeText(input, "\xE6\x97\xA5\xE6\x9C\xAC"); },
         "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"backspace takes a whole character", "H\xC3\xA9", [&] { pressKey(input, SDLK_BACKSPACE); }, "H"},
        {"backspace on nothing", "", [&] { pressKey(input, SDLK_BACKSPACE); }, ""},
        {"the 21st character is refused", k20, [&] { typeText(input, "x"); }, k20},
        {"a character of four bytes counts once", k20.substr(0, 19), [&] { typeText(input, "\xF0\x9F\x9A\x97"); },
         k20.substr(0, 19) + "\xF0\x9F\x9A\x97"},
        {"a paste over the limit is refused whole", "123456789012345",
         [&] {
             SDL_SetClipboardText("abcdef");
             pressKey(input, SDLK_v, KMOD_LCTRL);
         },
         "123456789012345"},
        {"a paste that fits goes in whole", "123456789012345",
         [&] {
             SDL_SetClipboardText("abcde");
             pressKey(input, SDLK_INSERT, KMOD_LSHIFT);
         },
         "123456789012345abcde"},
        {"a pasted line break is dropped", "",
         [&] {
             SDL_SetClipboardText("ab\ncd");
             pressKey(input, SDLK_v, KMOD_RCTRL);
         },
         "abcd"},
        {"V alone types nothing itself", "a", [&] { pressKey(input, SDLK_v); }, "a"},
        {"a long default stays until shortened", k20 + "UVWXY",
         [&] {
             typeText(input, "z");
             pressKey(input, SDLK_BACKSPACE);
         },
         k20 + "UVWX"},
        {"shortened to the limit, typing is refused again", k20 + "U",
         [&] {
             pressKey(input, SDLK_BACKSPACE);
             typeText(input, "z");
         },
         k20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextInputViewController* entry = open("Name your replay", c.start);
        ASSERT_EQ(input.getSink(), entry);
        c.edit();
        EXPECT_EQ(entry->getText(), c.expected);
        emptyStack();
        EXPECT_EQ(input.getSink(), nullptr) << "a closed overlay gives the keyboard back";
    }
}

TEST_F(TextInputOverlay, OkBroadcastsTheTextBeforeTellingTheDelegateEvenWhenEmpty)
{
    open("Name your replay", "x");
    pressKey(input, SDLK_BACKSPACE);
    tapWidget(TextInputViewController::W_OK_BUTTON);
    EXPECT_EQ(answers.got, (Calls{"broadcast ''", "delegate ''"}));
    EXPECT_EQ(input.getSink(), nullptr);
    typeText(input, "late");
    pressKey(input, SDLK_RETURN);
    EXPECT_EQ(answers.got.size(), 2u) << "answered once";

    emptyStack();
    answers.got.clear();
    open("Name your replay", "Quick");
    pressKey(input, SDLK_RETURN);
    EXPECT_EQ(answers.got, (Calls{"broadcast 'Quick'", "delegate 'Quick'"})) << "Return is OK";
}

TEST_F(TextInputOverlay, ThePlayerSeesThePromptTheLineAndABlinkingCaretOverTheDimmedGame)
{
    open("Name your replay", "Sunday drive");
    snapshot("text_input");
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front() << ": every picture, font and layout is there";
    // The game below (the harness clears to magenta) is dimmed at the edges.
    const Orvane::Color corner = pixel(3, 3);
    EXPECT_NEAR(corner.R, 128, 3);
    EXPECT_NEAR(corner.B, 128, 3);
    EXPECT_LT(corner.G, 4);
    // The card is paper-light around the prompt; the line's box is framed in ink.
    const Vector2 field = topWidgetCentre(TextInputViewController::W_FIELD);
    const int fx = static_cast<int>(field.X);
    const int fy = static_cast<int>(field.Y);
    const int halfW = static_cast<int>(0.3f * kWidth);
    const int halfH = static_cast<int>(0.055f * kHeight);
    const Orvane::Color frameInk = pixel(fx, fy - halfH + 1);
    EXPECT_LT(frameInk.R, 60);
    const Orvane::Color inside = pixel(fx + halfW - 12, fy);
    EXPECT_GT(inside.R, 230);
    EXPECT_GT(inside.G, 230);
    EXPECT_GT(darkPixels(fx - halfW + 6, fy - halfH + 4, fx, fy + halfH - 4), 40) << "the typed text";
    const Vector2 ok = topWidgetCentre(TextInputViewController::W_OK_BUTTON);
    EXPECT_NE(pixel(static_cast<int>(ok.X), static_cast<int>(ok.Y)), corner) << "the OK button";

    // The caret shows for half a second, then not.
    const int withCaret = darkPixels(fx - halfW + 4, fy - halfH + 4, fx + halfW - 4, fy + halfH - 4);
    frames(36);
    const int withoutCaret = darkPixels(fx - halfW + 4, fy - halfH + 4, fx + halfW - 4, fy + halfH - 4);
    EXPECT_GT(withCaret, withoutCaret + 8);
}

TEST_F(TextInputOverlay, SavingAReplayAsksForItsNameAndStoresTheTypedOne)
{
    Orvane::ReplayManager replays;
    Plonko::GameSettings::ReplayManager = &replays;
    Plonko::GameSettings::SelectedLevel = "playground.scene";
    Plonko::GameSettings::SelectedCar = "8.car";
    Plonko::GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_classic.jpg", true, false);
    Plonko::GameSettings::PlayingReplay = false;
    Plonko::GameSettings::IgnoreScoring = false;
    if (Plonko::DrawOnTop* onTop = Plonko::DrawOnTop::getInstancePtr()) onTop->mCelebrationTime = -1.0f;
    // The platform puts the text entry up as the shell does.
    mPlatform.answer(QuivoConstant::MID_TEXT_REQUEST, [this](const Orvane::Message& m) {
        const auto* request = dynamic_cast<const Plonko::Message_TextRequest*>(&m);
        auto* entry = new TextInputViewController();
        entry->setTextInput(&input);
        entry->setPrompt(request->mPrompt);
        entry->setText(request->mDefaultText);
        ScreenManager::prepPushScreen(entry);
        ScreenManager::flushPrepScreens();
        return true;
    });

    auto* game = new Plonko::Screen_Game();
    ScreenManager::prepPushScreen(game);
    ScreenManager::flushPrepScreens();
    frame();
    touchDown(Vector2(0.8f * kWidth, 0.55f * kHeight));
    frames(60);
    touchUp(Vector2(0.8f * kWidth, 0.55f * kHeight));
    frames(5);
    ScreenManager::prepPushScreen(new Plonko::Screen_ReplayController());
    ScreenManager::flushPrepScreens();
    frame();

    tapWidget(Plonko::Screen_ReplayController::W_SAVE);
    frame();
    auto* entry = dynamic_cast<TextInputViewController*>(ScreenManager::peekTop());
    ASSERT_NE(entry, nullptr) << "the name is asked for";
    EXPECT_EQ(mDatabase->query("SELECT COUNT(*) FROM SavedReplaysInfo"), "0");
    while (!entry->getText().empty()) pressKey(input, SDLK_BACKSPACE);
    typeText(input, "Bob's jump; ");
    typeText(input, "\xC3\xA9t\xC3\xA9");
    tapWidget(TextInputViewController::W_OK_BUTTON);
    frame();
    EXPECT_EQ(mDatabase->query("SELECT Name FROM SavedReplaysInfo"), "Bob's jump; \xC3\xA9t\xC3\xA9");
    emptyStack();
    Plonko::GameSettings::ReplayManager = nullptr;
}

} // namespace
TEST_F(TextInputOverlay, AControllersAPressesOkAndReturnAnswersOnceThroughBothItsPaths)
{
    // A controller types nothing: A takes the name offered.
    open("Name your replay", "Quick");
    ScreenManager::commandBegan(Orvane::GameCommand::Confirm);
    ScreenManager::commandEnded(Orvane::GameCommand::Confirm);
    frame();
    EXPECT_EQ(answers.got, (Calls{"broadcast 'Quick'", "delegate 'Quick'"}));

    // Return reaches the box and the screens at once: one answer.
    emptyStack();
    answers.got.clear();
    open("Name your replay", "Twice");
    ScreenManager::commandBegan(Orvane::GameCommand::Confirm);
    pressKey(input, SDLK_RETURN);
    ScreenManager::commandEnded(Orvane::GameCommand::Confirm);
    frame();
    EXPECT_EQ(answers.got, (Calls{"broadcast 'Twice'", "delegate 'Twice'"}));
}
} // namespace TextInputOverlayTests
