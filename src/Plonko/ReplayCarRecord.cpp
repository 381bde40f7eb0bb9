#include "Plonko/ReplayCarRecord.h"

#include <exception>
#include <sstream>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Plonko/SafePath.h"

namespace Plonko {

namespace {

// Far above any record the game writes (two file names, a level and a typed name).
const std::uint64_t kMaxRecordBytes = 64 * 1024;

// The folders of the user folder the pictures that car records name lie in:
// a best-time ghost's and a saved replay's copy of its painted skin.
const char* const kPictureFolders[] = {"GhostReplays", "Replays"};

} // namespace

std::string ReplayCarRecord::picturePlace(const std::string& userFolder, const std::string& picture)
{
    const std::string inside = userFolder + "/";
    if (picture.compare(0, inside.size(), inside) != 0) return std::string();
    const std::string place = picture.substr(inside.size());
    return SafePath::isConfinedRelativePath(place) ? place : std::string();
}

std::string ReplayCarRecord::pictureIn(const std::string& userFolder, const std::string& recorded)
{
    std::string place = recorded;
    if (!recorded.empty() && recorded[0] == '/') {
        // A path of the folder as it lay when the record was written: the
        // picture's name and the folder of the user folder's that held it.
        const std::string::size_type name = recorded.rfind('/');
        const std::string::size_type folder = recorded.rfind('/', name - 1);
        place.clear();
        if (name != 0 && folder != std::string::npos) {
            const std::string held = recorded.substr(folder + 1, name - folder - 1);
            for (const char* known : kPictureFolders) {
                if (held == known) place = recorded.substr(folder + 1);
            }
        }
    }
    return !place.empty() && SafePath::isConfinedRelativePath(place) ? userFolder + "/" + place : std::string();
}

ReplayCarRecord ReplayCarRecord::defaultCar()
{
    ReplayCarRecord record;
    record.mCarFile = "8.car";
    record.mSkin = "car_classic.jpg";
    record.mBuiltIn = true;
    return record;
}

bool ReplayCarRecord::write(const std::string& path, int* systemError) const
{
    try {
        Orvane::BinaryOutputFile file(path);
        {
            Orvane::BinaryWriter writer(file.stream());
            writer.Write(mCarFile);
            writer.Write(mSkin);
            writer.Write(mBuiltIn);
            writer.Write(mLevelName);
            writer.Write(mReplayName);
        }
        file.commit();
    } catch (const std::exception& e) {
        Orvane::Log::errorf("The replay's car record could not be written: %s", e.what());
        if (systemError != nullptr) *systemError = Orvane::ArchiveException::systemErrorOf(e);
        return false;
    }
    return true;
}

bool ReplayCarRecord::read(const std::string& path)
{
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(path, bytes, kMaxRecordBytes)) return false;
    std::istringstream in(bytes);
    try {
        Orvane::BinaryReader reader(in);
        reader.Read(mCarFile);
        reader.Read(mSkin);
        reader.Read(mBuiltIn);
        mLevelName.clear();
        mReplayName.clear();
        if (reader.getBytesLeft() > 0) {
            reader.Read(mLevelName);
            reader.Read(mReplayName);
        }
    } catch (const std::exception& e) {
        Orvane::Log::warningf("the car record {%s} cannot be read: %s", path.c_str(), e.what());
        return false;
    }
    return true;
}

} // namespace Plonko
