/*
 * Checks recording, playback, cutting, saving and loading of keyframes through ReplayManager. A
 * Rig ties a manager to stub objects that store one numbered value per keyframe, and its snapshots
 * let a test compare the objects' contents before and after a call. The saving tests write with
 * one rig and load into another whose values differ, so equal contents can come only from the data
 * loaded. The failure tests feed in foreign, shortened or altered data and expect objects, time
 * and length to be as before.
 */
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/Replay/ReplayableObject.h"
#include "support/TempFolder.h"

namespace ReplayManagerTests {

using Orvane::ArchiveException;
using Orvane::BinaryReader;
using Orvane::BinaryWriter;
using Orvane::ReplayManager;
using Orvane::ReplayableObject;

namespace {

// Records one float per keyframe. Its record: int32 count, then per keyframe
// its time and value; the record's length is the last keyframe's time.
class StubObject : public ReplayableObject {
public:
    explicit StubObject(float value = 0.0f) : mValue(value) {}

    void setTime(float previousTime, float time) override { setTimeCalls.emplace_back(previousTime, time); }
    // The value goes up by one per keyframe, so a start of 1 gives 1, 2, 3. Clearing does not
    // reset it, which makes keyframes recorded later differ from the earlier ones.
    void addKeyframe(float time) override { keyframes.emplace_back(time, mValue++); }
    void clearKeyframes() override { keyframes.clear(); }
    // Relies on ascending times, since it removes from the back and stops at the first keyframe
    // that stays. The comparison is strict: with keyframes every 0.5 and a cut at 2, the one at 2
    // is kept.
    void clearKeyframesAfter(float time) override
    {
        while (!keyframes.empty() && keyframes.back().first > time) keyframes.pop_back();
    }
    void serializeToBinary(BinaryWriter& writer) override
    {
        if (failSerialize) throw std::runtime_error("cannot serialise");
        writer.Write(static_cast<std::int32_t>(keyframes.size()));
        for (const auto& k : keyframes) {
            writer.Write(k.first);
            writer.Write(k.second);
        }
    }
    float buildFromBinary(BinaryReader& reader) override
    {
        // Counted before the first read, so a call that fails halfway counts as well.
        ++builds;
        // The old keyframes go before the new ones are read, and the stub does not bring them back
        // if a read throws. Tests that expect them unchanged after a failed load therefore test
        // the manager.
        keyframes.clear();
        // 8 is the size in bytes of one keyframe: two floats of 4 bytes.
        const std::int32_t count = reader.ReadCount(8);
        for (std::int32_t i = 0; i < count; ++i) {
            std::pair<float, float> k;
            reader.Read(k.first);
            reader.Read(k.second);
            keyframes.push_back(k); // a record that breaks off leaves half of it here
        }
        // The bonus changes only the reported length, not the stored keyframes, so a test can give
        // objects different lengths and still compare their contents.
        return keyframes.empty() ? 0.0f : keyframes.back().first + lengthBonus;
    }

