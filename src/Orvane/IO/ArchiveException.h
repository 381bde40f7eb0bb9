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

    // what() is the code's text, followed by " - " and the detail when one is given.
    explicit ArchiveException(Code code, const std::string& detail = std::string());

    Code getCode() const { return mCode; }

    static const char* codeText(Code code);

private:
    Code mCode;
};

} // namespace Orvane
