/*
 * Keeps each untold save failure as an empty file whose name alone holds the file and the reason.
 * mark, unmark and marked build that name through the same nameOf, so nothing is ever parsed back:
 * marked tries every pairing of the two tables and looks for its file. isMark decides in all three
 * whether what stands at a name counts as a mark.
 */
#include "Plonko/SaveFailureMarks.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

using SavedFile = GameSettings::SavedFile;
using SaveFailure = GameSettings::SaveFailure;

// These two tables set the order marked() returns. A value missing from them could still be
// marked, but would not be found again or counted in longestName().
const SavedFile kFiles[] = {SavedFile::Progress, SavedFile::Settings, SavedFile::Replays, SavedFile::Suspend,
                            SavedFile::Ghost};
const SaveFailure kReasons[] = {SaveFailure::DiskFull, SaveFailure::Held, SaveFailure::CannotWrite};

std::string nameOf(const SaveFailureMarks::Failure& failure)
{
    // The starting words here and below are also the names for Progress and CannotWrite, whose
    // cases just break. A changed word would leave marks already on disk unfound.
    const char* file = "progress";
    switch (failure.first) {
    case SavedFile::Settings: file = "settings"; break;
    case SavedFile::Replays: file = "replays"; break;
    case SavedFile::Suspend: file = "suspend"; break;
    case SavedFile::Ghost: file = "ghost"; break;
    case SavedFile::Progress: break;
    }
    const char* why = "cannot-write";
    switch (failure.second) {
    case SaveFailure::DiskFull: why = "disk-full"; break;
    case SaveFailure::Held: why = "held"; break;
    case SaveFailure::CannotWrite: break;
    }
    return std::string("untold-") + file + "-" + why;
}

std::string markOf(const std::string& folder, const SaveFailureMarks::Failure& failure)
{
    return folder + "/" + nameOf(failure);
}

// Whether what stands at the path (not followed) is a mark: an empty regular file.
bool isMark(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

} // namespace

bool SaveFailureMarks::mark(const std::string& folder, const Failure& failure)
{
    const std::string path = markOf(folder, failure);
    // Nothing is written: a name of the folder's is all the mark needs. Made
    // afresh, so that nothing already there is opened: never through a link,
    // nor waiting on a FIFO at the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Kept at once, because the lstat in isMark may overwrite errno before the reason is logged.
    const int refusal = errno;
    if (refusal == EEXIST && isMark(path)) return true;
    if (refusal == EEXIST) {
        Orvane::Log::errorf("the failed save cannot be marked for the next start at {%s}: something of the player's "
                            "is there, and stays as it is",
                            path.c_str());
    } else {
        Orvane::Log::errorf("the failed save cannot be marked for the next start at {%s}: %s", path.c_str(),
                            std::strerror(refusal));
    }
    return false;
}

void SaveFailureMarks::unmark(const std::string& folder, const Failure& failure)
{
    const std::string path = markOf(folder, failure);
    // What the player keeps at the name stays.
    if (!isMark(path)) return;
    // ENOENT means the mark went after the check above, which is the result wanted, so it is not
    // logged.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        Orvane::Log::errorf("the told save failure's mark {%s} cannot be removed: %s", path.c_str(),
                            std::strerror(errno));
    }
}

std::vector<SaveFailureMarks::Failure> SaveFailureMarks::marked(const std::string& folder)
{
    std::vector<Failure> failures;
    for (const SavedFile file : kFiles) {
        for (const SaveFailure why : kReasons) {
            // Fifteen names are tried, with all reasons of one file before the next file. A
            // missing folder simply gives an empty list, since lstat fails for each name.
            if (isMark(markOf(folder, {file, why}))) failures.emplace_back(file, why);
        }
    }
    return failures;
}

std::string SaveFailureMarks::longestName()
{
    std::string longest;
    for (const SavedFile file : kFiles) {
        for (const SaveFailure why : kReasons) {
            const std::string name = nameOf({file, why});
            // Only a longer name replaces the one held, so the first of equals stays:
            // "untold-progress-cannot-write", with 28 characters, is kept over the settings name
            // of the same length.
            if (name.size() > longest.size()) longest = name;
        }
    }
    return longest;
}

} // namespace Plonko
