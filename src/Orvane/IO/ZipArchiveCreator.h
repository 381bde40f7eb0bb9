#pragma once

#include <string>

namespace Orvane {

// Makes a new zip archive (a ghost package) and adds whole files to it,
// deflated. Any file at the path is replaced. Reports are printed lines and
// results; nothing throws.
class ZipArchiveCreator {
public:
    // The comment every archive we make carries.
    static const char* const ArchiveComment; // "created by ZipArchiveCreator"

    explicit ZipArchiveCreator(const std::string& path);
    // Closes the archive when close() was not called; its result is then lost.
    ~ZipArchiveCreator();

    ZipArchiveCreator(const ZipArchiveCreator&) = delete;
    ZipArchiveCreator& operator=(const ZipArchiveCreator&) = delete;

    bool isOpen() const { return mArchive != nullptr; }

    // Stores the file at `path` as member `nameInZip`. False when the archive
    // is not open, the file cannot be read, or any step of the write fails
    // (the archive is then not worth sending).
    bool addFileToZip(const std::string& path, const std::string& nameInZip);

    // Writes the archive's directory and comment and closes it; true when the
    // archive is complete on disk and no member was left half-written by a
    // failed add. Call it before using the archive.
    bool close();

private:
    void* mArchive = nullptr;
    bool mFailed = false;
};

} // namespace Orvane
