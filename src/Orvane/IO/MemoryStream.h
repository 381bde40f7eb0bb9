#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace Orvane {

// A binary stream in memory over one buffer of a known capacity, for the
// snapshots a level writes and reads again while it is played. Emptying it
// keeps the buffer, so a stream sized when the level loads does not touch
// the heap again. Writing past the capacity grows the buffer (logged) and
// never fails; reading stops at the last byte written.
class MemoryStream : public std::iostream {
public:
    explicit MemoryStream(std::size_t capacity = 0);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Room for at least capacity bytes; what is written stays.
    void reserve(std::size_t capacity) { mBuffer.reserve(capacity); }
    // Nothing written, the state good, both positions at the start; the buffer stays.
    void reset();
    std::size_t size() const { return mBuffer.size(); }
    std::size_t capacity() const { return mBuffer.capacity(); }
    // A copy of the bytes written.
    std::string str() const;

private:
    class Buffer : public std::streambuf {
    public:
        void reserve(std::size_t capacity);
        void reset();
        std::size_t size() const;
        std::size_t capacity() const { return mBytes.size(); }
        const char* data() const { return mBytes.data(); }

    protected:
        int_type overflow(int_type ch) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int_type underflow() override;
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    private:
        // The end of what is written so far, wherever the put position stands.
        void _noteEnd() const;
        // Grows the buffer to hold at least need bytes, logged.
        void _grow(std::size_t need);

        std::vector<char> mBytes;       // the whole capacity, sized rather than reserved
        mutable std::size_t mEnd = 0;   // bytes written
    };

    Buffer mBuffer;
};

} // namespace Orvane
