// Every layout file, laid out at 480 x 320 as a screen loads it: texts stay on
// their card and clear of each other and of the pictures beside them.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "ScreenHarness.h"

namespace LayoutCheckTests {

namespace {

struct Box {
    int id = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    int layer = 0;

    float area() const { return (right - left) * (bottom - top); }
    bool contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    // A point of slack for rounding.
    bool inside(const Box& o) const
    {
        return left >= o.left - 1 && top >= o.top - 1 && right <= o.right + 1 && bottom <= o.bottom + 1;
    }
    bool overlaps(const Box& o) const
    {
        return left < o.right - 1 && o.left < right - 1 && top < o.bottom - 1 && o.top < bottom - 1;
    }
};

Box boxOf(Orvane::Widget* w)
{
    const Orvane::Vector2 p = w->getPosition(), s = w->getSize();
    return Box{w->getId(), p.X - s.X / 2, p.Y - s.Y / 2, p.X + s.X / 2, p.Y + s.Y / 2, w->getLayer()};
}

std::string describe(const std::string& file, const Box& b)
{
    return file + " widget " + std::to_string(b.id);
}

struct NoEvents : Orvane::WidgetManagerEventHandler {};

class LayoutCheck : public PlonkoTest::ScreenHarness {};

} // namespace

TEST_F(LayoutCheck, TextsStayOnTheirCardsAndClearOfEachOther)
{
    ASSERT_EQ(Orvane::ScreenCoord::sScreenSize, Orvane::Vector2(kWidth, kHeight));
    const Box screen{0, 0, 0, kWidth, kHeight, 0};
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Plonko::GameSettings::ContentBasePath + "/Data")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("SN_", 0) == 0 && entry.path().extension() == ".xml") files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u) << "the layouts are in the bundle";

    for (const std::string& file : files) {
        NoEvents events;
        Orvane::WidgetManager widgets(&events, Orvane::ScreenCoord::sScreenSize);
        ASSERT_TRUE(Plonko::PlonkoScreen::loadLayout("/Data/" + file, &widgets)) << file;
        // Texts: labels with words, or with a font and no picture (filled by
        // their screen), and buttons with words. Pictures: labels that are
        // only a background; cards where a text lies over them on a higher layer.
        std::vector<Box> texts, pictures;
        for (Orvane::Widget* w = widgets.getFirstWidget(); w != nullptr; w = widgets.getNextWidget()) {
            if (w->getPosition().X < 0 || w->getPosition().Y < 0) continue; // placed by the screen
            if (!w->isVisible()) continue; // shown by its screen alone, as a modal card
            if (auto* label = dynamic_cast<Orvane::Widget_Label*>(w)) {
                if (label->getBGTexture() && label->getTextLines().empty()) {
                    pictures.push_back(boxOf(w));
                } else if (label->getFont() != nullptr) {
                    texts.push_back(boxOf(w));
                }
            } else if (auto* button = dynamic_cast<Orvane::Widget_PushButton*>(w)) {
                if (!button->getText().empty()) texts.push_back(boxOf(w));
            }
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Box& text = texts[i];
            const float cx = (text.left + text.right) / 2, cy = (text.top + text.bottom) / 2;
            const Box* card = &screen;
            for (const Box& p : pictures) {
                if (p.layer < text.layer && p.contains(cx, cy) && p.area() > text.area() &&
                    (card == &screen || p.area() < card->area())) {
                    card = &p;
                }
            }
            // A card picture leaves a margin for its wobbly edge and its shadow.
            Box drawn = *card;
            if (card != &screen) {
                const float w = card->right - card->left, h = card->bottom - card->top;
                drawn.left += 0.03f * w, drawn.right -= 0.03f * w, drawn.top += 0.05f * h, drawn.bottom -= 0.07f * h;
            }
            EXPECT_TRUE(text.inside(drawn)) << describe(file, text) << " leaves "
                                            << (card == &screen ? std::string("the screen") : describe(file, *card));
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                EXPECT_FALSE(text.overlaps(texts[j])) << describe(file, text) << " overlaps " << describe(file, texts[j]);
            }
            for (const Box& p : pictures) {
                if (p.layer >= text.layer) {
                    EXPECT_FALSE(text.overlaps(p)) << describe(file, text) << " runs under " << describe(file, p);
                }
            }
        }
    }
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front();
}

} // namespace LayoutCheckTests
