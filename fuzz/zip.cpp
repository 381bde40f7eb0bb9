// Zip archives (packs, downloaded ghosts): every member listed, opened and read.
#include <vector>

#include "FuzzSupport.h"
#include "Orvane/IO/ZipArchiveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    Orvane::ZipArchiveReader zip(FuzzSupport::writeInput(data, size, "in.zip"));
    for (const std::string& name : zip.getFilenames()) {
        if (!zip.openFile(name)) continue;
        std::vector<char> buffer(zip.getCurrentFileSize() + 1);
        zip.readCurrentFile(buffer.data());
    }
    return 0;
}
