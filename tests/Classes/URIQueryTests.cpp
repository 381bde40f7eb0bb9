// Link queries: the parse's table of pieces, hostile values that must come
// back from a built query exactly as they went in, escapes and entities.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/AppLink.h"
#include "Classes/URIQuery.h"

namespace shell {
namespace URIQueryTests {
namespace {

using Dict = std::map<std::string, std::string>;

TEST(URIQuery, ParseSplitsAtBothSeparatorsKeepsOnlyPiecesWithOneEqualsAndTheLastValue)
{
    struct Case {
        const char* query;
        Dict expected;
    };
    const std::vector<Case> cases = {
        {"file=a%20b.zip&type=car;level=3&x&y=1=2", {{"file", "a b.zip"}, {"type", "car"}, {"level", "3"}}},
        {"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1;b=2", {{"a", "1"}, {"b", "2"}}},
        {"&a=1", {{"a", "1"}}},
        {"a=1=2", {}},
        {"a=", {{"a", ""}}},
        {"=v", {{"", "v"}}},
        {"a=1&a=2", {{"a", "2"}}},
        {"", {}},
        {"&;&", {}},
        {"a=%zz&b=2", {{"b", "2"}}},      // a piece that does not decode is skipped
        {"a=%4&b=%41", {{"b", "A"}}},     // an escape cut short
        {"n=%C3%A9t%C3%A9", {{"n", "\xC3\xA9t\xC3\xA9"}}},
        {"n=%C3&m=1", {{"m", "1"}}},      // a lone UTF-8 lead byte
        {"k%3Dx=v%26w", {{"k=x", "v&w"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(URIQuery::queryDictionary(c.query), c.expected);
    }
    // Links of the game's scheme read their query as ASCII.
    EXPECT_EQ(URIQuery::queryDictionary("n=%C3%A9&m=1", URIQuery::ENC_ASCII), (Dict{{"m", "1"}}));
}

TEST(URIQuery, ABuiltQueryReadsBackExactlyWhateverTheValuesHold)
{
    const Dict hostile = {
        {"a", "x&admin=1"},   {"b", "1=2"},       {"c", "p;q"},         {"d", "50%"},
        {"e", "%41"},         {"f", "a#frag"},    {"g", "1+1 = 2"},     {"h", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97"},
        {"", "empty name"},   {"i", ""},          {"j&k", "name with &"}, {"l", "/?:@$,'()!*~"},
    };
    const std::string built = URIQuery::stringWithQueryDictionary(hostile);
    EXPECT_EQ(URIQuery::queryDictionary(built), hostile) << built;
    // A value can add no name and end no query: no separator, '=' or '#' survives unescaped in it.
    EXPECT_EQ(URIQuery::stringWithQueryDictionary({{"a", "x&b=1;c#d+e"}}), "a=x%26b%3D1%3Bc%23d%2Be");
    EXPECT_EQ(URIQuery::stringWithQueryDictionary({}), "");
    EXPECT_EQ(URIQuery::stringWithQueryDictionary({{"a", "1"}, {"b", "2"}}), "a=1&b=2");
    // The same through the game's own link reader.
    AppLink link;
    ASSERT_TRUE(link.parse("plonko3://show?" + URIQuery::stringWithQueryDictionary({{"file", "x.zip&type=car"}})));
    EXPECT_EQ(link.getQuery(), (Dict{{"file", "x.zip&type=car"}}));
}

TEST(URIQuery, EscapesAndEntities)
{
    EXPECT_EQ(URIQuery::encodePercentEscapes("a b<\"%>\x7f\xC3\xA9"), "a%20b%3C%22%25%3E%7F%C3%A9");
    EXPECT_EQ(URIQuery::encodePercentEscapes("/?:@&=+$,-_.!~*'()"), "/?:@&=+$,-_.!~*'()");
    EXPECT_EQ(URIQuery::encodePercentEscapes("a b&c", " ", "&"), "a b%26c");
    EXPECT_EQ(URIQuery::encodePercentEscapesStrictly("a%20b c"), "a%20b%20c");
    EXPECT_EQ(URIQuery::encodePercentEscapesStrictly("bad%zz"), "bad%zz");
    std::string out = "kept";
    EXPECT_FALSE(URIQuery::decodeAllPercentEscapes("%", out));
    EXPECT_EQ(out, "kept");

    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::vector<Case>{{"&amp;lt;", "<"},
                                          {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
                                          {"&amp;amp;", "&amp;"},
                                          {"&gt;&lt;", "><"},
                                          {"plain", "plain"}}) {
        EXPECT_EQ(URIQuery::replaceHTMLEntities(c.in), c.out) << c.in;
    }
}

TEST(URIQuery, LinksAreLoggedWithoutQueryFragmentOrUser)
{
    EXPECT_EQ(URIQuery::forLog("https://api.example.org/u/profile?udid=ABC&digest=123#x"),
              "https://api.example.org/u/profile (query not shown)");
    EXPECT_EQ(URIQuery::forLog("https://me:secret@example.org/a"), "https://example.org/a");
    EXPECT_EQ(URIQuery::forLog("plonko3://dismiss"), "plonko3://dismiss");
}

} // namespace
} // namespace URIQueryTests
} // namespace shell
