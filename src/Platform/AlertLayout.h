#pragma once

#include <functional>
#include <string>

namespace Platform {

// Where the lines of a desktop alert break, so that SDL's X11 message box
// (which breaks none of its own, and grows as wide as its longest line and
// as tall as its lines) fits the screen with the whole text. The box's
// layout, as SDL 2 draws it: a line is the font's height and 2 pixels; the
// text begins a line in from either side and two lines down; the buttons'
// row begins a line below the last line of text and takes four times the
// buttons' text height.
class AlertLayout {
public:
    // The width in pixels of a text in the box's font.
    using Width = std::function<int(const std::string&)>;

    // What the box may hold on an area of the screen.
    struct Room {
        int lineWidth = 0;  // pixels
        int lines = 0;
    };

    // Room kept around the box for a window manager's frame: a title bar and borders.
    static constexpr int kFrameWidth = 32;
    static constexpr int kFrameHeight = 64;

    // The room in a box that fits, frame and all, an area of that size
    // (pixels), with text and buttons in a font of that height (never less
    // than one line, one pixel wide).
    static Room roomIn(int areaWidth, int areaHeight, int fontHeight);

    // The text with line breaks added after the spaces between words, and
    // inside a word only where the word alone is wider than a line, so that
    // no line is wider than the room's (measured with its trailing spaces,
    // as the box measures it). Its own line breaks are kept. A text of more
    // lines than the room holds is cut after the last line that fits, which
    // ends in "..." (ASCII: any font has it), and cut is set; the text is
    // otherwise the one given.
    static std::string wrap(const std::string& text, const Room& room, const Width& width, bool* cut = nullptr);
    // The same, for a text that names a path (its first occurrence in the
    // text): when the whole does not fit the room, the path is shortened in
    // its middle to "..." and as much of its beginning and, twice as much,
    // of its end as fits, so that the rest of the text (what is wrong and
    // what to do) is shown whole. Only a text whose rest alone does not fit
    // is cut as above. An empty path, or one the text does not hold, shortens nothing.
    static std::string wrapShorteningPath(const std::string& text, const std::string& path, const Room& room,
                                          const Width& width, bool* cut = nullptr);
};

} // namespace Platform
