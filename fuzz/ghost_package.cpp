// libFuzzer target: ghost packages are downloads. The first byte picks what
// the rest is: the package file itself (odd) or its "ghost.bin" member
// (even). Any bytes must load a ghost or be refused with an exception.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzCar.h"
#include "FuzzSupport.h"
#include "Orvane/IO/ZipArchiveCreator.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/World/GhostCar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::ensureGL();
    static const std::string folder = [] {
        const std::string f = (std::filesystem::temp_directory_path() / "plonko-ghost-fuzz").string();
        std::filesystem::create_directories(f + "/Cars");
        std::filesystem::copy_file(fuzzCarFile(f), f + "/Cars/8.car",
                                   std::filesystem::copy_options::overwrite_existing);
        return f;
    }();
    Plonko::GameSettings::ContentBasePath = folder;
    Plonko::GameSettings::UserStoreBasePath = folder;
    if (size == 0) return 0;

    const std::string package = folder + "/package.zip";
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::filesystem::remove(package);
    if (data[0] & 1) {
        std::ofstream(package, std::ios::binary) << body;
    } else {
        const std::string member = folder + "/ghost.bin";
        std::ofstream(member, std::ios::binary) << body;
        Orvane::ZipArchiveCreator zip(package);
        zip.addFileToZip(member, "ghost.bin");
        zip.close();
    }

    Plonko::GhostCarDescription desc;
    desc.mLocal = false;
    desc.mFile = package;
    desc.mMetaDataFile = folder + "/none.metadata";
    loadAndPlayGhost(desc);
    return 0;
}
