/*
 * Builds the text of archive errors and recovers the system error number from a caught exception.
 */
#include "Orvane/IO/ArchiveException.h"

#include <cstring>

namespace Orvane {

namespace {

// A free function, so the text is ready for the runtime_error base, which is constructed before
// the members.
std::string composeMessage(ArchiveException::Code code, const std::string& detail, int systemError)
{
    std::string message = ArchiveException::codeText(code);
    if (!detail.empty()) message += " - " + detail;
    if (systemError != 0) message += std::string(": ") + std::strerror(systemError);
    return message;
}

} // namespace

ArchiveException::ArchiveException(Code code, const std::string& detail, int systemError)
    : std::runtime_error(composeMessage(code, detail, systemError)), mCode(code), mSystemError(systemError)
{
}

int ArchiveException::systemErrorOf(const std::exception& e)
{
    // The pointer form of the cast yields null for other exception types, where a reference cast
    // would throw.
    const auto* archive = dynamic_cast<const ArchiveException*>(&e);
    return archive != nullptr ? archive->getSystemError() : 0;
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
    // Reached only by a value outside the enumerators, so the result is never null.
    return "archive error";
}

} // namespace Orvane
