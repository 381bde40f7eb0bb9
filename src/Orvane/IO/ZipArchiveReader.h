#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Orvane {

// Lists the members of a zip archive (content packs, sound packs, ghost
// packages) and reads one member whole into the caller's buffer:
//
//     ZipArchiveReader zip(path);
//     for (const std::string& name : zip.getFilenames()) {
//         if (!zip.openFile(name)) continue;
//         std::vector<char> bytes(zip.getCurrentFileSize());
//         if (zip.readCurrentFile(bytes.data())) ...
//     }
//
// Archives come from outside: a member that is missing, larger than
// MaxMemberSize, or whose data does not match its size and checksum is an
// error, and a failed open leaves no member selected, so nothing stale is
// ever read. Member names are handed over as stored; a caller that makes
// paths from them has to confine them to its folder. Reports are printed
// lines; nothing throws.
class ZipArchiveReader {
public:
    // The largest uncompressed member we will read (64 MiB); packs and ghosts are far smaller.
    static constexpr std::size_t MaxMemberSize = 64u * 1024u * 1024u;

    explicit ZipArchiveReader(const std::string& path);
    ~ZipArchiveReader();

    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

    bool isOpen() const { return mArchive != nullptr; }

    // Member names in archive order, folder entries left out; empty when the
    // archive did not open. Deselects the current member.
    std::vector<std::string> getFilenames();

    // Selects the member with exactly this name (case counts). False, with a
    // printed line and no member selected, when there is none or it cannot be read.
    bool openFile(const std::string& name);

    // Uncompressed bytes of the selected member; 0 when none is selected.
    std::size_t getCurrentFileSize() const { return mCurrentSize; }

    // Reads the selected member whole into a buffer of getCurrentFileSize()
    // bytes. True only when every byte came and the checksum matched. The
    // member is deselected afterwards either way.
    bool readCurrentFile(void* buffer);

private:
    void _closeCurrentFile();

    void* mArchive = nullptr;
    bool mFileOpen = false;
    std::size_t mCurrentSize = 0;
    std::string mCurrentName;
};

} // namespace Orvane