    std::vector<std::pair<float, float>> keyframes;
    std::vector<std::pair<float, float>> setTimeCalls;
    int builds = 0;
    float lengthBonus = 0.0f;
    bool failSerialize = false;

private:
    float mValue;
};

// Manager with `n` stubs registered; the stubs live in the fixture.
struct Rig {
    // Start values lie 100 apart, so firstValue 1 gives 1, 101, 201 and mixed-up objects are
    // noticed. Registration waits for a second loop because the manager is handed addresses of
    // vector elements, which must not move afterwards.
    explicit Rig(int n, float firstValue = 0.0f)
    {
        objects.reserve(n);
        for (int i = 0; i < n; ++i) objects.emplace_back(firstValue + 100.0f * i);
        for (StubObject& o : objects) manager.addReplayObject(&o);
    }
    void record(int frames, float dt)
    {
        for (int i = 0; i < frames; ++i) manager.addKeyframes(dt);
    }
    std::vector<std::vector<std::pair<float, float>>> snapshot() const
    {
        std::vector<std::vector<std::pair<float, float>>> all;
        for (const StubObject& o : objects) all.push_back(o.keyframes);
        return all;
    }
    // Declared before the manager and so destroyed after it: the registered addresses stay valid
    // for the manager's whole life. Adding elements later could move them.
    std::vector<StubObject> objects;
    ReplayManager manager;
};

// Returns what was logged while body ran. An exception from body passes straight through, before
// the log is read.
std::string captureStdout(const std::function<void()>& body)
{
    TestSupport::captureLog();
    body();
    return TestSupport::capturedLog();
}

} // namespace

TEST(ReplayManager, RegistersOnlyBeforeRecordingAdvances)
{
    ReplayManager manager;
    StubObject a, b;
    EXPECT_EQ(manager.mMode, ReplayManager::MODE_RECORD);
    EXPECT_TRUE(manager.addReplayObject(&a));
    EXPECT_EQ(a.getReplayManager(), &manager);
    // This step moves the running time from 0 to 0.1, and from then on registration is closed: b
    // is refused and gets no manager.
    manager.addKeyframes(0.1f);
    EXPECT_FALSE(manager.addReplayObject(&b));
    EXPECT_EQ(b.getReplayManager(), nullptr);
    EXPECT_EQ(manager.getReplayObjects().size(), 1u);
}

TEST(ReplayManager, AnObjectTakenOutIsNeverCalledAgain)
{
    Rig rig(3);
    rig.record(2, 0.1f);
    // Removal takes the object out of the manager but not out of the rig, so its records can still
    // be inspected below.
    StubObject& gone = rig.objects[1];
    EXPECT_TRUE(rig.manager.removeReplayObject(&gone));
    EXPECT_EQ(gone.getReplayManager(), nullptr);
    EXPECT_FALSE(rig.manager.removeReplayObject(&gone));
    ASSERT_EQ(rig.manager.getReplayObjects().size(), 2u);
    EXPECT_EQ(rig.manager.getReplayObjects()[0], &rig.objects[0]);
    EXPECT_EQ(rig.manager.getReplayObjects()[1], &rig.objects[2]);

    rig.record(1, 0.1f);
    rig.manager.playbackSetTime(0.1f);
    // The two remaining objects hold keyframes at 0, 0.1 and 0.2, and the cut at 0.05 leaves them
    // one. The removed object keeps its two from before: neither the third keyframe nor the cut
    // reached it.
    rig.manager.clearAllKeyframesAfter(0.05f);
    EXPECT_EQ(gone.keyframes.size(), 2u);
    EXPECT_TRUE(gone.setTimeCalls.empty());
    EXPECT_EQ(rig.objects[2].keyframes.size(), 1u);
    EXPECT_EQ(rig.objects[2].setTimeCalls.size(), 1u);
}

TEST(ReplayManager, RecordsKeyframesAtTheRunningTime)
{
    Rig rig(2);
    rig.record(3, 0.1f);
    for (const StubObject& o : rig.objects) {
        ASSERT_EQ(o.keyframes.size(), 3u);
        // A keyframe gets the time from before the step is added: three steps of 0.1 give 0, 0.1
        // and 0.2, while time and length end at 0.3.
        EXPECT_EQ(o.keyframes[0].first, 0.0f);
        EXPECT_FLOAT_EQ(o.keyframes[1].first, 0.1f);
        EXPECT_FLOAT_EQ(o.keyframes[2].first, 0.2f);
    }
    EXPECT_FLOAT_EQ(rig.manager.getTime(), 0.3f);
    EXPECT_FLOAT_EQ(rig.manager.getLength(), 0.3f);

    // In playback mode the same call must neither add a keyframe nor advance the time.
    rig.manager.mMode = ReplayManager::MODE_PLAYBACK;
    rig.record(1, 0.1f);
    EXPECT_EQ(rig.objects[0].keyframes.size(), 3u);
    EXPECT_FLOAT_EQ(rig.manager.getTime(), 0.3f);
}

TEST(ReplayManager, PlaybackClampsItsTimeButTellsTheObjectsAsAsked)
{
    Rig rig(1);
    rig.record(100, 0.1f); // 10 s
    // Read back instead of written as 10, because a hundred additions of 0.1f carry rounding
    // errors and the time is compared exactly below.
    const float length = rig.manager.getLength();
    struct Case { float asked; float time; };
    const Case cases[] = {{-1.0f, 0.0f}, {99.0f, length}, {4.0f, 4.0f}, {0.0f, 0.0f}};
    float previous = length;
    for (const Case& c : cases) {
        rig.manager.playbackSetTime(c.asked);
        EXPECT_EQ(rig.manager.mMode, ReplayManager::MODE_PLAYBACK);
        EXPECT_EQ(rig.manager.getTime(), c.time) << c.asked;
        // The object gets the manager's clamped previous time together with the unclamped request.
        // The first case gives (length, -1); the manager then stands at 0, so the second gives (0,
        // 99).
        EXPECT_EQ(rig.objects[0].setTimeCalls.back(), std::make_pair(previous, c.asked));
        previous = c.time;
    }
}

TEST(ReplayManager, RewindCutsAndClears)
{
    Rig rig(2);
    rig.record(10, 0.5f); // keyframes 0 .. 4.5, length 5
    rig.manager.playbackSetTime(1.0f);
    // The time stood at 1 and the length at 5; both become 2, and the keyframe at exactly 2
    // survives.
    rig.manager.clearAllKeyframesAfter(2.0f);
    EXPECT_EQ(rig.manager.getTime(), 2.0f);   // rose to 2
    EXPECT_EQ(rig.manager.getLength(), 2.0f); // fell to 2
    EXPECT_EQ(rig.objects[1].keyframes.back().first, 2.0f);

    // Afterwards the time, 3, lies beyond the length, 2, so code that uses both can't take time <=
    // length for granted.
    rig.manager.clearAllKeyframesAfter(3.0f); // later than both: neither moves back
    EXPECT_EQ(rig.manager.getTime(), 3.0f);
    EXPECT_EQ(rig.manager.getLength(), 2.0f);

    rig.manager.clearAllKeyframes();
    EXPECT_EQ(rig.manager.getTime(), 0.0f);
    EXPECT_EQ(rig.manager.getLength(), 0.0f);
    EXPECT_TRUE(rig.objects[0].keyframes.empty());

    rig.manager.reset();
    EXPECT_TRUE(rig.manager.getReplayObjects().empty());
    EXPECT_EQ(rig.manager.mMode, ReplayManager::MODE_PLAYBACK); // the mode stays
}

TEST(ReplayManager, SavedRunLoadsBackIntoFreshObjects)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.file("run.replay");
    Rig writer(3, 1.0f);
    // 25 keyframes at 0, 0.5 and so on up to 12, with a length of 12.5.
    writer.record(25, 0.5f);
    // Called on the object itself, past the manager. It keeps 13 keyframes, 0 to 6, so a loader
    // that assumed records of equal size would fail here.
    writer.objects[2].clearKeyframesAfter(6.0f); // records of different lengths
    writer.manager.saveToFile(path);

