// The shipped levels as the level list sees them: every row of the seed's
// level table names a level file that loads, a text key the text table has,
// star times in order and a difficulty order per pack; every level has a
// goal, a fall line below all of its ground and a car start above it, and
// the pictures and sounds of what it holds are in the built content. Each
// level's recorded drive then plays it headless and must reach the goal (or
// the secret exit, for a secret drive) within the three-star time plus a
// margin, so that a change to the physics or the car that breaks a level
// shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LevelDriveScene.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/KinematicControl.h"
#include "Plonko/World/SceneDescription.h"

namespace LevelContentTests {

namespace fs = std::filesystem;

namespace {

const fs::path ContentDir(PLONKO_TEST_CONTENT_DIR);
const fs::path SourceDir(PLONKO_CONTENT_SOURCE_DIR);
// What a recorded drive may take beyond the level's three-star time.
const int DriveMarginMs = 1500;
// The sound group a pickup plays when the car takes it.
const int PickupSoundGroup = 20;

struct LevelRow {
    std::string mName, mFile, mPack, mTags;
    int mDifficulty = 0, mOne = 0, mTwo = 0, mThree = 0;
};

std::string readFile(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The level rows of the seed's SQL, read by hand rather than through the
// database code: lines of the form ('NAME', 'file', d, one, two, three, 'pack', 'tags').
std::vector<LevelRow> seedLevels()
{
    const std::string sql = readFile(SourceDir / "sql" / "seed.sql");
    const std::size_t begin = sql.find("INSERT INTO LevelInfo");
    const std::size_t end = sql.find(';', begin);
    std::istringstream lines(sql.substr(begin, end - begin));
    std::vector<LevelRow> rows;
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t open = line.find("('");
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::vector<std::string> f;
        std::istringstream fields(line.substr(open + 1, close - open - 1));
        for (std::string field; std::getline(fields, field, ',');) {
            field.erase(0, field.find_first_not_of(' '));
            if (!field.empty() && field.front() == '\'') field = field.substr(1, field.size() - 2);
            f.push_back(field);
        }
        if (f.size() != 8) continue;
        LevelRow r;
        r.mName = f[0];
        r.mFile = f[1];
        r.mDifficulty = std::stoi(f[2]);
        r.mOne = std::stoi(f[3]);
        r.mTwo = std::stoi(f[4]);
        r.mThree = std::stoi(f[5]);
        r.mPack = f[6];
        r.mTags = f[7];
        rows.push_back(r);
    }
    return rows;
}

std::set<std::string> textKeys()
{
    std::set<std::string> keys;
    std::istringstream in(readFile(ContentDir / "Script" / "Zq3.txt"));
    std::string line;
    while (std::getline(in, line)) keys.insert(line.substr(0, line.find('\t')));
    return keys;
}

fs::path levelFile(const std::string& file) { return ContentDir / "ScenesCompiled" / file; }

// Problems with one level file as a level: goal, fall line, car start.
std::vector<std::string> checkLevel(const std::string& file, bool wantSecret)
{
    std::vector<std::string> problems;
    LevelDrive::Level level(levelFile(file).string(), ContentDir.string());
    const Plonko::SceneDescription scene(levelFile(file).string());
    int goals = 0, secrets = 0;
    float lowestGround = 1e9f;
    for (const auto& entry : scene.mObjects) {
        const int tag = LevelDrive::Level::roleTag(entry.mName);
        goals += tag == LevelDrive::Level::TagGoal;
        secrets += tag == LevelDrive::Level::TagSecret;
    }
    for (const auto& object : level.objects()) {
        if (!object->mBody->mIsStatic) continue;
        for (const auto& pm : object->mBody->mPointMasses) lowestGround = std::min(lowestGround, pm.Position.Y);
    }
    if (goals == 0) problems.push_back(file + ": no goal");
    if (wantSecret && secrets == 0) problems.push_back(file + ": tagged secret but has no secret exit");
    if (!(level.fallLine() < lowestGround)) problems.push_back(file + ": fall line not below the ground");
    if (!(level.carPosition().Y > level.fallLine())) problems.push_back(file + ": car starts below the fall line");
    const float x = level.carPosition().X;
    if (x < level.worldLimits().Min.X || x > level.worldLimits().Max.X) {
        problems.push_back(file + ": car starts beyond the level's ends");
    }
    return problems;
}

// The sound files of each sound group in the built sound list, read by hand.
std::map<int, std::vector<std::string>> soundGroups()
{
    std::map<int, std::vector<std::string>> groups;
    const std::string xml = readFile(ContentDir / "Audio" / "sounds.xml");
    int current = -1;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        auto attribute = [&](const char* name) {
            const std::size_t tagEnd = xml.find('>', at);
            const std::size_t a = xml.find(std::string(name) + "=\"", at);
            if (a == std::string::npos || a > tagEnd) return std::string();
            const std::size_t begin = a + std::strlen(name) + 2;
            return xml.substr(begin, xml.find('"', begin) - begin);
        };
        if (xml.compare(at, 7, "<Group ") == 0) current = std::stoi(attribute("id"));
        else if (xml.compare(at, 7, "<Sound ") == 0 && current >= 0) groups[current].push_back(attribute("filename"));
        else if (xml.compare(at, 8, "</Group>") == 0) current = -1;
    }
    return groups;
}

// What a level makes the game screen load beyond its bodies: the in-game
// pictures of the things it holds and the sound groups its machines and
// pickups play. Each must resolve in the built content.
std::vector<std::string> checkResources(const std::string& file, const std::map<int, std::vector<std::string>>& sounds)
{
    std::set<std::string> textures;
    std::set<int> groups;
    const Plonko::SceneDescription scene(levelFile(file).string());
    for (const auto& entry : scene.mObjects) {
        switch (LevelDrive::Level::roleTag(entry.mName)) {
        case LevelDrive::Level::TagGoal: textures.insert("goal.png"); break;
        case LevelDrive::Level::TagSecret: textures.insert("goal_secret.png"); break;
        case LevelDrive::Level::TagSticky: textures.insert("stick_ingame.png"); groups.insert(PickupSoundGroup); break;
        case LevelDrive::Level::TagBalloon:
            textures.insert("balloon_ingame.png");
            groups.insert(PickupSoundGroup);
            break;
        default: break;
        }
        if (!entry.mTriggerTargets.empty()) textures.insert({"trigger_portal.png", "trigger_rope.png"});
        if (entry.mIsPlatform || entry.mIsMotor) {
            groups.insert({Plonko::GameSoftBody::KinematicControl::LoopSoundGroup,
                           Plonko::GameSoftBody::KinematicControl::StopSoundGroup});
        }
    }
    std::vector<std::string> problems;
    for (const std::string& t : textures) {
        if (!fs::exists(ContentDir / "Textures" / "InGame" / t)) problems.push_back(file + ": no picture InGame/" + t);
    }
    for (int g : groups) {
        auto it = sounds.find(g);
        if (it == sounds.end() || it->second.empty()) {
            problems.push_back(file + ": no sound group " + std::to_string(g));
            continue;
        }
        for (const std::string& sound : it->second) {
            if (!fs::exists(ContentDir / sound)) problems.push_back(file + ": no sound file " + sound);
        }
    }
    return problems;
}

TEST(LevelContent, SeedLevelsLoadAndReadAsLevels)
{
    const std::vector<LevelRow> rows = seedLevels();
    ASSERT_GE(rows.size(), 6u);
    const std::set<std::string> keys = textKeys();
    const std::map<int, std::vector<std::string>> sounds = soundGroups();
    ASSERT_FALSE(sounds.empty()) << "no sound list";
    std::map<std::string, std::vector<int>> difficulties;
    std::map<std::string, int> secretLevels;
    std::set<std::string> files;
    for (const LevelRow& r : rows) {
        SCOPED_TRACE(r.mFile);
        EXPECT_TRUE(files.insert(r.mFile).second) << "listed twice";
        EXPECT_TRUE(keys.count(r.mName)) << "no text for " << r.mName;
        EXPECT_LT(r.mThree, r.mTwo);
        EXPECT_LT(r.mTwo, r.mOne);
        difficulties[r.mPack].push_back(r.mDifficulty);
        ASSERT_TRUE(fs::exists(levelFile(r.mFile)));
        const bool secret = r.mTags.find("secret") != std::string::npos;
        secretLevels[r.mPack] += secret;
        for (const std::string& problem : checkLevel(r.mFile, secret)) ADD_FAILURE() << problem;
        for (const std::string& problem : checkResources(r.mFile, sounds)) ADD_FAILURE() << problem;
    }
    for (auto& [pack, order] : difficulties) {
        SCOPED_TRACE(pack);
        std::sort(order.begin(), order.end());
        for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i) + 1) << "difficulty order";
        EXPECT_GE(secretLevels[pack], 1) << "a pack needs a secret exit";
    }
    EXPECT_TRUE(difficulties.count("a_introduction"));
    for (const std::string& problem : checkLevel("tut.scene", false)) ADD_FAILURE() << problem;
}

