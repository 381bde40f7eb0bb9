// Property lists written here and read by Python's plistlib, and the other
// way round; deep or foreign documents are refused.
#include <cstdio>

#include <gtest/gtest.h>

#include "Platform/PropertyList.h"
#include "support/TempFolder.h"

namespace PropertyListTests {

using Platform::PropertyList;

namespace {

std::string runPython(const std::string& script, const std::string& argument)
{
    // The script is passed to the shell inside single quotes, so neither it nor the argument may
    // contain one; the scripts here use double quotes for that reason.
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    FILE* pipe = popen((python + " -c '" + script + "' '" + argument + "'").c_str(), "r");
    if (pipe == nullptr) return "<no python>";
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

PropertyList sample()
{
    PropertyList inner = PropertyList::dictionary();
    inner.set("code", PropertyList::integer(-3));
    // The last letter is two bytes of UTF-8, which checks that text outside ASCII survives.
    inner.set("reason", PropertyList::text("caf\xc3\xa9"));
    PropertyList list = PropertyList::array();
    list.append(PropertyList::boolean(true));
    list.append(PropertyList::real(1.5));
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    list.append(PropertyList::data(std::string("\0\xff", 2)));
    PropertyList root = PropertyList::dictionary();
    root.set("status", inner);
    root.set("list", list);
    // Too large for 32 bits, so a writer or reader that narrows integers is caught.
    root.set("big", PropertyList::integer(5000000000LL));
    return root;
}

// A binary property list of `count` arrays, each holding `refs` references
// to the next one (the last is empty): deep when refs is 1, and shared
// objects that would expand without end when refs is 2.
std::string nestedBinary(int count, int refs)
{
    // Writes v with its highest byte first, in size bytes: be(258, 4) gives 00 00 01 02.
    auto be = [](std::uint64_t v, int size) {
        std::string out;
        for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out;
    };
    std::string body;
    std::string table;
    for (int i = 0; i < count; ++i) {
        // Offsets count from the start of the file, hence the 8 bytes of "bplist00". For
        // nestedBinary(2, 1) the objects start at 8 and 13, and the table at 14.
        table += be(8 + body.size(), 4);
        if (i + 1 == count) {
            body.push_back(static_cast<char>(0xA0));
            continue;
        }
        // The high half of the byte marks an array and the low half holds its length, so refs has
        // to stay below 15.
        body.push_back(static_cast<char>(0xA0 + refs));
        // With refs at 2 both references name the same object, so each level doubles the expanded
        // size while the file grows by only 9 bytes and a table entry.
        for (int r = 0; r < refs; ++r) body += be(static_cast<std::uint64_t>(i + 1), 4);
    }
    // The trailer is 32 bytes: six zeros, the widths of offsets and references (4 each), the
    // object count, the index of the root and the start of the table.
    const std::string trailer = std::string(6, '\0') + "\x04\x04" + be(static_cast<std::uint64_t>(count), 8) +
                                be(0, 8) + be(8 + body.size(), 8);
    return "bplist00" + body + table + trailer;
}

// Only the top level is sorted. The inner dictionary prints in file order, so "code" has to be
// written before "reason" to match.
const char* kReadBack = "import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\")); "
                        "print(sorted((k, repr(v)) for k, v in d.items()))";
// The values go through repr twice, once in the script and once when the list is printed, which
// doubles the backslashes of the data; the C++ literal doubles them again.
const char* kExpected = "[('big', '5000000000'), ('list', \"[True, 1.5, b'\\\\x00\\\\xff']\"), "
                        "('status', \"{'code': -3, 'reason': 'café'}\")]\n";

} // namespace

TEST(PropertyLists, WrittenInBothFormatsPythonReadsTheSameValues)
{
    TestSupport::TempFolder folder;
    const PropertyList value = sample();
    EXPECT_EQ(runPython(kReadBack, folder.write("a.xml", value.toXml())), kExpected);
    EXPECT_EQ(runPython(kReadBack, folder.write("a.bin", value.toBinary())), kExpected);
}

TEST(PropertyLists, WhatPythonWritesReadsBackInBothFormats)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.file("p");
    for (const char* format : {"FMT_XML", "FMT_BINARY"}) {
        runPython(std::string("import plistlib,sys; open(sys.argv[1],\"wb\").write(plistlib.dumps("
                              "{\"status\": {\"code\": -3, \"reason\": \"caf\\u00e9\"}, \"list\": [True, 1.5, "
                              "bytes([0, 255])], \"big\": 5000000000}, fmt=plistlib.") + format + "))",
                  path);
        PropertyList read;
        ASSERT_TRUE(PropertyList::parse(TestSupport::readFileBytes(path), read)) << format;
        // plistlib sorts keys when it writes, while sample() sets "status" first, so equality must
        // not depend on the order of insertion.
        EXPECT_EQ(read, sample()) << format;
    }
}

TEST(PropertyLists, ForeignTooDeepOrTooLargeDocumentsAreRefused)
{
    std::string deep;
    // Runs kMaxDepth + 2 times. The closing tags balance, so depth is the only thing wrong with
    // this document.
    for (int i = 0; i <= PropertyList::kMaxDepth + 1; ++i) deep += "<array>";
    for (int i = 0; i <= PropertyList::kMaxDepth + 1; ++i) deep += "</array>";
    const std::string cases[] = {
        "",
        "<html>not a property list</html>",
        "{\"json\": 1}",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        "bplist00\x01\x02",
        "<?xml version=\"1.0\"?><plist version=\"1.0\">" + deep + "</plist>",
        nestedBinary(100000, 1),
        nestedBinary(60, 2),
        std::string(PropertyList::kMaxBytes + 1, ' '),
    };
    PropertyList fine;
    // The bounds from the other side: exactly kMaxDepth levels are accepted, and so is sharing
    // while it stays small, as 12 levels of two expand to 4095 arrays. The refused one of 60
    // levels would reach its last array 2^59 times.
    ASSERT_TRUE(PropertyList::parse(nestedBinary(PropertyList::kMaxDepth, 1), fine));
    ASSERT_TRUE(PropertyList::parse(nestedBinary(12, 2), fine));
    for (const std::string& bytes : cases) {
        // Starts with a value so that the check below proves a refusal clears it.
        PropertyList out = PropertyList::text("left over");
        EXPECT_FALSE(PropertyList::parse(bytes, out)) << bytes.substr(0, 60);
        EXPECT_TRUE(out.isNone());
    }
}

} // namespace PropertyListTests
