/*
 * Checks how XML attribute text becomes strings, numbers, booleans, vectors, colours and screen
 * coordinates, including missing, malformed and partial values. Each test writes a literal
 * attribute list, which Element has libxml2 parse into a one-node document, and hands the node to
 * the parse functions. The Element owns that document, so it must outlive every use of the node.
 */
#include <clocale>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/IO/XML.h"

namespace XMLTests {

using Orvane::Color;
using Orvane::ScreenCoord;
using Orvane::Vector2;
using Orvane::XML;

namespace {

// One element <e .../> parsed from text; `node()` is its root.
class Element {
public:
    explicit Element(const std::string& attributes)
    {
        const std::string text = "<e " + attributes + "/>";
        mDoc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "e.xml", nullptr, 0);
    }
    ~Element() { xmlFreeDoc(mDoc); }
    xmlNode* node() const { return xmlDocGetRootElement(mDoc); }

private:
    xmlDoc* mDoc = nullptr;
};

} // namespace

TEST(XML, MissingAttributesReadAsDefaults)
{
    Element e("present=\"x\"");
    EXPECT_TRUE(XML::attrExists(e.node(), "present"));
    EXPECT_FALSE(XML::attrExists(e.node(), "absent"));
    EXPECT_EQ(XML::parseString(e.node(), "absent"), "");
    EXPECT_EQ(XML::parseFloat(e.node(), "absent"), 0.0f);
    EXPECT_EQ(XML::parseInt(e.node(), "absent"), 0);
    EXPECT_FALSE(XML::parseBool(e.node(), "absent"));
    EXPECT_EQ(XML::parseVector2(e.node(), "absent"), Vector2::Zero);
    // A missing colour is opaque black: the channels fall back to 0 but alpha to 255.
    EXPECT_EQ(XML::parseColor8bit(e.node(), "absent"), Color(0, 0, 0, 255));
    EXPECT_EQ(XML::parseScreenCoord(e.node(), "absent").RelativePosition, Vector2::Zero);
    EXPECT_EQ(XML::parseString(nullptr, "present"), "");
    EXPECT_FALSE(XML::attrExists(nullptr, "present"));
}

TEST(XML, BoolWords)
{
    struct Case { const char* text; bool value; };
    // Three spellings of each word count as true and the whole text must match, so the trailing
    // space in "true " makes it false.
    const Case cases[] = {
        {"true", true}, {"True", true}, {"TRUE", true}, {"yes", true}, {"Yes", true}, {"YES", true},
        {"tRue", false}, {"1", false}, {"y", false}, {"", false}, {"on", false}, {"true ", false},
    };
    for (const Case& c : cases) {
        Element e(std::string("b=\"") + c.text + "\"");
        EXPECT_EQ(XML::parseBool(e.node(), "b"), c.value) << "'" << c.text << "'";
    }
}

TEST(XML, Numbers)
{
    struct Case { const char* text; float f; int i; };
    // Parsing skips leading space and stops at the first character that does not fit: "+2.25e1x"
    // is 22.5 as a float, but 2 as an int because the point ends it. 99999999999 does not fit a
    // 32-bit int and reads as 0.
    const Case cases[] = {
        {"12", 12.0f, 12},        {" -3.5", -3.5f, -3}, {"+2.25e1x", 22.5f, 2},
        {"abc", 0.0f, 0},         {"", 0.0f, 0},        {"99999999999", 99999999999.0f, 0},
        {".5", 0.5f, 0},
    };
    for (const Case& c : cases) {
        Element e(std::string("n=\"") + c.text + "\"");
        EXPECT_FLOAT_EQ(XML::parseFloat(e.node(), "n"), c.f) << c.text;
        EXPECT_EQ(XML::parseInt(e.node(), "n"), c.i) << c.text;
    }
}

TEST(XML, NumbersIgnoreTheLocale)
{
    // A later setlocale call may overwrite the storage behind the returned pointer, so the name is
    // copied first.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    Element e("n=\"1.5\"");
    // A parser that followed the decimal comma would stop at the point and read 1.
    EXPECT_FLOAT_EQ(XML::parseFloat(e.node(), "n"), 1.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(XML, CompositeValues)
{
    Element e("v=\"3\" vx=\"1.5\" vy=\"-2\" two=\"4 5\" r=\"1\" g=\"0.5\" b=\"2\" c8=\"300 -5 128\" "
              "c8short=\"10 20\" s2=\"0.5 0.25\" s4=\"0.5 0.25 10 -4\" s3=\"0.5 0.25 10\"");
    EXPECT_EQ(XML::parseVector2(e.node(), "v"), Vector2(3, 0));
    EXPECT_EQ(XML::parseVector2(e.node(), "two"), Vector2(4, 5));
    EXPECT_EQ(XML::parseVector2(e.node(), "vx", "vy"), Vector2(1.5f, -2));
    // Channels are scaled by 255, cut to whole numbers and clamped: 0.5 gives 127.5, then 127, and
    // 2 is held at 255.
    EXPECT_EQ(XML::parseColor(e.node(), "r", "g", "b"), Color(255, 127, 255, 255));
    EXPECT_EQ(XML::parseColor8bit(e.node(), "c8"), Color(255, 0, 128, 255));
    EXPECT_EQ(XML::parseColor8bit(e.node(), "c8short"), Color(10, 20, 0, 255));

    struct Case { const char* name; Vector2 offset; };
    // The first two numbers are the relative position and the next two the pixel offset. With only
    // three, as in "s3", the offset's Y stays 0.
    const Case coords[] = {{"s2", Vector2(0, 0)}, {"s4", Vector2(10, -4)}, {"s3", Vector2(10, 0)}};
    for (const Case& c : coords) {
        const ScreenCoord sc = XML::parseScreenCoord(e.node(), c.name);
        EXPECT_EQ(sc.RelativePosition, Vector2(0.5f, 0.25f)) << c.name;
        EXPECT_EQ(sc.PixelOffset, c.offset) << c.name;
    }
}

} // namespace XMLTests
