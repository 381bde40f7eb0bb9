// The line breaks of a desktop alert, measured in a proportional font of
// the test's own (narrow, wide and two-byte letters), checked line by line:
// every line fits, nothing but line breaks is added, a line breaks after a
// space unless one word alone is wider than a line, never inside a letter,
// and no line could have taken the next line's first word.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/AlertLayout.h"

namespace AlertLayoutTests {

using Platform::AlertLayout;

// A two-byte letter counts once both its bytes are there, as a font can
// draw nothing of half a letter.
int widthOf(const std::string& text)
{
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xE0u) == 0xC0u) continue;  // the first byte of two
        if ((c & 0xC0u) == 0x80u) width += 10;
        else if (c == 'i' || c == 'l' || c == ' ' || c == '.') width += 3;
        else if (c == 'W' || c == 'M' || c == 'm' || c == 'w') width += 12;
        else width += 7;
    }
    return width;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return lines;
        at = end + 1;
    }
}

std::string withoutBreaks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// The first letter of a line (all its bytes).
std::string firstLetter(const std::string& line)
{
    std::size_t end = line.empty() ? 0 : 1;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0u) == 0x80u) ++end;
    return line.substr(0, end);
}

// The first word of a line, with the spaces after it.
std::string firstWord(const std::string& line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) return line;
    const std::size_t next = line.find_first_not_of(' ', space);
    return line.substr(0, next == std::string::npos ? line.size() : next);
}

TEST(AlertLayout, BreaksAfterSpacesIntoLinesThatFitAndAddsNothingElse)
{
    struct Case {
        const char* what;
        std::string text;
        int lineWidth;
    };
    const std::string folder = "/home/player/.local/share/Orvane/Plonko3" + std::string(60, 'x');
    const Case cases[] = {
        {"a sentence", "Your progress cannot be saved: the progress database " + folder +
                           "/Zq3.db is in use by another program. You can play, but nothing will be kept.",
         300},
        {"a folder wider than a line", "The game cannot start: there is no folder for your progress (" + folder +
                                           ": a link that leads to no folder).",
         200},
        {"two-byte letters in a long word", "Kein Ordner: /home/jürgen/Spielstände/" + std::string(40, 'a') +
                                                "é/Plonko3 ist nicht da.",
         120},
        {"a word of two-byte letters alone", "Ordner: \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 25},
        {"its own line breaks and runs of spaces", "One line.\n\nAnother,   after  an empty one.\nLast", 90},
        {"a line narrower than a letter", "Wide Mm", 5},
        {"a text that fits in one line", "OK then.", 500},
        {"no text", "", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool cut = true;
        const std::string wrapped = AlertLayout::wrap(c.text, {c.lineWidth, 1000}, widthOf, &cut);
        EXPECT_FALSE(cut);
        EXPECT_EQ(withoutBreaks(wrapped), withoutBreaks(c.text)) << "only line breaks are added";
        const std::vector<std::string> lines = linesOf(wrapped);
        const std::vector<std::string> paragraphs = linesOf(c.text);
        EXPECT_GE(lines.size(), paragraphs.size());
        std::size_t paragraph = 0;
        std::string sofar;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            SCOPED_TRACE("line " + std::to_string(i) + ": \"" + line + "\"");
            EXPECT_TRUE(widthOf(line) <= c.lineWidth || line == firstLetter(line))
                << "wider than the line, and more than a letter";
            if (!line.empty()) {
                EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0u, 0x80u) << "begins inside a letter";
            }
            sofar += line;
            const bool paragraphEnds = sofar == paragraphs[paragraph];
            if (paragraphEnds) {
                ++paragraph;
                sofar.clear();
                continue;
            }
            ASSERT_LT(i + 1, lines.size()) << "the text ends inside a paragraph";
            const std::string& next = lines[i + 1];
            // A break inside a word: the word alone is wider than a line.
            const bool insideAWord = !line.empty() && line.back() != ' ';
            if (insideAWord) {
                const std::size_t start = line.rfind(' ');
                const std::string word = line.substr(start == std::string::npos ? 0 : start + 1) + firstWord(next);
                EXPECT_GT(widthOf(word), c.lineWidth) << "a word that fits a line is broken";
                EXPECT_GT(widthOf(line + firstLetter(next)), c.lineWidth) << "the line could take more of the word";
            } else {
                EXPECT_GT(widthOf(line + firstWord(next)), c.lineWidth) << "the line could take the next word";
            }
        }
        EXPECT_EQ(paragraph, paragraphs.size()) << "a line break of the text is lost";
    }
}

