// Content packs: a zip of levels, cars, skins, texts and SQL applied to an
// empty progress database.
#include <sqlite3.h>

#include "GameDataSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    FuzzSupport::prepareGameData();
    const std::string database = FuzzSupport::folder() + "/progress.db";
    std::remove(database.c_str());
    Plonko::GameSettings::openDatabase(database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Plonko::GameSettings::applyContentPack(FuzzSupport::writeInput(data, size, "in.zip"));
    Plonko::GameSettings::closeDatabase();
    return 0;
}
