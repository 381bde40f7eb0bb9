// Plays one level with a recorded drive and prints the car's way through it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "LevelTrackRun.h"

// Replays one track in half-second slices of a single LevelTrackRun, printing the car's position
// after each. The exit status is 0 for a finish or a secret exit, 1 for another outcome and 2 for
// bad usage or an exception.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: level_drive <level.scene> <track.drive> [seconds]\n");
        return 2;
    }
    try {
        const float seconds = argc > 3 ? std::stof(argv[3]) : 60.0f;
        const auto track = DriveTrack::load(argv[2]);
        LevelTrackRun run(PLONKO_CONTENT_DIR, std::filesystem::path(argv[1]).filename().string());
        std::printf("fall line %.1f\n", run.level().fallLine());
        // Half-second slices, so the trace shows the way the car went.
        auto outcome = LevelTrackRun::Outcome::TimedOut;
        // The limit is absolute, since play goes on from where it stopped. TimedOut therefore only
        // means that the slice ended. A request for 1.3 s plays to 1.0 s, as the next limit of 1.5
        // exceeds 1.31.
        for (float until = 0.5f; until <= seconds + 0.01f; until += 0.5f) {
            outcome = run.play(track, until);
            const auto p = run.carPosition();
            std::printf("%6.2f s  (%7.2f, %7.2f)\n", run.levelTimeMs() / 1000.0f, p.X, p.Y);
            if (outcome != LevelTrackRun::Outcome::TimedOut) break;
        }
        std::printf("%s at %d ms\n", LevelTrackRun::outcomeName(outcome), run.levelTimeMs());
        return outcome == LevelTrackRun::Outcome::Finished || outcome == LevelTrackRun::Outcome::SecretExit ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
