#include <gtest/gtest.h>

#include <string>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/MemoryStream.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

namespace MemoryStreamTests {

using Orvane::MemoryStream;

// What the game does with a rewind slot: a record written, read back, the
// slot emptied and written again, the buffer kept all along.
TEST(MemoryStream, RecordsReadBackAndRewritesWithoutAllocating)
{
    MemoryStream stream(4096);
    const long long before = PlonkoTest::allocationCount();
    for (int round = 0; round < 3; ++round) {
        stream.reset();
        {
            Orvane::BinaryWriter writer(stream);
            for (int i = 0; i < 100; ++i) writer.Write(static_cast<float>(i * round));
        }
        const std::size_t written = stream.size();
        stream.clear();
        stream.seekg(0);
        Orvane::BinaryReader reader(stream);
        EXPECT_EQ(reader.getBytesLeft(), 400u) << written;
        for (int i = 0; i < 100; ++i) {
            float value = -1.0f;
            reader.Read(value);
            ASSERT_EQ(value, static_cast<float>(i * round)) << i;
        }
        EXPECT_EQ(reader.getBytesLeft(), 0u);
    }
    EXPECT_EQ(PlonkoTest::allocationCount() - before, 0);
    EXPECT_EQ(stream.capacity(), 4096u);
}

// A shorter record after a longer one leaves no tail of the longer one.
TEST(MemoryStream, ResetForgetsTheOlderRecord)
{
    MemoryStream stream(64);
    stream.write("a longer older record", 21);
    stream.reset();
    stream.write("new", 3);
    EXPECT_EQ(stream.str(), "new");
    std::string read(8, '\0');
    stream.seekg(0);
    stream.read(&read[0], 8);
    EXPECT_EQ(stream.gcount(), 3);
    EXPECT_TRUE(stream.eof());
}

// Past its capacity the stream grows, keeps every byte and says so.
TEST(MemoryStream, GrowsPastItsCapacityLogged)
{
    TestSupport::LogCapture log;
    MemoryStream stream(16);
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
    stream.write(bytes.data(), 10);
    stream.write(bytes.data() + 10, static_cast<std::streamsize>(bytes.size() - 10));
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(stream.str(), bytes);
    EXPECT_GE(stream.capacity(), 1000u);
    EXPECT_TRUE(log.has("MemoryStream: grew from 16 to")) << log.text();
}

// Seeks stay inside what is written.
TEST(MemoryStream, SeeksStayInsideTheRecord)
{
    MemoryStream stream(32);
    stream.write("0123456789", 10);
    EXPECT_EQ(static_cast<long>(stream.seekg(0, std::ios::end).tellg()), 10);
    EXPECT_EQ(static_cast<long>(stream.seekg(-4, std::ios::cur).tellg()), 6);
    EXPECT_EQ(stream.get(), '6');
    stream.seekg(11);
    EXPECT_TRUE(stream.fail());
    stream.clear();
    stream.seekp(2);
    stream.write("ab", 2);
    EXPECT_EQ(stream.str(), "01ab456789");
}

} // namespace MemoryStreamTests
