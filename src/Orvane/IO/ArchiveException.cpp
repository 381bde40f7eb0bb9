#include "Orvane/IO/ArchiveException.h"

namespace Orvane {

namespace {

std::string composeMessage(ArchiveException::Code code, const std::string& detail)
{
    std::string message = ArchiveException::codeText(code);
    if (!detail.empty()) message += " - " + detail;
    return message;
}

} // namespace

ArchiveException::ArchiveException(Code code, const std::string& detail)
    : std::runtime_error(composeMessage(code, detail)), mCode(code)
{
}

const char* ArchiveException::codeText(Code code)
{
    switch (code) {
    case INVALID_SIGNATURE: return "invalid signature";
    case UNSUPPORTED_VERSION: return "unsupported version";
    case INCOMPATIBLE_NATIVE_FORMAT: return "incompatible native format";
    case INPUT_STREAM_ERROR: return "input stream error";
    case OUTPUT_STREAM_ERROR: return "output stream error";
    }
    return "archive error";
}

} // namespace Orvane
