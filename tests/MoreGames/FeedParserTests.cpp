// The more-games feed: which games are shown, in which order, and how each
// is merged from its language entries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MoreGames/MoreGameFeedParser.h"

namespace FeedParserTests {

// Ends in a slash because picture names are put straight after it, as the kBase + "fr.png"
// expectations below show.
const std::string kBase = "http://127.0.0.1:1/MoreGames/";

// The enabled argument is raw attribute text placed right behind "<game", so it has to bring its
// own leading space; an empty string gives a game with no attribute.
std::string game(const std::string& enabled, const std::string& languages)
{
    return "<game" + enabled + ">" + languages + "</game>";
}

// Further elements go in through more, after the title. Nothing is escaped, so the arguments must
// already be valid XML text.
std::string entry(const std::string& code, const std::string& title, const std::string& more = "")
{
    return "<language><languageCode>" + code + "</languageCode><coverTitle>" + title + "</coverTitle>" + more +
           "</language>";
}

std::string feed(const std::string& games)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><moreGames>" + games + "</moreGames>";
}

TEST(FeedParser, EnabledGamesInFeedOrderEachMergedForTheDevice)
{
    struct Case {
        const char* name;
        std::string xml;
        std::string language;
        std::vector<std::string> titles;
    };
    // The first case fixes what counts as enabled: the exact text "true". "TRUE", "false" and a
    // missing attribute leave the game out, so five games give two titles.
    const std::vector<Case> cases = {
        {"order kept, disabled left out",
         feed(game(" enabled=\"true\"", entry("en", "One")) + game(" enabled=\"TRUE\"", entry("en", "Shouted")) +
              game("", entry("en", "Unmarked")) + game(" enabled=\"false\"", entry("en", "Off")) +
              game(" enabled=\"true\"", entry("en", "Two"))),
         "en",
         {"One", "Two"}},
        {"device language over English",
         feed(game(" enabled=\"true\"", entry("en", "Hello") + entry("fr", "Bonjour") + entry("de", "Hallo"))), "fr",
         {"Bonjour"}},
        {"Japanese device", feed(game(" enabled=\"true\"", entry("en", "Cat") + entry("ja", "\xE7\x8C\xAB"))), "ja",
         {"\xE7\x8C\xAB"}},
        {"no English: the first entry", feed(game(" enabled=\"true\"", entry("de", "Hallo") + entry("fr", "Salut"))),
         "en", {"Hallo"}},
        {"two English entries: the later", feed(game(" enabled=\"true\"", entry("en", "Early") + entry("en", "Late"))),
         "en", {"Late"}},
        {"a game without entries is not shown", feed(game(" enabled=\"true\"", "")), "en", {}},
    };
    for (const Case& c : cases) {
        const MoreGameFeedParser::Result r = MoreGameFeedParser::parse(c.xml, kBase, c.language);
        // Leaving a game out is no error: the feed whose one game has no entries must still report
        // complete.
        EXPECT_TRUE(r.complete) << c.name << ": " << r.error;
        std::vector<std::string> titles;
        for (const MoreGameInfo& g : r.games) titles.push_back(g.coverTitle);
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

TEST(FeedParser, MergeTakesEachPresentFieldOfTheDeviceEntryAndAllowsTheFlipFromEither)
{
    // The French entry has no message, purchase address or back text, so those must come from the
    // English one, while its own title and picture win. Its enabled="false" on flip does not
    // withdraw the English permission.
    const std::string xml = feed(game(
        " enabled=\"true\"",
        entry("en", "Hello",
              "<coverMessage>Msg</coverMessage><coverImage>en.png</coverImage><purchaseURL>https://a/en</purchaseURL>"
              "<flip enabled=\"true\"><flipMessage>Back</flipMessage></flip>") +
            entry("fr", "Bonjour", "<coverImage>fr.png</coverImage><flip enabled=\"false\"/>")));
    const MoreGameFeedParser::Result r = MoreGameFeedParser::parse(xml, kBase, "fr");
    ASSERT_EQ(r.games.size(), 1u);
    const MoreGameInfo& g = r.games[0];
    EXPECT_EQ(g.language, "fr");
    EXPECT_EQ(g.coverTitle, "Bonjour");
    EXPECT_EQ(g.coverMessage, "Msg");
    EXPECT_EQ(g.coverImagePath, kBase + "fr.png");
    // No back picture: the front's address serves.
    EXPECT_EQ(g.flipImagePath, kBase + "fr.png");
    EXPECT_EQ(g.flipMessage, "Back");
    EXPECT_EQ(g.cartURL, "https://a/en");
    EXPECT_TRUE(g.flipAllowed);
    // The parser fills in addresses without fetching pictures, so the loaded flag must still be
    // down.
    EXPECT_FALSE(g.coverLoaded);
}

TEST(FeedParser, ABrokenOrCutFeedGivesNoGamesAtAll)
{
    const std::string good = feed(game(" enabled=\"true\"", entry("en", "One")) + game(" enabled=\"true\"", entry("en", "Two")));
    // In the second case find gives the start of the first "</game>" and 7 is that tag's length,
    // so the text ends just behind one whole game. A parser that handed on games as it read them
    // would return "One" here.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"malformed", feed(game(" enabled=\"true\"", entry("en", "One")) + "<game enabled=\"true\"><language>")},
        {"cut after the first game", good.substr(0, good.find("</game>") + 7)},
        {"not XML", "this is not a feed"},
        {"empty body", ""},
        {"root never closed", "<moreGames>" + game(" enabled=\"true\"", entry("en", "One"))},
    };
    for (const auto& [name, xml] : cases) {
        const MoreGameFeedParser::Result r = MoreGameFeedParser::parse(xml, kBase, "en");
        EXPECT_FALSE(r.complete) << name;
        EXPECT_FALSE(r.error.empty()) << name;
        // A partial list is never handed on.
        EXPECT_TRUE(r.games.empty()) << name;
    }
    // A well-formed feed without games is a success with an empty list. Callers must therefore
    // look at complete, not at the number of games, to tell it from a failure.
    const MoreGameFeedParser::Result empty = MoreGameFeedParser::parse(feed(""), kBase, "en");
    EXPECT_TRUE(empty.complete);
    EXPECT_TRUE(empty.games.empty());
}

} // namespace FeedParserTests
