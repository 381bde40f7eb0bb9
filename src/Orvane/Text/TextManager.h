#pragma once

#include <map>
#include <string>
#include <vector>

#include "Orvane/Text/Language.h"

namespace Orvane {

// Turns text keys into the texts of a language, read from tab-separated text
// tables (UTF-8): a header line "TEXT_ID", then one language name per column;
// then rows of a key and its texts, every cell followed by a tab. Texts may
// span lines; carriage returns are dropped and leading line breaks of a cell
// removed. A missing text shows as the key with "*S*" appended, a language
// with no table as the key with "*L*", so a gap is visible on screen.
// Main thread only.
class TextManager {
public:
    // Merges the table's rows into the dictionary, for the requested languages
    // only (all of the table's when the list is empty); a list of exactly one
    // language makes it current once any row byte is read. A missing file
    // changes nothing; a file that is not a text table (its first header cell
    // is not "TEXT_ID") is refused whole with a printed line. True when read.
    static bool loadScriptFromTSV(std::string path, const std::vector<Language>& languages);

    static std::string getString(std::string key, Language language);
    static std::string getString(std::string key);

    // Appends every language with a dictionary, in ascending order.
    static void getAvailableLanguages(std::vector<Language>& out);
    static bool containsLanguage(const std::vector<Language>& list, const Language& language);
    // Header cell names, compared without regard to case; false and 0 for others.
    static bool stringToLanguage(std::string name, Language& out);
    // "fr", "it", "de", "es" to their languages; every other code to 0.
    static Language CountryInfoToLanguage(std::string code);

    // Language -> key -> text. Entries are only added or replaced here; the
    // start-up clears it before loading the main table.
    static std::map<Language, std::map<std::string, std::string>> mDictionary;
    static Language mCurrentLanguage;
};

} // namespace Orvane
