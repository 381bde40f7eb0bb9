/*
 * Checks the string helpers for file extensions, line endings, splitting, searching and lower
 * case. Each test calls static functions and compares the results, with the weight on edge cases
 * such as empty text and separators at the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Text/StringHelper.h"

namespace StringHelperTests {

using Orvane::StringHelper;

TEST(StringHelper, Extensions)
{
    struct Case { const char* path; const char* ext; const char* stem; };
    // The extension starts at the last dot, and only if that dot comes after the last slash. It
    // includes the dot, so stem and extension together give the path again.
    const Case cases[] = {
        {"a.b/c.png", ".png", "a.b/c"},
        {"README", "", "README"},
        {"x.tar.gz", ".gz", "x.tar"},
        {"levels.v2/level", "", "levels.v2/level"},
        {"/data/my.folder/scene.scenebin", ".scenebin", "/data/my.folder/scene"},
        {"trailing.", ".", "trailing"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringHelper::getExtension(c.path), c.ext) << c.path;
        EXPECT_EQ(StringHelper::removeExtension(c.path), c.stem) << c.path;
    }
    EXPECT_EQ(StringHelper::changeExtension("a/b.xml", ".png"), "a/b.png");
    // The dot belongs to the folder, so the new extension is appended and nothing is cut off.
    EXPECT_EQ(StringHelper::changeExtension("v1.0/b", ".png"), "v1.0/b.png");
}

TEST(StringHelper, CleanLineEnding)
{
    EXPECT_EQ(StringHelper::cleanLineEnding("abc\r"), "abc");
    EXPECT_EQ(StringHelper::cleanLineEnding("a\rbc"), "a\rbc");
    // The first carriage return is at index 1, not at the end, so even the final one stays.
    EXPECT_EQ(StringHelper::cleanLineEnding("a\rbc\r"), "a\rbc\r") << "only a first carriage return at the end goes";
    EXPECT_EQ(StringHelper::cleanLineEnding(""), "");
}

TEST(StringHelper, SplitLikeALineReader)
{
    using V = std::vector<std::string>;
    // A separator at the end adds no empty last field, while two in a row do give an empty one
    // between them.
    EXPECT_EQ(StringHelper::split("a,,b,", ','), (V{"a", "", "b"}));
    EXPECT_EQ(StringHelper::split("", ','), V{});
    EXPECT_EQ(StringHelper::split(",", ','), V{""});
    EXPECT_EQ(StringHelper::split("abc", ','), V{"abc"});
    V out{"kept"};
    // This overload appends to the vector and keeps what is already in it.
    StringHelper::split("x;y", ';', out);
    EXPECT_EQ(out, (V{"kept", "x", "y"}));
}

TEST(StringHelper, ContainsAndLower)
{
    EXPECT_TRUE(StringHelper::stringContains("hello", ""));
    EXPECT_TRUE(StringHelper::stringContains("hello", "ell"));
    EXPECT_FALSE(StringHelper::stringContains("hello", "Ell"));
    EXPECT_EQ(StringHelper::toLower("ABC-xyz \xC3\x84"), "abc-xyz \xC3\x84") << "multi-byte UTF-8 passes unchanged";
    // The explicit length of 5 puts the zero byte and "CD" into the input.
    EXPECT_EQ(StringHelper::toLower(std::string("AB\0CD", 5)), "ab") << "the copy ends at a zero byte";
}

} // namespace StringHelperTests
