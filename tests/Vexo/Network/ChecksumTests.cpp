// Keyed checksums against Python's hmac (through the loopback peer's
// helper), and Base64.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackendPeer.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoChecksum.h"
#include "support/FifoWatch.h"
#include "support/TempFolder.h"

namespace ChecksumTests {

using BackendTestSupport::BackendPeer;

namespace {

// Gives VexoChecksum the peer's own key and secret, so that its results and those of peer.hmac()
// rest on one secret and can be compared. The settings are shared by the whole process, so
// TearDown resets them before the next test.
class Checksums : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexoAppSettings::Values v;
        v.apiHost = "https://api.invalid";
        v.apiKey = BackendPeer::kApiKey;
        v.apiSecret = BackendPeer::kApiSecret;
        ASSERT_TRUE(VexoAppSettings::configure(v));
    }
    void TearDown() override { VexoAppSettings::reset(); }

    BackendPeer peer;
    TestSupport::TempFolder folder;
};

} // namespace

TEST_F(Checksums, StringsAndBytesMatchPythonsHmac)
{
    // The explicit length of 4 keeps the zero bytes, at the first of which a plain literal would
    // end. The strings of 1024 and 1025 bytes sit on and just past the chunk size of the file
    // test.
    const std::string inputs[] = {
        "", "a", "what do ya want for nothing?", "caf\xc3\xa9 \xe2\x82\xac", std::string("\0\x01\xff\0", 4),
        std::string(1024, 'k'), std::string(1025, 'k'),
    };
    for (const std::string& input : inputs) {
        const std::string expected = peer.hmac(BackendPeer::kApiSecret, input);
        EXPECT_EQ(VexoChecksum::hashFromString(input), expected) << input;
        EXPECT_EQ(VexoChecksum::hashFromData(input), expected) << input;
        // A 20-byte digest takes ceil(20 / 3) * 4 = 28 characters of Base64, padding included.
        EXPECT_EQ(expected.size(), 28u);
        EXPECT_EQ(VexoChecksum::hashFromString(input, "other key"), peer.hmac("other key", input)) << input;
    }
}

TEST_F(Checksums, FilesAreDigestedWholeAcrossChunks)
{
    std::string bytes;
    // The term i / 256 shifts each run of 256 bytes by one (byte 0 is 0, byte 256 is 1), so chunks
    // read twice or in the wrong order change the digest. 2500 bytes are two chunks of 1024 and a
    // rest of 452.
    for (int i = 0; i < 2500; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    const std::string path = folder.write("ghost file.bin", bytes);
    std::string hash;
    ASSERT_TRUE(VexoChecksum::hashFromPath(path, hash));
    EXPECT_EQ(hash, peer.hmacFile(BackendPeer::kApiSecret, path));
    EXPECT_EQ(hash, VexoChecksum::hashFromData(bytes));
    std::string viaURL;
    // The %20 must be decoded to the blank in the file's name, or the file isn't found.
    ASSERT_TRUE(VexoChecksum::hashFromURL("file://" + folder.path() + "/ghost%20file.bin", viaURL));
    EXPECT_EQ(viaURL, hash);

    // Exactly one chunk, and an empty file.
    ASSERT_TRUE(VexoChecksum::hashFromPath(folder.write("k.bin", bytes.substr(0, 1024)), hash));
    EXPECT_EQ(hash, VexoChecksum::hashFromData(bytes.substr(0, 1024)));
    ASSERT_TRUE(VexoChecksum::hashFromPath(folder.write("empty.bin", ""), hash));
    EXPECT_EQ(hash, VexoChecksum::hashFromData(""));

    // A folder, a missing file and a FIFO (refused without waiting) give nothing.
    EXPECT_FALSE(VexoChecksum::hashFromPath(folder.path(), hash));
    // The hash still held the empty file's digest, so a failure has to clear it.
    EXPECT_EQ(hash, "");
    EXPECT_FALSE(VexoChecksum::hashFromPath(folder.file("missing"), hash));
    ASSERT_TRUE(TestSupport::FifoWatch::make(folder.file("fifo.bin")));
    // Opening a FIFO for reading normally waits for a writer. stop() must report no path on which
    // that happened.
    TestSupport::FifoWatch watch({folder.file("fifo.bin")});
    EXPECT_FALSE(VexoChecksum::hashFromPath(folder.file("fifo.bin"), hash));
    EXPECT_EQ(watch.stop(), std::vector<std::string>()) << "held in open()";
    // k.bin was written above, so a missing file doesn't explain this refusal.
    EXPECT_FALSE(VexoChecksum::hashFromURL("https://x/" + folder.file("k.bin"), hash));
}

TEST(Base64, StandardAlphabetWithPadding)
{
    struct Case {
        std::string bytes;
        const char* text;
    };
    // The bytes FB FF BF split into the six-bit values 62, 63, 62, 63, which reach the last two
    // characters of the alphabet. Four zero bytes show that zeros are data and don't end the
    // input.
    const Case cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"\xfb\xff\xbf", "+/+/"},
        {std::string("\0\0\0\0", 4), "AAAAAA=="},
    };
    for (const Case& c : cases) EXPECT_EQ(VexoChecksum::base64EncodedStringFromData(c.bytes), c.text);
}

} // namespace ChecksumTests
