// "restore.bin" through SuspendFile::restore: the header, the selections, the
// screen list and the handing of each block in turn. The screens here stand
// in for the real ones (those need a GL context and the game's content): each
// reads a block of a number and a string as a screen's block would. The first
// byte's low bit seals the rest with a matching checksum so the reader gets
// past it; without it the file is taken as it comes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <zlib.h>

#include "Classes/ScreenFactory.h"
#include "Classes/SuspendFile.h"
#include "GameDataSupport.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Restorable.h"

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

class PanelScreen : public Orvane::GameScreen {
public:
    explicit PanelScreen(unsigned id) : GameScreen(id) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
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
    static const bool registered = [] {
        for (int id = 0; id <= 21; ++id) ScreenFactory::registerScreen(id, [id] { return new BlockScreen(id); });
        ScreenFactory::setPausePanelMaker([] { return new PanelScreen(8); });
        return true;
    }();
    (void)registered;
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
    // The file is gone on every path, and no input is left for a later screen.
    if (Orvane::FileHelper::fileExists(path) || SuspendFile::isRestoring()) std::abort();
    clearStack();
    return 0;
}
