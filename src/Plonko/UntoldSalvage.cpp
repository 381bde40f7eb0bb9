/*
 * Keeps a small binary note under one fixed name in a folder and ties it to one particular
 * database file. Writing stamps the note with the database's device and inode; reading takes both
 * again from the file now at that path and hands the note out when they agree, otherwise removes
 * it. Writer and reader share one field order: version, four identity words, keptAs,
 * nothingCarried, row count, rows. Failures come back as false or as no note.
 */
#include "Plonko/UntoldSalvage.h"

#include <cstdint>
#include <exception>
#include <sstream>

#include <sys/stat.h>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

// Raise this with any change to the fields or their order: read wants an exact match, and a note
// of another version is removed like an unreadable one.
constexpr std::uint32_t kNoteVersion = 1;
// Far above any note: a path and a few table names.
constexpr std::uint64_t kLargestNote = 1024 * 1024;

std::string pathIn(const std::string& folder)
{
    return folder + "/" + UntoldSalvage::fileName();
}

// A file's device and inode, as two words each.
struct FileIdentity {
    std::uint32_t words[4] = {};
    bool operator==(const FileIdentity& other) const
    {
        for (int i = 0; i < 4; ++i) {
            if (words[i] != other.words[i]) return false;
        }
        return true;
    }
};

// Uses stat, so a link is followed and the identity is that of its target. On failure the output
// is left untouched.
bool identityOf(const std::string& path, FileIdentity& identity)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    const std::uint64_t device = st.st_dev;
    const std::uint64_t inode = st.st_ino;
    identity.words[0] = static_cast<std::uint32_t>(device >> 32);
    identity.words[1] = static_cast<std::uint32_t>(device);
    // The high half goes first: an inode of 0x100000002 becomes words[2] = 1 and words[3] = 2.
    identity.words[2] = static_cast<std::uint32_t>(inode >> 32);
    identity.words[3] = static_cast<std::uint32_t>(inode);
    return true;
}

} // namespace

const char* UntoldSalvage::fileName()
{
    return "progress-salvage.untold";
}

bool UntoldSalvage::write(const std::string& folder, const std::string& database) const
{
    const std::string path = pathIn(folder);
    FileIdentity identity;
    // Taken before the note is opened, so a database that cannot be examined leaves an earlier
    // note as it was.
    if (!identityOf(database, identity)) {
        Orvane::Log::errorf("the new progress database {%s} cannot be named in {%s}", database.c_str(), path.c_str());
        return false;
    }
    try {
        Orvane::BinaryOutputFile file(path, Orvane::BinaryOutputFile::OwnName{});
        Orvane::BinaryWriter writer(file.stream());
        writer.Write(kNoteVersion);
        for (const std::uint32_t word : identity.words) writer.Write(word);
        writer.Write(keptAs);
        writer.Write(nothingCarried);
        writer.Write(static_cast<std::int32_t>(lost.size()));
        for (const GameSettings::LostRows& rows : lost) {
            writer.Write(rows.table);
            writer.Write(rows.all);
        }
        file.commit();
        return true;
    } catch (const std::exception& e) {
        Orvane::Log::errorf("what the start has to tell of the new progress database could not be kept in {%s}: %s",
                            path.c_str(), e.what());
        return false;
    }
}

std::optional<UntoldSalvage> UntoldSalvage::read(const std::string& folder, const std::string& database)
{
    const std::string path = pathIn(folder);
    struct stat st {};
    // lstat looks at the entry itself, so a link at the note's name is no regular file and is left
    // alone, whatever it points to.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string bytes;
    UntoldSalvage note;
    FileIdentity written;
    bool read = false;
    if (Orvane::FileHelper::readWholeFile(path, bytes, kLargestNote)) {
        try {
            std::istringstream in(bytes);
            Orvane::BinaryReader reader(in);
            std::uint32_t version = 0;
            reader.Read(version);
            if (version == kNoteVersion) {
                for (std::uint32_t& word : written.words) reader.Read(word);
                reader.Read(note.keptAs);
                reader.Read(note.nothingCarried);
                const std::int32_t count = reader.ReadCount(5);
                for (std::int32_t i = 0; i < count; ++i) {
                    GameSettings::LostRows rows;
                    reader.Read(rows.table);
                    reader.Read(rows.all);
                    note.lost.push_back(rows);
                }
                // Set after the last row, so an exception midway or another version leaves it
                // false and the note is removed below.
                read = true;
            }
        } catch (const std::exception&) {
            read = false;
        }
    }
    FileIdentity now;
    if (read && identityOf(database, now) && now == written) return note;
    Orvane::Log::infof("removing {%s}: %s", path.c_str(),
                       read ? "the progress database it was written of was never put in place, or is gone"
                            : "it cannot be read");
    remove(folder);
    return std::nullopt;
}

void UntoldSalvage::remove(const std::string& folder)
{
    const std::string path = pathIn(folder);
    // Asking first keeps a missing note from being logged as a failed removal.
    if (Orvane::FileHelper::entryExists(path) && !Orvane::FileHelper::freeOwnName(path)) {
        Orvane::Log::errorf("{%s} could not be removed", path.c_str());
    }
}

} // namespace Plonko
