#pragma once

// Widgets drawn for real: an offscreen GL context with a y-down pixel view
// (as the screens draw), solid test textures, the tiny test font, and a
// screen on the screen stack for touch scripts.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GLES/gl.h>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/GLFixture.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Graphics/Subtexture.h"
#include "Orvane/Graphics/TestFiles.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TinyFont.h"
#include "WidgetScript.h"

// Plain colours the widget pictures are drawn with and read back as.
namespace GUIColors {
inline const Orvane::Color kNone(0, 0, 0, 0);
inline const Orvane::Color kRed(255, 0, 0, 255);
inline const Orvane::Color kGreen(0, 255, 0, 255);
inline const Orvane::Color kBlue(0, 0, 255, 255);
inline const Orvane::Color kWhite(255, 255, 255, 255);
} // namespace GUIColors

class GUIDrawingTest : public GLFixture, public WidgetScript::Script {
protected:
    explicit GUIDrawingTest(int width = 160, int height = 120) : GLFixture(width, height) {}

    void SetUp() override
    {
        GLFixture::SetUp();
        gl().setScreenProjection();
        pushScreen();
    }
    void TearDown() override
    {
        popAllScreens();
        mFont.reset();
        GLFixture::TearDown();
    }

    // An 8 x 8 texture of one colour, loaded from a PNG file.
    std::shared_ptr<Orvane::Texture> solid(const Orvane::Color& c)
    {
        const std::string path = mDir.path("solid" + std::to_string(mTextureCount++) + ".png");
        TestFiles::writeSolidPNG(path, 8, 8, c.R, c.G, c.B, c.A);
        return Orvane::createTexture2D(path);
    }

    // An 8 x 8 texture in two halves: a left of b, or a above b.
    std::shared_ptr<Orvane::Texture> halves(const Orvane::Color& a, const Orvane::Color& b, bool sideBySide = true)
    {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Orvane::Color& c = (sideBySide ? x : y) < 4 ? a : b;
                px.insert(px.end(), {c.R, c.G, c.B, c.A});
            }
        }
        const std::string path = mDir.path("halves" + std::to_string(mTextureCount++) + ".png");
        TestFiles::writePNG(path, 8, 8, px);
        return Orvane::createTexture2D(path);
    }

    // 8 x 8 pictures, 64 colours each, rows from the top.
    using Picture = std::vector<Orvane::Color>;
    static Picture plain(const Orvane::Color& c) { return Picture(64, c); }
    // a left of b, or a above b.
    static Picture split(const Orvane::Color& a, const Orvane::Color& b, bool sideBySide = true)
    {
        Picture p;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) p.push_back((sideBySide ? x : y) < 4 ? a : b);
        }
        return p;
    }

    // The pictures side by side on one page, each an atlas region of it, as
    // the game's widgets get them: quads of one page on one layer keep their
    // call order (different textures on a layer are drawn by GL name). Each
    // picture sits in a 16 x 16 cell whose border repeats its edges, so that
    // filtering at a region's edge sees only its own colours.
    std::vector<std::shared_ptr<Orvane::Texture>> sheet(const std::vector<Picture>& pictures)
    {
        const int cell = 16;
        const int border = 4;
        const int width = cell * static_cast<int>(Orvane::Texture::ccNextPOT(static_cast<unsigned>(pictures.size())));
        std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * cell * 4, 0);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    const int sx = std::min(std::max(x - border, 0), 7);
                    const int sy = std::min(std::max(y - border, 0), 7);
                    const Orvane::Color& c = pictures[i][static_cast<std::size_t>(sy * 8 + sx)];
                    std::uint8_t* out = &px[(static_cast<std::size_t>(y) * width + i * cell + x) * 4];
                    out[0] = c.R;
                    out[1] = c.G;
                    out[2] = c.B;
                    out[3] = c.A;
                }
            }
        }
        const std::string path = mDir.path("sheet" + std::to_string(mTextureCount++) + ".png");
        TestFiles::writePNG(path, static_cast<unsigned>(width), cell, px);
        std::shared_ptr<Orvane::Texture> page = Orvane::createTexture2D(path);
        std::vector<std::shared_ptr<Orvane::Texture>> regions;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            Orvane::TextureData data;
            data.Width = 8;
            data.Height = 8;
            const float left = static_cast<float>(static_cast<int>(i) * cell + border);
            data.MinUV = Orvane::Vector2(left / static_cast<float>(width), static_cast<float>(border) / cell);
            data.MaxUV = Orvane::Vector2((left + 8.0f) / static_cast<float>(width),
                                         static_cast<float>(border + 8) / cell);
            regions.push_back(Orvane::createSubtexture(path + "#" + std::to_string(i), page, data));
        }
        mPages.push_back(page);
        return regions;
    }

    // The tiny test font with its page loaded (not registered).
    Orvane::BitmapFont* tinyFont()
    {
        if (!mFont) {
            TinyFont::write(mDir);
            mFont = std::make_unique<Orvane::BitmapFont>(mDir.path("tiny.fnt"));
            mFont->setPageTextures({Orvane::createTexture2D(mDir.path("tiny.png"))});
        }
        return mFont.get();
    }

    // Draws every widget of the screen's manager in one layered batch.
    void drawWidgets(Orvane::SpriteBatch::BatchMode mode = Orvane::SpriteBatch::BM_LAYERED)
    {
        Orvane::SpriteBatch batch;
        batch.start(mode);
        manager().drawAll(batch);
        batch.flush();
    }

    // The pixel at (x, y) counted from the top-left corner.
    Orvane::Color at(int x, int y) { return gl().readPixel(x, gl().height() - 1 - y); }

    // Lit columns of one row (y from the top) as [first, last] runs.
    std::vector<std::pair<int, int>> litRuns(int y)
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < gl().width(); ++x) {
            if (at(x, y).A == 0) continue;
            if (!runs.empty() && runs.back().second == x - 1) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        return runs;
    }

    int litPixelCount()
    {
        int n = 0;
        for (const Orvane::Color& c : gl().readImage(0, 0, gl().width(), gl().height())) n += c.A != 0;
        return n;
    }

    TestFiles::TempDir mDir;
    int mTextureCount = 0;
    std::vector<std::shared_ptr<Orvane::Texture>> mPages;
    std::unique_ptr<Orvane::BitmapFont> mFont;
};
