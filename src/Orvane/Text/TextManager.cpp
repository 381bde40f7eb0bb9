/*
 * Loads tab-separated tables into one static dictionary of language, key and text, and looks texts
 * up in it. loadScriptFromTSV maps the header cells to languages with stringToLanguage, then walks
 * the body byte by byte and stores a cell whenever it meets a tab. Later loads merge into the same
 * dictionary. The getString without a language uses mCurrentLanguage, which a load for a single
 * language sets, so lookups depend on what was loaded before them.
 */
#include "Orvane/Text/TextManager.h"

#include <algorithm>
#include <cstdio>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

std::map<Language, std::map<std::string, std::string>> TextManager::mDictionary;
Language TextManager::mCurrentLanguage = LANGUAGE_ENGLISH_NTSC;

namespace {

struct LanguageName {
    const char* name;
    Language language;
};

// Names must be in lower case, because stringToLanguage lower-cases the header cell before
// comparing. Two names lead to LANGUAGE_ENGLISH_NTSC, so if a table has both columns, the later
// one in a row replaces the earlier.
const LanguageName kLanguageNames[] = {
    {"english_ntsc", LANGUAGE_ENGLISH_NTSC}, {"text_string", LANGUAGE_ENGLISH_NTSC},
    {"english_pal", LANGUAGE_ENGLISH_PAL},   {"french_ntsc", LANGUAGE_FRENCH_NTSC},
    {"french_pal", LANGUAGE_FRENCH_PAL},     {"italian", LANGUAGE_ITALIAN},
    {"german", LANGUAGE_GERMAN},             {"spanish_ntsc", LANGUAGE_SPANISH_NTSC},
    {"spanish_pal", LANGUAGE_SPANISH_PAL},   {"american", LANGUAGE_AMERICAN},
    {"japanese", LANGUAGE_JAPANESE},
};

// A row ends with a tab and then its line break, so the break arrives at the front of the next
// row's key and has to come off there. Breaks further inside a cell stay.
std::string withoutLeadingLineBreaks(const std::string& cell)
{
    const std::string::size_type from = cell.find_first_not_of("\r\n");
    return from == std::string::npos ? std::string() : cell.substr(from);
}

} // namespace

bool TextManager::loadScriptFromTSV(std::string path, const std::vector<Language>& languages)
{
    std::string bytes;
    if (!FileHelper::readWholeFile(path, bytes)) return false;

    std::string::size_type lineEnd = bytes.find('\n');
    std::string header = bytes.substr(0, lineEnd);
    // With no line break at all, the whole content is the header and the body is empty.
    const std::string::size_type bodyStart = lineEnd == std::string::npos ? bytes.size() : lineEnd + 1;
    // A UTF-8 byte order mark would otherwise stick to the first cell and make the TEXT_ID
    // comparison fail.
    if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.erase(0, 3);
    header = StringHelper::cleanLineEnding(header);

    // A tab at the end of the header adds no cell, as split drops a trailing empty piece.
    const std::vector<std::string> cells = StringHelper::split(header, '\t');
    if (cells.empty() || cells[0] != "TEXT_ID") {
        Log::errorf("%s is not a text table (its first column is not TEXT_ID); none of it is loaded",
                    path.c_str());
        return false;
    }

    // Rows are counted by the recognised columns, so every header cell after
    // TEXT_ID has to name a language.
    std::vector<bool> known(cells.size(), false);
    std::vector<Language> columnLanguage(cells.size(), LANGUAGE_ENGLISH_NTSC);
    // Starts at 1 for the key column. It never exceeds cells.size(), so the column index used on
    // known and columnLanguage below stays in range.
    std::size_t columns = 1;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        Language language;
        if (stringToLanguage(cells[i], language)) {
            known[i] = true;
            columnLanguage[i] = language;
            ++columns;
        } else {
            Log::errorf("text table %s: column {%s} names no language; the rows will not line up",
                        path.c_str(), cells[i].c_str());
        }
    }

    std::string cell;
    std::string key = "ERROR";
    std::size_t column = 0;
    for (std::string::size_type i = bodyStart; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\t') {
            if (column == 0) {
                key = withoutLeadingLineBreaks(cell);
            } else if (known[column] && (languages.empty() || containsLanguage(languages, columnLanguage[column]))) {
                // A key met again replaces the earlier text, whether it comes from this table or
                // one loaded before.
                mDictionary[columnLanguage[column]][key] = withoutLeadingLineBreaks(cell);
            }
            // Rows end by counting cells, not at line breaks, which is what lets a text span
            // lines. With a key and two languages, columns is 3 and column runs 0, 1, 2, 0.
            column = column + 1 < columns ? column + 1 : 0;
            cell.clear();
        } else if (c != '\r') {
            cell.push_back(c);
        }
        if (languages.size() == 1) mCurrentLanguage = languages[0];
    }
    // A last cell with no tab after it is not stored.
    return true;
}

std::string TextManager::getString(std::string key, Language language)
{
    if (key.empty()) return std::string();
    // Uses find because operator[] would add an empty table for the language, which
    // getAvailableLanguages would then report.
    const auto table = mDictionary.find(language);
    if (table == mDictionary.end()) return key + "*L*";
    const auto text = table->second.find(key);
    if (text == table->second.end()) return key + "*S*";
    return text->second;
}

std::string TextManager::getString(std::string key)
{
    return getString(std::move(key), mCurrentLanguage);
}

void TextManager::getAvailableLanguages(std::vector<Language>& out)
{
    for (const auto& entry : mDictionary) out.push_back(entry.first);
}

bool TextManager::containsLanguage(const std::vector<Language>& list, const Language& language)
{
    return std::find(list.begin(), list.end(), language) != list.end();
}

bool TextManager::stringToLanguage(std::string name, Language& out)
{
    const std::string lower = StringHelper::toLower(name);
    for (const LanguageName& entry : kLanguageNames) {
        if (lower == entry.name) {
            out = entry.language;
            return true;
        }
    }
    // The output is set on failure too, so a caller must go by the return value to tell an unknown
    // name from English.
    out = LANGUAGE_ENGLISH_NTSC;
    return false;
}

Language TextManager::CountryInfoToLanguage(std::string code)
{
    // The comparison is exact: "FR" in capitals falls through to English.
    if (code == "fr") return LANGUAGE_FRENCH_NTSC;
    if (code == "it") return LANGUAGE_ITALIAN;
    if (code == "de") return LANGUAGE_GERMAN;
    if (code == "es") return LANGUAGE_SPANISH_NTSC;
    return LANGUAGE_ENGLISH_NTSC;
}

} // namespace Orvane
