// The progress database as start-up finds it in the user store: the input is
// the player's copy. Start-up checks it (SQLite's quick check), upgrades an
// older one, replaces a damaged one with the seed and carries over what of
// it still reads; whatever it was, a database that opens must come out.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>

#include "GameDataSupport.h"
#include "Orvane/IO/FileHelper.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::prepareGameData();
    using Plonko::GameSettings;
    static const bool contentReady = [] {
        const std::string content = GameSettings::ContentBasePath;
        std::filesystem::create_directories(content + "/Data");
        std::filesystem::copy_file(PLONKO_CONTENT_DIR "/Data/Zq3.db", content + "/Data/Zq3.db",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy(PLONKO_CONTENT_DIR "/UpdateScripts", content + "/UpdateScripts",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        return true;
    }();
    (void)contentReady;
    // A fresh user store for every input: backups of the last one go.
    const std::string store = GameSettings::UserStoreBasePath;
    for (const auto& entry : std::filesystem::directory_iterator(store)) {
        if (entry.is_regular_file()) std::filesystem::remove(entry.path());
    }
    Orvane::FileHelper::replaceWholeFile(store + "/Zq3.db", FuzzSupport::text(data, size));
    if (!GameSettings::prepareProgressDatabase()) __builtin_trap();
    // What start-up hands on must answer the game's own questions.
    if (GameSettings::getDatabaseVersion() < 1) __builtin_trap();
    GameSettings::getLevelFieldInt("spiral.scene", QuivoConstant::BestTime);
    GameSettings::closeDatabase();
    return 0;
}
