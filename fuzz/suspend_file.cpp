// "restore.bin" through SuspendFile::restore: the header, the selections, the
// screen list and the handing of each block in turn. The rebuilt screens are
// the game's own, made by the screen factory but never loaded (loading needs
// a GL context and the game's content); the blocks are handed instead to
// stand-ins that each read a number and a string as a screen's block would.
// The first byte's low bit seals the rest with a matching checksum so the
// reader gets past it; without it the file is taken as it comes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <zlib.h>

#include "Classes/SuspendFile.h"
#include "GameDataSupport.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Restorable.h"
#include "Plonko/Screens/Screen_Loading.h"

namespace {

class BlockScreen : public Orvane::GameScreen, public Plonko::Restorable {
public:
    explicit BlockScreen(unsigned id) : GameScreen(id) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void saveState(Orvane::BinaryWriter& w) override { w.Write(mValue); }
    void restoreState(Orvane::BinaryReader& r) override
    {
        r.Read(mValue);
        r.Read(mText);
        if (mValue < 0) throw std::runtime_error("a block out of range");
    }
    std::int32_t mValue = 0;
    std::string mText;
};

void clearStack()
{
    Orvane::ScreenManager::clearPrepScreens();
    while (Orvane::ScreenManager::getScreenCount() > 0) Orvane::ScreenManager::popScreen();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::prepareGameData();
    if (size == 0) return 0;
    std::string bytes = FuzzSupport::text(data + 1, size - 1);
    if (data[0] & 1) {
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                                static_cast<uInt>(bytes.size()));
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    const std::string path = SuspendFile::getPath();
    // A plain write: the atomic writer's sync would bound the run to a few dozen inputs a second.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    SuspendFile::restore(path);
    // The file is gone on every path.
    if (Orvane::FileHelper::fileExists(path)) std::abort();
    if (SuspendFile::isRestoring()) {
        // The loading screen's hand-over, one block for each rebuilt screen in turn.
        auto* loading = dynamic_cast<Plonko::Screen_Loading*>(
            Orvane::ScreenManager::getPrepScreenWithName(Plonko::SID_LOADING));
        if (loading == nullptr) std::abort();
        const std::size_t count = loading->mLoadScreens.size();
        for (std::size_t i = 0; i < count && SuspendFile::isRestoring(); ++i) {
            BlockScreen stand(static_cast<unsigned>(i));
            SuspendFile::screenLoaded(&stand, static_cast<int>(i));
        }
        // No input is left for a later screen.
        if (SuspendFile::isRestoring()) std::abort();
    }
    clearStack();
    return 0;
}
