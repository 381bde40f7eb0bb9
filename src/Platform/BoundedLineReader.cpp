/*
 * Splits incoming chunks at newlines, carrying an unfinished line over in mPending, or only the
 * mDiscarding flag once it is too long.
 */
#include "Platform/BoundedLineReader.h"

#include <cstring>

namespace Platform {

void BoundedLineReader::feed(const char* data, std::size_t size, std::vector<std::string>& lines)
{
    while (size > 0) {
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
        const std::size_t piece = newline != nullptr ? static_cast<std::size_t>(newline - data) : size;
        if (!mDiscarding) {
            // With mMax 4, "ab" and then "cde\n" make 2 + 3 = 5, so the line is dropped and
            // counted once.
            if (mPending.size() + piece > mMax) {
                mPending.clear();
                mDiscarding = true;
            } else {
                mPending.append(data, piece);
            }
        }
        if (newline == nullptr) return;
        if (mDiscarding) ++mDropped;
        else lines.push_back(std::move(mPending));
        // A moved-from string has unspecified contents.
        mPending.clear();
        mDiscarding = false;
        data += piece + 1;
        size -= piece + 1;
    }
}

} // namespace Platform
