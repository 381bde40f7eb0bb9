// Records a level's reference ghost from its recorded drive:
//   refghost <content folder> <level.scene> <track.drive> <out.carreplay>
// writes out.carreplay (the car's replay) and, beside it, out.carinfo (the
// car file, the built-in paint). The run is the game's: the Level assembled
// as the game screen assembles it, a frame of 1/60 s, a keyframe a frame
// taken after the frame's steps. A drive that does not reach an exit is an
// error: a helper ghost that never arrives helps nobody.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "LevelTrackRun.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/World/Car.h"

namespace {

// The game keeps a replay up to this long; the ghost is cut at the same time.
constexpr float kMaxReplaySeconds = 180.0f;
// The paint the ghost is drawn with: the default car's built-in classic one.
const char* const kPaint = "car_classic.jpg";

void writeCarInfo(const std::string& path)
{
    Orvane::BinaryOutputFile file(path);
    {
        Orvane::BinaryWriter writer(file.stream());
        writer.Write(std::string(LevelTrackRun::kCarFile));
        writer.Write(std::string(kPaint));
        writer.Write(true);
    }
    file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: refghost <content folder> <level.scene> <track.drive> <out.carreplay>\n");
        return 2;
    }
    const std::string out = argv[4];
    try {
        const auto track = DriveTrack::load(argv[3]);
        Orvane::ReplayManager replays;
        replays.mMode = Orvane::ReplayManager::MODE_RECORD;
        LevelTrackRun run(argv[1], std::filesystem::path(argv[2]).filename().string(), &replays);
        const auto outcome = run.play(track, kMaxReplaySeconds, [&] {
            const float t = replays.getTime();
            if (t < kMaxReplaySeconds) replays.addKeyframes(static_cast<float>(run.levelTimeMs()) / 1000.0f - t);
        });
        if (outcome != LevelTrackRun::Outcome::Finished && outcome != LevelTrackRun::Outcome::SecretExit) {
            std::fprintf(stderr, "refghost: %s: the drive ends %s at %d ms\n", argv[2],
                         LevelTrackRun::outcomeName(outcome), run.levelTimeMs());
            return 1;
        }
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        std::vector<Orvane::ReplayableObject*> objects = run.level().car()->getReplayObjects();
        replays.saveToFileOnlyThese(objects, out);
        writeCarInfo(std::filesystem::path(out).replace_extension(".carinfo").string());
        std::printf("%s: %s at %d ms, %.2f s of replay\n", argv[2], LevelTrackRun::outcomeName(outcome),
                    run.levelTimeMs(), static_cast<double>(replays.getLength()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "refghost: %s\n", e.what());
        return 2;
    }
}
