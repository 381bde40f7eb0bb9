#pragma once

#include <stdexcept>
#include <string>

namespace Orvane {

// Thrown by BinaryWriter and BinaryReader (and the files built on them) when a
// stream is not an archive of ours, or cannot give or take the bytes asked for.
class ArchiveException : public std::runtime_error {
public:
    enum Code {
        INVALID_SIGNATURE,
        UNSUPPORTED_VERSION,
        INCOMPATIBLE_NATIVE_FORMAT,
        INPUT_STREAM_ERROR,
        OUTPUT_STREAM_ERROR,
    };

    // what() is the code's text, followed by " - " and the detail when one is
    // given, and by the system's words for systemError when it is not 0.
    explicit ArchiveException(Code code, const std::string& detail = std::string(), int systemError = 0);

    Code getCode() const { return mCode; }
    // The errno of the system call that refused the bytes (ENOSPC: the disk
    // is full); 0 where no call was refused or none is known.
    int getSystemError() const { return mSystemError; }
    // The same for any exception: 0 for one that is no ArchiveException.
    static int systemErrorOf(const std::exception& e);

    static const char* codeText(Code code);

private:
    Code mCode;
    int mSystemError;
};

} // namespace Orvane
