/*
 * Measures which controls of a screen the keyboard can reach. controls() lists the spots that
 * ought to be reachable, byArrows() and byTab() find those that are by sending commands through
 * ScreenManager and reading the focus back, and missing() words the difference. A spot is a widget
 * plus an entry index, or -1 where the widget has no entries. The commands must reach the screen
 * whose widgets are held here, or the focus read back never moves.
 */
#include "KeyReach.h"

#include <deque>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/WidgetType.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/Graphics/GUI/Widget_Manipulator.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/PlonkoScreen.h"

namespace PlonkoTest {

using Orvane::GameCommand;
using Orvane::ScreenManager;

namespace {

void press(GameCommand command)
{
    // Began and ended are paired so that no command is still held when the next one is sent.
    ScreenManager::commandBegan(command);
    ScreenManager::commandEnded(command);
}

int entriesOf(const Orvane::Widget& widget)
{
    if (const auto* list = dynamic_cast<const Orvane::Widget_IconList*>(&widget)) {
        return static_cast<int>(list->getIcons().size());
    }
    if (const auto* palette = dynamic_cast<const Orvane::Widget_ColorPicker*>(&widget)) {
        return static_cast<int>(palette->getSwatchColors().size());
    }
    // Zero means "no separate entries", which controls() turns into a single spot.
    return 0;
}

} // namespace

KeyReach::KeyReach(Plonko::PlonkoScreen& screen) : mWidgets(*screen.mWidgetMgr) {}

bool KeyReach::isControl(const Orvane::Widget& widget)
{
    if (!widget.isVisible() || !widget.isEnabled()) return false;
    switch (widget.getType()) {
    case Orvane::WT_PUSH_BUTTON: {
        const auto& button = static_cast<const Orvane::Widget_PushButton&>(widget);
        // Buttons that react on down, or show neither texture nor text, are not expected to be
        // reachable.
        return !button.isReactOnDown() && (button.getTexture() || !button.getText().empty());
    }
    case Orvane::WT_ICON_LIST:
        return entriesOf(widget) > 0;
    case Orvane::WT_MANIPULATOR:
        return !static_cast<const Orvane::Widget_Manipulator&>(widget).isPressOnly();
    case Orvane::WT_SPINNER:
    case Orvane::WT_TOGGLE:
    case Orvane::WT_SLIDER:
    case Orvane::WT_COLOR_PICKER:
    case Orvane::WT_KEY_TARGET:
        return true;
    default:
        return false;
    }
}

std::set<KeyReach::Spot> KeyReach::controls() const
{
    std::set<Spot> all;
    for (const Orvane::Widget* w : mWidgets.getWidgetsInOrder()) {
        if (!isControl(*w)) continue;
        const int entries = entriesOf(*w);
        // A toggle gives (w, -1), while a list of three icons gives (w, 0), (w, 1) and (w, 2).
        if (entries == 0) all.emplace(w, -1);
        for (int i = 0; i < entries; ++i) all.emplace(w, i);
    }
    return all;
}

KeyReach::Spot KeyReach::_here() const
{
    const Orvane::Widget* focus = mWidgets.getKeyFocus();
    if (focus == nullptr) return Spot(nullptr, -1);
    // A list reports its key icon, not its selected one, since arrows move the former.
    if (const auto* list = dynamic_cast<const Orvane::Widget_IconList*>(focus)) return Spot(focus, list->getKeyIcon());
    if (const auto* palette = dynamic_cast<const Orvane::Widget_ColorPicker*>(focus)) {
        return Spot(focus, palette->getSelectedIndex());
    }
    return Spot(focus, -1);
}

void KeyReach::_stand(const Spot& spot)
{
    auto* widget = const_cast<Orvane::Widget*>(spot.first);
    // An entry is stood on as the focus comes to a list on its selected icon.
    if (auto* list = dynamic_cast<Orvane::Widget_IconList*>(widget); list != nullptr && spot.second >= 0) {
        // Selected before the focus is set, because the arriving focus starts from the selection.
        // The index is translated to the icon's own ID.
        list->selectIconWithID(list->getIcons()[static_cast<std::size_t>(spot.second)].mId);
    }
    if (auto* palette = dynamic_cast<Orvane::Widget_ColorPicker*>(widget); palette != nullptr && spot.second >= 0) {
        palette->setSelection(palette->getSwatchColor(spot.second), false);
    }
    mWidgets.setKeyFocus(widget);
}

// Breadth-first search over spots. With buttons A, B, C in a row and a start at A, Right finds B,
// then B finds C; spots already in the set are not queued again, which ends the search. The start
// itself counts as reached.
std::set<KeyReach::Spot> KeyReach::byArrows(const Orvane::Widget* from)
{
    Orvane::Widget* before = mWidgets.getKeyFocus();
    std::set<Spot> reached;
    std::deque<Spot> todo;
    mWidgets.setKeyFocus(const_cast<Orvane::Widget*>(from));
    todo.push_back(_here());
    reached.insert(todo.back());
    while (!todo.empty()) {
        const Spot spot = todo.front();
        todo.pop_front();
        for (GameCommand arrow : {GameCommand::Left, GameCommand::Right, GameCommand::Up, GameCommand::Down}) {
            // Stood on again for every arrow, since the previous press may have moved the focus
            // away.
            _stand(spot);
            press(arrow);
            const Spot next = _here();
            if (next.first != nullptr && reached.insert(next).second) todo.push_back(next);
        }
    }
    mWidgets.setKeyFocus(before);
    return reached;
}

// Starts from no focus and collects widgets, not entries, until the first one comes round: presses
// landing on A, B, C, A return A, B, C. A positive step walks forwards, zero or a negative one
// backwards. The focus stays where the walk ended.
std::vector<const Orvane::Widget*> KeyReach::byTab(int step)
{
    const GameCommand tab = step > 0 ? GameCommand::NextControl : GameCommand::PreviousControl;
    std::vector<const Orvane::Widget*> walk;
    mWidgets.setKeyFocus(nullptr);
    press(tab);
    const Orvane::Widget* first = mWidgets.getKeyFocus();
    if (first == nullptr) return walk;
    walk.push_back(first);
    // Bounded: a walk that never comes round is cut after every widget twice.
    for (std::size_t i = 0; i < 2 * mWidgets.getWidgetsInOrder().size(); ++i) {
        press(tab);
        const Orvane::Widget* here = mWidgets.getKeyFocus();
        if (here == nullptr || here == first) break;
        walk.push_back(here);
    }
    return walk;
}

// Empty when everything was reached, so a test can compare with "" and print the rest, such as "
// widget 12 entry 3".
std::string KeyReach::missing(const std::set<Spot>& reached) const
{
    std::string text;
    for (const Spot& spot : controls()) {
        if (reached.count(spot) != 0) continue;
        text += " widget " + std::to_string(spot.first->getId());
        if (spot.second >= 0) text += " entry " + std::to_string(spot.second);
    }
    return text;
}

} // namespace PlonkoTest
