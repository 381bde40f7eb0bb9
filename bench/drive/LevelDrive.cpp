// Plays one level with an input track and prints the car's way through it.
#include <cstdio>
#include <exception>
#include <string>

#include "LevelDriveScene.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: level_drive <level.scene> <track.drive> [seconds]\n");
        return 2;
    }
    try {
        const float seconds = argc > 3 ? std::stof(argv[3]) : 60.0f;
        const auto track = LevelDrive::loadTrack(argv[2]);
        LevelDrive::Level level(argv[1], PLONKO_CONTENT_DIR);
        std::printf("goal at (%.1f, %.1f), fall line %.1f\n", level.goalPosition().X, level.goalPosition().Y,
                    level.fallLine());
        // Half-second slices, so the trace shows the way the car went.
        LevelDrive::Result r;
        for (float until = 0.5f; until <= seconds + 0.01f; until += 0.5f) {
            r = level.play(track, until);
            const auto p = level.carPosition();
            std::printf("%6.2f s  (%7.2f, %7.2f)\n", level.levelTimeMs() / 1000.0f, p.X, p.Y);
            if (r.mOutcome != LevelDrive::Outcome::TimedOut) break;
        }
        std::printf("%s at %d ms %s\n", LevelDrive::outcomeName(r.mOutcome), r.mLevelTimeMs, r.mMessage.c_str());
        return r.mOutcome == LevelDrive::Outcome::Finished || r.mOutcome == LevelDrive::Outcome::SecretExit ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
