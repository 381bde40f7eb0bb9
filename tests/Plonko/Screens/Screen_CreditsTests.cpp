// The credits: the version put into the text, the scroll cycle, the
// spring-back, the flick and the wrap.
#include <string>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Message_VersionStringResult.h"
#include "Plonko/Screens/Screen_Credits.h"
#include "ScreenHarness.h"

namespace Screen_CreditsTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::Screen_Credits;

class CreditsTest : public PlonkoTest::ScreenHarness {
protected:
    // The version is requested while the screen opens, so a test that wants an answer must set it
    // up before this call. The one frame run here already scrolls the text a little.
    Screen_Credits* open()
    {
        auto* credits = new Screen_Credits();
        ScreenManager::prepPushScreen(credits);
        ScreenManager::flushPrepScreens();
        frame();
        return credits;
    }

    void answerVersion(const std::string& version)
    {
        // 59 is the id of the request for the version. The handler runs after this function has
        // returned, so it keeps its own copy of the string, and it sends the result as a
        // broadcast.
        mPlatform.answer(59, [version](const Orvane::Message&) {
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_VersionStringResult(version));
            return true;
        });
    }

    static std::string text(Screen_Credits* credits)
    {
        // Joined without separators: the line breaks that the version test looks for are part of
        // the lines' own text.
        std::string all;
        for (const auto& line : credits->mCreditsLabel->getTextLines()) all += line.mText;
        return all;
    }
};

TEST_F(CreditsTest, TheVersionIsPutIntoTheTextByTheSafeFormatter)
{
    struct Case {
        bool answered;
        std::string version;
        std::string expected;
    };
    // The last version is made of format specifiers. They must come out letter for letter, which
    // they would not if the version itself were used as a format.
    for (const Case& c : {Case{true, "3.1.4", "Version 3.1.4\n"}, Case{false, "", "Version \n"},
                          Case{true, "%s%n%d", "Version %s%n%d\n"}}) {
        SCOPED_TRACE(c.version);
        emptyStack();
        if (c.answered) {
            answerVersion(c.version);
        } else {
            // Takes the request but broadcasts no result, so the text has nothing after "Version
            // ".
            mPlatform.answer(59, [](const Orvane::Message&) { return true; });
        }
        Screen_Credits* credits = open();
        EXPECT_EQ(mPlatform.count(59), 1);
        // Forgets this case's request, so that the next case counts one again.
        mPlatform.clear();
        EXPECT_NE(text(credits).find(c.expected), std::string::npos) << text(credits);
    }
}

TEST_F(CreditsTest, TheTextScrollsThroughOnceAndStartsAgainFromTheBottom)
{
    answerVersion("1.0");
    Screen_Credits* credits = open();
    // The scroll's full range is the screen's height plus the text's, so taking off the screen
    // leaves the text's height.
    const float h2 = credits->mScroll.mMax - kHeight;
    ASSERT_GT(h2, kHeight) << "the credits are taller than the screen";
    // The text's top starts on the bottom edge.
    EXPECT_NEAR(credits->mLabelBasePosition.Y - h2 * 0.5f, kHeight, 0.5f);
    EXPECT_NEAR(credits->mCreditsLabel->getTextTopLeft().Y, kHeight - credits->mScroll.mOffset, 1.0f);

    const float start = credits->mScroll.mOffset;
    frames(60);
    // 60 frames of a sixtieth at 20 pixels a second.
    EXPECT_NEAR(credits->mScroll.mOffset - start, 20.0f, 0.01f);

    // One cycle: (H + h2) / 20 seconds, then the text is back at the bottom.
    int count = 0;
    // The offset only grows until the wrap, so the first fall ends the loop. The count limit stops
    // it if no wrap comes.
    float previous = credits->mScroll.mOffset;
    // Updates only: drawing two thousand frames proves nothing more.
    while (credits->mScroll.mOffset >= previous && count < 100000) {
        previous = credits->mScroll.mOffset;
        ScreenManager::update(kStep);
        ++count;
    }
    // The 61 are the frames before the loop: one in open() and the 60 above.
    const float seconds = (static_cast<float>(count) + 61.0f) / 60.0f;
    EXPECT_NEAR(seconds, (kHeight + h2) / 20.0f, 0.1f);
    // Exactly zero: what the last step ran past the end is not carried over.
    EXPECT_EQ(credits->mScroll.mOffset, 0.0f);
}

