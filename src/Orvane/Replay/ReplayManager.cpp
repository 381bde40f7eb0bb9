#include "Orvane/Replay/ReplayManager.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Replay/ReplayableObject.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

const char* const kContainerTag = "RPLY";
// The most a record may build from one byte: a delta key of five bytes for a
// body of 255 points expands to a frame of about two kilobytes.
constexpr std::uint64_t kExpansionPerByte = 512;

} // namespace

bool ReplayManager::addReplayObject(ReplayableObject* object)
{
    if (object == nullptr || mTime != 0.0f) return false;
    mObjects.push_back(object);
    object->setReplayManager(this);
    return true;
}

bool ReplayManager::removeReplayObject(ReplayableObject* object)
{
    const auto found = std::find(mObjects.begin(), mObjects.end(), object);
    if (found == mObjects.end()) return false;
    mObjects.erase(found);
    if (object->getReplayManager() == this) object->setReplayManager(nullptr);
    return true;
}

void ReplayManager::addKeyframes(float dt)
{
    if (mMode != MODE_RECORD) return;
    for (ReplayableObject* object : mObjects) object->addKeyframe(mTime);
    mTime += dt;
    mLength = mTime;
}

void ReplayManager::playbackSetTime(float t)
{
    mMode = MODE_PLAYBACK;
    const float previous = mTime;
    if (t <= 0.0f) {
        mTime = 0.0f;
    } else if (t >= mLength) {
        mTime = mLength;
    } else {
        mTime = t;
    }
    for (ReplayableObject* object : mObjects) object->setTime(previous, t);
}

void ReplayManager::clearAllKeyframes()
{
    mTime = 0.0f;
    mLength = 0.0f;
    for (ReplayableObject* object : mObjects) object->clearKeyframes();
}

void ReplayManager::clearAllKeyframesAfter(float t)
{
    for (ReplayableObject* object : mObjects) object->clearKeyframesAfter(t);
    if (mTime < t) mTime = t;
    if (mLength > t) mLength = t;
}

void ReplayManager::reset()
{
    mObjects.clear();
    mTime = 0.0f;
    mLength = 0.0f;
}

void ReplayManager::saveToFile(std::string path)
{
    std::vector<ReplayableObject*> all = mObjects;
    saveToFileOnlyThese(all, path);
}

void ReplayManager::saveToFileOnlyThese(std::vector<ReplayableObject*>& objects, std::string path)
{
    BinaryOutputFile file(path);
    saveToStreamOnlyThese(objects, file.stream());
    file.commit();
}

void ReplayManager::saveToStreamOnlyThese(const std::vector<ReplayableObject*>& objects, std::ostream& out)
{
    BinaryWriter writer(out);
    writer.Write(kContainerTag);
    writer.Write(ContainerVersion);
    writer.Write(static_cast<std::int32_t>(objects.size()));
    for (ReplayableObject* object : objects) object->serializeToBinary(writer);
}

void ReplayManager::overwriteWithFileData(std::string path)
{
    // Read whole through FileHelper: a FIFO in the file's place is refused, not waited on.
    std::string bytes;
    if (!FileHelper::readWholeFile(path, bytes)) return;
    std::istringstream in(bytes);
    overwriteWithStreamData(in);
}

void ReplayManager::overwriteWithStreamData(std::istream& stream)
{
    if (stream.fail()) return;
    BinaryReader reader(stream);
    // A record expands its keys to whole frames: what it may build is bound
    // by the bytes it came from and by a fixed cap, whatever its counts say.
    const std::uint64_t left = reader.getBytesLeft();
    reader.setExpansionBudget(left < BinaryReader::kMaxExpansionBytes / kExpansionPerByte
                                  ? left * kExpansionPerByte
                                  : BinaryReader::kMaxExpansionBytes);
    if (reader.ReadString() != kContainerTag) return;
    unsigned char version = 0;
    reader.Read(version);
    if (version != ContainerVersion) return;

    std::int32_t count = 0;
    reader.Read(count);
    if (count != static_cast<std::int32_t>(mObjects.size())) {
        // A replay of other objects: nothing is loaded and nothing changes.
        Log::error("replay object count does not equal replay object count!");
        return;
    }
    const float oldTime = mTime;
    const float oldLength = mLength;
    mTime = 0.0f;
    mLength = 0.0f;

    // The records are read straight into the objects (only they know their
    // formats), so each object's current record is kept first and put back
    // if a later record breaks off: a failed load changes nothing.
    std::vector<std::string> saved;
    saved.reserve(mObjects.size());
    for (ReplayableObject* object : mObjects) {
        std::ostringstream copy(std::ios::binary);
        BinaryWriter writer(copy);
        object->serializeToBinary(writer);
        saved.push_back(copy.str());
    }
    try {
        _readRecords(reader);
    } catch (...) {
        for (std::size_t i = 0; i < mObjects.size(); ++i) {
            try {
                std::istringstream copy(saved[i], std::ios::binary);
                BinaryReader restore(copy);
                mObjects[i]->buildFromBinary(restore);
            } catch (const std::exception& e) {
                Log::errorf("replay object %d could not be restored after a failed load: %s",
                            static_cast<int>(i), e.what());
            }
        }
        mTime = oldTime;
        mLength = oldLength;
        throw;
    }
    mTime = mLength;
}

void ReplayManager::_readRecords(BinaryReader& reader)
{
    float length = 0.0f;
    for (ReplayableObject* object : mObjects) length = std::max(length, object->buildFromBinary(reader));
    mLength = length;
}

} // namespace Orvane
