// In debug builds each frame is checked after every drawer: a sprite batch
// left open or a GL error left pending is logged, naming who left it.
#include <memory>
#include <string>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"

namespace DrawCheckTests {

using namespace Orvane;

namespace {

enum class Fault { None, OpenBatch, GLError };

class FaultyScreen : public GameScreen {
public:
    FaultyScreen(unsigned int name, Fault fault) : GameScreen(name), mFault(fault) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int layer) override
    {
        if (layer != 1) return;
        if (mFault == Fault::OpenBatch && mBatch.getBatchMode() == 0) mBatch.start(SpriteBatch::BM_OPTIMAL);
        if (mFault == Fault::GLError) glEnable(0x1234); // GL_INVALID_ENUM
    }

private:
    Fault mFault;
    SpriteBatch mBatch;
};

} // namespace

class DrawCheckTest : public GLFixture {
protected:
    DrawCheckTest() : GLFixture(8, 8) {}

    void SetUp() override
    {
        GLFixture::SetUp();
        mOldSink = Log::setSink([this](LogLevel level, const std::string& text) {
            if (level == LogLevel::Error) mErrors.push_back(text);
        });
        ScreenManager::setDrawCheck(&GraphicsGL::drawingProblems);
        ScreenManager::setLayerCount(2);
        GraphicsGL::drawingProblems(); // nothing left from before
    }
    void TearDown() override
    {
        while (ScreenManager::getScreenCount() > 0) ScreenManager::popScreen();
        ScreenManager::setLayerCount(1);
        GraphicsGL::drawingProblems();
        Log::setSink(mOldSink);
        GLFixture::TearDown();
    }

    std::vector<std::string> mErrors;
    Log::Sink mOldSink;
};

TEST_F(DrawCheckTest, TheScreenThatLeftABatchOpenOrAGLErrorIsNamedOnce)
{
    ScreenManager::pushScreen(new FaultyScreen(7, Fault::None), false);
    ScreenManager::pushScreen(new FaultyScreen(8, Fault::OpenBatch), false);
    ScreenManager::pushScreen(new FaultyScreen(9, Fault::GLError), false);
    ScreenManager::draw();
#ifdef NDEBUG
    EXPECT_TRUE(mErrors.empty());
#else
    ASSERT_EQ(mErrors.size(), 2u);
    EXPECT_NE(mErrors[0].find("screen 8 left 1 sprite batch(es) open"), std::string::npos) << mErrors[0];
    EXPECT_NE(mErrors[0].find("layer 1"), std::string::npos) << mErrors[0];
    EXPECT_NE(mErrors[1].find("screen 9 left GL error 0x0500"), std::string::npos) << mErrors[1];

    // The batch stays open but is not blamed again; the GL error comes anew.
    mErrors.clear();
    ScreenManager::draw();
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_NE(mErrors[0].find("screen 9"), std::string::npos);

    // A GL error left by the update is not a screen's.
    ScreenManager::popScreen();
    mErrors.clear();
    glEnable(0x1234);
    ScreenManager::draw();
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_NE(mErrors[0].find("the update or the pre-draw callback left GL error"), std::string::npos);
#endif
}

} // namespace DrawCheckTests