// Plays file with its track; the result and the drive's car shapes seen.
LevelDrive::Result drive(const std::string& file, const fs::path& track, float seconds,
                         std::vector<std::pair<Orvane::Vector2, bool>>* path = nullptr,
                         const std::string& car = "8.car")
{
    LevelDrive::Level level(levelFile(file).string(), ContentDir.string(), car);
    const auto events = LevelDrive::loadTrack(track.string());
    LevelDrive::Result r;
    for (float until = 0.1f; until < seconds + 0.05f; until += 0.1f) {
        r = level.play(events, until);
        if (path != nullptr) {
            path->emplace_back(level.carPosition(),
                               level.car().isMostlyTransformed(Plonko::Car::TransformState_Shape2));
        }
        if (r.mOutcome != LevelDrive::Outcome::TimedOut) break;
    }
    return r;
}

TEST(LevelDrive, EveryLevelsRecordedDriveReachesTheGoalInTime)
{
    const std::vector<LevelRow> rows = seedLevels();
    for (const LevelRow& r : rows) {
        SCOPED_TRACE(r.mFile);
        const fs::path base = SourceDir / "scenes" / "levels" / fs::path(r.mFile).stem();
        ASSERT_TRUE(fs::exists(base.string() + ".drive")) << "no recorded drive";
        const int limit = r.mThree + DriveMarginMs;
        const LevelDrive::Result result = drive(r.mFile, base.string() + ".drive", limit / 1000.0f);
        EXPECT_EQ(result.mOutcome, LevelDrive::Outcome::Finished) << result.mMessage;
        EXPECT_LE(result.mLevelTimeMs, limit);
        if (fs::exists(base.string() + ".secret.drive")) {
            const LevelDrive::Result secret = drive(r.mFile, base.string() + ".secret.drive", 60.0f);
            EXPECT_EQ(secret.mOutcome, LevelDrive::Outcome::SecretExit) << secret.mMessage;
        }
    }
}

