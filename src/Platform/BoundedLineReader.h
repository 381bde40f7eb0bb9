#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

// Cuts a byte stream into lines of at most a given length. A longer line is
// dropped whole, up to and including its newline, without being held in
// memory; an unfinished line is kept until its newline comes.
class BoundedLineReader {
public:
    explicit BoundedLineReader(std::size_t maxLineBytes) : mMax(maxLineBytes) {}

    // Appends the lines the bytes complete (without their newlines).
    void feed(const char* data, std::size_t size, std::vector<std::string>& lines);
    // Lines dropped for their length so far.
    std::size_t droppedLines() const { return mDropped; }
    // Bytes of an unfinished line held now.
    std::size_t pendingBytes() const { return mPending.size(); }

private:
    std::size_t mMax;
    std::string mPending;
    bool mDiscarding = false;
    std::size_t mDropped = 0;
};

} // namespace Platform
