#include "Plonko/DatabaseCompanions.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

const char* const kJournal = "-journal";
const char* const kWal = "-wal";

// What every rollback journal header SQLite finishes begins with.
const unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// A write-ahead log SQLite writes begins with one of these (big-endian), or
// is empty.
const unsigned char kWalMagic[2][4] = {{0x37, 0x7f, 0x06, 0x82}, {0x37, 0x7f, 0x06, 0x83}};
// SQLite's shared memory beside a write-ahead log is whole regions of this
// size, or the 3 bytes its first connection cuts it to, or empty.
constexpr off_t kSharedMemoryRegion = 32768;
// What every database file begins with, its closing NUL included.
const char kDatabaseMagic[16] = "SQLite format 3";
constexpr std::size_t kDatabaseHeader = 100;

// A journal header's fields (big-endian words after the magic): the page
// records that follow it (all to the end of the file for kAllRecords), the
// checksums' starting value, the database's size in pages before the write,
// the sector size (the header takes a whole sector) and the page size.
constexpr std::size_t kRecordsAt = 8;
constexpr std::size_t kNonceAt = 12;
constexpr std::size_t kOriginalSizeAt = 16;
constexpr std::size_t kSectorSizeAt = 20;
constexpr std::size_t kPageSizeAt = 24;
constexpr std::size_t kJournalHeaderFields = 28;
constexpr std::uint32_t kAllRecords = 0xffffffff;
// The bounds SQLite holds a journal header's sizes to; a page record is its
// page number, the page and a checksum.
constexpr std::uint32_t kLeastPageSize = 512;
constexpr std::uint32_t kLargestPageSize = 65536;
constexpr std::uint32_t kLeastSectorSize = 32;
constexpr std::uint32_t kLargestSectorSize = 65536;
// The least header sector SQLite's unix layer writes a journal with (512
// even where the disk's sector is smaller): the bytes of it past the fields
// are zeros.
constexpr std::size_t kLeastJournalSector = 512;
// Where SQLite's locks on a database file lie: the byte past the pending
// byte is held by the one writer from its first write until its journal is
// done with. The page the pending byte lies in is never journaled.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool isPowerOfTwo(std::uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

bool allZero(const unsigned char* from, const unsigned char* to)
{
    return std::all_of(from, to, [](unsigned char b) { return b == 0; });
}

// The bytes at the offset, all of them: false when the file holds fewer.
bool readAt(int fd, unsigned char* into, std::size_t size, off_t at)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// What the database file's header says, read as SQLite reads it.
struct DatabaseHeader {
    bool opened = false;
    off_t size = 0;
    bool readable = false;  // the file holds a database header
    std::uint32_t pageSize = 0;
    std::uint32_t changeCounter = 0;  // bumped by every write that commits
    bool keepsLog = false;            // its read version is the write-ahead log's
    unsigned char bytes[kDatabaseHeader] = {};
};

DatabaseHeader headerOf(const std::string& database)
{
    DatabaseHeader header;
    const int fd = Orvane::FileHelper::openRegularFile(database);
    if (fd < 0) return header;
    struct stat st {};
    header.opened = ::fstat(fd, &st) == 0;
    header.size = st.st_size;
    header.readable = readAt(fd, header.bytes, sizeof(header.bytes), 0) &&
                      std::memcmp(header.bytes, kDatabaseMagic, sizeof(kDatabaseMagic)) == 0;
    ::close(fd);
    if (!header.readable) return header;
    const std::uint32_t size = (std::uint32_t{header.bytes[16]} << 8) | header.bytes[17];
    header.pageSize = size == 1 ? kLargestPageSize : size;
    header.changeCounter = bigEndian32(header.bytes + 24);
    header.keepsLog = header.bytes[19] == 2;
    header.readable = header.pageSize >= kLeastPageSize && isPowerOfTwo(header.pageSize);
    return header;
}

