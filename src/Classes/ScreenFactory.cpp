/*
 * Keeps one slot per screen id and builds a screen by calling the function stored there.
 * registerScreen fills a slot, and make returns null unless canMake finds it filled. The other
 * makers and hooks are separate statics, set through the header.
 */
#include "Classes/ScreenFactory.h"

#include "Orvane/ScreenManagement/GameScreen.h"

namespace {
constexpr int kScreenIdCount = 22;
}

std::vector<ScreenFactory::Maker> ScreenFactory::sMakers(kScreenIdCount);
ScreenFactory::Maker ScreenFactory::sPausePanelMaker;
ScreenFactory::LoaderMaker ScreenFactory::sLoaderMaker;
ScreenFactory::GamePauser ScreenFactory::sGamePauser;
ScreenFactory::Maker ScreenFactory::sSplashMaker;
ScreenFactory::LeaderboardMaker ScreenFactory::sLeaderboardMaker;
std::function<void(const std::string&)> ScreenFactory::sLevelStarter;
std::function<void(bool)> ScreenFactory::sStarCounter;
ScreenFactory::NoticeMaker ScreenFactory::sNoticeMaker;

bool ScreenFactory::isRebuildable(int id)
{
    if (id < 0 || id >= kScreenIdCount) return false;
    // 19 and 20 are refused only here: once registered, make(19) builds a screen while
    // makeForRebuild(19) gives null.
    return id != 14 && id != 16 && id != 18 && id != 19 && id != 20;
}

bool ScreenFactory::registerScreen(int id, Maker maker)
{
    if (id < 0 || id >= kScreenIdCount || id == 14 || id == 16 || id == 18) return false;
    sMakers[static_cast<std::size_t>(id)] = std::move(maker);
    return true;
}

bool ScreenFactory::canMake(int id)
{
    // The range test must come first, as operator[] checks no bounds.
    return id >= 0 && id < kScreenIdCount && static_cast<bool>(sMakers[static_cast<std::size_t>(id)]);
}

Orvane::GameScreen* ScreenFactory::make(int id)
{
    if (!canMake(id)) return nullptr;
    return sMakers[static_cast<std::size_t>(id)]();
}

void ScreenFactory::reset()
{
    // Refills all 22 slots with empty makers; clear() would leave none to index.
    sMakers.assign(kScreenIdCount, Maker());
    sPausePanelMaker = Maker();
    sLoaderMaker = LoaderMaker();
    sGamePauser = GamePauser();
    sSplashMaker = Maker();
    sLeaderboardMaker = LeaderboardMaker();
    sLevelStarter = nullptr;
    sStarCounter = nullptr;
    sNoticeMaker = NoticeMaker();
}