    // The container around the records, byte for byte.
    const std::string bytes = TestSupport::readFileBytes(path);
    ASSERT_GT(bytes.size(), 49u);
    // The 13 bytes are a 4-byte length of 4, the tag RPLY, one version byte 1 and a 4-byte object
    // count of 3, low byte first. The explicit size is needed because the literal contains zero
    // bytes, at which the string would otherwise end.
    EXPECT_EQ(bytes.substr(36, 13), std::string("\x04\0\0\0RPLY\x01\x03\0\0\0", 13));
    EXPECT_FALSE(Orvane::FileHelper::fileExists(path + ".tmp"));

    Rig reader(3, -50.0f);
    // Gives the objects keyframes of their own, which the load has to replace and not extend.
    reader.record(2, 1.0f);
    // The three records now report 12.5, 12 and 6. The manager is expected to take the largest as
    // its length and to set its time to that end as well.
    reader.objects[0].lengthBonus = 0.5f; // so the lengths differ: 12.5 against 12
    reader.manager.overwriteWithFileData(path);
    EXPECT_EQ(reader.snapshot(), writer.snapshot());
    EXPECT_EQ(reader.manager.getLength(), 12.5f);
    EXPECT_EQ(reader.manager.getTime(), 12.5f);
}

TEST(ReplayManager, SavesOnlyTheGivenObjects)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.file("ghost.carreplay");
    Rig writer(3);
    writer.record(4, 0.25f);
    // The order is reversed on purpose: records follow the given list, not the order of
    // registration, so the reader's first object receives the writer's third.
    std::vector<ReplayableObject*> car = {&writer.objects[2], &writer.objects[0]};
    writer.manager.saveToFileOnlyThese(car, path);

    Rig reader(2);
    reader.manager.overwriteWithFileData(path);
    EXPECT_EQ(reader.objects[0].keyframes, writer.objects[2].keyframes);
    EXPECT_EQ(reader.objects[1].keyframes, writer.objects[0].keyframes);
}

TEST(ReplayManager, ACountMismatchReadsNoRecord)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.file("four.replay");
    Rig writer(4);
    writer.record(3, 0.1f);
    writer.manager.saveToFile(path);

    Rig reader(5, 7.0f);
    reader.record(5, 1.0f);
    const auto before = reader.snapshot();
    const std::string printed = captureStdout([&] { reader.manager.overwriteWithFileData(path); });
    EXPECT_EQ(printed, "ERROR replay object count does not equal replay object count!\n");
    EXPECT_EQ(reader.snapshot(), before);
    // No object was even asked to read, so the counts, 4 in the file against 5 registered, must be
    // compared before the first record.
    for (const StubObject& o : reader.objects) EXPECT_EQ(o.builds, 0);
    EXPECT_EQ(reader.manager.getTime(), 5.0f) << "the recorder keeps its own time and length";
    EXPECT_EQ(reader.manager.getLength(), 5.0f);
}

