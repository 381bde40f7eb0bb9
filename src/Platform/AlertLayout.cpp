#include "Platform/AlertLayout.h"

#include <algorithm>
#include <vector>

#include "Orvane/Text/UTF8Helper.h"

namespace Platform {

namespace {

const char* const kCut = "...";

// Breaks one paragraph (no line breaks of its own) into lines of at most
// lineWidth pixels.
void breakParagraph(const std::string& paragraph, int lineWidth, const AlertLayout::Width& width,
                    std::vector<std::string>& lines)
{
    std::string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
        // A word and the spaces after it: a line may end after them.
        std::size_t end = paragraph.find(' ', at);
        end = end == std::string::npos ? paragraph.size() : paragraph.find_first_not_of(' ', end);
        if (end == std::string::npos) end = paragraph.size();
        const std::string piece = paragraph.substr(at, end - at);
        at = end;
        if (width(line + piece) <= lineWidth) {
            line += piece;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
        if (width(piece) <= lineWidth) {
            line = piece;
            continue;
        }
        // A word wider than a line (a long folder name) breaks where it
        // reaches the edge, never inside a character.
        std::size_t next = 0;
        unsigned int codePoint = 0;
        while (next < piece.size()) {
            const std::size_t from = next;
            Orvane::UTF8Helper::nextCodePoint(piece, next, codePoint);
            const std::string character = piece.substr(from, next - from);
            if (!line.empty() && width(line + character) > lineWidth) {
                lines.push_back(line);
                line.clear();
            }
            line += character;
        }
    }
    lines.push_back(line);
}

} // namespace

AlertLayout::Room AlertLayout::roomIn(int areaWidth, int areaHeight, int fontHeight)
{
    const int line = fontHeight + 2;
    Room room;
    room.lineWidth = std::max(1, areaWidth - kFrameWidth - 2 * line);
    // The box is (lines + 2) text lines and four button text heights high.
    room.lines = std::max(1, (areaHeight - kFrameHeight - 4 * fontHeight) / line - 2);
    return room;
}

std::string AlertLayout::wrap(const std::string& text, const Room& room, const Width& width, bool* cut)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find('\n', at);
        breakParagraph(text.substr(at, end == std::string::npos ? std::string::npos : end - at), room.lineWidth,
                       width, lines);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    const bool tooLong = lines.size() > static_cast<std::size_t>(room.lines);
    if (cut != nullptr) *cut = tooLong;
    if (tooLong) {
        lines.resize(static_cast<std::size_t>(room.lines));
        std::string& last = lines.back();
        while (!last.empty() && width(last + kCut) > room.lineWidth) Orvane::UTF8Helper::popBackCodePoint(last);
        last += kCut;
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace Platform