// Whether another program holds the database's write lock: its journal is
// live, the write under way, and SQLite leaves it alone. Only asked while no
// connection of the game holds a lock on the file (before a connection's
// first read), since closing any descriptor of a file lets go of every
// lock the process holds on it.
bool writerHolds(const std::string& database)
{
    const int fd = Orvane::FileHelper::openRegularFile(database);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Why a journal to roll back cannot be: SQLite writes the pages back into
// the database, syncs the journal it opens to write, and deletes it.
// "" when it can, judged with the rights the game opens files with.
std::string whyNoRollback(const std::string& database, const std::string& journal)
{
    const auto refused = [](const std::string& what, int mode, const std::string& named) {
        if (::faccessat(AT_FDCWD, what.c_str(), mode, AT_EACCESS) == 0) return std::string();
        return named + " cannot be written: " + std::strerror(errno);
    };
    std::string why = refused(journal, W_OK, journal);
    if (why.empty()) why = refused(database, W_OK, database);
    if (why.empty()) why = refused(folderOf(journal), W_OK | X_OK, "the folder " + folderOf(journal));
    return why;
}

// SQLite's checksum of a journaled page: the header's starting value and
// every 200th byte, from the end.
std::uint32_t pageChecksum(std::uint32_t nonce, const std::vector<unsigned char>& page)
{
    std::uint32_t sum = nonce;
    for (long i = static_cast<long>(page.size()) - 200; i > 0; i -= 200) sum += page[static_cast<std::size_t>(i)];
    return sum;
}

// What the journal's first page says of the database it came from, against
// this one: "" when it may be this database's. A write commits by bumping
// the change counter on the first page, journaled first; the database then
// holds either the first page as it was (the counter the journal holds) or
// the committing one (one more).
std::string firstPageDiffers(const std::vector<unsigned char>& page, const DatabaseHeader& database)
{
    if (std::memcmp(page.data(), kDatabaseMagic, sizeof(kDatabaseMagic)) != 0) {
        return "its first page is no database's first page";
    }
    if (page[16] != database.bytes[16] || page[17] != database.bytes[17]) {
        return "its first page names another page size";
    }
    const std::uint32_t journaled = bigEndian32(page.data() + 24);
    if (database.changeCounter == journaled || database.changeCounter == journaled + 1) return std::string();
    return "it was begun on a database written " + std::to_string(journaled) + " times, and this one was written " +
           std::to_string(database.changeCounter) + " times";
}

// Why the journal (whose first header is whole, its sizes valid: sector
// and page) is not this database's, as far as can be told by reading it
// as SQLite's pager plays one back: "" when it may be.
std::string anotherCopys(int fd, off_t size, std::uint32_t sector, std::uint32_t pageSize,
                         const DatabaseHeader& database)
{
    // A damaged header says nothing, and the journal may be what mends it.
    if (!database.readable) return std::string();
    if (pageSize == 0) pageSize = database.pageSize;  // as journals before SQLite 3.5.8 say
    if (pageSize != database.pageSize) {
        return "its pages are of " + std::to_string(pageSize) + " bytes, and the database's of " +
               std::to_string(database.pageSize);
    }
    const std::uint32_t lockPage = static_cast<std::uint32_t>(kPendingByte / pageSize) + 1;
    std::vector<unsigned char> page(pageSize);
    std::uint32_t originalSize = 0;
    off_t at = 0;
    for (bool first = true;; first = false) {
        // Each header starts a sector.
        if (at > 0) at = ((at - 1) / sector + 1) * sector;
        unsigned char header[kJournalHeaderFields];
        if (at + static_cast<off_t>(sector) > size || !readAt(fd, header, sizeof(header), at) ||
            std::memcmp(header, kJournalMagic, sizeof(kJournalMagic)) != 0) {
            return std::string();
        }
        std::uint32_t records = bigEndian32(header + kRecordsAt);
        const std::uint32_t nonce = bigEndian32(header + kNonceAt);
        if (first) {
            // The database is cut or grown to its size before the write,
            // first of all. A journal that holds no page to put back was
            // never synced, so the database was never written after it:
            // it still has that size.
            originalSize = bigEndian32(header + kOriginalSizeAt);
            const off_t pages = (database.size + pageSize - 1) / pageSize;
            if (records == 0 && pages != static_cast<off_t>(originalSize)) {
                return "it puts back no page, yet would make the database " + std::to_string(originalSize) +
                       " pages long, not " + std::to_string(pages);
            }
            if (records == kAllRecords) {
                records = static_cast<std::uint32_t>((size - sector) / (pageSize + 8));
            }
        }
        at += sector;
        for (std::uint32_t r = 0; r < records; ++r) {
            unsigned char number[4];
            unsigned char checksum[4];
            if (!readAt(fd, number, sizeof(number), at) || !readAt(fd, page.data(), page.size(), at + 4)) {
                return std::string();
            }
            const std::uint32_t pageNumber = bigEndian32(number);
            at += static_cast<off_t>(pageSize) + 8;
            // A record SQLite stops at, or skips as past the database's size.
            if (pageNumber == 0 || pageNumber == lockPage) return std::string();
            if (pageNumber > originalSize) continue;
            if (!readAt(fd, checksum, sizeof(checksum), at - 4) || pageChecksum(nonce, page) != bigEndian32(checksum)) {
                return std::string();
            }
            if (pageNumber == 1) return firstPageDiffers(page, database);
        }
    }
}

// A journal that SQLite's pager would take as one: its header as the pager
// writes it, or zeroed. A journal it is done with has its first fields
// zeroed (journal_mode PERSIST, or cut down to a size limit), one cut short
// before its first sync has the magic and the record count not written yet:
// both roll back nothing, and the rest of their header sector is zeros.
DatabaseCompanions::Verdict judgeJournal(const std::string& database, const DatabaseHeader& header,
                                         const std::string& path, int fd, off_t size)
{
    const DatabaseCompanions::Verdict ownFile;
    const DatabaseCompanions::Verdict noJournal{"a file that is no journal", ""};
    if (size == 0) return ownFile;
    unsigned char head[kLeastJournalSector] = {};
    const std::size_t got = static_cast<std::size_t>(std::min<off_t>(size, sizeof(head)));
    if (!readAt(fd, head, got, 0)) return {"", path + " beside it cannot be read: " + std::strerror(errno)};
    const std::uint32_t sector = got >= kJournalHeaderFields ? bigEndian32(head + kSectorSizeAt) : 0;
    const std::uint32_t pageSize = got >= kJournalHeaderFields ? bigEndian32(head + kPageSizeAt) : 0;
    const bool sizesValid = isPowerOfTwo(sector) && sector >= kLeastSectorSize && sector <= kLargestSectorSize &&
                            (pageSize == 0 || (isPowerOfTwo(pageSize) && pageSize >= kLeastPageSize &&
                                               pageSize <= kLargestPageSize));
    if (allZero(head, head + sizeof(kJournalMagic))) {
        const bool committed = allZero(head, head + std::min(got, kJournalHeaderFields));
        const bool unsynced = allZero(head, head + kNonceAt) && sizesValid;
        const std::size_t padding = unsynced ? std::min<std::size_t>(sector, got) : got;
        const bool padded = got <= kJournalHeaderFields || allZero(head + kJournalHeaderFields, head + padding);
        return (committed || unsynced) && padded ? ownFile : noJournal;
    }
    if (got < sizeof(kJournalMagic) || std::memcmp(head, kJournalMagic, sizeof(kJournalMagic)) != 0) return noJournal;
    // A header SQLite reads nothing of, and deletes.
    if (!sizesValid || size < static_cast<off_t>(sector)) {
        return {"a journal whose header is damaged or cut short", ""};
    }
    if (writerHolds(database)) return ownFile;
    // SQLite deletes it unread: the database it belonged to is gone.
    if (header.opened && header.size == 0) return {"a journal beside an empty database", ""};
    const std::string other = anotherCopys(fd, size, sector, pageSize, header);
    if (!other.empty()) return {"another copy's journal (" + other + ")", ""};
    const std::string why = whyNoRollback(database, path);
    if (!why.empty()) return {"", path + " beside it holds a write cut short, which cannot be rolled back: " + why};
    return ownFile;
}

} // namespace

