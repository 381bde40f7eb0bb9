// The widget inspector: the widget holding the focus, cross-checked step by
// step against the focus reports the manager sends its handler, and the
// dump of a small tree read back line by line from the log.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/GUI/WidgetTreeDebug.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/TinyFont.h"
#include "WidgetScript.h"
#include "support/LogCapture.h"

namespace WidgetTreeDebugTests {

namespace {

using namespace Orvane;

class WidgetTreeDebugTest : public WidgetScript::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // What the handler was told: every widget that got a finger and has not let go of it.
        screen().onFocus = [this](Widget* widget, FocusEvent event) {
            if (event == FE_FINGER_DOWN || event == FE_FINGER_ENTERED) mHolders.insert(widget);
            else mHolders.erase(widget);
        };
    }

    // The first holder in registry order, from the reports alone.
    Widget* reportedHolder()
    {
        for (Widget* w : manager().getWidgetsInOrder()) {
            if (mHolders.count(w) != 0) return w;
        }
        return nullptr;
    }

    std::set<Widget*> mHolders;
};

// The dump's entries, without the level the capture puts before each; a
// line the capture did not start (a label's second line) goes on the entry before.
std::vector<std::string> dumpLines(const std::string& captured)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < captured.size()) {
        const std::string::size_type end = captured.find('\n', start);
        const std::string line = captured.substr(start, end - start);
        if (line.compare(0, 5, "INFO ") == 0) lines.push_back(line.substr(5));
        else if (!lines.empty()) lines.back() += "\n" + line;
        else ADD_FAILURE() << "not an info line: " << line;
        start = end + 1;
    }
    return lines;
}

} // namespace

TEST_F(WidgetTreeDebugTest, TheFirstResponderIsTheFirstWidgetHoldingAFinger)
{
    // Registry order: the label (takes no fingers), button 2, button 3.
    manager().addWidget(new Widget_Label(1, Vector2(100, 100), Vector2(60, 40), nullptr), 0);
    auto* two = new Widget_PushButton(2, Vector2(200, 100), Vector2(60, 40), nullptr, false);
    auto* three = new Widget_PushButton(3, Vector2(300, 100), Vector2(60, 40), nullptr, false);
    manager().addWidget(two, 1);
    manager().addWidget(three, 2);

    struct Step {
        const char* what;
        void (*input)();
        Widget* expected;
    };
    const Step steps[] = {
        {"nothing touched", [] {}, nullptr},
        {"a finger on the label", [] { down(0, 100, 100); }, nullptr},
        {"another on button 3", [] { up(0, 100, 100); down(1, 300, 100); }, three},
        {"a third on button 2, first in order", [] { down(2, 200, 100); }, two},
        {"button 2's finger lifted", [] { up(2, 200, 100); }, three},
        {"button 3's finger slid off it", [] { move(1, 300, 200); }, nullptr},
        {"all lifted", [] { up(1, 300, 200); }, nullptr},
    };
    for (const Step& s : steps) {
        s.input();
        frame();
        EXPECT_EQ(WidgetTreeDebug::findFirstResonder(manager()), s.expected) << s.what;
        EXPECT_EQ(WidgetTreeDebug::findFirstResonder(manager()), reportedHolder()) << s.what;
    }
    down(0, 300, 100);
    frame();
    EXPECT_EQ(WidgetTreeDebug::findFirstResonder(*three), three) << "a widget asked itself";
    EXPECT_EQ(WidgetTreeDebug::findFirstResonder(*two), nullptr);
    Widget_PushButton loose(9, Vector2(300, 100), Vector2(60, 40), nullptr, false);
    EXPECT_EQ(WidgetTreeDebug::findFirstResonder(loose), nullptr) << "no manager, no finger";
}

TEST(WidgetTreeDebug, StringPadIsTwoSpacesAPerLevel)
{
    EXPECT_EQ(WidgetTreeDebug::stringPad(0), "");
    EXPECT_EQ(WidgetTreeDebug::stringPad(1), "  ");
    EXPECT_EQ(WidgetTreeDebug::stringPad(3), "      ");
    EXPECT_EQ(WidgetTreeDebug::stringPad(-2), "");
}

TEST_F(WidgetTreeDebugTest, TheDumpListsEachWidgetWithItsClassTextFrameAndPath)
{
    TestFiles::TempDir dir;
    BitmapFont font(TinyFont::write(dir));
    manager().addWidget(new Widget_Label(4, Vector2(40, 30), Vector2(60, 20), nullptr), 0);
    auto* label = new Widget_Label(5, Vector2(100, 50), Vector2(80, 20), nullptr, "AB", &font, 2.0f,
                                   Widget_Label::VALIGN_CENTER, Widget_Label::HALIGN_CENTER);
    label->addTextLine("BA");
    manager().addWidget(label, 1);
    auto* button = new Widget_PushButton(6, Vector2(240, 160), Vector2(100, 40), nullptr, nullptr, false, "AAB", &font);
    manager().addWidget(button, 2);
    auto* other = new Widget(7, WT_CANVAS, Vector2(50, 200), Vector2(40, 10), WO_LANDSCAPE_UP, 0);
    other->setVisible(false);
    other->setEnabled(false);
    manager().addWidget(other, 3);
    manager().setActive(false);

    TestSupport::LogCapture log;
    WidgetTreeDebug::inspectView(manager(), 0, "root");
    const std::vector<std::string> expected = {
        "-------------------- <view hierarchy> -------------------",
        ".description: <WidgetManager: inactive>",
        ".frame: 0, 0, 480, 320",
        ".subviews: 4",
        " ",
        "--subview-- root/0",
        "  .description: <Widget_Label: id = 4; layer = 1>",
        "  .class: UIImageView",
        "  .frame: 10, 20, 60, 20",
        "  .subviews: 0",
        " ",
        "--subview-- root/1",
        "  .description: <Widget_Label: id = 5; layer = 1>",
        "  .class: UILabel",
        "  .text: AB\nBA",
        "  .frame: 60, 40, 80, 20",
        "  .subviews: 0",
        " ",
        "--subview-- root/2",
        "  .description: <Widget_PushButton: id = 6; layer = 1>",
        "  .class: UIButton",
        "  .title: AAB",
        "  .frame: 190, 140, 100, 40",
        "  .subviews: 0",
        " ",
        "--subview-- root/3",
        "  .description: <Widget: id = 7; layer = 0; hidden; disabled>",
        // Turned on its side: the hit box is 10 wide and 40 high.
        "  .frame: 45, 180, 10, 40",
        "  .subviews: 0",
        " ",
        "-------------------- </view hierarchy> -------------------",
    };
    EXPECT_EQ(dumpLines(log.text()), expected);

    // A widget dumped on its own, deeper down: its own pad, no frame lines around it.
    log.clear();
    WidgetTreeDebug::inspectView(*button, 2, "root/2");
    EXPECT_EQ(dumpLines(log.text()), (std::vector<std::string>{
                                         "    .description: <Widget_PushButton: id = 6; layer = 1>",
                                         "    .class: UIButton",
                                         "    .title: AAB",
                                         "    .frame: 190, 140, 100, 40",
                                         "    .subviews: 0",
                                         " ",
                                     }));
}

} // namespace WidgetTreeDebugTests
