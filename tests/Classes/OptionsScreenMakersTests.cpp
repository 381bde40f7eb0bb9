// The options, sharing options and star rewards are rebuilt by id; the
// options' how to play goes through the factory's level starter.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/OptionsScreenMakers.h"
#include "Classes/ScreenFactory.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_StarRewards.h"

namespace OptionsScreenMakersTests {

namespace {

// Factory and options hook are static state that outlives a test, so the factory is reset at both
// ends and the hook cleared last.
TEST(OptionsScreenMakersTest, RebuildsTheOverlaysByIdAndStartsHowToPlayThroughTheFactory)
{
    ScreenFactory::reset();
    OptionsScreenMakers::registerAll();
    struct Case {
        int id;
        bool built;
    };
    // Id 20 is the counter-example: with these makers registered, a rebuild must give null for it,
    // while 6, 7 and 15 must each give a screen reporting the id asked for.
    for (const Case& c : {Case{6, true}, Case{7, true}, Case{15, true}, Case{20, false}}) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<Orvane::GameScreen> screen(ScreenFactory::makeForRebuild(c.id));
        ASSERT_EQ(screen != nullptr, c.built);
        if (screen) {
            EXPECT_EQ(screen->getName(), static_cast<unsigned>(c.id));
        }
    }
    std::unique_ptr<Orvane::GameScreen> options(ScreenFactory::make(6));
    EXPECT_NE(dynamic_cast<Plonko::Screen_Options*>(options.get()), nullptr);

    std::vector<std::string> started;
    ASSERT_TRUE(Plonko::Screen_Options::sPlayLevel);
    Plonko::Screen_Options::sPlayLevel("tut.scene"); // no starter yet: nothing
    // The lambda holds a reference to the local list, so it must not be called once this test has
    // returned.
    ScreenFactory::setLevelStarter([&started](const std::string& level) { started.push_back(level); });
    Plonko::Screen_Options::sPlayLevel("tut.scene");
    // Exactly one entry: the call made before the starter was set must be dropped, not kept and
    // replayed, which would give two.
    EXPECT_EQ(started, std::vector<std::string>{"tut.scene"});
    ScreenFactory::reset();
    Plonko::Screen_Options::sPlayLevel = nullptr;
}

} // namespace

} // namespace OptionsScreenMakersTests
