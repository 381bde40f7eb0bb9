#pragma once

#include <fstream>
#include <string>

namespace Orvane {

// A file the player owns, replaced whole or not at all: the bytes go to
// "<path>.tmp", and commit() flushes, syncs and closes it, renames it over the
// path and syncs the folder so the rename lasts. A file that is not committed
// (an exception ended the save) is removed and the old file stays as it was.
// Every file the player owns is written through this class (or
// FileHelper::replaceWholeFile, which uses it).
//
//     BinaryOutputFile file(path);
//     BinaryWriter writer(file.stream());   // throws when the file did not open
//     ...
//     file.commit();                        // throws when any byte did not reach the disk
class BinaryOutputFile {
public:
    explicit BinaryOutputFile(const std::string& path);
    ~BinaryOutputFile();

    BinaryOutputFile(const BinaryOutputFile&) = delete;
    BinaryOutputFile& operator=(const BinaryOutputFile&) = delete;

    // Binary, truncated. Not open when the temporary file could not be created;
    // a BinaryWriter on it then throws at its first write.
    std::ofstream& stream() { return mStream; }
    bool isOpen() const { return mStream.is_open(); }

    // Throws ArchiveException OUTPUT_STREAM_ERROR, naming the path, when
    // anything failed; the old file is then kept. At most once.
    void commit();
    // The first half of commit(): every byte on the disk in the temporary
    // file, which is not renamed yet. Lets files that belong together be
    // written whole before any of them is published. Throws as commit() does.
    void prepare();

    const std::string& getPath() const { return mPath; }
    const std::string& getTemporaryPath() const { return mTemporaryPath; }

private:
    std::string mPath;
    std::string mTemporaryPath;
    std::ofstream mStream;
    bool mPrepared = false;
    bool mCommitted = false;
};

} // namespace Orvane
