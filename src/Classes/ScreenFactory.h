#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Orvane {
class GameScreen;
}

// Builds screens by their id for the shell (rebuilding a saved stack, a new
// game, link actions). Screens register their maker when they exist; until
// then their id is one the shell cannot build. The ids that never rebuild
// (dialogue box 14, splash 16, loading 18, achievements 19, credits 20 and
// every id outside 0..21) are refused at registration.
class ScreenFactory {
public:
    using Maker = std::function<Orvane::GameScreen*()>;
    // Called by the loader after each listed screen has preloaded (index 0 = bottom).
    using LoadedCallback = std::function<void(Orvane::GameScreen* screen, int index)>;
    // Makes the screen that preloads the listed screens one by one, calls back
    // after each and then replaces itself by all of them in order.
    using LoaderMaker = std::function<Orvane::GameScreen*(const std::vector<Orvane::GameScreen*>& screens,
                                                          LoadedCallback loaded)>;
    // Pauses a running level when it can: queues the pause panel over the
    // game screen (id 3) given.
    using GamePauser = std::function<void(Orvane::GameScreen* game)>;

    // Whether a saved stack holding this id can be rebuilt at all.
    static bool isRebuildable(int id);
    // False (nothing stored) for an id outside 0..21 or one with its own
    // maker below (dialogue box 14, splash 16, loading screen 18).
    static bool registerScreen(int id, Maker maker);
    static bool canMake(int id);
    // A new screen of that id; null when none is registered.
    static Orvane::GameScreen* make(int id);
    // The same, for rebuilding a saved stack: null for an id that never rebuilds.
    static Orvane::GameScreen* makeForRebuild(int id) { return isRebuildable(id) ? make(id) : nullptr; }

    // The leaderboard screen for a level (file, translated name, list "global"
    // or other), its back button leading to the main menu.
    using LeaderboardMaker = std::function<Orvane::GameScreen*(const std::string& levelFile,
                                                               const std::string& levelName, const std::string& list)>;
    static void setLeaderboardMaker(LeaderboardMaker maker) { sLeaderboardMaker = std::move(maker); }
    static const LeaderboardMaker& getLeaderboardMaker() { return sLeaderboardMaker; }
    // Starts a level from its file (the level list's goPlayLevel).
    static void setLevelStarter(std::function<void(const std::string& levelFile)> starter)
    {
        sLevelStarter = std::move(starter);
    }
    static const std::function<void(const std::string&)>& getLevelStarter() { return sLevelStarter; }
    // Shows or hides the star counter of the on-top layer.
    static void setStarCounter(std::function<void(bool)> show) { sStarCounter = std::move(show); }
    static void showStarCount(bool show)
    {
        if (sStarCounter) sStarCounter(show);
    }
    // A one-button notice with two lines of text (the dialogue box, kind 0).
    using NoticeMaker = std::function<Orvane::GameScreen*(const std::string& line1, const std::string& line2)>;
    static void setNoticeMaker(NoticeMaker maker) { sNoticeMaker = std::move(maker); }
    static Orvane::GameScreen* makeNotice(const std::string& line1, const std::string& line2)
    {
        return sNoticeMaker ? sNoticeMaker(line1, line2) : nullptr;
    }

    // The pause panel set up as such (put over a rebuilt game screen).
    static void setPausePanelMaker(Maker maker) { sPausePanelMaker = std::move(maker); }
    static Orvane::GameScreen* makePausePanel() { return sPausePanelMaker ? sPausePanelMaker() : nullptr; }
    static void setLoaderMaker(LoaderMaker maker) { sLoaderMaker = std::move(maker); }
    static const LoaderMaker& getLoaderMaker() { return sLoaderMaker; }
    static void setGamePauser(GamePauser pauser) { sGamePauser = std::move(pauser); }
    static const GamePauser& getGamePauser() { return sGamePauser; }
    // The first screen of the run (the splash); without one the shell starts play at once.
    static void setSplashMaker(Maker maker) { sSplashMaker = std::move(maker); }
    static Orvane::GameScreen* makeSplash() { return sSplashMaker ? sSplashMaker() : nullptr; }
    static bool makeSplashAvailable() { return static_cast<bool>(sSplashMaker); }

    // Forgets every maker (tests).
    static void reset();

private:
    static std::vector<Maker> sMakers;  // by id, 0..21
    static Maker sPausePanelMaker;
    static LoaderMaker sLoaderMaker;
    static GamePauser sGamePauser;
    static Maker sSplashMaker;
    static LeaderboardMaker sLeaderboardMaker;
    static std::function<void(const std::string&)> sLevelStarter;
    static std::function<void(bool)> sStarCounter;
    static NoticeMaker sNoticeMaker;
};