const std::vector<std::string>& DatabaseCompanions::suffixes()
{
    static const std::vector<std::string> suffixes = {kJournal, kWal, "-shm"};
    return suffixes;
}

DatabaseCompanions::Verdict DatabaseCompanions::judge(const std::string& database, const std::string& suffix)
{
    const std::string path = database + suffix;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return {"a link", ""};
    if (S_ISDIR(st.st_mode)) return {"a folder", ""};
    if (!S_ISREG(st.st_mode)) return {"something that is no file", ""};
    const auto unreadable = [&path](int error) {
        return Verdict{"", path + " beside it cannot be read: " + std::strerror(error)};
    };
    // SQLite reads any log it finds into the database, whatever the
    // database's header says (and deletes one beside an empty one): beside
    // one that keeps none, whatever stands there is not its own.
    const DatabaseHeader header = headerOf(database);
    const bool keepsNoLog = (header.opened && header.size == 0) || (header.readable && !header.keepsLog);
    // Judged with the rights the game opens files with.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
        if (suffix == kWal && keepsNoLog) {
            return {"a file the game may not read, beside a database that keeps no write-ahead log", ""};
        }
        return unreadable(errno);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return unreadable(errno);
    Verdict verdict;
    if (suffix == kJournal) {
        verdict = judgeJournal(database, header, path, fd, st.st_size);
    } else if (suffix == kWal) {
        unsigned char head[4] = {};
        const bool logged = st.st_size == 0 || (readAt(fd, head, sizeof(head), 0) &&
                                                (std::memcmp(head, kWalMagic[0], sizeof(head)) == 0 ||
                                                 std::memcmp(head, kWalMagic[1], sizeof(head)) == 0));
        if (!logged) {
            verdict = {"a file that is no write-ahead log", ""};
        } else if (keepsNoLog) {
            verdict = {"a write-ahead log, beside a database that keeps none", ""};
        }
    } else if (st.st_size != 0 && st.st_size != 3 && st.st_size % kSharedMemoryRegion != 0) {
        verdict = {"a file that is no shared memory of a write-ahead log", ""};
    }
    ::close(fd);
    return verdict;
}

bool DatabaseCompanions::keepAsideStrangers(const std::string& database, std::string& why)
{
    // A database in memory has none.
    if (database.empty()) return true;
    for (const std::string& suffix : suffixes()) {
        const std::string companion = database + suffix;
        const Verdict at = judge(database, suffix);
        // The shared memory is read only beside a write-ahead log.
        if (!at.refusal.empty() &&
            (suffix != "-shm" || Orvane::FileHelper::entryExists(database + kWal))) {
            why = at.refusal;
            Orvane::Log::errorf("the progress database {%s} is left as it is: %s", database.c_str(), why.c_str());
            return false;
        }
        if (at.stranger.empty()) continue;
        const std::string kept = Orvane::FileHelper::moveAside(companion);
        if (kept.empty()) {
            why = companion + " (" + at.stranger + ") stands where the database's own file goes and cannot be moved";
            Orvane::Log::errorf("{%s} is %s, not the database's own; it cannot be moved aside", companion.c_str(),
                                at.stranger.c_str());
            return false;
        }
        Orvane::Log::warningf("{%s} is %s, not the database's own; it is kept as {%s}", companion.c_str(),
                              at.stranger.c_str(), kept.c_str());
    }
    return true;
}

} // namespace Plonko
