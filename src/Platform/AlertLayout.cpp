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

// The text's lines, each paragraph broken to the width.
std::vector<std::string> linesOf(const std::string& text, int lineWidth, const AlertLayout::Width& width)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find('\n', at);
        breakParagraph(text.substr(at, end == std::string::npos ? std::string::npos : end - at), lineWidth, width,
                       lines);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// The path's first code points and its last, twice as many, kept of keep
// in all, with "..." between them.
std::string shortened(const std::vector<std::string>& codePoints, std::size_t keep)
{
    const std::size_t tail = keep - keep / 3;
    std::string out;
    for (std::size_t i = 0; i < keep / 3; ++i) out += codePoints[i];
    out += kCut;
    for (std::size_t i = codePoints.size() - tail; i < codePoints.size(); ++i) out += codePoints[i];
    return out;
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

std::string AlertLayout::wrapShorteningPath(const std::string& text, const std::string& path, const Room& room,
                                            const Width& width, bool* cut)
{
    const std::size_t at = path.empty() ? std::string::npos : text.find(path);
    const auto fits = [&](const std::string& t) {
        return linesOf(t, room.lineWidth, width).size() <= static_cast<std::size_t>(room.lines);
    };
    if (at == std::string::npos || fits(text)) return wrap(text, room, width, cut);
    std::vector<std::string> codePoints;
    for (std::size_t next = 0; next < path.size();) {
        const std::size_t from = next;
        unsigned int codePoint = 0;
        Orvane::UTF8Helper::nextCodePoint(path, next, codePoint);
        codePoints.push_back(path.substr(from, next - from));
    }
    const auto withPath = [&](std::size_t keep) {
        return text.substr(0, at) + shortened(codePoints, keep) + text.substr(at + path.size());
    };
    // The most of the path that fits, found by halving: fewer of its code
    // points take no more lines (a break may move, not add one).
    std::size_t fitting = 0;
    std::size_t tooMany = codePoints.size();
    while (tooMany - fitting > 1) {
        const std::size_t keep = fitting + (tooMany - fitting) / 2;
        if (fits(withPath(keep))) fitting = keep;
        else tooMany = keep;
    }
    return wrap(withPath(fitting), room, width, cut);
}

std::string AlertLayout::wrap(const std::string& text, const Room& room, const Width& width, bool* cut)
{
    std::vector<std::string> lines = linesOf(text, room.lineWidth, width);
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