// The garage's cars each finish the tutorial and the first two levels of the
// first pack within the level's one-star time, each with its own recorded
// drive (content/cars/drives/<car>.<level>.drive) where the level's own does
// not suit it.
TEST(LevelDrive, EveryGarageCarFinishesTheTutorialAndTheFirstTwoLevels)
{
    const std::vector<LevelRow> rows = seedLevels();
    auto oneStar = [&](const std::string& file) {
        for (const LevelRow& r : rows) {
            if (r.mFile == file) return r.mOne;
        }
        return 40000; // the tutorial has no star times
    };
    for (const char* car : {"zippy.car", "bulldog.car", "stretch.car"}) {
        for (const char* file : {"tut.scene", "intro_first_roll.scene", "intro_little_hill.scene"}) {
            SCOPED_TRACE(std::string(car) + " on " + file);
            const std::string stem = fs::path(file).stem().string();
            fs::path track = SourceDir / "cars" / "drives" / (fs::path(car).stem().string() + "." + stem + ".drive");
            if (!fs::exists(track)) track = SourceDir / "scenes" / "levels" / (stem + ".drive");
            const LevelDrive::Result r = drive(file, track, oneStar(file) / 1000.0f, nullptr, car);
            EXPECT_EQ(r.mOutcome, LevelDrive::Outcome::Finished) << r.mMessage << " (" << track.string() << ")";
        }
    }
}

TEST(LevelDrive, TutorialDriveGrowsAndShrinksInItsHintRegions)
{
    // The regions the game's tutorial hints watch in this level.
    const Orvane::AABB grow(Orvane::Vector2(25, -46), Orvane::Vector2(77, -19));
    const Orvane::AABB shrink(Orvane::Vector2(85, -42), Orvane::Vector2(108, -19));
    std::vector<std::pair<Orvane::Vector2, bool>> path;
    const LevelDrive::Result r = drive("tut.scene", SourceDir / "scenes" / "levels" / "tut.drive", 40.0f, &path);
    EXPECT_EQ(r.mOutcome, LevelDrive::Outcome::Finished) << r.mMessage;
    bool grownInGrow = false, smallInShrink = false, grownInShrink = false;
    for (const auto& [p, grown] : path) {
        grownInGrow |= grow.contains(p) && grown;
        smallInShrink |= shrink.contains(p) && !grown;
        grownInShrink |= shrink.contains(p) && grown;
    }
    EXPECT_TRUE(grownInGrow);
    EXPECT_TRUE(smallInShrink);
    EXPECT_FALSE(grownInShrink) << "the roof is to be passed small";
}

TEST(LevelDrive, PickupButtonsNeedThePickupAndBadTracksAreRefused)
{
    const fs::path folder = fs::temp_directory_path() / "level_drive_tracks";
    fs::create_directories(folder);
    {
        std::ofstream(folder / "early.drive") << "0 drive 1\n0.1 balloon\n";
        std::ofstream(folder / "unknown.drive") << "0 jump\n";
        std::ofstream(folder / "back.drive") << "1 drive 1\n0.5 drive 0\n";
    }
    const LevelDrive::Result r = drive("intro_balloon_hop.scene", folder / "early.drive", 5.0f);
    EXPECT_EQ(r.mOutcome, LevelDrive::Outcome::BadInput);
    EXPECT_THROW(LevelDrive::loadTrack((folder / "unknown.drive").string()), std::runtime_error);
    EXPECT_THROW(LevelDrive::loadTrack((folder / "back.drive").string()), std::runtime_error);
    fs::remove_all(folder);
}

TEST(LevelDrive, DrivingBackwardsFallsOffTheStartAndIsOutOfBounds)
{
    const fs::path folder = fs::temp_directory_path() / "level_drive_back";
    fs::create_directories(folder);
    std::ofstream(folder / "back.drive") << "0 drive -1\n";
    const LevelDrive::Result r = drive("intro_balloon_hop.scene", folder / "back.drive", 20.0f);
    EXPECT_EQ(r.mOutcome, LevelDrive::Outcome::OutOfBounds) << r.mMessage;
    fs::remove_all(folder);
}

} // namespace

} // namespace LevelContentTests
