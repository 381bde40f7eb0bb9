#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Orvane {

class BinaryReader;
class ReplayableObject;

// Records a run as keyframes and plays it back. The manager knows its objects
// only as ReplayableObjects (not owned; they must outlive their registration):
// it keeps their order, the clock and the mode, and writes and reads the
// replay container, which after the archive header holds the tag "RPLY", the
// version byte 1, the int32 object count and then each object's own record in
// registration order. A reader must register the same kinds of objects in the
// same order as the writer. The count check only catches another number of
// objects: a container of as many objects of other kinds is read into the
// wrong objects, and is refused (changing nothing) only when a record then
// fails to read.
//
// One thread at a time; a save may run on a worker thread.
class ReplayManager {
public:
    static constexpr int MODE_RECORD = 0;
    static constexpr int MODE_PLAYBACK = 1;
    static constexpr unsigned char ContainerVersion = 1;

    ReplayManager() = default;

    // Only while the time is exactly 0 (before recording has advanced).
    bool addReplayObject(ReplayableObject* object);
    // At any time: an owner that goes takes its objects out, so the manager
    // never calls a deleted one. False when the object was not registered.
    bool removeReplayObject(ReplayableObject* object);

    // Record mode only: every object takes a keyframe at the current time,
    // then the time advances by dt and the length follows it.
    void addKeyframes(float dt);

    // Switches to playback; the time becomes t limited to 0..length, while the
    // objects are told t as asked (they hold their ends outside their range).
    void playbackSetTime(float t);

    void clearAllKeyframes();
    // Cuts every record after t; the time rises to t and the length falls to t.
    void clearAllKeyframesAfter(float t);

    // Forgets every object; time and length 0; the mode stays.
    void reset();

    // Writes the container to a temporary file renamed over the path, so a
    // failed save keeps the old file. Throws ArchiveException
    // OUTPUT_STREAM_ERROR when the file cannot be written in full.
    void saveToFile(std::string path);
    void saveToFileOnlyThese(std::vector<ReplayableObject*>& objects, std::string path);
    // The same container into a stream (a copy the caller may write elsewhere).
    static void saveToStreamOnlyThese(const std::vector<ReplayableObject*>& objects, std::ostream& out);

    // A missing file, or anything but a regular file in its place, changes nothing.
    void overwriteWithFileData(std::string path);
    // Reads a container into the registered objects. Another tag or version
    // changes nothing; another object count is logged as an error and changes
    // nothing either (objects, time and length stay as they were, nothing is
    // thrown, and the caller is not told). A stream that is not an archive,
    // or whose records break off, throws the archive's exception and leaves
    // every object, the time and the length as they were.
    void overwriteWithStreamData(std::istream& stream);

    float getTime() const { return mTime; }
    float getLength() const { return mLength; }
    const std::vector<ReplayableObject*>& getReplayObjects() const { return mObjects; }

    // 0 record, 1 playback. The owner reads and sets it directly (after a
    // rewind it goes back to recording).
    int mMode = MODE_RECORD;

private:
    void _readRecords(BinaryReader& reader);

    std::vector<ReplayableObject*> mObjects;
    float mTime = 0.0f;   // seconds
    float mLength = 0.0f; // seconds
};

} // namespace Orvane
