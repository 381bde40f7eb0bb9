/*
 * Checks the archive writer and reader against the command line zip and unzip tools, then gives
 * the reader altered, truncated and absent archives. The fixture gives each test its own temporary
 * folder and skips it when the tools are not installed. Shell commands go through run(), which
 * returns output and exit status for comparison. Calls that log go through printed(), and their
 * results leave the lambda in captured variables so that the assertions run after the capture has
 * ended.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/LogCapture.h"
#include "Orvane/IO/ZipArchiveCreator.h"
#include "Orvane/IO/ZipArchiveReader.h"
#include "support/TempFolder.h"

namespace ZipArchiveTests {

using Orvane::ZipArchiveCreator;
using Orvane::ZipArchiveReader;
using TestSupport::readFileBytes;

namespace {

struct Run {
    int status;
    std::string out;
};

// Runs a shell command; its standard output and exit status.
Run run(const std::string& command)
{
    // The status starts at -1, so a pipe that could not be opened never looks like a successful
    // command.
    Run r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) r.out.append(buffer, n);
    // pclose waits for the shell and returns a wait status, not an exit code. It comes after the
    // read loop has reached end of file, since closing earlier could cut the command's output
    // short. A shell ended by a signal has no exit code and is reported as -1.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Asks the shell itself through its built-in `command -v`, which exits with 0 when the name can be
// run. The redirection keeps the path it finds out of the result.
bool haveTool(const char* name)
{
    return run(std::string("command -v ") + name + " >/dev/null 2>&1").status == 0;
}

// Single quotes stop the shell from splitting or expanding the path. The text must not contain a
// single quote itself, as that would end the quoting early.
std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

// The same seed gives the same bytes on every run, because the standard fixes the sequence of
// mt19937. A failure can therefore be repeated exactly.
std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

// Reads a member whole through our reader; false when it would not.
bool readMember(ZipArchiveReader& zip, const std::string& name, std::string& out)
{
    if (!zip.openFile(name)) return false;
    // The size is only known after openFile, so the buffer is made between the open and the read.
    // For an empty member &bytes[0] still points at the string's terminator.
    std::string bytes(zip.getCurrentFileSize(), '\0');
    if (!zip.readCurrentFile(&bytes[0])) return false;
    // `out` is assigned only after a complete read, so on failure the caller's old value stays in
    // place.
    out = bytes;
    return true;
}

// Runs `body` with the printed lines captured; returns them. Test failures
// print to the same output, so `body` holds no assertions.
template <typename Fn>
std::string printed(Fn body)
{
    TestSupport::captureLog();
    body();
    return TestSupport::capturedLog();
}

// GoogleTest builds a new fixture object for each test, so no archive carries over from one test
// to the next. A skip in SetUp also keeps the test body from running.
class ZipArchiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool("zip") || !haveTool("unzip")) GTEST_SKIP() << "zip and unzip are not installed";
    }
    TestSupport::TempFolder mFolder;
};

} // namespace

TEST_F(ZipArchiveTest, OursWritesUnzipReads)
{
    const std::string xml = "<level name=\"a\"/>\n";
    const std::string png = randomBytes(300000, 1);
    const std::string zipPath = mFolder.file("pack.zip");
    ZipArchiveCreator zip(zipPath);
    bool added[4] = {};
    bool closed = false;
    const std::string out = printed([&] {
        added[0] = zip.addFileToZip(mFolder.write("a.xml", xml), "a.xml");
        added[1] = zip.addFileToZip(mFolder.write("c.png", png), "b/c.png");
        added[2] = zip.addFileToZip(mFolder.write("empty.txt", ""), "empty.txt");
        // file() only names a path here and nothing is written to it, so this add has no source to
        // read and must return false.
        added[3] = zip.addFileToZip(mFolder.file("absent.txt"), "absent.txt");
        closed = zip.close();
    });
    EXPECT_TRUE(added[0] && added[1] && added[2]);
    EXPECT_FALSE(added[3]);
    EXPECT_TRUE(closed);
    std::string steps;
    // Only the three successful adds leave log lines. The exact comparison also shows that the
    // failed add and close() print nothing to the captured output.
    for (int i = 0; i < 3; ++i) {
        steps += "INFO openNewFileInZip... ret[0]\nINFO WriteInFileInZip... ret[0]\nINFO CloseFileInZip... ret[0]\n";
    }
    EXPECT_EQ(out, steps);

    // unzip -t unpacks each member in memory and compares its checksum, so status 0 covers the
    // data as well as the headers.
    EXPECT_EQ(run("unzip -tq " + quoted(zipPath) + " >/dev/null").status, 0);
    // Members are listed in the order they were added, with the folder kept in the name of the
    // second.
    EXPECT_EQ(run("unzip -Z1 " + quoted(zipPath)).out, "a.xml\nb/c.png\nempty.txt\n");
    EXPECT_EQ(run("unzip -p " + quoted(zipPath) + " a.xml").out, xml);
    EXPECT_EQ(run("unzip -p " + quoted(zipPath) + " b/c.png").out, png);
    // grep -c prints the number of matching lines, so "1" means this member's details name deflate
    // as its method.
    EXPECT_EQ(run("unzip -Zv " + quoted(zipPath) + " b/c.png | grep -c 'compression method: *deflated'").out, "1\n");
    EXPECT_EQ(run("unzip -z " + quoted(zipPath) + " | tail -n 1").out, "created by ZipArchiveCreator\n");
}

TEST_F(ZipArchiveTest, ZipWritesOursReads)
{
    const std::string tree = mFolder.path() + "/tree";
    run("mkdir -p " + quoted(tree + "/levels/deep") + " " + quoted(tree + "/empty"));
    const std::string big = randomBytes(200000, 2);
    mFolder.write("tree/readme.txt", "hello\n");
    mFolder.write("tree/levels/deep/big.bin", big);
    // A run of one letter compresses well, so the first zip command has every reason to deflate
    // it. The second command, with -0, replaces the entry with an uncompressed one, and the reader
    // then meets a stored member.
    mFolder.write("tree/levels/stored.txt", std::string(5000, 'z'));
    mFolder.write("tree/levels/empty.txt", "");
    const std::string zipPath = mFolder.file("theirs.zip");
    // -D would drop folder entries; keep them, our reader must skip them.
    ASSERT_EQ(run("cd " + quoted(tree) + " && zip -qr " + quoted(zipPath) + " readme.txt levels empty && zip -q0 " +
                  quoted(zipPath) + " levels/stored.txt")
                  .status,
              0);
    // Makes sure the archive really holds a folder entry; without one, the list of names below
    // could not show that folders are skipped.
    ASSERT_NE(run("unzip -Z1 " + quoted(zipPath)).out.find("empty/\n"), std::string::npos);

    ZipArchiveReader zip(zipPath);
    ASSERT_TRUE(zip.isOpen());
    std::vector<std::string> names;
    const std::string out = printed([&] { names = zip.getFilenames(); });
    std::vector<std::string> expected;
    for (const std::string& line : {std::string("readme.txt"), std::string("levels/deep/big.bin"),
                                    std::string("levels/stored.txt"), std::string("levels/empty.txt")}) {
        expected.push_back(line);
    }
    // The order of the entries is left to the zip tool, so both lists are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_NE(out.find("ZipArchive found file: {readme.txt}\n"), std::string::npos);

    struct Member { const char* name; std::string bytes; };
    const Member members[] = {{"levels/deep/big.bin", big}, {"levels/stored.txt", std::string(5000, 'z')},
                              {"levels/empty.txt", ""}, {"readme.txt", "hello\n"}};
    for (const Member& m : members) {
        // The starting text differs from every expected content, so even the empty member has to
        // be read to pass.
        std::string bytes = "unread";
        bool read = false;
        printed([&] { read = readMember(zip, m.name, bytes); });
        EXPECT_TRUE(read) << m.name;
        EXPECT_EQ(bytes, m.bytes) << m.name;
    }
    EXPECT_EQ(printed([&] { zip.openFile("readme.txt"); }),
              "INFO Found file readme.txt in archive, size is 6 uncompressed.\n");
}

// Opens a valid member first, so that each failed open has an earlier size and position it could
// wrongly leave behind.
TEST_F(ZipArchiveTest, AMissingMemberIsAnErrorNeverStaleData)
{
    const std::string zipPath = mFolder.file("case.zip");
    {
        // close() is not called here: the creator's destructor has to finish the archive at the
        // end of this block, before the reader opens it.
        ZipArchiveCreator zip(zipPath);
        printed([&] { zip.addFileToZip(mFolder.write("a.xml", "<a/>"), "a.xml"); });
        printed([&] { zip.addFileToZip(mFolder.write("b.xml", "<b/>"), "dir/b.xml"); });
    }
    ZipArchiveReader zip(zipPath);
    bool ok = false;
    EXPECT_EQ(printed([&] { ok = zip.openFile("a.xml"); }), "INFO Found file a.xml in archive, size is 4 uncompressed.\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(zip.getCurrentFileSize(), 4u);
    // Names must match exactly. These try another letter case, a folder with and without its
    // slash, a nested file without its folder, and an empty name.
    for (const char* name : {"A.XML", "dir", "dir/", "b.xml", ""}) {
        EXPECT_EQ(printed([&] { ok = zip.openFile(name); }),
                  std::string("ERROR File {") + name + "} not found in archive!\n");
        EXPECT_FALSE(ok) << name;
        // The first failed open follows a.xml with its 4 bytes, so a size of 0 shows that the old
        // member was dropped.
        EXPECT_EQ(zip.getCurrentFileSize(), 0u) << name;
        // With no member open the read must leave the buffer alone, and this byte would show a
        // write.
        char sentinel = 'x';
        printed([&] { ok = zip.readCurrentFile(&sentinel); });
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(sentinel, 'x') << name;
    }
    std::string bytes;
    printed([&] { ok = readMember(zip, "dir/b.xml", bytes); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, "<b/>");
    printed([&] { ok = zip.readCurrentFile(&bytes[0]); });
    EXPECT_FALSE(ok); // one read per open
}

TEST_F(ZipArchiveTest, DeclaredSizesAreNotTrusted)
{
    const std::string payload = randomBytes(1000, 3);
    const std::string source = mFolder.write("data.bin", payload);
    const std::string good = mFolder.file("good.zip");
    // zip runs inside the folder so that the member is stored as plain data.bin, the name the
    // reader asks for.
    ASSERT_EQ(run("cd " + quoted(mFolder.path()) + " && zip -q good.zip data.bin").status, 0);
    const std::string bytes = readFileBytes(good);
    // These four bytes begin a central directory record in the ZIP format. The archive has one
    // member, so its local header starts at byte 0 and the offsets used there need no base.
    const std::string::size_type central = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);

    // The uncompressed size rewritten in the central directory (offset 24)
    // and, unless `centralOnly`, in the member's local header (offset 22).
    auto withDeclaredSize = [&](std::uint32_t size, bool centralOnly, const std::string& name) {
        std::string b = bytes;
        for (int i = 0; i < 4; ++i) {
            // ZIP stores numbers with the low byte first. For 999, which is 0x3e7, the loop writes
            // e7, 03, 00, 00.
            b[central + 24 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
            if (!centralOnly) b[22 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
        }
        return mFolder.write(name, b);
    };
    {
        // 0xfffffff0 is 4294967280, far above the limit of 67108864 bytes (64 MiB). The refusal
        // has to come from openFile, before a caller allocates a buffer of that size.
        ZipArchiveReader zip(withDeclaredSize(0xfffffff0u, true, "huge.zip"));
        bool ok = true;
        EXPECT_EQ(printed([&] { ok = zip.openFile("data.bin"); }),
                  "ERROR File {data.bin} in archive claims 4294967280 bytes, more than the 67108864 allowed!\n");
        EXPECT_FALSE(ok);
        EXPECT_EQ(zip.getCurrentFileSize(), 0u);
    }
    for (bool centralOnly : {true, false}) {
        // The true size is 1000, so 999 and 1001 miss it by one on either side, and 10 and 5000 by
        // a wide margin.
        for (std::uint32_t lie : {10u, 999u, 1001u, 5000u}) {
            ZipArchiveReader zip(withDeclaredSize(lie, centralOnly, "lie.zip"));
            // The 64 extra zero bytes behind the declared size act as a guard area: any change
            // there means the read ran past `lie`.
            std::string buffer(lie + 64, '\0');
            bool opened = false;
            bool read = false;
            printed([&] {
                opened = zip.openFile("data.bin");
                if (opened) read = zip.readCurrentFile(&buffer[0]);
            });
            // Sizes that disagree between the two headers are refused at the
            // open; sizes that agree but lie fail the read.
            EXPECT_EQ(opened, !centralOnly) << lie;
            EXPECT_FALSE(read) << lie;
            EXPECT_EQ(buffer.substr(lie), std::string(64, '\0')) << "wrote past the declared size " << lie;
        }
    }
    // A damaged byte of data fails the checksum.
    {
        std::string b = bytes;
        // The bytes pass through uint8_t first because char may be signed, and a value of 0x80 or
        // more would otherwise spread its sign into the high bits.
        const auto u16 = [&b](std::size_t at) {
            return std::size_t(std::uint8_t(b[at])) | std::size_t(std::uint8_t(b[at + 1])) << 8;
        };
        // A local header has 30 fixed bytes, with the name length at 26 and the extra field length
        // at 28. For data.bin the contents start at 38 plus the extra field.
        const std::size_t data = 30 + u16(26) + u16(28); // after the local header, name and extra field
        // XOR with a non-zero value always changes the byte, whatever it was.
        b[data + 100] = static_cast<char>(b[data + 100] ^ 0x55);
        ZipArchiveReader zip(mFolder.write("damaged.zip", b));
        std::string out;
        bool read = true;
        printed([&] { read = readMember(zip, "data.bin", out); });
        EXPECT_FALSE(read);
    }
    // Cut archives and files that are not archives open as nothing.
    for (std::size_t cut : {std::size_t(0), std::size_t(22), bytes.size() / 2, bytes.size() - 23}) {
        // The end record of an archive without a comment is 22 bytes long, so cutting 23 removes
        // it and one byte of the directory before it.
        ZipArchiveReader zip(mFolder.write("cut.zip", bytes.substr(0, cut)));
        EXPECT_FALSE(zip.isOpen()) << cut;
        EXPECT_TRUE(zip.getFilenames().empty());
        EXPECT_FALSE(zip.openFile("data.bin"));
    }
    ZipArchiveReader missing(mFolder.file("absent.zip"));
    EXPECT_FALSE(missing.isOpen());
}

TEST_F(ZipArchiveTest, AnEmptyArchiveIsValidAndCarriesTheComment)
{
    const std::string zipPath = mFolder.file("empty.zip");
    {
        ZipArchiveCreator zip(zipPath);
        EXPECT_TRUE(zip.isOpen());
    }
    if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
    // The script prints the archive comment and the number of members, so the final 0 confirms
    // that the directory is empty.
    EXPECT_EQ(run("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                  "print(z.comment.decode(), len(z.namelist()))' " +
                  quoted(zipPath))
                  .out,
              "created by ZipArchiveCreator 0\n");

    // The parent folders do not exist, so the file cannot be created, and both later calls must
    // report failure.
    ZipArchiveCreator bad(mFolder.file("no/such/folder/x.zip"));
    EXPECT_FALSE(bad.isOpen());
    EXPECT_FALSE(bad.addFileToZip(mFolder.write("x", "x"), "x"));
    EXPECT_FALSE(bad.close());
}

} // namespace ZipArchiveTests
