#include <gtest/gtest.h>

#include "Platform/GLContext.h"
#include "ShellFixture.h"

namespace EAGLViewTests {

using namespace shell;

TEST_F(ShellTest, ViewFramebufferHasThePicturesPixelSize)
{
    EXPECT_EQ(view->getFramebufferWidth(), 960);
    EXPECT_EQ(view->getFramebufferHeight(), 640);
    EXPECT_NE(view->getDefaultFramebuffer(), 0u);
    EXPECT_NE(view->getColorRenderbuffer(), 0u);
    EXPECT_EQ(view->getBoundsSize(), Orvane::Vector2(480.0f, 320.0f));
    EXPECT_EQ(view->getContentScaleFactor(), 2.0f);

    view->setFramebuffer();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 960);
    EXPECT_EQ(viewport[3], 640);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShellTest, ViewKeepsItsFramebufferForTheSameContextAndDropsItForAnother)
{
    const unsigned int framebuffer = view->getDefaultFramebuffer();
    view->setContext(controller->getContext());
    EXPECT_EQ(view->getDefaultFramebuffer(), framebuffer) << "the same context again changes nothing";

    view->layoutSubviews();
    EXPECT_NE(view->getDefaultFramebuffer(), 0u);
    EXPECT_EQ(view->getFramebufferWidth(), 960);

    view->setContext(nullptr);
    EXPECT_EQ(view->getDefaultFramebuffer(), 0u);
    EXPECT_FALSE(view->presentFramebuffer()) << "no context, nothing presented";
    view->setFramebuffer();
    std::vector<std::uint8_t> rgba;
    EXPECT_FALSE(view->readPixels(rgba));

    view->setContext(controller->getContext());
    view->setFramebuffer();
    EXPECT_NE(view->getDefaultFramebuffer(), 0u) << "made again on demand";
    EXPECT_TRUE(view->presentFramebuffer());
}

TEST_F(ShellTest, PresentingLeavesTheDrawingStateAlone)
{
    view->setFramebuffer();
    glEnable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, 480.0f, 320.0f, 0.0f, -1.0f, 1.0f);
    GLfloat before[16];
    glGetFloatv(GL_PROJECTION_MATRIX, before);

    EXPECT_TRUE(view->presentFramebuffer());
    EXPECT_TRUE(controller->getContext()->isCurrent());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

namespace {

// The window's own pixels, read through a context of the test's making on the
// window's surface (the offscreen driver keeps them after a swap). Bottom row first.
std::vector<std::uint8_t> windowPixels(Platform::GLWindow& window, int& width, int& height)
{
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GLContext reader = SDL_GL_CreateContext(window.getSdlWindow());
    EXPECT_NE(reader, nullptr) << SDL_GetError();
    SDL_GL_GetDrawableSize(window.getSdlWindow(), &width, &height);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    SDL_GL_MakeCurrent(window.getSdlWindow(), nullptr);
    SDL_GL_DeleteContext(reader);
    return rgba;
}

} // namespace

TEST_F(ShellTest, PresentingShowsThePictureUprightInTheWindow)
{
    Orvane::ScreenManager::pushScreen(new RecordingScreen(), false);
    startUpWithoutSplash();
    controller->drawFrame();

    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> shown = windowPixels(*window, width, height);
    ASSERT_EQ(width, 960);
    ASSERT_EQ(height, 640);
    auto green = [&](int x, int yFromBottom) {
        return shown[(static_cast<std::size_t>(yFromBottom) * 960 + static_cast<std::size_t>(x)) * 4 + 1];
    };
    EXPECT_EQ(green(10, 10), 0u) << "the red quarter is at the bottom left of the window";
    EXPECT_EQ(green(230, 150), 0u);
    EXPECT_EQ(green(250, 170), 255u);
    EXPECT_EQ(green(10, 630), 255u) << "top left is white";
    EXPECT_TRUE(controller->getContext()->makeCurrent());
}

} // namespace EAGLViewTests
