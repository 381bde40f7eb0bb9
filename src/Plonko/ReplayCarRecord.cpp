#include "Plonko/ReplayCarRecord.h"

#include <exception>
#include <sstream>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

// Far above any record the game writes (two file names, a level and a typed name).
const std::uint64_t kMaxRecordBytes = 64 * 1024;

} // namespace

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
