// The game-service manager over a recording service: what each operation
// does while the service is missing, signed out and signed in, and the
// version test number by number.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/GameCenterManager.h"
#include "Classes/RecordingAchievementService.h"

namespace shell {
namespace GameCenterManagerTests {
namespace {

using Calls = std::vector<std::string>;

// The lowest version accepted is 4.1. Comparing as text or as a decimal fraction would go wrong on
// some of these rows.
TEST(GameCenterManager, VersionsCompareNumberByNumber)
{
    struct Case {
        const char* version;
        bool available;
    };
    // "10.0" passes because 10 is more than 4, though as text it sorts before "4.1". "4.0.10"
    // fails at its second number, 0 against 1, whatever follows. A missing number counts as 0, so
    // "4" is 4.0 and too old, and an empty version is refused.
    for (const Case& c : std::vector<Case>{{"4.1", true},
                                          {"4.1.0", true},
                                          {"4.10", true},
                                          {"4.2.1", true},
                                          {"10.0", true},
                                          {"5", true},
                                          {"4.0", false},
                                          {"4.0.9", false},
                                          {"4.0.10", false},
                                          {"4", false},
                                          {"3.99", false},
                                          {"", false}}) {
        RecordingAchievementService service;
        service.version = c.version;
        EXPECT_EQ(GameCenterManager::gameCenterAvailable(service), c.available) << c.version;
    }
    RecordingAchievementService noPlayer;
    // Availability also needs the local player class, so this must be refused apart from the
    // version test.
    noPlayer.exists = false;
    EXPECT_FALSE(GameCenterManager::gameCenterAvailable(noPlayer)) << "no local player class";
}

TEST(GameCenterManager, EachOperationUnavailableSignedOutAndSignedIn)
{
    struct Case {
        const char* state;
        bool exists;
        bool signInWorks;
        bool haveAchievement;
        std::string alias;
        Calls calls;  // authenticate, then two reports of the same achievement, then show
    };
    // Each row runs the same operations and lists every call the service should see. Without the
    // service nothing reaches it, not even the sign-in. Signed out, only the sign-in attempt does.
    // Signed in, a load follows by itself, then both reports and the request to show.
    const std::vector<Case> cases = {
        {"unavailable", false, true, false, "", {}},
        {"signed out", true, false, true, "", {"authenticate"}},
        {"signed in", true, true, true, "Pip",
         {"authenticate", "load", "report com.x.ach 40", "report com.x.ach 100", "show"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        RecordingAchievementService service;
        service.exists = c.exists;
        service.signInWorks = c.signInWorks;
        GameCenterManager manager(service);
        manager.authenticateLocalPlayer();
        GameCenterManager::AchievementPtr a = manager.getAchievementForIdentifier("com.x.ach");
        EXPECT_EQ(a != nullptr, c.haveAchievement);
        // In the unavailable row this pointer is null, so reporting must accept null and do
        // nothing.
        manager.reportAchievement(a, 40.0f);
        GameCenterManager::AchievementPtr again = manager.getAchievementForIdentifier("com.x.ach");
        EXPECT_EQ(again, a) << "the same identifier gives the same object";
        manager.reportAchievement(again, 100.0f);
        if (a) {
            // The percentage is kept on the object whether or not it was sent: the signed-out row
            // expects 100 here too, with no report in its call list.
            EXPECT_EQ(a->percentComplete, 100.0);
        }
        manager.showAchievements();
        EXPECT_EQ(manager.getPlayerAliasUTF8String(), c.alias);
        EXPECT_EQ(service.calls, c.calls);
    }
}

TEST(GameCenterManager, ProgressGivenWhileSignedOutWaitsForTheNextReportWhileSignedIn)
{
    RecordingAchievementService service;
    service.signInWorks = false;
    GameCenterManager manager(service);
    manager.authenticateLocalPlayer();
    GameCenterManager::AchievementPtr a = manager.getAchievementForIdentifier("com.x.star");
    manager.reportAchievement(a, 25.0f);
    EXPECT_EQ(a->percentComplete, 25.0) << "kept on the object";
    EXPECT_EQ(service.calls, Calls{"authenticate"}) << "nothing sent while signed out";

    // The second attempt succeeds with the same manager, so the achievement made earlier and its
    // 25 percent are still held.
    service.signInWorks = true;
    manager.authenticateLocalPlayer();
    EXPECT_EQ(service.calls, (Calls{"authenticate", "authenticate", "load"})) << "signing in alone sends nothing";
    // Only the 60 goes out. The 25 given while signed out is replaced on the object and never sent
    // by itself.
    manager.reportAchievement(manager.getAchievementForIdentifier("com.x.star"), 60.0f);
    EXPECT_EQ(service.calls.back(), "report com.x.star 60") << "the next report sends the percentage given then";
}

TEST(GameCenterManager, TheLoadKeepsLocalObjectsTheNotificationFollowsTheServiceAndResetEmpties)
{
    RecordingAchievementService service;
    service.stored = {{"com.x.a", 100.0}, {"com.x.b", 50.0}};
    // Holds the answer to the load back until the test runs it, so that an achievement can be made
    // and reported in between.
    service.holdLoad = true;
    GameCenterManager manager(service);
    manager.authenticateLocalPlayer();
    GameCenterManager::AchievementPtr local = manager.getAchievementForIdentifier("com.x.a");
    manager.reportAchievement(local, 10.0f);
    ASSERT_TRUE(service.heldLoad);
    // The finished load adds only identifiers that aren't there yet. "com.x.a" keeps its object
    // and its local 10 percent although the service has 100, while "com.x.b" is new and comes in
    // with 50.
    service.heldLoad();
    EXPECT_EQ(manager.getAchievementForIdentifier("com.x.a"), local) << "made before the load finished: kept";
    EXPECT_EQ(local->percentComplete, 10.0);
    ASSERT_EQ(manager.getAchievementsDictionary().count("com.x.b"), 1u);
    EXPECT_EQ(manager.getAchievementsDictionary().at("com.x.b")->percentComplete, 50.0);

    // Changing the service's state isn't enough by itself for this test: the observer must run, as
    // it would on a sign-out outside the game, for the manager to take up the new state and clear
    // the alias.
    service.signedIn = false;
    ASSERT_TRUE(service.observer);
    service.observer();
    EXPECT_FALSE(manager.IsPlayerAuthenticated());
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "");

    // Empties the local dictionary and also passes the reset on to the service.
    manager.resetAchievements();
    EXPECT_TRUE(manager.getAchievementsDictionary().empty());
    EXPECT_EQ(service.calls.back(), "reset");

    // A load that fails leaves the dictionary as it was.
    service.holdLoad = false;
    // The service still has its stored list set up, so entries appearing here would mean that a
    // failed load had been taken as a good one.
    service.loadWorks = false;
    manager.loadAchievementsIntoDictionary();
    EXPECT_TRUE(manager.getAchievementsDictionary().empty());
}

} // namespace
} // namespace GameCenterManagerTests
} // namespace shell
