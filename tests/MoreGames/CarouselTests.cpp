// The cover carousel: where each cover stands, how it is turned and squashed,
// its depth, its reflection, the moves and flips, the timing, and what the
// GL draw puts on screen.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "MoreGames/MoreGameView.h"
#include "ScreenHarness.h"

namespace CarouselTests {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

MoreGameImage solid(unsigned w, unsigned h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    auto image = std::make_shared<Orvane::ImageFile::Image>();
    image->Width = w;
    image->Height = h;
    image->Pixels.resize(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < image->Pixels.size(); i += 4) {
        image->Pixels[i] = r;
        image->Pixels[i + 1] = g;
        image->Pixels[i + 2] = b;
        image->Pixels[i + 3] = 255;
    }
    return image;
}

void fill(MoreGameView& view, int games, double w = 480.0, double h = 320.0)
{
    view.initFrame({0.0, 0.0, w, h});
    for (int i = 0; i < games; ++i) {
        MoreGameInfo info;
        info.coverImage = solid(4, 4, static_cast<std::uint8_t>(40 * i), 0, 0);
        info.flipImage = solid(512, 512, 0, 0, 255);
        info.flipAllowed = true;
        view.infoArray().push_back(info);
    }
    view.initImgLayers();
    view.layoutSubviews();
}

// Where a cover's centre lands sideways, its turn about the vertical axis
// (from its right edge: positive turns that edge away), its height squash.
struct Pose {
    double x, angle, squash, depth;
};
Pose pose(const MoreGameLayer& layer, double side)
{
    const MoreGameTransform& t = layer.model.transform;
    const auto o = t.apply(0, 0, 0);
    const auto right = t.apply(side / 2, 0, 0);
    const auto up = t.apply(0, side / 2, 0);
    return {layer.model.positionX + o[0], std::atan2(-(right[2] - o[2]), right[0] - o[0]) / kDeg,
            (up[1] - o[1]) / (side / 2), layer.model.zPosition};
}

void settle(MoreGameView& view)
{
    for (int i = 0; i < 40 && view.animationRunning(); ++i) view.update(1.0f / 60.0f);
}

TEST(Carousel, CoversStandSpreadTurnedAndDeepAsTheirDistanceFromTheCentre)
{
    struct Case {
        int games, centre;
    };
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{7, 3}}) {
        MoreGameView view;
        fill(view, c.games);
        view.move(c.centre);
        settle(view);
        ASSERT_EQ(view.sublayers().size(), static_cast<std::size_t>(2 * c.games));
        EXPECT_DOUBLE_EQ(view.sidewaysStep(), 90.0);
        for (int i = 0; i < c.games; ++i) {
            const int d = i - c.centre;
            const MoreGameLayer& cover = view.sublayers()[static_cast<std::size_t>(i)];
            const MoreGameLayer& mirror = view.sublayers()[static_cast<std::size_t>(c.games + i)];
            const Pose p = pose(cover, 180.0);
            SCOPED_TRACE(testing::Message() << c.games << " covers, cover " << i);
            EXPECT_NEAR(p.x, 240.0 + 90.0 * d, 1e-9);
            EXPECT_NEAR(p.angle, d == 0 ? 0.0 : (d < 0 ? 70.0 : -70.0), 1e-5);
            EXPECT_NEAR(p.squash, d == 0 ? 1.0 : 0.6, 1e-9);
            EXPECT_EQ(p.depth, 40.0 - 70.0 * std::abs(d));
            EXPECT_EQ(mirror.model.zPosition, p.depth);
            EXPECT_EQ(mirror.model.opacity, 0.2);
            // The reflection hangs half a point below the cover, upside down.
            const double height = d == 0 ? 180.0 : 108.0;
            EXPECT_NEAR(mirror.model.positionY - mirror.model.height / 2, 120.0 + height / 2 + 0.5, 1e-9);
            EXPECT_NEAR(pose(mirror, mirror.model.height).x, 240.0 + 90.0 * d, 1e-9);
            EXPECT_NEAR(mirror.model.transform.apply(0, 1, 0)[1] - mirror.model.transform.apply(0, 0, 0)[1], -1.0, 1e-9);
        }
    }
}

