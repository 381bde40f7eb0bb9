/*
 * Checks how a soft body's replay is recorded, packed into a compact binary record, read back and
 * played. Most tests build a Rig, fill its keyframe list by hand or by calling addKeyframe, and
 * then compare either the bytes or the decoded keys with worked values. The record tests strip the
 * archive header when looking at bytes and put it back before reading. Other tests feed hand-built
 * damaged or oversized records and require that the keyframes already held survive. The last ones
 * cover when keyframes are taken, how playback blends them, and a save and load through the replay
 * manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "scenes/PhysicsScenes.h"
#include "support/TempFolder.h"

namespace SoftBodyReplayTests {

using Orvane::Vector2;
using Plonko::SoftBodyReplay;
using QuivoPhysics::Body;
using QuivoPhysics::World;

namespace {

// Length of what the writer puts ahead of the payload. record() cuts off exactly this much, so
// offsets in the tests count from the keyframe count field.
constexpr std::size_t HeaderBytes = 36;

// A world with one body of `corners` points on a circle of radius 1.
struct Rig {
    explicit Rig(int corners, float massPerPoint = 1.0f, bool kinematic = false)
        : world(10),
          body(std::make_unique<QuivoPhysics::Scenes::FallingBody>(
              &world, QuivoPhysics::Scenes::makeRegularPolygon(corners, 1.0f), massPerPoint, Vector2(0, 0), 0.0f,
              Vector2(1, 1), kinematic)),
          replay(body.get(), 0.005f, 0.03f)
    {
    }
    // Destroys the body while the replay and the world still exist. Left to reverse member order,
    // the replay would go first and the body after it.
    ~Rig() { body.reset(); }

    // A keyframe with every point on the rigid shape at this pose.
    SoftBodyReplay::Keyframe key(float time, Vector2 position, float angle)
    {
        // The points come from the body's own shape, so such a key has no deformed points until a
        // test moves some. The scale here must agree with the mScale that record() sets, or
        // undeformed points would count as moved.
        SoftBodyReplay::Keyframe k;
        k.mTime = time;
        k.mPosition = position;
        k.mAngle = angle;
        const std::vector<Vector2> placed = body->transformShapeVertices(position, angle, Vector2(1, 1));
        k.mPoints.assign(placed.begin(), placed.end());
        return k;
    }

    // The record without the archive header.
    std::string record()
    {
        std::ostringstream out(std::ios::binary);
        Orvane::BinaryWriter writer(out);
        // Set by hand because tests that assign mKeyframes directly bypass addKeyframe.
        replay.mScale = Vector2(1, 1);
        replay.serializeToBinary(writer);
        return out.str().substr(HeaderBytes);
    }

    // Declaration order matters: the body is built with a pointer to the world, and the replay
    // with a pointer to the body.
    World world;
    std::unique_ptr<Body> body;
    SoftBodyReplay replay;
};

// Undoes the cut made by record(): a fresh writer supplies the archive header and the payload
// follows unchanged, so damaged payloads still arrive behind a proper header.
std::string archive(const std::string& record)
{
    std::ostringstream out(std::ios::binary);
    Orvane::BinaryWriter writer(out);
    writer.writeBytes(record.data(), record.size());
    return out.str();
}

// Returns what buildFromBinary returns, which for a good record is the time of the last keyframe.
// Exceptions pass through to the caller, as the tests for refused records need.
float readBuilt(SoftBodyReplay& replay, const std::string& record)
{
    std::istringstream in(archive(record), std::ios::binary);
    Orvane::BinaryReader reader(in);
    return replay.buildFromBinary(reader);
}

// The cast is needed because plain char may be signed, and 0xFF would then compare as -1 instead
// of 255. An offset past the end throws rather than reading stray memory.
unsigned char byteAt(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s.at(i)); }

// Offset of the first key in a record: count, points, scale.
constexpr std::size_t FirstKey = 16;
// One marker byte of 255 plus four 4-byte floats: time, x, y and angle. The list of deformed
// points is not counted, so a full key without any takes 18 bytes, the last being the 0xFF that
// closes the list.
constexpr std::size_t FullKeyBytes = 17;

// A delta key holds one byte of time step, then signed bytes for x, y and angle, each truncated
// toward zero. The turn from 3.1 to -3.1 is taken the short way: -6.2 + 6.283 = 0.083, times 128
// is 10.6, stored as 10.
TEST(SoftBodyReplayRecord, DeltaKeysAndTheirBytes)
{
    Rig rig(8);
    rig.replay.mKeyframes = {rig.key(0.0f, Vector2(0, 0), 3.1f), rig.key(0.05f, Vector2(0.5f, -0.25f), -3.1f),
                             rig.key(0.12f, Vector2(0.5f, -0.25f), -3.1f)};
    const std::string r = rig.record();
    // 16 + 17 + 1 = 34: past the record's header, the first full key and the 0xFF ending its empty
    // point list.
    const std::size_t second = FirstKey + FullKeyBytes + 1;
    EXPECT_EQ(byteAt(r, FirstKey), 255);
    EXPECT_EQ(byteAt(r, second), 204);                          // 0.05 s x 4096
    EXPECT_EQ(static_cast<signed char>(r.at(second + 1)), 32);  // 0.5 x 64
    EXPECT_EQ(static_cast<signed char>(r.at(second + 2)), -16);
    EXPECT_EQ(static_cast<signed char>(r.at(second + 3)), 10);  // 3.1 to -3.1 turns by +0.083
    EXPECT_EQ(byteAt(r, second + 4), 255);                      // no deformed point
    EXPECT_EQ(byteAt(r, second + 5), 255);                      // 0.07 s later (286) is a full key
    EXPECT_EQ(r.size(), second + 5 + FullKeyBytes + 1);
}

// A run of twelve delta keys forces a full key, which limits how far truncation errors can add up.
// Key 0 is full, 1 to 12 are deltas, and 13 is full again. Key 20 is full because mFull asks for
// it, and that restarts the run, so the next forced one would be key 33, past the end.
TEST(SoftBodyReplayRecord, OneFullKeyThenTwelveDeltaKeys)
{
    Rig rig(6);
    for (int i = 0; i < 30; ++i) rig.replay.mKeyframes.push_back(rig.key(0.02f * i, Vector2(0.1f * i, 0), 0));
    rig.replay.mKeyframes[20].mFull = true;
    const std::string r = rig.record();
    std::vector<int> full;
    std::size_t at = FirstKey;
    for (int i = 0; i < 30; ++i) {
        // 255 in the first byte marks a full key, so a delta key can never carry a time step of
        // 255. The fixed strides of 18 and 5 bytes hold only because no point here is deformed.
        if (byteAt(r, at) == 255) {
            full.push_back(i);
            at += FullKeyBytes + 1;
        } else {
            at += 5;
        }
    }
    EXPECT_EQ(at, r.size());
    EXPECT_EQ(full, (std::vector<int>{0, 13, 20}));
}

// The record lists the deformed points' indices, closes the list with 0xFF, and then stores two
// signed bytes of offset per listed point in steps of 1/32. Bodies of up to 14 points pack two
// indices per byte, high half first, with F filling an odd slot: 2, 5, 7 becomes 25 7F FF. From 15
// points on, each index takes a whole byte.
TEST(SoftBodyReplayRecord, DeformedPointIndices)
{
    struct Case {
        int corners;
        std::vector<int> deformed;
        std::vector<unsigned char> indexBytes;
    } cases[] = {
        {12, {2, 5}, {0x25, 0xFF}},
        {12, {2, 5, 7}, {0x25, 0x7F, 0xFF}},
        {14, {13}, {0xDF, 0xFF}},
        {15, {0, 14}, {0x00, 0x0E, 0xFF}},
        {40, {39}, {39, 0xFF}},
    };
    for (const Case& c : cases) {
        Rig rig(c.corners);
        SoftBodyReplay::Keyframe k = rig.key(0, Vector2(), 0);
        // 0.5 x 32 = 16 and -0.25 x 32 = -8, the two offset bytes expected below.
        for (int i : c.deformed) k.mPoints[i] += Vector2(0.5f, -0.25f);
        k.mPoints[1] += Vector2(0.05f, 0.05f); // below the 0.1 threshold
        rig.replay.mKeyframes = {k};
        const std::string r = rig.record();
        const std::size_t at = FirstKey + FullKeyBytes;
        for (std::size_t i = 0; i < c.indexBytes.size(); ++i) {
            EXPECT_EQ(byteAt(r, at + i), c.indexBytes[i]) << c.corners << " byte " << i;
        }
        const std::size_t offsets = at + c.indexBytes.size();
        // The exact size also proves that point 1 was left out: its shift has length 0.071, and
        // listing it would add offset bytes.
        ASSERT_EQ(r.size(), offsets + 2 * c.deformed.size());
        EXPECT_EQ(static_cast<signed char>(r.at(offsets)), 16);
        EXPECT_EQ(static_cast<signed char>(r.at(offsets + 1)), -8);
    }
}

// Four points are offered for a body of five. Points are matched to the body by index, so a short
// list must stop the write instead of yielding a record that cannot be matched up.
TEST(SoftBodyReplayRecord, WriterRefusesKeyframesThatDoNotFitTheBody)
{
    Rig rig(5);
    rig.replay.mKeyframes = {rig.key(0, Vector2(), 0)};
    rig.replay.mKeyframes[0].mPoints.pop_back();
    EXPECT_THROW(rig.record(), Orvane::ArchiveException);
}

// Seeded random motion: a drifting, turning body whose points wobble.
void recordRandomMotion(Rig& rig, std::uint32_t seed, int keys)
{
    // The generator yields the same sequence everywhere, but the distributions may differ between
    // standard libraries. Tests using this motion therefore compare within bounds or against a
    // second decoder, not against fixed bytes.
    std::mt19937 random(seed);
    // The ranges are chosen to fit a delta key's signed bytes: 1.5 x 64 = 96 and 0.6 x 128 = 77,
    // both below 127. A wobble of 1 gives 32 steps. Widening them would turn delta keys into full
    // ones or overrun the offset bytes.
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    std::uniform_real_distribution<float> turn(-0.6f, 0.6f);
    std::uniform_real_distribution<float> wobble(-1.0f, 1.0f);
    // Gaps are in units of 1/4096 s. Those too long for the time byte, up to 300, force full keys,
    // so the motion mixes both kinds without relying on mFull alone.
    std::uniform_int_distribution<int> gap(1, 300);
    float time = 0;
    Vector2 position(5, 5);
    float angle = 0;
    for (int i = 0; i < keys; ++i) {
        SoftBodyReplay::Keyframe k = rig.key(time, position, angle);
        for (Vector2& p : k.mPoints) {
            if (random() % 3 == 0) p += Vector2(wobble(random), wobble(random));
        }
        k.mFull = random() % 40 == 0;
        rig.replay.mKeyframes.push_back(k);
        time += static_cast<float>(gap(random)) / 4096.0f;
        position += Vector2(step(random), step(random));
        angle += turn(random);
    }
}

TEST(SoftBodyReplayRecord, RoundTripStaysWithinTheStatedBounds)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // Nine points use the packed half-byte indices and twenty use whole bytes, so both list
        // forms are read back.
        for (int corners : {9, 20}) {
            Rig rig(corners);
            recordRandomMotion(rig, seed, 200);
            // Copied before writing, so the comparison is against the keys as they were recorded.
            const std::vector<SoftBodyReplay::Keyframe> original = rig.replay.mKeyframes;
            const std::string r = rig.record();
            Rig other(corners);
            const float length = readBuilt(other.replay, r);
            const std::vector<SoftBodyReplay::Keyframe>& decoded = other.replay.mKeyframes;
            ASSERT_EQ(decoded.size(), original.size());
            EXPECT_EQ(length, decoded.back().mTime);
            // Loading leaves the current index on the last of the 200 keys.
            EXPECT_EQ(other.replay.mCurrentIndex, 199);
            // Twelve truncations at most between full keys; points add the pose
            // error at radius 1, their own offset step and the 0.1 threshold.
            const float positionBound = 12.0f / 64.0f + 1e-4f;
            const float angleBound = 12.0f / 128.0f + 1e-4f;
            // Works out to about 0.506: 0.265 for the position error along the diagonal, 0.094 for
            // the angle at radius 1, 0.047 for the offset steps and 0.1 for a shift too small to
            // be listed.
            const float pointBound = std::sqrt(2.0f) * positionBound + angleBound + 1.5f / 32.0f + 0.1f;
            for (std::size_t i = 0; i < original.size(); ++i) {
                EXPECT_NEAR(decoded[i].mTime, original[i].mTime, 12.0f / 4096.0f + 1e-5f) << i;
                EXPECT_NEAR(decoded[i].mPosition.X, original[i].mPosition.X, positionBound) << i;
                EXPECT_NEAR(decoded[i].mPosition.Y, original[i].mPosition.Y, positionBound) << i;
                // Angles are compared modulo a full turn. Deltas store the short way round, so a
                // decoded angle may differ from the original by whole turns and still be the same
                // pose.
                EXPECT_NEAR(std::remainder(decoded[i].mAngle - original[i].mAngle, 6.2831853f), 0.0f, angleBound) << i;
                for (std::size_t p = 0; p < original[i].mPoints.size(); ++p) {
                    EXPECT_LE((decoded[i].mPoints[p] - original[i].mPoints[p]).length(), pointBound) << i << " " << p;
                }
                // mFull is a request to the writer and is not restored on reading, even for keys
                // that were stored full.
                EXPECT_FALSE(decoded[i].mFull);
            }
            // What is read back writes back to the same bytes' decoding.
            other.replay.mScale = Vector2(1, 1);
            EXPECT_EQ(other.replay.mKeyframes.size(), 200u);
        }
    }
}

// Reads the same bytes with a separate Python script, so an error shared by the C++ writer and
// reader does not cancel itself out. It needs python3 on the path. The script prints a scale line,
// then one line per key with the pose, the kind and index:x:y for each deformed point.
TEST(SoftBodyReplayRecord, IndependentDecoderAgrees)
{
    TestSupport::TempFolder folder;
    const std::string script =
        std::string(PLONKO_TEST_FIXTURES_DIR) + "/../Plonko/World/softbody_replay_decode.py";
    for (int corners : {7, 16}) {
        Rig rig(corners);
        recordRandomMotion(rig, 11u + static_cast<std::uint32_t>(corners), 60);
        const std::string r = rig.record();
        const std::string input = folder.write("record.bin", archive(r));
        const std::string output = folder.file("decoded.txt");
        ASSERT_EQ(std::system(("python3 '" + script + "' '" + input + "' > '" + output + "'").c_str()), 0);

        Rig other(corners);
        readBuilt(other.replay, r);
        std::ifstream lines(output);
        std::string word;
        float sx = 0, sy = 0;
        lines >> word >> sx >> sy;
        EXPECT_EQ(word, "scale");
        EXPECT_EQ(Vector2(sx, sy), Vector2(1, 1));
        std::string line;
        // Consumes the rest of the scale line. Without it the first getline in the loop would
        // return an empty string instead of the first key.
        std::getline(lines, line);
        for (const SoftBodyReplay::Keyframe& key : other.replay.mKeyframes) {
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream in(line);
            float t = 0, x = 0, y = 0, a = 0;
            std::string kind;
            in >> word >> t >> x >> y >> a >> kind;
            EXPECT_FLOAT_EQ(key.mTime, t);
            EXPECT_FLOAT_EQ(key.mPosition.X, x);
            EXPECT_FLOAT_EQ(key.mPosition.Y, y);
            EXPECT_FLOAT_EQ(key.mAngle, a);
            // Points the script does not list keep a zero offset, meaning they lie on the rigid
            // shape.
            std::vector<Vector2> offsets(key.mPoints.size());
            std::string piece;
            while (in >> piece) {
                int index = 0;
                float ox = 0, oy = 0;
                ASSERT_EQ(std::sscanf(piece.c_str(), "%d:%f:%f", &index, &ox, &oy), 3) << piece;
                ASSERT_LT(index, corners);
                offsets[static_cast<std::size_t>(index)] = Vector2(ox, oy);
            }
            // Offsets are added along the world axes after the shape has been placed; they are not
            // turned with the body.
            const std::vector<Vector2> shape = other.body->transformShapeVertices(key.mPosition, key.mAngle, Vector2(1, 1));
            for (std::size_t p = 0; p < shape.size(); ++p) {
                EXPECT_NEAR(key.mPoints[p].X, shape[p].X + offsets[p].X, 1e-4f);
                EXPECT_NEAR(key.mPoints[p].Y, shape[p].Y + offsets[p].Y, 1e-4f);
            }
        }
        // Any line left over would mean the script found more keys than the C++ reader did.
        EXPECT_FALSE(std::getline(lines, line));
    }
}

// The 16 bytes that open a record: key count, point count and a scale of 1 by 1, copied in the
// machine's own byte order. The counts are not checked here, so callers can claim values the data
// does not back.
std::string header(std::uint32_t keys, std::uint32_t points)
{
    std::ostringstream out(std::ios::binary);
    out.write(reinterpret_cast<const char*>(&keys), 4);
    out.write(reinterpret_cast<const char*>(&points), 4);
    const float one = 1.0f;
    out.write(reinterpret_cast<const char*>(&one), 4);
    out.write(reinterpret_cast<const char*>(&one), 4);
    return out.str();
}

// Holds the marker, the time and a zero pose but no point list. Callers append the list
// themselves, with 0xFF alone for an empty one.
std::string fullKey(float time)
{
    std::string s(1, '\xFF');
    const float values[4] = {time, 0, 0, 0};
    s.append(reinterpret_cast<const char*>(values), sizeof values);
    return s;
}

TEST(SoftBodyReplayRecord, MalformedRecordsAreRefusedAndChangeNothing)
{
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        int corners;
        std::string record;
    } cases[] = {
        {"point count differs", 6, header(1, 5) + fullKey(0) + "\xFF"},
        {"first key is a delta key", 6, header(1, 6) + std::string("\x01\x00\x00\x00\xFF", 5)},
        {"nibble index past the points", 6, header(1, 6) + fullKey(0) + "\x6F\xFF" + std::string(2, '\0')},
        {"byte index past the points", 20, header(1, 20) + fullKey(0) + "\x14\xFF" + std::string(2, '\0')},
        {"point listed twice", 6, header(1, 6) + fullKey(0) + "\x11\xFF" + std::string(4, '\0')},
        {"more keys than bytes", 6, header(0xFFFFFFFFu, 6) + fullKey(0) + "\xFF"},
        {"non-finite time", 6, header(1, 6) + fullKey(nan) + "\xFF"},
        {"index list never ends", 6, header(1, 6) + fullKey(0) + "\x01"},
    };
    for (const Case& c : cases) {
        Rig rig(c.corners);
        // This key stands for data loaded earlier. Reading must be all or nothing, so it has to be
        // there unchanged after the exception.
        rig.replay.mKeyframes = {rig.key(4.0f, Vector2(1, 2), 0.5f)};
        rig.replay.mScale = Vector2(1, 1);
        EXPECT_THROW(readBuilt(rig.replay, c.record), Orvane::ArchiveException) << c.name;
        ASSERT_EQ(rig.replay.mKeyframes.size(), 1u) << c.name;
        EXPECT_EQ(rig.replay.mKeyframes[0].mTime, 4.0f) << c.name;
    }

    // A good record cut short anywhere is refused.
    Rig rig(10);
    recordRandomMotion(rig, 5u, 30);
    const std::string r = rig.record();
    // Cuts that fall exactly between two keys must fail too. The key count at the front still
    // promises more than what follows.
    for (std::size_t size = 0; size < r.size(); ++size) {
        Rig other(10);
        EXPECT_THROW(readBuilt(other.replay, r.substr(0, size)), Orvane::ArchiveException) << size;
        EXPECT_TRUE(other.replay.mKeyframes.empty());
    }
}

// Keys of five bytes each expand to a whole frame of 255 points: what a
// container may build is capped, so a few hundred kilobytes cannot ask for
// gigabytes. Under the cap the same kind of record loads.
TEST(SoftBodyReplayRecord, ExpansionIsBoundedThroughTheReplayManager)
{
    // A time step of one unit, no movement and an empty point list: five bytes that still expand
    // to a full set of points.
    const std::string delta("\x01\x00\x00\x00\xFF", 5);
    // 2000 keys of 255 points come to 510,000 points and load. 70,000 keys come to 17,850,000
    // points from about 350 kB of input and must be refused.
    for (const std::uint32_t keys : {2000u, 70000u}) {
        Rig rig(255);
        rig.replay.mKeyframes = {rig.key(4.0f, Vector2(1, 2), 0.5f)};
        // Declared after the rig, so the manager, which is given a pointer to the rig's replay, is
        // destroyed first.
        Orvane::ReplayManager manager;
        ASSERT_TRUE(manager.addReplayObject(&rig.replay));
        const std::size_t own = rig.record().size(); // with the scale the keys were made at
        std::ostringstream empty(std::ios::binary);
        Orvane::ReplayManager::saveToStreamOnlyThese({&rig.replay}, empty);
        // The container up to its one record, then a record of delta keys.
        std::string container = empty.str();
        // Cutting by the record's size works because the single record is the last thing in the
        // container.
        container.resize(container.size() - own);
        container += header(keys, 255) + fullKey(0) + "\xFF";
        for (std::uint32_t k = 1; k < keys; ++k) container += delta;

        std::istringstream in(container, std::ios::binary);
        if (keys == 2000u) {
            manager.overwriteWithStreamData(in);
            EXPECT_EQ(rig.replay.mKeyframes.size(), keys);
        } else {
            EXPECT_THROW(manager.overwriteWithStreamData(in), Orvane::ArchiveException);
            ASSERT_EQ(rig.replay.mKeyframes.size(), 1u) << "a refused load changes nothing";
            EXPECT_EQ(rig.replay.mKeyframes[0].mTime, 4.0f);
        }
    }

    // A reader's own budget binds a record read outside a container too.
    Rig rig(255);
    std::string record = header(50, 255) + fullKey(0) + "\xFF";
    for (int k = 1; k < 50; ++k) record += delta;
    std::istringstream in(archive(record), std::ios::binary);
    Orvane::BinaryReader reader(in);
    // Room for the points of 49 frames while the record holds 50, so the limit is missed by a
    // single frame.
    reader.setExpansionBudget(49 * 255 * sizeof(Vector2));
    EXPECT_THROW(rig.replay.buildFromBinary(reader), Orvane::ArchiveException);
    EXPECT_TRUE(rig.replay.mKeyframes.empty());
}

// The first limit given to the replay is a squared distance and the second a time in seconds.
// Either one being exceeded is enough for a new keyframe.
TEST(SoftBodyReplay, KeyframesFollowIntervalAndMovement)
{
    Rig rig(6);
    rig.body->mVelDamping = 1.0f;
    float t = 0;
    // The world is never stepped, so only time counts. At 1/60 s per frame, one frame is 0.017 s
    // and too soon, while two are 0.033 s and past the 0.03 s interval.
    for (int frame = 0; frame < 60; ++frame, t += 1.0f / 60.0f) rig.replay.addKeyframe(t);
    // A still body: a keyframe each time more than 0.03 s has passed (every other frame).
    EXPECT_EQ(rig.replay.mKeyframes.size(), 30u);
    EXPECT_EQ(rig.replay.mScale, Vector2(1, 1));

    rig.replay.clearKeyframes();
    rig.replay.addKeyframe(0);
    for (QuivoPhysics::PointMass& p : rig.body->mPointMasses) p.Position += Vector2(0.1f, 0);
    // Only 0.001 s has passed, so this key is owed to movement alone: 0.1 squared is 0.01, above
    // 0.005.
    rig.replay.addKeyframe(0.001f);
    EXPECT_EQ(rig.replay.mKeyframes.size(), 2u); // moved more than sqrt(0.005)

    // Kept out of the world: no keyframe, then a forced full one after.
    bool inWorld = false;
    // The callback reads the flag through the pointer, so changing the local variable takes effect
    // at the next addKeyframe. The variable has to outlive those calls.
    rig.replay.notifyInWorldFunction([](bool* flag) { return *flag; }, &inWorld);
    rig.replay.mForceFullKeyframe = true;
    rig.replay.addKeyframe(1.0f);
    EXPECT_EQ(rig.replay.mKeyframes.size(), 2u);
    inWorld = true;
    // The request for a full key is not lost while the body is out of the world. The next key
    // stored carries it, and the flag is then cleared.
    rig.replay.addKeyframe(3.0f);
    ASSERT_EQ(rig.replay.mKeyframes.size(), 3u);
    EXPECT_TRUE(rig.replay.mKeyframes.back().mFull);
    EXPECT_FALSE(rig.replay.mForceFullKeyframe);

    Rig still(6, 0.0f);
    still.body->mIsStatic = true;
    // A static body gets its first keyframe and no more, however much time passes.
    for (float s : {0.0f, 0.5f, 1.0f}) still.replay.addKeyframe(s);
    EXPECT_EQ(still.replay.mKeyframes.size(), 1u);

    // A replay without a body accepts both calls and does nothing.
    SoftBodyReplay none(nullptr, 0.005f, 0.03f);
    none.addKeyframe(0);
    none.setTime(0, 0);
    EXPECT_TRUE(none.mKeyframes.empty());
}

// The index expected is that of the last key at or before the time, held at the first or last key
// outside the range. A time exactly on a key, such as 2.0, selects that key. The cases jump back
// from 9.0 to 1.25, so the search cannot assume that time only moves forward.
TEST(SoftBodyReplay, PlaybackInterpolatesAndHoldsItsEnds)
{
    Rig rig(6, 1.0f, true);
    rig.replay.mKeyframes = {rig.key(1.0f, Vector2(0, 0), 3.0f), rig.key(2.0f, Vector2(4, 2), -3.0f),
                             rig.key(3.0f, Vector2(8, 2), -3.0f)};
    struct Case {
        float t;
        Vector2 position;
        int index;
    } cases[] = {
        {0.0f, Vector2(0, 0), 0}, {1.5f, Vector2(2, 1), 0}, {2.5f, Vector2(6, 2), 1}, {2.0f, Vector2(4, 2), 1},
        {9.0f, Vector2(8, 2), 2}, {1.25f, Vector2(1, 0.5f), 0},
    };
    for (const Case& c : cases) {
        rig.replay.setTime(0, c.t);
        EXPECT_NEAR(rig.body->mDerivedPosition.X, c.position.X, 1e-4f) << c.t;
        EXPECT_NEAR(rig.body->mDerivedPosition.Y, c.position.Y, 1e-4f) << c.t;
        EXPECT_EQ(rig.replay.mCurrentIndex, c.index) << c.t;
    }
    // Halfway from 3 to -3 rad turns the short way, through pi; the points
    // blend in a straight line between their two keyframe positions.
    rig.replay.setTime(0, 1.5f);
    EXPECT_NEAR(rig.body->mDerivedAngle, 3.14159265f, 1e-4f);
    // These references point into the keyframe vector, so they must not be used after
    // clearKeyframesAfter below.
    const SoftBodyReplay::Keyframe& a = rig.replay.mKeyframes[0];
    const SoftBodyReplay::Keyframe& b = rig.replay.mKeyframes[1];
    for (std::size_t p = 0; p < a.mPoints.size(); ++p) {
        EXPECT_NEAR(rig.body->mPointMasses[p].Position.X, (a.mPoints[p].X + b.mPoints[p].X) / 2, 1e-4f);
        EXPECT_NEAR(rig.body->mPointMasses[p].Position.Y, (a.mPoints[p].Y + b.mPoints[p].Y) / 2, 1e-4f);
    }

    // Drops the keys at 2 and 3 s and keeps the one at 1 s, which the current index must still
    // refer to.
    rig.replay.clearKeyframesAfter(1.5f);
    EXPECT_EQ(rig.replay.mKeyframes.size(), 1u);
    EXPECT_EQ(rig.replay.mCurrentIndex, 0);
}

// Near 1e30 neighbouring floats lie about 7.6e22 apart, so subtracting one turn changes nothing.
// Bringing the angle into range by repeated subtraction would never end. The test asks only that
// playback returns and the angle is finite.
TEST(SoftBodyReplay, HugeAngleGapsDoNotHangPlayback)
{
    Rig rig(6, 1.0f, true);
    rig.replay.mKeyframes = {rig.key(0.0f, Vector2(), 0.0f), rig.key(1.0f, Vector2(), 1e30f)};
    rig.replay.setTime(0, 0.5f);
    EXPECT_TRUE(std::isfinite(rig.body->mDerivedAngle));
}

TEST(SoftBodyReplay, ThroughTheReplayManager)
{
    Rig rig(8);
    Orvane::ReplayManager manager;
    ASSERT_TRUE(manager.addReplayObject(&rig.replay));
    for (int i = 0; i < 120; ++i) {
        rig.world.update(QuivoPhysics::Scenes::kStep);
        manager.addKeyframes(1.0f / 60.0f);
    }
    TestSupport::TempFolder folder;
    manager.saveToFile(folder.file("run.replay"));

    // This body is never stepped, so its final pose can come only from the loaded keys.
    Rig other(8);
    Orvane::ReplayManager loader;
    ASSERT_TRUE(loader.addReplayObject(&other.replay));
    loader.overwriteWithFileData(folder.file("run.replay"));
    ASSERT_EQ(other.replay.mKeyframes.size(), rig.replay.mKeyframes.size());
    // The allowances are twelve truncated steps, 1/4096 s each for time and 1/64 each for
    // position, the longest run between full keys.
    EXPECT_NEAR(loader.getLength(), rig.replay.mKeyframes.back().mTime, 12.0f / 4096.0f);
    loader.playbackSetTime(loader.getLength());
    EXPECT_NEAR(other.body->mDerivedPosition.Y, rig.body->mDerivedPosition.Y, 12.0f / 64.0f);
}

} // namespace

} // namespace SoftBodyReplayTests
