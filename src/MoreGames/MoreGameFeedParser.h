#pragma once

#include <string>
#include <vector>

#include "MoreGames/MoreGameInfo.h"

// Reads the more-games feed (an XML document, element and attribute values
// matched exactly) into the enabled games, each merged from its language
// entries over "en". Pictures are left to the caller: the records carry only
// their addresses. Runs on any thread; it touches nothing but its own lists.
class MoreGameFeedParser {
public:
    // Outside input is bounded: more games or longer texts than this are dropped.
    static constexpr std::size_t kMaxGames = 64;
    static constexpr std::size_t kMaxTextBytes = 4096;

    struct Result {
        std::vector<MoreGameInfo> games;
        std::vector<std::string> log; // " add game: ..." / " ignore game: ..."
        // True only when the document parsed without error and its root
        // element closed; a partial list is never handed on.
        bool complete = false;
        std::string error;
    };

    // baseURL is put before every picture path; language is the device's first
    // preferred language code.
    static Result parse(const std::string& bytes, const std::string& baseURL, const std::string& language);

    // One game's entries merged for the device's language (the base entry is
    // the last "en", else the first). entries must not be empty.
    static MoreGameInfo merge(const std::vector<MoreGameInfo>& entries, const std::string& language);
};
