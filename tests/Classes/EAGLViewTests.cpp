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

TEST_F(ShellTest, PresentingAtItsOwnSizeShowsEveryPixelAsDrawn)
{
    // Lines a pixel wide in many colours, across and down the 960 x 640
    // picture: a window of the same size shows each pixel where it was
    // drawn, unblurred and not shifted by half a pixel.
    view->setFramebuffer();
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int x = 0; x < 960; x += 3) {
        glScissor(x, 0, 1, 640);
        glClearColor(static_cast<float>(x % 251) / 255.0f, 0.2f, static_cast<float>((x * 7) % 256) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    for (int y = 1; y < 640; y += 5) {
        glScissor(0, y, 960, 1);
        glClearColor(0.0f, static_cast<float>((y * 3) % 256) / 255.0f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    std::vector<std::uint8_t> drawn;
    ASSERT_TRUE(view->readPixels(drawn));
    ASSERT_TRUE(view->presentFramebuffer());

    int width = 0;
    int height = 0;
    const std::vector<std::uint8_t> shown = windowPixels(*window, width, height);
    ASSERT_EQ(width, 960);
    ASSERT_EQ(height, 640);
    ASSERT_EQ(drawn.size(), shown.size());
    int differing = 0;
    for (int y = 0; y < 640; ++y) {
        // The picture's rows come top first, the window's bottom first.
        const std::size_t a = static_cast<std::size_t>(y) * 960 * 4;
        const std::size_t b = static_cast<std::size_t>(639 - y) * 960 * 4;
        for (std::size_t i = 0; i < 960 * 4; i += 4) {
            for (std::size_t c = 0; c < 3; ++c) differing += drawn[a + i + c] == shown[b + i + c] ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(controller->getContext()->makeCurrent());
}

// A window made larger or of another shape (by the player, the window
// manager's maximise or full screen) is drawn at its own pixels: the next
// frame's picture is as large as the 480 x 320 points fit in it, so an edge
// drawn in points stays one pixel sharp, not a small picture stretched.
TEST_F(ShellTest, AResizedWindowIsDrawnAtItsOwnPixels)
{
    struct Case {
        int width, height;      // the window
        int pictureWidth, pictureHeight;
        int edgeColumn;         // where the square drawn from x = 96 points begins
    };
    for (const Case& c : {Case{1920, 1080, 1620, 1080, 324}, Case{800, 1000, 800, 533, 160},
                          Case{960, 640, 960, 640, 192}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SDL_SetWindowSize(window->getSdlWindow(), c.width, c.height);
        view->setFramebuffer();
        ASSERT_EQ(view->getFramebufferWidth(), c.pictureWidth);
        ASSERT_EQ(view->getFramebufferHeight(), c.pictureHeight);
        EXPECT_FLOAT_EQ(view->getContentScaleFactor(), static_cast<float>(c.pictureWidth) / 480.0f);
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.pictureWidth);
        EXPECT_EQ(viewport[3], c.pictureHeight);

        // A black square from (96, 96) to (200, 200) points on white, as the screens draw: in points.
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0.0f, 480.0f, 320.0f, 0.0f, -1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat square[] = {96.0f, 96.0f, 200.0f, 96.0f, 96.0f, 200.0f, 200.0f, 200.0f};
        glDisable(GL_TEXTURE_2D);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, square);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_VERTEX_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

        const std::vector<std::uint8_t> rgba = pixels();
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(c.pictureWidth) * c.pictureHeight * 4);
        const int row = c.pictureHeight / 2;
        const auto red = [&](int x) { return rgba[(static_cast<std::size_t>(row) * c.pictureWidth + x) * 4]; };
        EXPECT_EQ(red(c.edgeColumn - 1), 255) << "white just left of the edge";
        EXPECT_EQ(red(c.edgeColumn), 0) << "black from the edge's own pixel: no blur, no grey";
    }
}

} // namespace EAGLViewTests
