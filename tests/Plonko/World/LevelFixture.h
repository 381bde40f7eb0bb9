#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "QuivoPhysics/World.h"

// A level world of level objects, stepped as the game screen steps them,
// with the game's replay recorder emptied before and after.
class LevelFixture : public ::testing::Test {
protected:
    static constexpr float Step = 0.005f;

    LevelFixture() : world(100)
    {
        world.setWorldLimits(Orvane::Vector2(-100, -100), Orvane::Vector2(100, 100));
        Plonko::GameSettings::ReplayManager->reset();
    }
    ~LevelFixture() override
    {
        objects.clear();
        Plonko::GameSettings::ReplayManager->reset();
    }

    Plonko::GameSoftBody* add(const Plonko::GameSoftBodyDescription& d, Orvane::Vector2 position, float angle = 0.0f,
                              Orvane::Vector2 scale = Orvane::Vector2(1, 1))
    {
        objects.push_back(std::make_unique<Plonko::GameSoftBody>(d, &world, position, angle, scale, 0));
        return objects.back().get();
    }

    // The world steps, then every object, in list order.
    void step(int count)
    {
        for (int i = 0; i < count; ++i) {
            world.update(Step);
            for (auto& o : objects) o->update(Step);
        }
    }

    QuivoPhysics::World world;
    std::vector<std::unique_ptr<Plonko::GameSoftBody>> objects;
};
