/*
 * Drives a simulated car over bumps, saves the drive as a replay, and checks that a GhostCar
 * loaded from it stands where the recorded car stood. Before a test runs, the fixture fills the
 * shared state: the replay file, the keyframe times and the car's points at those times. Tests
 * load a ghost from the replay itself or from a zip with separate metadata, and then step its
 * replay manager through the same times. Others hand over damaged, foreign or absent files and
 * check which loads throw and which still give a car. The content and user paths are static
 * settings, so the fixture puts the old values back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CarDriveScene.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GLFixture.h"
#include "Orvane/Graphics/Texture.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/ZipArchiveCreator.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/GhostCar.h"
#include "support/TempFolder.h"

namespace GhostCarGLTests {

using CarDrive::Course;
using CarDrive::Scene;
using Orvane::Vector2;
using Plonko::GhostCar;
using Plonko::GhostCarDescription;

namespace {

const std::string kContent = PLONKO_TEST_CONTENT_DIR;
const float kFrameTime = Scene::kStep * Scene::kStepsPerFrame;
// What the soft-body record may move a point: up to twelve truncated delta
// keys between two whole ones put the pose off by 12/64 a coordinate and
// 12/128 radians and the key time by 12/4096 s; offsets are kept in 1/32
// steps, and points within 0.1 of the rigid shape are stored as on it.
float codecTolerance(float radius, float speed)
{
    // The first term is a diagonal, since both coordinates may be off at once; radius turns the
    // angle error into a distance, and speed does the same for the time error. With radius 2 and
    // speed 10 the sum is 0.265 + 0.188 + 0.047 + 0.1 + 0.029, about 0.63.
    return std::sqrt(2.0f) * 12.0f / 64.0f + radius * 12.0f / 128.0f + 1.5f / 32.0f + 0.1f + speed * 12.0f / 4096.0f;
}

// Every point mass of the chassis and tires, in the car's body order.
std::vector<Vector2> carPoints(const Plonko::Car& car)
{
    // worstDistance compares recorded and played points by index, so this order must be the same
    // for both cars.
    std::vector<Vector2> out;
    for (const QuivoPhysics::PointMass& p : car.mChassis->mPointMasses) out.push_back(p.Position);
    for (const Plonko::CarTire* t : car.mTires) {
        for (const QuivoPhysics::PointMass& p : t->mPointMasses) out.push_back(p.Position);
    }
    return out;
}

void writeArchive(const std::string& path, const std::function<void(Orvane::BinaryWriter&)>& fill)
{
    Orvane::BinaryOutputFile file(path);
    Orvane::BinaryWriter w(file.stream());
    fill(w);
    file.commit();
}

void writeMetaData(const std::string& path, const std::string& car)
{
    writeArchive(path, [&car](Orvane::BinaryWriter& w) {
        // The order is the format: header, flag, a 32-bit number, then the car's file name. The
        // table test below writes files that differ in the header or the flag.
        w.Write(QuivoConstant::GhostMetaDataHeader);
        w.Write(true);
        w.Write(std::int32_t(3000));
        w.Write(car);
    });
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Writing a std::string keeps zero bytes, which the oversized replay case needs. The temporary
    // stream closes at the end of the statement, so the file is complete for the next reader.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool zipOne(const std::string& zip, const std::string& file, const std::string& member)
{
    Orvane::ZipArchiveCreator creator(zip);
    const bool added = creator.isOpen() && creator.addFileToZip(file, member);
    // close stands first so that it runs even when adding failed; the other way round, && would
    // skip it.
    return creator.close() && added;
}

// A 3 s drive over bumps recorded as a best-time ghost: the ".carreplay" of
// the car's replays, its ".carinfo", and the chassis and tire points of every
// keyframe time.
class GhostCarGLTest : public GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Saved ahead of the assertions below: googletest calls TearDown after a fatal failure in
        // SetUp as well, and it writes these values back.
        mOldContent = Plonko::GameSettings::ContentBasePath;
        mOldUser = Plonko::GameSettings::UserStoreBasePath;
        mOldBase = Orvane::PlatformManager::getInstancePtr()->getBasePath();
        Plonko::GameSettings::ContentBasePath = kContent;
        Plonko::GameSettings::UserStoreBasePath = mFolder.path() + "/user";
        std::filesystem::create_directories(mFolder.path() + "/user/Cars");
        // parent_path gives the folder that holds the content folder only while kContent has no
        // closing slash; with one it would return the content folder itself.
        Orvane::PlatformManager::getInstancePtr()->setBasePath(
            std::filesystem::path(kContent).parent_path().string() + "/");

        // Declared before the scene, which is given its address, so that it is destroyed after it.
        Orvane::ReplayManager manager;
        Scene scene(Course::Bumpy, kContent + "/Cars/8.car", kContent + "/Curves", &manager);
        ASSERT_TRUE(scene.car().isValid());
        mStart = Scene::start(Course::Bumpy);
        // Time and points are noted before addKeyframes, and the drive goes on only after it, so
        // mPoints[i] is the pose that belongs to the keyframe at mTimes[i]. Calling frame earlier
        // would shift the comparison by one frame.
        for (int f = 0; f < 150; ++f) {
            mTimes.push_back(manager.getTime());
            mPoints.push_back(carPoints(scene.car()));
            manager.addKeyframes(kFrameTime);
            scene.frame(1.0f, 0.0f);
        }
        ASSERT_GT(scene.position().X - mStart.X, 5.0f);
        // The farthest a point stands from its body's centre, and the top speed.
        const Plonko::Car& car = scene.car();
        for (const Vector2& v : car.mChassis->mBaseShape.getVertices()) mRadius = std::max(mRadius, v.length());
        for (std::size_t i = 1; i < mPoints.size(); ++i) {
            for (std::size_t k = 0; k < mPoints[i].size(); ++k) {
                // Speed comes from the distance covered between keyframes: a point that moves 0.2
                // in a frame of 0.02 s counts as 10.
                mSpeed = std::max(mSpeed, (mPoints[i][k] - mPoints[i - 1][k]).length() / kFrameTime);
            }
        }
        std::vector<Orvane::ReplayableObject*> objects = scene.car().getReplayObjects();
        mReplay = mFolder.path() + "/run.carreplay";
        manager.saveToFileOnlyThese(objects, mReplay);
        writeArchive(mFolder.path() + "/run.carinfo", [](Orvane::BinaryWriter& w) {
            w.Write(std::string("8.car"));
            w.Write(std::string("car_classic.png"));
            w.Write(true);
        });
    }

    void TearDown() override
    {
        Plonko::GameSettings::ContentBasePath = mOldContent;
        Plonko::GameSettings::UserStoreBasePath = mOldUser;
        Orvane::PlatformManager::getInstancePtr()->setBasePath(mOldBase);
        GLFixture::TearDown();
    }

    // Plays the ghost at every recorded time; returns the largest distance of
    // a ghost point from the recorded one.
    float worstDistance(GhostCar& ghost)
    {
        float worst = 0.0f;
        for (std::size_t i = 0; i < mTimes.size(); ++i) {
            ghost.mReplayManager->playbackSetTime(mTimes[i]);
            const std::vector<Vector2> got = carPoints(*ghost.mCar);
            // Reports a differing point count, while the bounds of the next loop keep it from
            // reading past the shorter list.
            EXPECT_EQ(got.size(), mPoints[i].size());
            for (std::size_t k = 0; k < got.size() && k < mPoints[i].size(); ++k) {
                worst = std::max(worst, (got[k] - mPoints[i][k]).length());
            }
        }
        return worst;
    }

    GhostCarDescription package(const std::string& zip, const std::string& meta)
    {
        GhostCarDescription d;
        // With mLocal false the replay is looked for inside the zip and the car's name in the
        // metadata file.
        d.mLocal = false;
        d.mFile = zip;
        d.mMetaDataFile = meta;
        d.mName = "Friend";
        return d;
    }

    TestSupport::TempFolder mFolder;
    std::string mOldContent, mOldUser, mOldBase;
    std::string mReplay;
    Vector2 mStart;
    float mRadius = 0.0f;
    float mSpeed = 0.0f;
    std::vector<float> mTimes;
    std::vector<std::vector<Vector2>> mPoints;
};

TEST_F(GhostCarGLTest, LocalGhostFollowsTheRecordedDrive)
{
    GhostCarDescription d;
    d.mFile = mReplay;
    d.mName = "Me";
    GhostCar ghost;
    ghost.load(d, mStart);
    EXPECT_EQ(ghost.mName, "Me");
    // 150 keyframes enclose 149 intervals. The slack is the twelve time steps of 1/4096 s that
    // codecTolerance also allows.
    EXPECT_NEAR(ghost.mReplayManager->getLength(), 149 * kFrameTime, 12.0f / 4096.0f);
    EXPECT_LE(worstDistance(ghost), codecTolerance(mRadius, mSpeed));
    // worstDistance leaves the ghost at the last recorded time, so this reads the end of the
    // drive.
    EXPECT_GT(ghost.mCar->mChassis->mDerivedPosition.X - mStart.X, 5.0f);
    // The built-in skin named ".png" is not in the content: the ".jpg" of that name is.
    ASSERT_NE(ghost.mCar->mTexture, nullptr);
    EXPECT_EQ(ghost.mCar->mTexture->getName(), "Content/Textures/Cars/car_classic.jpg");
    EXPECT_EQ(ghost.mCar->mChassis->mMaterial, 0);
    EXPECT_EQ(ghost.mWorld->mBodies.size(), 1 + ghost.mCar->mTires.size());
}

TEST_F(GhostCarGLTest, PackagedGhostFollowsTheRecordedDrive)
{
    const std::string zip = mFolder.path() + "/ghost.zip";
    const std::string meta = mFolder.path() + "/ghost.metadata";
    ASSERT_TRUE(zipOne(zip, mReplay, QuivoConstant::GhostReplayFile));
    // A car only the user folder has.
    std::filesystem::copy_file(kContent + "/Cars/8.car", mFolder.path() + "/user/Cars/mine.car");
    writeMetaData(meta, "mine.car");
    GhostCarDescription d = package(zip, meta);
    GhostCar ghost;
    ghost.load(d, mStart);
    EXPECT_EQ(ghost.mName, "Friend");
    EXPECT_LE(worstDistance(ghost), codecTolerance(mRadius, mSpeed));
    EXPECT_GT(ghost.mCar->mChassis->mDerivedPosition.X - mStart.X, 5.0f);
    ASSERT_NE(ghost.mCar->mTexture, nullptr);
    // The metadata written here names no skin, so the ghost gets this one rather than car_classic
    // as in the local test.
    EXPECT_EQ(ghost.mCar->mTexture->getName(), "Content/Textures/Cars/car_downloadedghost.jpg");
}

// A default description: the default car, no replay, standing at the start.
TEST_F(GhostCarGLTest, DefaultDescriptionStandsAtTheStart)
{
    GhostCarDescription d;
    GhostCar ghost;
    ghost.load(d, mStart);
    EXPECT_EQ(ghost.mName, "");
    EXPECT_EQ(ghost.mReplayManager->getLength(), 0.0f);
    // Seeking in a replay without keyframes must neither fail nor carry the car away from where
    // load put it.
    ghost.mReplayManager->playbackSetTime(1.0f);
    EXPECT_LT((ghost.mCar->mChassis->mDerivedPosition - mStart).length(), 0.5f);
}

// Packages are outside input: a broken one is refused with an error; the
// fallbacks the format allows still load.
TEST_F(GhostCarGLTest, PackagesAreRefusedOrFallBackAsATable)
{
    const std::string dir = mFolder.path();
    const std::string replay = readBytes(mReplay);
    const std::string goodZip = dir + "/good.zip";
    ASSERT_TRUE(zipOne(goodZip, mReplay, QuivoConstant::GhostReplayFile));
    const std::string goodMeta = dir + "/good.metadata";
    writeMetaData(goodMeta, "8.car");
    auto zipOf = [&dir](const std::string& name, const std::string& bytes, const std::string& member) {
        const std::string file = dir + "/" + name + ".member";
        writeBytes(file, bytes);
        const std::string zip = dir + "/" + name + ".zip";
        EXPECT_TRUE(zipOne(zip, file, member));
        return zip;
    };
    auto metaOf = [&dir](const std::string& name, const std::string& car) {
        const std::string file = dir + "/" + name + ".metadata";
        writeMetaData(file, car);
        return file;
    };
    // The last 3 bytes belong to the car's name, the field written last, so the header and the
    // flag are still intact.
    writeBytes(dir + "/cut.metadata", readBytes(goodMeta).substr(0, readBytes(goodMeta).size() - 3));
    writeBytes(dir + "/junk.metadata", std::string(64, 'x'));
    // Unlike the junk file this one starts with a readable string, only not the expected header,
    // and so the default car is used instead of an error.
    writeArchive(dir + "/foreign.metadata", [](Orvane::BinaryWriter& w) {
        w.Write(std::string("SOMETHINGELSE"));
        w.Write(true);
    });
    writeArchive(dir + "/flag.metadata", [](Orvane::BinaryWriter& w) {
        w.Write(QuivoConstant::GhostMetaDataHeader);
        w.Write(std::uint8_t(2));
    });
    writeBytes(dir + "/notazip.zip", "PK\x03\x04 this is no archive");

    enum Outcome { Refused, NoKeyframes, Keyframes };
    // The first and third names lead to a car that exists, from the Cars folder or as they stand,
    // so it is the path in them that gets them refused and not a failed lookup. The large replay
    // is one byte over the limit. A zip without the expected member, or no zip at all, still gives
    // a car, only without keyframes.
    const struct {
        const char* name;
        std::string zip;
        std::string meta;
        Outcome outcome;
    } cases[] = {
        {"car name climbs out", goodZip, metaOf("up", "../Cars/8.car"), Refused},
        {"car name with a folder", goodZip, metaOf("folder", "Cars/8.car"), Refused},
        {"car name absolute", goodZip, metaOf("absolute", kContent + "/Cars/8.car"), Refused},
        {"car missing", goodZip, metaOf("missing", "nosuch.car"), Refused},
        {"metadata cut short", goodZip, dir + "/cut.metadata", Refused},
        {"package not a zip", dir + "/notazip.zip", goodMeta, Refused},
        {"replay cut short", zipOf("cut", replay.substr(0, replay.size() / 2), "ghost.bin"), goodMeta, Refused},
        {"replay not an archive", zipOf("junk", "junk", "ghost.bin"), goodMeta, Refused},
        {"replay too large", zipOf("large", std::string(GhostCar::MaxPackageReplaySize + 1, '\0'), "ghost.bin"),
         goodMeta, Refused},
        {"no ghost.bin member", zipOf("other", replay, "other.bin"), goodMeta, NoKeyframes},
        {"no package", dir + "/none.zip", goodMeta, NoKeyframes},
        {"metadata not an archive", goodZip, dir + "/junk.metadata", Refused},
        {"foreign metadata: default car", goodZip, dir + "/foreign.metadata", Keyframes},
        {"metadata flag not 1: default car", goodZip, dir + "/flag.metadata", Keyframes},
        {"no metadata: default car", goodZip, dir + "/none.metadata", Keyframes},
        {"good", goodZip, goodMeta, Keyframes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GhostCarDescription d = package(c.zip, c.meta);
        GhostCar ghost;
        if (c.outcome == Refused) {
            EXPECT_THROW(ghost.load(d, mStart), std::exception);
            continue;
        }
        ASSERT_NO_THROW(ghost.load(d, mStart));
        // Both sides are bool: a length above zero must go with Keyframes and a length of zero
        // with NoKeyframes.
        EXPECT_EQ(ghost.mReplayManager->getLength() > 0.0f, c.outcome == Keyframes);
    }
}

TEST_F(GhostCarGLTest, DamagedLocalReplayIsPassedOn)
{
    const std::string replay = readBytes(mReplay);
    // Only the end is missing, so the damage shows late in reading; load must still throw and not
    // settle for a ghost with part of its keyframes.
    writeBytes(mReplay, replay.substr(0, replay.size() - 10));
    GhostCarDescription d;
    d.mFile = mReplay;
    GhostCar ghost;
    EXPECT_THROW(ghost.load(d, mStart), std::exception);
}

} // namespace

} // namespace GhostCarGLTests