TEST(AlertLayout, ATextOfMoreLinesThanTheRoomIsCutAfterTheLastLineThatFits)
{
    const std::string text = "one two three four five six seven eight nine ten eleven twelve";
    bool cut = false;
    const std::string wrapped = AlertLayout::wrap(text, {60, 3}, widthOf, &cut);
    EXPECT_TRUE(cut);
    const std::vector<std::string> lines = linesOf(wrapped);
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_LE(widthOf(line), 60) << line;
    const std::string shown = withoutBreaks(wrapped);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(text.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << "the text's beginning";

    // Exactly as many lines as the room holds: whole.
    const int needed = static_cast<int>(linesOf(AlertLayout::wrap(text, {60, 1000}, widthOf)).size());
    const std::string whole = AlertLayout::wrap(text, {60, needed}, widthOf, &cut);
    EXPECT_FALSE(cut);
    EXPECT_EQ(withoutBreaks(whole), text);
}

// A text naming a path too long for the room (a user folder deep in the
// file system): the path gives way in its middle, its beginning and more of
// its end kept, and everything around it is shown whole, in lines that fit
// the room; as much of the path as the room takes is kept. A path whose rest
// of the text alone is too long is cut as any text; a text that fits, or
// one that does not hold the path, is wrapped as it is.
TEST(AlertLayout, APathGivesWayInItsMiddleBeforeTheRestOfTheTextIsCut)
{
    std::string deep = "/home/player";
    while (deep.size() < 3000) deep += "/Spielst\xc3\xa4nde-of-the-player";
    deep += "/Plonko3/Zq3.db";
    const std::string before = "Your progress cannot be saved: the progress database ";
    const std::string after = " cannot be written. You can play, but nothing will be kept.";
    const std::string text = before + deep + after;
    const AlertLayout::Room room{300, 12};
    bool cut = true;
    const std::string shown = withoutBreaks(AlertLayout::wrapShorteningPath(text, deep, room, widthOf, &cut));
    EXPECT_FALSE(cut);
    const std::vector<std::string> lines = linesOf(AlertLayout::wrapShorteningPath(text, deep, room, widthOf));
    EXPECT_LE(lines.size(), 12u);
    for (const std::string& line : lines) EXPECT_LE(widthOf(line), 300) << line;
    ASSERT_EQ(shown.rfind(before, 0), 0u) << shown;
    ASSERT_GE(shown.size(), before.size() + after.size());
    EXPECT_EQ(shown.substr(shown.size() - after.size()), after) << "the reason is not shown whole";
    const std::string path = shown.substr(before.size(), shown.size() - before.size() - after.size());
    const std::size_t dots = path.find("...");
    ASSERT_NE(dots, std::string::npos) << path;
    const std::string head = path.substr(0, dots);
    const std::string tail = path.substr(dots + 3);
    EXPECT_EQ(deep.rfind(head, 0), 0u) << "not the path's beginning: " << head;
    EXPECT_EQ(deep.substr(deep.size() - tail.size()), tail) << "not the path's end: " << tail;
    EXPECT_GT(tail.size(), head.size());
    EXPECT_NE(tail.find("/Plonko3/Zq3.db"), std::string::npos);
    // Four more letters of the path would not fit.
    const std::string longer = before + head + deep.substr(head.size(), 2) + "..." +
                               deep.substr(deep.size() - tail.size() - 2) + after;
    EXPECT_GT(linesOf(AlertLayout::wrap(longer, {300, 1000}, widthOf)).size(), 12u) << "more of the path fits";

    // The rest alone too long for the room: cut, as a text without a path.
    AlertLayout::wrapShorteningPath(text, deep, {300, 2}, widthOf, &cut);
    EXPECT_TRUE(cut);
    // A text that fits, or one without the path, as wrap makes it.
    const std::string fits = before + "/home/player" + after;
    EXPECT_EQ(AlertLayout::wrapShorteningPath(fits, "/home/player", room, widthOf), AlertLayout::wrap(fits, room, widthOf));
    EXPECT_EQ(AlertLayout::wrapShorteningPath(text, "/elsewhere", room, widthOf), AlertLayout::wrap(text, room, widthOf));
}

// SDL's X11 box, as SDL 2 sizes it for its lines of text in a font of height
// h: 2 (h + 2) wider than its widest line, (lines + 2) (h + 2) + 4 h high.
TEST(AlertLayout, TheRoomIsWhatABoxThatFitsTheAreaFrameAndAllHolds)
{
    struct Case {
        int width;
        int height;
        int fontHeight;
    };
    const Case cases[] = {{640, 480, 21}, {800, 600, 21}, {1024, 768, 14}, {1920, 1080, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const AlertLayout::Room room = AlertLayout::roomIn(c.width, c.height, c.fontHeight);
        const int line = c.fontHeight + 2;
        const auto boxHeight = [&](int lines) { return (lines + 2) * line + 4 * c.fontHeight; };
        EXPECT_LE(2 * line + room.lineWidth + AlertLayout::kFrameWidth, c.width);
        EXPECT_LE(boxHeight(room.lines) + AlertLayout::kFrameHeight, c.height);
        EXPECT_GT(boxHeight(room.lines + 1) + AlertLayout::kFrameHeight, c.height) << "a line more would fit";
        EXPECT_GE(room.lines, 10) << "room for the game's longest alert";
    }
}

} // namespace AlertLayoutTests
