// Content packs, sound packs and car skins: outside files installed into the
// user store and the progress database.
#include "Plonko/GameSettings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/IO/ZipArchiveReader.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SafePath.h"

namespace Plonko {

std::function<Orvane::GameScreen*()> GameSettings::sCarChooserMaker;

namespace {

// Skins are textures: a side beyond this is no skin of ours.
constexpr unsigned kMaxSkinSide = 2048;
const char* const kPackSavepoint = "plonko_pack";

enum class EntryKind { Ignored, Copied, Skin, Script, SQL };

struct Destination {
    EntryKind kind;
    const char* folder; // under the user store
};

Destination destinationFor(const std::string& extension)
{
    if (extension == ".scene") return {EntryKind::Copied, "/Scenes/"};
    if (extension == ".car") return {EntryKind::Copied, "/Cars/"};
    if (extension == ".png") return {EntryKind::Skin, "/Materials/"};
    if (extension == ".carreplay" || extension == ".carinfo") return {EntryKind::Copied, "/ReferenceGhosts/"};
    if (extension == ".script") return {EntryKind::Script, "/Scripts/"};
    if (extension == ".sql") return {EntryKind::SQL, ""};
    return {EntryKind::Ignored, ""};
}

bool isMacMetadata(const std::string& name)
{
    return name.find("__MACOSX") != std::string::npos;
}

// The whole entry, when it reads back intact and is not over the size cap.
bool readEntry(Orvane::ZipArchiveReader& zip, const std::string& name, std::string& bytes)
{
    if (!zip.openFile(name)) return false;
    const std::size_t size = zip.getCurrentFileSize();
    if (size > GameSettings::MaxPackEntrySize) {
        std::printf("ERROR! pack entry {%s} has %zu bytes, more than the %zu allowed; skipped\n", name.c_str(), size,
                    GameSettings::MaxPackEntrySize);
        return false; // the next openFile deselects it
    }
    bytes.assign(size, '\0');
    return zip.readCurrentFile(&bytes[0]);
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file at path whole, through a temporary file beside it that
// becomes the file only once every byte is on disk (and, for a picture, once
// it decodes). The old file stays when anything fails.
bool installFile(const std::string& path, const std::string& bytes, bool mustBePicture)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && mustBePicture) {
        Orvane::ImageFile::Image image;
        ok = Orvane::ImageFile::read(temporary, kMaxSkinSide, image) == Orvane::ImageFile::RESULT_OK;
        if (!ok) std::printf("ERROR! {%s} is not a picture we can show; not stored\n", path.c_str());
    }
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

// A pack's SQL may change rows and tables of the progress database, nothing
// else: no other database files, no settings of the connection, no code
// loaded, and no transaction control (it runs inside ours).
int packAuthorizer(void*, int action, const char*, const char* argument2, const char*, const char*)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return argument2 != nullptr && strcasecmp(argument2, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

bool execute(sqlite3* db, const std::string& sql, const std::string& entryName)
{
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        std::printf("error! content pack {%s}: %s\n", entryName.c_str(),
                    error != nullptr ? error : sqlite3_errstr(result));
    }
    sqlite3_free(error);
    return result == SQLITE_OK;
}

// All of the entry's statements or none of them.
bool runPackSQL(const std::string& sql, const std::string& entryName)
{
    sqlite3* db = GameSettings::Database;
    if (db == nullptr) {
        std::printf("error! content pack {%s}: no database is open\n", entryName.c_str());
        return false;
    }
    if (sql.find('\0') != std::string::npos) {
        std::printf("error! content pack {%s}: not SQL text\n", entryName.c_str());
        return false;
    }
    if (!execute(db, std::string("SAVEPOINT ") + kPackSavepoint, entryName)) return false;
    sqlite3_set_authorizer(db, packAuthorizer, nullptr);
    const bool ok = execute(db, sql, entryName);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (ok) return execute(db, std::string("RELEASE ") + kPackSavepoint, entryName);
    execute(db, std::string("ROLLBACK TO ") + kPackSavepoint, entryName);
    execute(db, std::string("RELEASE ") + kPackSavepoint, entryName);
    return false;
}

} // namespace

std::string GameSettings::_copyZipFileTo(Orvane::ZipArchiveReader& zip, std::string entryName, std::string folder)
{
    const std::string path = folder + entryName;
    std::string bytes;
    if (!readEntry(zip, entryName, bytes) || !installFile(path, bytes, false)) return std::string();
    return path;
}

int GameSettings::applyContentPack(const std::string& zipPath)
{
    Orvane::ZipArchiveReader zip(zipPath);
    int installed = 0;
    for (const std::string& name : zip.getFilenames()) {
        if (isMacMetadata(name)) continue;
        const Destination destination = destinationFor(Orvane::StringHelper::getExtension(name));
        if (destination.kind == EntryKind::Ignored) continue;
        if (!SafePath::isConfinedRelativePath(name)) {
            std::printf("ERROR! content pack entry {%s} is not a plain relative path; refused\n", name.c_str());
            continue;
        }

        const std::string folder = UserStoreBasePath + destination.folder;
        bool done = false;
        switch (destination.kind) {
        case EntryKind::Copied:
            done = !_copyZipFileTo(zip, name, folder).empty();
            break;
        case EntryKind::Skin: {
            std::string bytes;
            done = readEntry(zip, name, bytes) && installFile(folder + name, bytes, true);
            break;
        }
        case EntryKind::Script: {
            // Loaded as texts only: text-table cells are never used as formats.
            const std::string path = _copyZipFileTo(zip, name, folder);
            if (!path.empty()) {
                std::vector<Orvane::Language> languages;
                Orvane::TextManager::getAvailableLanguages(languages);
                done = Orvane::TextManager::loadScriptFromTSV(path, languages);
            }
            break;
        }
        case EntryKind::SQL: {
            std::string sql;
            done = readEntry(zip, name, sql) && runPackSQL(sql, name);
            break;
        }
        case EntryKind::Ignored:
            break;
        }
        if (done) {
            ++installed;
        } else {
            std::printf("ERROR! content pack entry {%s} was not installed\n", name.c_str());
        }
    }
    return installed;
}

int GameSettings::applyCustomSoundPack(const std::string& zipPath)
{
    Orvane::ZipArchiveReader zip(zipPath);
    int installed = 0;
    for (const std::string& name : zip.getFilenames()) {
        if (isMacMetadata(name) || Orvane::StringHelper::getExtension(name) != ".wav") continue;
        std::printf(" --> testing WAV file [%s] for a match...", name.c_str());
        bool matched = false;
        for (int i = 0; i < 9 && !matched; ++i) {
            for (int n = 0; n < QuivoConstant::CustomSoundVariationCount[i] && !matched; ++n) {
                if (name != QuivoConstant::CustomSoundFilenames[i] + std::to_string(n) + ".wav") continue;
                matched = true;
                std::printf("match with [%s]!", name.c_str());
                // Only exact top-level names match, so the name is a plain file name.
                if (_copyZipFileTo(zip, name, UserStoreBasePath + "/CustomSounds/").empty()) {
                    std::printf(" not installed");
                    break;
                }
                setCustomizableSoundSetting(QuivoConstant::CustomizableSounds[i], true);
                loadCustomizableSounds(i);
                ++installed;
            }
        }
        std::printf("\n");
    }
    if (installed > 0) saveSettings();
    return installed;
}

bool GameSettings::addCarMaterial(const void* data, unsigned int size, std::string name, bool editable, bool select)
{
    if (!SafePath::isPlainFileName(name)) {
        std::printf("ERROR! {%s} is not a plain file name; the skin is not stored\n", name.c_str());
        return false;
    }
    if (data == nullptr || size == 0 || size > MaxPackEntrySize) {
        std::printf("ERROR! the skin {%s} has no usable data; not stored\n", name.c_str());
        return false;
    }
    const std::string path = UserStoreBasePath + "/Materials/" + name;
    const std::string bytes(static_cast<const char*>(data), size);
    if (!installFile(path, bytes, true)) {
        std::printf("ERROR! the skin {%s} was not stored\n", path.c_str());
        return false;
    }

    using QuivoConstant::CarMaterialInfoFieldNames;
    // Filename, BuiltIn, Hidden, CreationDate, Editable
    SQLStatement st(Database, "INSERT OR IGNORE INTO CarMaterialInfo ( " + CarMaterialInfoFieldNames[2] + ", " +
                                  CarMaterialInfoFieldNames[0] + ", " + CarMaterialInfoFieldNames[1] + ", " +
                                  CarMaterialInfoFieldNames[4] + ", " + CarMaterialInfoFieldNames[3] +
                                  ") VALUES ( 0, ?, 0, ?, CURRENT_TIMESTAMP)",
                    name, editable ? 1 : 0);
    bool recorded = false;
    if (st.isPrepared()) {
        recorded = st.run();
        std::printf("result [%d]\n", st.getLastResult());
    } else {
        st.printError();
    }

    if (select) {
        SelectedMaterial = MaterialInfo(name, false, editable);
        if (sCarChooserMaker) {
            Orvane::ScreenManager::prepPopAllScreens();
            Orvane::ScreenManager::prepPushScreen(sCarChooserMaker());
            Orvane::ScreenManager::flushPrepScreens();
        }
    }
    return recorded;
}

void GameSettings::setCarChooserMaker(std::function<Orvane::GameScreen*()> maker)
{
    sCarChooserMaker = std::move(maker);
}

} // namespace Plonko
