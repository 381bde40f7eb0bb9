/*
 * Checks how tab-separated text tables turn into one dictionary per language, and how lookups, the
 * current language and the list of available languages follow from what was loaded. The tests
 * write small tables to a temporary folder or use a fixture file, load them, then query the
 * manager and look straight into its dictionary. That dictionary and the current language are
 * static members shared by the whole process, so the fixture puts them back to a known state
 * around each test. Refused or doubtful tables are also checked through the captured log.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Orvane/Text/TextManager.h"
#include "support/TempFolder.h"

namespace TextManagerTests {

using Orvane::Language;
using Orvane::TextManager;

namespace {

// Joined from two adjacent string literals while compiling, so the macro has to expand to a quoted
// literal without a trailing slash.
const std::string kQuirks = PLONKO_TEST_FIXTURES_DIR "/text/quirks.tsv";

// GoogleTest builds a new fixture object for each test, so mFolder is fresh each time, but the
// manager's state is static and would leak from one test into the next. Resetting in SetUp and in
// TearDown keeps a test independent of what ran before it and leaves nothing behind for other
// suites.
class TextManagerTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        // Both statics have to go back together: a load of a single language changes the current
        // one as well as the dictionary.
        TextManager::mDictionary.clear();
        TextManager::mCurrentLanguage = Orvane::LANGUAGE_ENGLISH_NTSC;
    }
    // An empty list, the default, loads every language the header names; a list of exactly one
    // also makes that language current.
    static bool load(const std::string& path, std::vector<Language> languages = {})
    {
        return TextManager::loadScriptFromTSV(path, languages);
    }
    TestSupport::TempFolder mFolder;
};

} // namespace

TEST_F(TextManagerTest, ReadsATableWithEveryQuirk)
{
    ASSERT_TRUE(load(kQuirks));
    const Language en = Orvane::LANGUAGE_ENGLISH_NTSC;
    const Language de = Orvane::LANGUAGE_GERMAN;
    struct Case { const char* key; Language language; std::string text; };
    const Case cases[] = {
        {"HELLO", en, "Hello"},
        {"HELLO", de, "Hallo"},
        {"TWO_LINES", en, "first\nsecond"},           // inner line feed kept
        {"TWO_LINES", de, "Erste\nZweite"},            // carriage returns dropped
        {"LEADING", en, "leading breaks"},             // leading line breaks removed
        {"LEADING", de, "trailing\n"},                 // trailing ones kept
        {"EMPTY_DE", en, "only english"},
        {"EMPTY_DE", de, ""},
        {"GR\xc3\x9c\xc3\x9f", en, "Greeting \xe2\x98\xba"},
        {"GR\xc3\x9c\xc3\x9f", de, "Gr\xc3\xbc\xc3\x9f dich"},
        {"LAST", en, "Last one"},
        {"LAST", de, "LAST*S*"},                       // no tab after it: lost
        {"ERROR", en, "ERROR*S*"},
        {"", de, ""},
    };
    // The streamed key and language number identify the failing row, as all rows share this one
    // assertion.
    for (const Case& c : cases) {
        EXPECT_EQ(TextManager::getString(c.key, c.language), c.text) << c.key << " " << c.language;
    }
    // The six keys are HELLO, TWO_LINES, LEADING, EMPTY_DE, LAST and the one with non-ASCII
    // letters. The count is taken after the lookups, so a lookup of the absent ERROR that inserted
    // its key would make it seven.
    EXPECT_EQ(TextManager::mDictionary[en].size(), 6u);
    // The suffix tells two misses apart: *L* means the language has no table loaded, *S* means the
    // language is there but the key is not.
    EXPECT_EQ(TextManager::getString("HELLO", Orvane::LANGUAGE_JAPANESE), "HELLO*L*");
    // The empty key gives an empty text even for a language that is not loaded, without either
    // suffix.
    EXPECT_EQ(TextManager::getString("", Orvane::LANGUAGE_JAPANESE), "");
    // More than one language loaded: the current one is not changed.
    EXPECT_EQ(TextManager::mCurrentLanguage, en);
}

TEST_F(TextManagerTest, ByteOrderMarkAndCarriageReturnOnTheHeaderChangeNothing)
{
    // Each row ends in a tab before its line feed, because a last value with no tab after it is
    // lost.
    const std::string rows = "K1\tone\teins\t\nK2\ttwo\tzwei\t\n";
    load(mFolder.write("plain.tsv", "TEXT_ID\tenglish_ntsc\tgerman\n" + rows));
    // A copy, not a reference: the reset that follows clears the static dictionary.
    const auto plain = TextManager::mDictionary;
    reset();
    // The three escaped bytes are the UTF-8 byte order mark. The T after them is no hexadecimal
    // digit, so the last escape ends where it should.
    load(mFolder.write("marked.tsv", "\xEF\xBB\xBFTEXT_ID\tenglish_ntsc\tgerman\r\n" + rows));
    EXPECT_EQ(TextManager::mDictionary, plain);
    // Two languages stored, which rules out that the comparison above held only because both loads
    // left nothing.
    EXPECT_EQ(plain.size(), 2u);
}

TEST_F(TextManagerTest, OneRequestedLanguageIsStoredAndBecomesCurrent)
{
    ASSERT_TRUE(load(kQuirks, {Orvane::LANGUAGE_GERMAN}));
    EXPECT_EQ(TextManager::mCurrentLanguage, Orvane::LANGUAGE_GERMAN);
    // Without a language argument the lookup uses the current one, which the load has just set to
    // German.
    EXPECT_EQ(TextManager::getString("HELLO"), "Hallo");
    EXPECT_EQ(TextManager::getString("HELLO", Orvane::LANGUAGE_ENGLISH_NTSC), "HELLO*L*");
    // The list starts with an entry of its own to show that getAvailableLanguages appends and does
    // not clear it first.
    std::vector<Language> available = {Orvane::LANGUAGE_JAPANESE};
    TextManager::getAvailableLanguages(available);
    EXPECT_EQ(available, (std::vector<Language>{Orvane::LANGUAGE_JAPANESE, Orvane::LANGUAGE_GERMAN}));
}

TEST_F(TextManagerTest, LaterTablesMergeAndReplace)
{
    load(kQuirks);
    // The pack names German before English, the reverse of the order in which the languages are
    // listed below, so values must be assigned by the header's order and not by a fixed one.
    const std::string pack =
        mFolder.write("pack.tsv", "TEXT_ID\tgerman\tenglish_ntsc\nHELLO\tServus\tHi\t\nNEW\tNeu\tNew\t\n");
    std::vector<Language> available;
    TextManager::getAvailableLanguages(available);
    EXPECT_EQ(available, (std::vector<Language>{Orvane::LANGUAGE_ENGLISH_NTSC, Orvane::LANGUAGE_GERMAN}));
    // The list holds two languages, so the current one stays English and the lookups below without
    // a language return the English column.
    ASSERT_TRUE(load(pack, available));
    EXPECT_EQ(TextManager::getString("HELLO", Orvane::LANGUAGE_GERMAN), "Servus");
    EXPECT_EQ(TextManager::getString("NEW"), "New");
    // A key the pack does not mention keeps the text of the earlier table.
    EXPECT_EQ(TextManager::getString("TWO_LINES"), "first\nsecond");
}

TEST_F(TextManagerTest, ATableWithoutTextIdIsRefusedAndTheLoadedOnesKept)
{
    load(kQuirks);
    const auto before = TextManager::mDictionary;
    // In turn: another name in the first cell, the right name in lower case, the right name in the
    // second column, and a file with nothing in it. The match on TEXT_ID is exact, unlike that on
    // language names.
    const std::vector<std::string> foreign = {
        "KEY\tenglish_ntsc\nHELLO\tOverwritten\t\n",
        "text_id\tenglish_ntsc\nHELLO\tOverwritten\t\n",
        "\tTEXT_ID\tenglish_ntsc\nHELLO\tOverwritten\t\n",
        "",
    };
    for (const std::string& text : foreign) {
        const std::string path = mFolder.write("foreign.tsv", text);
        TestSupport::captureLog();
        // A single language is requested because a successful load would make it current; the
        // checks below thus also catch a loader that switches language before it has accepted the
        // header.
        EXPECT_FALSE(load(path, {Orvane::LANGUAGE_JAPANESE}));
        EXPECT_EQ(TestSupport::capturedLog(),
                  "ERROR " + path + " is not a text table (its first column is not TEXT_ID); none of it is loaded\n");
        EXPECT_EQ(TextManager::mDictionary, before);
        EXPECT_EQ(TextManager::mCurrentLanguage, Orvane::LANGUAGE_ENGLISH_NTSC);
    }
    // A file that does not exist fails as well, but without a line in the log.
    TestSupport::captureLog();
    EXPECT_FALSE(load(mFolder.file("absent.tsv"), {Orvane::LANGUAGE_GERMAN}));
    EXPECT_EQ(TestSupport::capturedLog(), "");
    EXPECT_EQ(TextManager::mDictionary, before);
    EXPECT_EQ(TextManager::mCurrentLanguage, Orvane::LANGUAGE_ENGLISH_NTSC);
}

TEST_F(TextManagerTest, LanguageNamesAndCountryCodes)
{
    // The numbers are the values of the Language enumeration, so reordering it breaks these
    // tables.
    struct Name { const char* cell; bool known; int language; };
    const Name names[] = {{"English_NTSC", true, 0}, {"TEXT_STRING", true, 0}, {"english_pal", true, 1},
                          {"French_NTSC", true, 2},  {"french_pal", true, 3},   {"ITALIAN", true, 4},
                          {"german", true, 5},       {"spanish_ntsc", true, 6}, {"Spanish_Pal", true, 7},
                          {"american", true, 8},     {"japanese", true, 9},     {"english", false, 0},
                          {"TEXT_ID", false, 0},     {"", false, 0},            {"german ", false, 0}};
    for (const Name& n : names) {
        // Preset to a value that no unknown name expects: for those the result must be 0, which
        // shows that the output is overwritten with English even when the function returns false.
        Language out = Orvane::LANGUAGE_JAPANESE;
        EXPECT_EQ(TextManager::stringToLanguage(n.cell, out), n.known) << n.cell;
        EXPECT_EQ(out, n.language) << n.cell;
    }
    struct Code { const char* code; int language; };
    // Codes match in lower case only, so "DE" falls back to 0 just as "en", "ja" and the empty
    // code do.
    const Code codes[] = {{"fr", 2}, {"it", 4}, {"de", 5}, {"es", 6}, {"ja", 0}, {"en", 0}, {"DE", 0}, {"", 0}};
    for (const Code& c : codes) EXPECT_EQ(TextManager::CountryInfoToLanguage(c.code), c.language) << c.code;

    const std::vector<Language> list = {Orvane::LANGUAGE_GERMAN, Orvane::LANGUAGE_ITALIAN};
    EXPECT_TRUE(TextManager::containsLanguage(list, Orvane::LANGUAGE_ITALIAN));
    EXPECT_FALSE(TextManager::containsLanguage(list, Orvane::LANGUAGE_ENGLISH_NTSC));
}

TEST_F(TextManagerTest, AnUnknownHeaderCellShiftsTheColumnsAndIsReported)
{
    // Rows are counted by the recognised languages: with "notes" in the
    // header a row has two columns, not three.
    const std::string path = mFolder.write("notes.tsv", "TEXT_ID\tnotes\tgerman\nA\tx\t\nB\ty\t\n");
    TestSupport::captureLog();
    // The load still counts as successful: an unknown column is reported, whereas a wrong first
    // column is refused.
    ASSERT_TRUE(load(path));
    EXPECT_EQ(TestSupport::capturedLog(),
              "ERROR text table " + path + ": column {notes} names no language; the rows will not line up\n");
    EXPECT_TRUE(TextManager::mDictionary.empty());
}

} // namespace TextManagerTests