TEST(Carousel, MovesClampFlipsWaitAndLayersAreBuiltOnce)
{
    MoreGameView view;
    fill(view, 5);
    view.initImgLayers(); // a second set-up builds nothing more
    EXPECT_EQ(view.sublayers().size(), 10u);
    view.move(4);
    settle(view);
    view.move(1);
    EXPECT_EQ(view.centerLayerIdx(), 4);
    EXPECT_TRUE(view.animationRunning()); // still an animated layout
    view.flipCenter();
    EXPECT_FALSE(view.coverIsFlipped()); // not while the layout runs
    settle(view);
    view.move(-3);
    settle(view);
    view.move(-3);
    EXPECT_EQ(view.centerLayerIdx(), 0);
    EXPECT_EQ(view.centerLayerInfoIdx(), 0);
    settle(view);

    // A square back (512 x 512) counts as tall: 160 x 240 on a phone; the others dim.
    view.flipCenter();
    ASSERT_TRUE(view.coverIsFlipped());
    const MoreGameLayer& back = view.sublayers()[0];
    EXPECT_EQ(back.model.width, 160.0);
    EXPECT_EQ(back.model.height, 240.0);
    EXPECT_NEAR(back.model.positionY, 160.0 - 26.666667, 1e-9);
    EXPECT_EQ(back.model.zPosition, 40.0);
    EXPECT_EQ(view.sublayers()[1].model.opacity, 0.5);
    view.move(1);
    EXPECT_EQ(view.centerLayerIdx(), 0); // no move while the back shows
    view.flipCenter();
    EXPECT_EQ(view.sublayers()[1].model.opacity, 1.0);

    // A wide back stands in front of everything, centred as a cover.
    view.infoArray()[0].flipImage = solid(32, 16, 0, 0, 255);
    view.flipCenter();
    EXPECT_EQ(back.model.zPosition, 50.0);
    EXPECT_EQ(back.model.width, 240.0);
    EXPECT_NEAR(back.model.positionY, 120.0, 1e-9);

    view.initFrame({0, 0, 1024, 768}); // the second fit does nothing
    EXPECT_EQ(view.bounds().width, 480.0);

    MoreGameView empty;
    empty.initFrame({0, 0, 1024, 768});
    empty.initImgLayers();
    empty.move(1);
    EXPECT_TRUE(empty.sublayers().empty());
    EXPECT_FALSE(empty.animationRunning());
    EXPECT_DOUBLE_EQ(empty.sidewaysStep(), 194.0); // tablet bounds
}

TEST(Carousel, MovesEaseInAndOutOverHalfASecond)
{
    // Brute-force reference: the curve (0,0) (0.42,0) (0.58,1) (1,1) sampled finely.
    auto reference = [](double x) {
        double best = 0.0, bestGap = 1.0;
        for (int i = 0; i <= 200000; ++i) {
            const double s = i / 200000.0, u = 1 - s;
            const double bx = 3 * u * u * s * 0.42 + 3 * u * s * s * 0.58 + s * s * s;
            if (std::abs(bx - x) < bestGap) {
                bestGap = std::abs(bx - x);
                best = 3 * u * s * s + s * s * s;
            }
        }
        return best;
    };
    for (const double t : {0.0, 0.25, 0.5}) EXPECT_NEAR(MoreGameView::easeInOut(t), reference(t), 1e-4) << t;
    EXPECT_DOUBLE_EQ(MoreGameView::easeInOut(0.5), 0.5);

    MoreGameView view;
    fill(view, 3);
    view.move(1);
    const MoreGameLayer& first = view.sublayers()[0];
    for (int f = 0; f < 15; ++f) view.update(1.0f / 60.0f); // a quarter second
    EXPECT_NEAR(view.presented(first).positionX + view.presented(first).transform.m[12],
                240.0 + (-90.0) * reference(0.5), 0.05);
    for (int f = 0; f < 14; ++f) view.update(1.0f / 60.0f);
    EXPECT_TRUE(view.animationRunning());
    view.update(1.0f / 60.0f);
    EXPECT_FALSE(view.animationRunning());
}

TEST(Carousel, MirrorRoutineFlipsEachRow)
{
    auto image = std::make_shared<Orvane::ImageFile::Image>();
    image->Width = 3;
    image->Height = 1;
    image->Pixels = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255};
    const MoreGameImage mirrored = MoreGameView::rotate(image, 4);
    ASSERT_EQ(mirrored->Width, 3u);
    EXPECT_EQ(mirrored->Pixels[0], 3);
    EXPECT_EQ(mirrored->Pixels[8], 1);
}

class CarouselDraw : public PlonkoTest::ScreenHarness {};

TEST_F(CarouselDraw, TheDrawShowsTheCentreCoverItsNeighbourAndAFaintReflection)
{
    MoreGameView view;
    view.initFrame({0, 0, 480, 320});
    view.setBackground(solid(8, 8, 0, 0, 255));
    for (const MoreGameImage& cover : {solid(8, 8, 255, 0, 0), solid(8, 8, 0, 255, 0)}) {
        MoreGameInfo info;
        info.coverImage = cover;
        view.infoArray().push_back(info);
    }
    view.initImgLayers();
    view.layoutSubviews();
    glViewport(0, 0, 480, 320);
    view.draw();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto at = [](int x, int y) {
        std::uint8_t p[4] = {0, 0, 0, 0};
        glReadPixels(x, 320 - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(240, 120), (std::vector<int>{255, 0, 0}));    // the centre cover
    EXPECT_EQ(at(20, 20), (std::vector<int>{0, 0, 255}));      // background
    const std::vector<int> right = at(340, 120);               // the next cover, turned
    EXPECT_GT(right[1], 200);
    // The centre cover's reflection: a fifth of red over the blue.
    const std::vector<int> reflection = at(240, 260);
    EXPECT_NEAR(reflection[0], 51, 3);
    EXPECT_NEAR(reflection[2], 204, 3);
    // The turned neighbour is drawn with perspective: its near (right) edge taller than its far one.
    auto columnHeight = [&](int x) {
        int n = 0;
        for (int y = 0; y < 230; ++y) n += at(x, y)[1] > 200 ? 1 : 0;
        return n;
    };
    EXPECT_GT(columnHeight(360), columnHeight(320));
}

} // namespace CarouselTests
