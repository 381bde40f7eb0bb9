/*
 * Keeps written bytes in one vector that serves as put area and get area at once, each with its
 * own position. The standard stream calls reach Buffer through its overrides: writes that need
 * room go to xsputn and _grow, reads that run out go to underflow. Characters can also be stored
 * straight through the put pointer without any override running, so mEnd may lag behind; _noteEnd
 * catches it up before the end is used or the put position is moved.
 */
#include "Orvane/IO/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Orvane/IO/Log.h"

namespace Orvane {

// The base is built before mBuffer exists, so it starts with no buffer; rdbuf then attaches it and
// clears the bad state that a null buffer sets.
MemoryStream::MemoryStream(std::size_t capacity) : std::iostream(nullptr)
{
    rdbuf(&mBuffer);
    mBuffer.reserve(capacity);
}

void MemoryStream::reset()
{
    mBuffer.reset();
    // Without this, an end-of-file flag from earlier reading would make the next reads fail.
    clear();
}

std::string MemoryStream::str() const { return std::string(mBuffer.data(), mBuffer.size()); }

void MemoryStream::Buffer::reserve(std::size_t capacity)
{
    if (capacity <= mBytes.size()) return;
    // Resizing may move the bytes, so both positions are taken as offsets first and set again on
    // the new storage.
    _noteEnd();
    const std::size_t put = pptr() != nullptr ? static_cast<std::size_t>(pptr() - pbase()) : 0;
    const std::size_t get = gptr() != nullptr ? static_cast<std::size_t>(gptr() - eback()) : 0;
    mBytes.resize(capacity);
    char* base = mBytes.data();
    setp(base, base + mBytes.size());
    pbump(static_cast<int>(put));
    setg(base, base + get, base + mEnd);
}

void MemoryStream::Buffer::reset()
{
    // The put pointer goes back to the start too; left where it was, the next _noteEnd would bring
    // the old size back.
    mEnd = 0;
    char* base = mBytes.data();
    setp(base, base + mBytes.size());
    setg(base, base, base);
}

std::size_t MemoryStream::Buffer::size() const
{
    _noteEnd();
    return mEnd;
}

void MemoryStream::Buffer::_noteEnd() const
{
    // The maximum keeps the end after a seek back: with 10 bytes written, seeking to 4 and writing
    // 2 leaves the put position at 6 and mEnd at 10.
    if (pptr() != nullptr) mEnd = std::max(mEnd, static_cast<std::size_t>(pptr() - pbase()));
}

void MemoryStream::Buffer::_grow(std::size_t need)
{
    const std::size_t old = mBytes.size();
    // Doubling keeps repeated small writes from resizing each time: 300 bytes needing 301 become
    // 600, while 100 needing 101 become 256.
    reserve(std::max({need, 2 * old, std::size_t(256)}));
    // A stream sized at load that grows while playing was sized too small.
    if (old != 0) Log::infof("MemoryStream: grew from %zu to %zu bytes", old, mBytes.size());
}

MemoryStream::Buffer::int_type MemoryStream::Buffer::overflow(int_type ch)
{
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize MemoryStream::Buffer::xsputn(const char* s, std::streamsize n)
{
    if (n <= 0) return 0;
    const std::size_t count = static_cast<std::size_t>(n);
    const std::size_t at = pptr() != nullptr ? static_cast<std::size_t>(pptr() - pbase()) : 0;
    if (at + count > mBytes.size()) _grow(at + count);
    // pptr() is read after _grow, which may have moved the storage.
    std::memcpy(pptr(), s, count);
    pbump(static_cast<int>(count));
    _noteEnd();
    return n;
}

MemoryStream::Buffer::int_type MemoryStream::Buffer::underflow()
{
    _noteEnd();
    char* base = mBytes.data();
    const std::size_t get = gptr() != nullptr ? static_cast<std::size_t>(gptr() - eback()) : 0;
    // The get area ends where the data ended when it was last set; this extends it over bytes
    // written since, without consuming one.
    setg(base, base + get, base + mEnd);
    return get < mEnd ? traits_type::to_int_type(base[get]) : traits_type::eof();
}

MemoryStream::Buffer::pos_type MemoryStream::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                             std::ios_base::openmode which)
{
    _noteEnd();
    const bool in = (which & std::ios_base::in) != 0;
    const bool out = (which & std::ios_base::out) != 0;
    if (!in && !out) return pos_type(off_type(-1));
    off_type from = 0;
    if (dir == std::ios_base::end) {
        from = static_cast<off_type>(mEnd);
    } else if (dir == std::ios_base::cur) {
        // Both at once is ambiguous from the current position.
        if (in && out) return pos_type(off_type(-1));
        from = in ? (gptr() != nullptr ? gptr() - eback() : 0) : (pptr() != nullptr ? pptr() - pbase() : 0);
    }
    const off_type to = from + off;
    // Positions from 0 to mEnd inclusive are valid. With 10 bytes written, -4 from the end gives
    // 6, and 11 fails with both positions unmoved.
    if (to < 0 || to > static_cast<off_type>(mEnd)) return pos_type(off_type(-1));
    char* base = mBytes.data();
    if (in) setg(base, base + to, base + mEnd);
    if (out) {
        // setp puts the position back at the start, so pbump moves it on to the target.
        setp(base, base + mBytes.size());
        pbump(static_cast<int>(to));
    }
    return pos_type(to);
}

MemoryStream::Buffer::pos_type MemoryStream::Buffer::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

} // namespace Orvane
