/*
 * Checks how a flipbook is loaded from XML and played over time. Each test writes small files that
 * share one generated texture into a temporary folder, builds flipbooks from them and reads their
 * frames, current frame and remaining time directly. Loading is covered by the tile rectangles,
 * the default values and the files that must leave nothing behind. Playback is covered by feeding
 * elapsed times, including ones longer than a whole loop.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "GLFixture.h"
#include "Orvane/Graphics/Flipbook.h"
#include "Orvane/Graphics/TextureManager.h"
#include "TestFiles.h"

namespace FlipbookTests {

using namespace Orvane;

class FlipbookTest : public GLFixture {
protected:
    FlipbookTest() : GLFixture(8, 8) {}

    void SetUp() override
    {
        // The base fixture goes first, and the texture must exist before a test body builds a
        // flipbook that refers to it. A failed assertion here keeps the body from running.
        GLFixture::SetUp();
        mTexture = mDir.path("tiles.png");
        ASSERT_TRUE(TestFiles::writeSolidPNG(mTexture, 8, 4, 1, 2, 3));
    }
    void TearDown() override
    {
        // The texture manager is shared beyond this fixture, so the entry is dropped here, before
        // the base fixture is torn down.
        TextureManager::getManager()->clearTexture(mTexture);
        GLFixture::TearDown();
    }

    // A flipbook file with the given root attributes (the texture added) and frames.
    std::string write(const std::string& attributes, const std::string& frames, const char* root = "Flipbook")
    {
        // The counter gives every file its own name, so one test can hold several flipbooks on
        // disk without overwriting an earlier one.
        const std::string path = mDir.path("f" + std::to_string(mCount++) + ".flipbook");
        TestFiles::writeText(path, std::string("<") + root + " texture='" + mTexture + "' " + attributes + ">" +
                                       frames + "</" + root + ">");
        return path;
    }

    // Rectangles are in texture fractions, given as upper left corner and size rather than as two
    // corners.
    static void expectRect(const Rect& r, float x, float y, float w, float h)
    {
        EXPECT_FLOAT_EQ(r.UpperLeft.X, x);
        EXPECT_FLOAT_EQ(r.UpperLeft.Y, y);
        EXPECT_FLOAT_EQ(r.Size.X, w);
        EXPECT_FLOAT_EQ(r.Size.Y, h);
    }

    TestFiles::TempDir mDir;
    std::string mTexture;
    int mCount = 0;
};

// Tiles are numbered along the rows from the upper left. With 4 columns and 2 rows, tile 5 is
// column 1 of row 1, so it starts at (0.25, 0.5) and measures 0.25 by 0.5.
TEST_F(FlipbookTest, FramesAreTilesOfTheGrid)
{
    Flipbook book(write("tiling='4 2'", "<Frame img='0'/><Other img='3'/><Frame img='5' duration='0.25'/><Frame img='7'/>"));
    // Four elements are written but three frames are expected: an element not called Frame is
    // skipped and takes no index.
    ASSERT_EQ(book.mFrames.size(), 3u);
    expectRect(book.mFrames[0].uvs, 0, 0, 0.25f, 0.5f);
    expectRect(book.mFrames[1].uvs, 0.25f, 0.5f, 0.25f, 0.5f);
    expectRect(book.mFrames[2].uvs, 0.75f, 0.5f, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(book.mFrames[0].duration, 0.1f);
    EXPECT_FLOAT_EQ(book.mFrames[1].duration, 0.25f);
    EXPECT_FLOAT_EQ(book.mFrames[2].duration, 0.1f);
    EXPECT_EQ(book.mCurrentFrame, 0);
    EXPECT_FLOAT_EQ(book.mFrameTimeLeft, 0.1f);
    ASSERT_TRUE(book.mTexture);
    // The flipbook holds the manager's shared texture, not a copy of its own.
    EXPECT_EQ(book.mTexture, TextureManager::getManager()->getTexture(mTexture, false));

    // Tiling is truncated to whole tiles; the default duration applies.
    Flipbook truncated(write("tiling='4.9 2.2' defaultDuration='0.5'", "<Frame img='6'/>"));
    // 4.9 by 2.2 counts as 4 by 2, so tile 6 is column 2 of row 1. Its frame names no duration and
    // takes the file's 0.5 instead of the built-in 0.1.
    ASSERT_EQ(truncated.mFrames.size(), 1u);
    expectRect(truncated.mFrames[0].uvs, 0.5f, 0.5f, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(truncated.mFrames[0].duration, 0.5f);
}

// Time beyond the current frame carries over into the following ones. With durations 0.1, 0.25 and
// 0.1, an update of 0.3 uses up the first frame and 0.2 of the second, leaving 0.05.
TEST_F(FlipbookTest, UpdateAdvancesAndLoops)
{
    const std::string path = write("tiling='4 2'", "<Frame img='0'/><Frame img='5' duration='0.25'/><Frame img='7'/>");
    struct Step {
        float elapsed;
        int frame;
        float left;
    };
    // Each run starts on a fresh flipbook: frame 0 with 0.1 s left.
    const std::vector<std::vector<Step>> runs = {
        {{0.3f, 1, 0.05f}, {0.2f, 0, 0.05f}}, // skips frames, loops to the first
        {{0.1f, 0, 0.0f}, {0.0f, 0, 0.0f}, {0.001f, 1, 0.249f}}, // used up exactly: stays until time passes
        {{1.2f, 1, 0.05f}},                    // more than two whole loops of 0.45 s
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // Built once per run, outside the step loop, so the steps of a run add up while the runs
        // stay independent.
        Flipbook book(path);
        for (const Step& s : runs[r]) {
            book.update(s.elapsed);
            EXPECT_EQ(book.mCurrentFrame, s.frame) << "run " << r << " after " << s.elapsed;
            EXPECT_NEAR(book.mFrameTimeLeft, s.left, 1e-5f) << "run " << r << " after " << s.elapsed;
        }
    }
}

// Whatever the reason for rejection, the outcome is the same: a logged message, no frames, no
// texture and a current frame of 0. Tiling of 0.5 columns fails because it is cut to 0, and text
// that is not a number ends in the same message.
TEST_F(FlipbookTest, UnusableFilesLeaveAnEmptyFlipbook)
{
    const std::string wrongRoot = write("tiling='2 2'", "<Frame/>", "Animation");
    struct Case {
        const char* what;
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {"unreadable", mDir.path("none.flipbook"), "ERROR cannot load XML file: "},
        {"wrong root", wrongRoot, "ERROR XML file is not a Flipbook: "},
        {"no frames", write("tiling='2 2'", ""), "no frame with a positive duration"},
        {"no time", write("tiling='2 2' defaultDuration='0'", "<Frame/><Frame duration='-1'/>"),
         "no frame with a positive duration"},
        {"no tiling", write("", "<Frame/>"), "at least one column"},
        {"no columns", write("tiling='0.5 2'", "<Frame/>"), "at least one column"},
        {"no rows", write("tiling='2 0'", "<Frame/>"), "at least one column"},
        {"not numbers", write("tiling='x y'", "<Frame/>"), "at least one column"},
    };
    for (const Case& c : cases) {
        // Capturing has to start before the flipbook is built, because the constructor does the
        // loading and logs the message.
        TestSupport::captureLog();
        Flipbook book(c.path);
        const std::string out = TestSupport::capturedLog();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
        EXPECT_TRUE(book.mFrames.empty()) << c.what;
        EXPECT_FALSE(book.mTexture) << c.what;
        book.update(1.0f); // returns
        EXPECT_EQ(book.mCurrentFrame, 0) << c.what;
    }
}

// One frame with a positive duration is enough for a usable file; the negative one is kept with
// duration 0. A loop then lasts 1 second, so 2.5 seconds make two loops and end halfway through
// the first frame.
TEST_F(FlipbookTest, NegativeDurationsCountAsNone)
{
    Flipbook book(write("tiling='2 2'", "<Frame duration='1'/><Frame duration='-1'/>"));
    ASSERT_EQ(book.mFrames.size(), 2u);
    EXPECT_EQ(book.mFrames[1].duration, 0.0f);
    book.update(2.5f); // would never finish if the second frame gave time back
    EXPECT_EQ(book.mCurrentFrame, 0);
    EXPECT_NEAR(book.mFrameTimeLeft, 0.5f, 1e-6f);
}

} // namespace FlipbookTests