TEST_F(CreditsTest, DraggedBelowItsStartTheTextSpringsBack)
{
    Screen_Credits* credits = open();
    const Vector2 a(300.0f, 100.0f);
    const Vector2 b(300.0f, 180.0f);
    touchDown(a);
    // The new point comes first, then the one the finger left.
    touchMoved(b, a);
    // Dragged down by 80 from about 1: beyond the start the text moves half as far.
    EXPECT_LT(credits->mScroll.mOffset, -1.0f);
    touchUp(b);
    float offset = credits->mScroll.mOffset;
    frame();
    // Each frame keeps three quarters of the distance: -40 becomes -30, then -22.5. From there it
    // takes about 13 frames to come within a pixel, well inside the 30 allowed below.
    EXPECT_NEAR(credits->mScroll.mOffset, offset * 0.75f, 1e-3f);
    EXPECT_EQ(credits->mScroll.mVelocity, 0.0f);
    // Back within a pixel of the start, the automatic scroll goes on.
    ASSERT_TRUE(framesUntil([credits] { return credits->mScroll.mOffset >= -1.0f; }, 30));
    frames(3);
    // Three frames add 3 x 20 / 60 = 1 pixel; 2.9 leaves room for rounding.
    EXPECT_GT(credits->mScroll.mOffset, -1.0f + 2.9f * 20.0f * kStep);
}

TEST_F(CreditsTest, AFlickDecaysUntilTheAutomaticScrollTakesOver)
{
    Screen_Credits* credits = open();
    frames(30);
    const Vector2 a(300.0f, 200.0f);
    const Vector2 b(300.0f, 190.0f);
    touchDown(a);
    touchMoved(b, a);
    // Ten pixels upwards give 300, and upwards counts as positive because the offset grows as the
    // text rises.
    EXPECT_FLOAT_EQ(credits->mScroll.mVelocity, 300.0f);
    touchUp(b);
    float offset = credits->mScroll.mOffset;
    frame();
    // The frame moves the text by the old speed, 300 / 60 = 5 pixels, and only then slows it to
    // 270.
    EXPECT_NEAR(credits->mScroll.mOffset - offset, 300.0f * kStep, 1e-3f);
    EXPECT_NEAR(credits->mScroll.mVelocity, 270.0f, 1e-3f);
    // 300 x 0.9^n falls under 20 after 26 frames.
    frames(26);
    EXPECT_LE(credits->mScroll.mVelocity, 20.0f);
    offset = credits->mScroll.mOffset;
    frame();
    // The flick's speed is now about 17, but the text moves at the automatic 20.
    EXPECT_NEAR(credits->mScroll.mOffset - offset, 20.0f * kStep, 1e-3f);
}

TEST_F(CreditsTest, DraggedPastTheEndTheTextStartsAgainWhenTheFingerLifts)
{
    Screen_Credits* credits = open();
    credits->mScroll.mOffset = 300.0f;
    frame();
    snapshot("credits");
    // Five pixels short of the end, so the 50 pixel drag upwards crosses it.
    credits->mScroll.mOffset = credits->mScroll.mMax - 5.0f;
    const Vector2 a(300.0f, 200.0f);
    const Vector2 b(300.0f, 150.0f);
    touchDown(a);
    touchMoved(b, a);
    frames(3);
    EXPECT_GT(credits->mScroll.mOffset, credits->mScroll.mMax + 1.0f) << "held: no wrap";
    touchUp(b);
    frame();
    // Past the end the text wraps to zero at once; it does not spring back as it does below the
    // start.
    EXPECT_EQ(credits->mScroll.mOffset, 0.0f);
}

} // namespace

} // namespace Screen_CreditsTests
