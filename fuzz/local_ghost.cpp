// The player's best-time ghost (its replay, its car info and the manifest
// that ties them together) and a downloaded ghost's metadata file. The
// first byte picks: odd, the metadata of a remote ghost (the rest of the
// input); even, a local set cut from the input as: u16 length and the car
// info, u16 length and the manifest, then the replay, read with its second
// bit set as the level reads its best-time ghost (a set the manifest refuses
// read all the same). Any bytes must load a ghost that plays back, or be
// refused with an exception.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include "FuzzCar.h"
#include "FuzzSupport.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/World/GhostCar.h"

namespace {

// The next u16-prefixed piece of the input; what is left when it runs out.
std::string piece(const std::string& input, std::size_t& at)
{
    if (at + 2 > input.size()) {
        at = input.size();
        return std::string();
    }
    const std::size_t length = static_cast<unsigned char>(input[at]) | (static_cast<unsigned char>(input[at + 1]) << 8);
    at += 2;
    const std::string out = input.substr(at, length);
    at += out.size();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::ensureGL();
    static const std::string folder = [] {
        const std::string f = FuzzSupport::folder() + "/ghost";
        std::filesystem::create_directories(f + "/Cars");
        std::filesystem::create_directories(f + "/GhostReplays");
        std::filesystem::copy_file(fuzzCarFile(f), f + "/Cars/8.car", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(fuzzCarFile(f), f + "/Cars/5.car", std::filesystem::copy_options::overwrite_existing);
        return f;
    }();
    Plonko::GameSettings::ContentBasePath = folder;
    Plonko::GameSettings::UserStoreBasePath = folder;
    if (size == 0) return 0;
    const std::string input = FuzzSupport::text(data + 1, size - 1);
    const std::string base = folder + "/GhostReplays/level";
    for (const char* extension : {".carreplay", ".carinfo", ".ghostset", ".png", ".carreplay.next", ".carinfo.next"}) {
        std::filesystem::remove(base + extension);
    }

    Plonko::GhostCarDescription desc;
    if (data[0] & 1) {
        desc.mLocal = false;
        desc.mFile = folder + "/none.zip";
        desc.mMetaDataFile = folder + "/ghost.metadata";
        Orvane::FileHelper::replaceWholeFile(desc.mMetaDataFile, input);
    } else {
        std::size_t at = 0;
        const std::string info = piece(input, at);
        const std::string manifest = piece(input, at);
        Orvane::FileHelper::replaceWholeFile(base + ".carinfo", info);
        if (!manifest.empty()) Orvane::FileHelper::replaceWholeFile(base + ".ghostset", manifest);
        Orvane::FileHelper::replaceWholeFile(base + ".carreplay", input.substr(at));
        desc.mLocal = true;
        desc.mFile = base + ".carreplay";
    }
    loadAndPlayGhost(desc, (data[0] & 2) != 0 ? Plonko::GhostCar::RefusedSet::Read
                                               : Plonko::GhostCar::RefusedSet::Throw);
    return 0;
}
