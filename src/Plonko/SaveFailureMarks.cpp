#include "Plonko/SaveFailureMarks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

using SavedFile = GameSettings::SavedFile;
using SaveFailure = GameSettings::SaveFailure;

const SavedFile kFiles[] = {SavedFile::Progress, SavedFile::Settings, SavedFile::Replays, SavedFile::Suspend};
const SaveFailure kReasons[] = {SaveFailure::DiskFull, SaveFailure::Held, SaveFailure::CannotWrite};

std::string markOf(const std::string& folder, const SaveFailureMarks::Failure& failure)
{
    const char* file = "progress";
    switch (failure.first) {
    case SavedFile::Settings: file = "settings"; break;
    case SavedFile::Replays: file = "replays"; break;
    case SavedFile::Suspend: file = "suspend"; break;
    case SavedFile::Progress: break;
    }
    const char* why = "cannot-write";
    switch (failure.second) {
    case SaveFailure::DiskFull: why = "disk-full"; break;
    case SaveFailure::Held: why = "held"; break;
    case SaveFailure::CannotWrite: break;
    }
    return folder + "/untold-" + file + "-" + why;
}

} // namespace

bool SaveFailureMarks::mark(const std::string& folder, const Failure& failure)
{
    const std::string path = markOf(folder, failure);
    // Nothing is written: a name of the folder's is all the mark needs. Never
    // through a link, nor waiting on a FIFO at the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        Orvane::Log::errorf("the failed save cannot be marked for the next start at {%s}: %s", path.c_str(),
                            std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

void SaveFailureMarks::unmark(const std::string& folder, const Failure& failure)
{
    const std::string path = markOf(folder, failure);
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
        Orvane::Log::errorf("the told save failure's mark {%s} cannot be removed: %s", path.c_str(),
                            std::strerror(errno));
    }
}

std::vector<SaveFailureMarks::Failure> SaveFailureMarks::marked(const std::string& folder)
{
    std::vector<Failure> failures;
    for (const SavedFile file : kFiles) {
        for (const SaveFailure why : kReasons) {
            struct stat st {};
            if (::lstat(markOf(folder, {file, why}).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                failures.emplace_back(file, why);
            }
        }
    }
    return failures;
}

} // namespace Plonko
