#pragma once

// The screens and cards the tests of the keys open, as a player meets them:
// over a stand-in of the screen below, or over a level being played.
#include <string>
#include <vector>

#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "GameScreenFixture.h"
#include "StubScreen.h"

namespace PlonkoTest {

class KeyScreensFixture : public GameScreenFixture {
protected:
    static constexpr unsigned int kBelow = 50;  // the stand-in's id

    template <typename Screen>
    Screen* open(Screen* screen)
    {
        Orvane::ScreenManager::prepPushScreen(screen);
        Orvane::ScreenManager::flushPrepScreens();
        frame();
        return screen;
    }
    Plonko::Screen_Game* paused()
    {
        Plonko::Screen_Game* game = play();
        frames(5);
        game->goPause();
        frame();
        return game;
    }
    // A level's card of that setup over the level.
    Plonko::Screen_PauseGameOver* card(Plonko::Screen_PauseGameOver::SetupDefault setup)
    {
        play();
        auto* overlay = new Plonko::Screen_PauseGameOver();
        overlay->setupWithDefault(setup);
        return open(overlay);
    }
    Plonko::Screen_Options* options()
    {
        open(new StubScreen(kBelow));
        return open(new Plonko::Screen_Options());
    }
    // A question or notice of that kind, with a third button's text when given.
    Plonko::Screen_DialogueBox* question(int kind, const std::string& text, const std::string& extra = "")
    {
        open(new StubScreen(kBelow));
        auto* box = new Plonko::Screen_DialogueBox();
        box->mKind = kind;
        box->setText(text, "");
        if (!extra.empty()) box->setExtraText(extra);
        return open(box);
    }
    Plonko::Screen_CarCustomize* paintEditor()
    {
        auto* editor = new Plonko::Screen_CarCustomize();
        editor->mNewDrawing = true;
        return open(editor);
    }
    Plonko::Screen_RecordSound* recorder()
    {
        open(new StubScreen(kBelow));
        auto* screen = new Plonko::Screen_RecordSound();
        screen->mSoundIndex = 0;
        return open(screen);
    }
    // Frames until the stack holds still for a second (loading screens
    // done, overlays gone, a menu's zoom out over), at most limit: the stack then.
    std::vector<unsigned int> settledStack(int limit = 300)
    {
        std::vector<unsigned int> last = stackIds();
        int still = 0;
        for (int i = 0; i < limit && still < 60; ++i) {
            frame();
            const std::vector<unsigned int> now = stackIds();
            still = now == last ? still + 1 : 0;
            last = now;
        }
        return last;
    }
};

} // namespace PlonkoTest
