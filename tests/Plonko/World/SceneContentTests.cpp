// Loads every scene and soft body the game ships and checks that they hold
// together: every entry finds its description, and every outline a body is
// built from runs clockwise with y up, so that its edge normals point out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/SceneDescription.h"

namespace SceneContentTests {

namespace fs = std::filesystem;
using Plonko::GameSoftBodyDescription;
using Plonko::SceneDescription;

namespace {

const fs::path ContentDir(PLONKO_TEST_CONTENT_DIR);

// Twice the signed area: negative for a clockwise outline (y up).
float doubleSignedArea(const std::vector<Orvane::Vector2>& points)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < points.size(); ++i) {
        sum += points[i].cross(points[(i + 1) % points.size()]);
    }
    return sum;
}

// A problem line for an outline that is not clockwise, else nothing.
void checkWinding(const std::string& where, const GameSoftBodyDescription& desc, std::vector<std::string>& problems)
{
    if (desc.mPoints.size() < 3) {
        problems.push_back(where + ": an outline needs at least 3 points");
    } else if (!(doubleSignedArea(desc.mPoints) < 0.0f)) {
        problems.push_back(where + ": outline runs counter-clockwise");
    }
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == extension) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> checkContent()
{
    std::vector<std::string> problems;
    std::map<std::string, GameSoftBodyDescription> files;
    for (const fs::path& file : filesIn(ContentDir / "Scenes", ".softbody")) {
        try {
            files.emplace(file.stem().string(), GameSoftBodyDescription(file.string()));
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    // Soft-body files used only by Path entries are polylines, not bodies.
    std::set<std::string> usedAsBody;
    std::set<std::string> usedAsPath;
    for (const fs::path& file : filesIn(ContentDir / "ScenesCompiled", ".scene")) {
        try {
            const SceneDescription scene(file.string());
            if (scene.mObjects.empty()) problems.push_back(file.string() + ": no objects");
            std::set<std::string> bodiesHere;
            std::set<std::string> pathsHere;
            for (const SceneDescription::ObjectInfo& entry : scene.mObjects) {
                (entry.mIsPath ? pathsHere : bodiesHere).insert(entry.mName);
            }
            for (const auto& [name, desc] : scene.mDescriptions) {
                // A description only Path entries name is a polyline, not an outline.
                if (pathsHere.count(name) != 0 && bodiesHere.count(name) == 0) continue;
                checkWinding(file.string() + ": SoftBody '" + name + "'", desc, problems);
            }
            for (const SceneDescription::ObjectInfo& entry : scene.mObjects) {
                if (scene.mDescriptions.count(entry.mName) != 0) continue;
                // The showroom's camera and logo markers build no body.
                if (file.filename() == "show_room.scene" &&
                    (entry.mName.find("cameraSize") != std::string::npos ||
                     entry.mName.find("logoSize") != std::string::npos)) {
                    continue;
                }
                if (files.count(entry.mName) == 0) {
                    problems.push_back(file.string() + ": no soft body named '" + entry.mName + "'");
                }
                (entry.mIsPath ? usedAsPath : usedAsBody).insert(entry.mName);
            }
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    for (const auto& [name, desc] : files) {
        if (usedAsPath.count(name) != 0 && usedAsBody.count(name) == 0) continue;
        checkWinding(name + ".softbody", desc, problems);
    }
    return problems;
}

TEST(SceneContent, EveryShippedSceneAndBodyHoldsTogether)
{
    ASSERT_FALSE(filesIn(ContentDir / "ScenesCompiled", ".scene").empty());
    ASSERT_FALSE(filesIn(ContentDir / "Scenes", ".softbody").empty());
    for (const std::string& problem : checkContent()) ADD_FAILURE() << problem;
}

TEST(SceneContent, CounterClockwiseOutlinesAreReported)
{
    GameSoftBodyDescription desc;
    desc.mPoints = {Orvane::Vector2(0, 0), Orvane::Vector2(1, 0), Orvane::Vector2(1, 1), Orvane::Vector2(0, 1)};
    std::vector<std::string> problems;
    checkWinding("square", desc, problems);
    ASSERT_EQ(problems, std::vector<std::string>{"square: outline runs counter-clockwise"});

    std::reverse(desc.mPoints.begin(), desc.mPoints.end());
    problems.clear();
    checkWinding("square", desc, problems);
    EXPECT_TRUE(problems.empty());
}

} // namespace

} // namespace SceneContentTests
