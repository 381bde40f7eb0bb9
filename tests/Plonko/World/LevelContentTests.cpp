// The shipped levels as the level list sees them: every row of the seed's
// level table names a level file that loads, a text key the text table has,
// star times in order and a difficulty order per pack; every level has a
// goal, a fall line below all of its ground and a car start above it, and
// the pictures and sounds of what it holds are in the built content. The
// levels are assembled by the game's own Level; their recorded drives play
// through the game screen (the level run tests).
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

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/KinematicControl.h"
#include "Plonko/World/Level.h"
#include "Plonko/World/SceneDescription.h"
#include "QuivoPhysics/World.h"

namespace LevelContentTests {

namespace fs = std::filesystem;

namespace {

const fs::path ContentDir(PLONKO_TEST_CONTENT_DIR);
const fs::path SourceDir(PLONKO_CONTENT_SOURCE_DIR);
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
    Plonko::Level level;
    Plonko::Level::Source source;
    source.mContentBase = ContentDir.string();
    source.mLevelFile = file;
    source.mCarFile = (ContentDir / "Cars" / "8.car").string();
    level.load(source);
    if (!level.loadError().empty() || level.car() == nullptr) return {file + ": " + level.loadError()};
    const Plonko::SceneDescription scene(levelFile(file).string());
    int goals = 0, secrets = 0;
    float lowestGround = 1e9f;
    for (const auto& entry : scene.mObjects) {
        const int tag = Plonko::Level::roleTag(entry.mName);
        goals += tag == Plonko::Level::TAG_GOAL;
        secrets += tag == Plonko::Level::TAG_SECRET_GOAL;
    }
    for (const auto& object : level.objects()) {
        if (!object->mBody->mIsStatic) continue;
        for (const auto& pm : object->mBody->mPointMasses) lowestGround = std::min(lowestGround, pm.Position.Y);
    }
    if (goals == 0) problems.push_back(file + ": no goal");
    if (wantSecret && secrets == 0) problems.push_back(file + ": tagged secret but has no secret exit");
    if (!(level.fallLine() < lowestGround)) problems.push_back(file + ": fall line not below the ground");
    if (!(level.carStart().Y > level.fallLine())) problems.push_back(file + ": car starts below the fall line");
    const float x = level.carStart().X;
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
        switch (Plonko::Level::roleTag(entry.mName)) {
        case Plonko::Level::TAG_GOAL: textures.insert("goal.png"); break;
        case Plonko::Level::TAG_SECRET_GOAL: textures.insert("goal_secret.png"); break;
        case Plonko::Level::TAG_STICKY_PICKUP: textures.insert("stick_ingame.png"); groups.insert(PickupSoundGroup); break;
        case Plonko::Level::TAG_BALLOON_PICKUP:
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
    // The tutorial and the main menu's secret level are played outside the packs.
    for (const char* file : {"tut.scene", "Three.scene"}) {
        for (const std::string& problem : checkLevel(file, false)) ADD_FAILURE() << problem;
    }
}

// A level's reference ghost (the helper ghost) as a ghost car reads it: the
// default car in a world of its own, moved only by the replay. It must start
// at the level's car start and end at one of its exits.
std::vector<std::string> checkReferenceGhost(const std::string& file)
{
    const std::string stem = fs::path(file).stem().string();
    const fs::path replay = ContentDir / "ReferenceGhosts" / (stem + ".carreplay");
    const fs::path info = ContentDir / "ReferenceGhosts" / (stem + ".carinfo");
    if (!fs::exists(replay) || !fs::exists(info)) return {file + ": no reference ghost"};
    std::vector<std::string> problems;
    std::ifstream infoStream(info, std::ios::binary);
    Orvane::BinaryReader reader(infoStream);
    const std::string car = reader.ReadString();
    const std::string paint = reader.ReadString();
    bool builtIn = false;
    reader.Read(builtIn);
    if (car != "8.car" || paint.empty() || !fs::exists(ContentDir / "Textures" / "Cars" / paint) || !builtIn) {
        problems.push_back(file + ": the ghost's car info names " + car + " painted " + paint);
    }

    Plonko::Level level;
    Plonko::Level::Source source;
    source.mContentBase = ContentDir.string();
    source.mLevelFile = file;
    source.mCarFile = (ContentDir / "Cars" / "8.car").string();
    level.load(source);
    std::vector<Orvane::Vector2> exits;
    for (const auto& object : level.objects()) {
        const int tag = object->mBody->mTag;
        if (tag == Plonko::Level::TAG_GOAL || tag == Plonko::Level::TAG_SECRET_GOAL) {
            exits.push_back(object->mBody->mDerivedPosition);
        }
    }

    QuivoPhysics::World world(5);
    world.addMaterial();
    Orvane::ReplayManager replays;
    Orvane::Vector2 start = level.carStart();
    Plonko::Car ghost((ContentDir / "Cars" / car).string(), &world, start, 0, 0, &replays,
                      Plonko::CarReplayFactory::gameReplays());
    replays.overwriteWithFileData(replay.string());
    if (!(replays.getLength() > 1.0f) || replays.getLength() > 180.0f) {
        problems.push_back(file + ": the ghost lasts " + std::to_string(replays.getLength()) + " s");
        return problems;
    }
    replays.playbackSetTime(0.0f);
    if ((ghost.mChassis->mDerivedPosition - start).length() > 2.0f) problems.push_back(file + ": the ghost starts away from the car start");
    replays.playbackSetTime(replays.getLength());
    const Orvane::Vector2 end = ghost.mChassis->mDerivedPosition;
    float nearest = 1e9f;
    for (const Orvane::Vector2& exit : exits) nearest = std::min(nearest, (end - exit).length());
    if (nearest > 5.0f) {
        problems.push_back(file + ": the ghost ends at (" + std::to_string(end.X) + ", " + std::to_string(end.Y) +
                           "), " + std::to_string(nearest) + " from the nearest exit");
    }
    return problems;
}

TEST(LevelContent, EveryLevelHasAReferenceGhostThatEndsAtAnExit)
{
    std::vector<std::string> files = {"tut.scene", "Three.scene"};
    for (const LevelRow& r : seedLevels()) files.push_back(r.mFile);
    ASSERT_GT(files.size(), 8u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        for (const std::string& problem : checkReferenceGhost(file)) ADD_FAILURE() << problem;
    }
}

} // namespace

} // namespace LevelContentTests