TEST(ReplayManager, AnotherTagOrVersionChangesNothingSilently)
{
    // Builds a container with one record of zero keyframes, which matches the rig's single object.
    // If a wrong tag or version were accepted, the load would empty that object and the snapshots
    // would differ.
    auto container = [](const std::string& tag, unsigned char version) {
        std::ostringstream out;
        BinaryWriter w(out);
        w.Write(tag);
        w.Write(version);
        w.Write(std::int32_t(1));
        w.Write(std::int32_t(0));
        return out.str();
    };
    for (const auto& bad : {container("RPLZ", 1), container("RPLY", 2), container("RPLY", 0), container("", 1)}) {
        Rig rig(1);
        rig.record(3, 1.0f);
        const auto before = rig.snapshot();
        std::istringstream in(bad);
        const std::string printed = captureStdout([&] { rig.manager.overwriteWithStreamData(in); });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(rig.snapshot(), before);
        EXPECT_EQ(rig.manager.getTime(), 3.0f);
        EXPECT_EQ(rig.manager.getLength(), 3.0f);
    }
    // A stream already failed, or a missing file: nothing at all.
    Rig rig(1);
    // Tag and version are right here, so the refusal can only come from the state of the stream.
    std::istringstream failed(container("RPLY", 1));
    failed.setstate(std::ios::failbit);
    rig.manager.overwriteWithStreamData(failed);
    rig.manager.overwriteWithFileData("/nonexistent/plonko/run.replay");
    EXPECT_EQ(rig.objects[0].builds, 0);
}

TEST(ReplayManager, ALoadThatBreaksOffLeavesEveryObjectAsItWas)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.file("run.replay");
    Rig writer(3, 1.0f);
    writer.record(6, 0.5f);
    writer.manager.saveToFile(path);
    const std::string whole = TestSupport::readFileBytes(path);

    // Tries each shorter length, from no bytes to all but the last. Late cuts fall into the second
    // or third record, when the data of the earlier ones is complete; even then no object may keep
    // what was loaded.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        Rig reader(3, -9.0f);
        // Two steps of 0.25 give the 0.5 that time and length must still show after the failed
        // load.
        reader.record(2, 0.25f);
        const auto before = reader.snapshot();
        std::istringstream in(whole.substr(0, cut));
        EXPECT_THROW(reader.manager.overwriteWithStreamData(in), ArchiveException) << "cut " << cut;
        EXPECT_EQ(reader.snapshot(), before) << "cut " << cut;
        EXPECT_EQ(reader.manager.getTime(), 0.5f) << "cut " << cut;
        EXPECT_EQ(reader.manager.getLength(), 0.5f) << "cut " << cut;
    }
    // A lying keyframe count in the last record: refused before it is read.
    std::string lying = whole;
    // The last record is a 4-byte count and 6 keyframes of 8 bytes, 52 bytes in all. Stepping back
    // 52 finds the count, and 3 further on is its highest byte, so the count turns from 6 into
    // 268435462.
    lying[whole.size() - 6 * 8 - 4 + 3] = 0x10;
    Rig reader(3);
    std::istringstream in(lying);
    EXPECT_THROW(reader.manager.overwriteWithStreamData(in), ArchiveException);
    // The first two records are intact, yet their objects must stay empty too.
    for (const StubObject& o : reader.objects) EXPECT_TRUE(o.keyframes.empty());
}

TEST(ReplayManager, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    TestSupport::TempFolder folder;
    Rig rig(2);
    rig.record(3, 0.1f);
    EXPECT_THROW(rig.manager.saveToFile(folder.file("missing/run.replay")), ArchiveException);

    const std::string path = folder.write("run.replay", "old replay");
    // The second object throws after the first has been written, so the save breaks off halfway.
    // The old file must keep its contents and the temporary one must be gone.
    rig.objects[1].failSerialize = true;
    EXPECT_THROW(rig.manager.saveToFile(path), std::runtime_error);
    EXPECT_EQ(TestSupport::readFileBytes(path), "old replay");
    EXPECT_FALSE(Orvane::FileHelper::fileExists(path + ".tmp"));
}

} // namespace ReplayManagerTests
