#pragma once

#include <memory>

namespace Orvane {

// History of the last `capacity` values. Reads go through goBack(n), n pushes
// before the newest. A capacity of 0 (or less) keeps nothing: pushes are
// dropped, so no entry is ever written out of bounds.
template <typename T>
class RingBuffer {
public:
    RingBuffer() { setCapacity(5); }
    explicit RingBuffer(int capacity) { setCapacity(capacity); }

    RingBuffer(const RingBuffer& other) { *this = other; }
    RingBuffer& operator=(const RingBuffer& other)
    {
        if (this == &other) return *this;
        setCapacity(other.mCapacity);
        for (int i = 0; i < mCapacity; ++i) mEntries[i] = other.mEntries[i];
        mHead = other.mHead;
        mCount = other.mCount;
        return *this;
    }

    // Reallocates with n zero entries; the history is lost.
    void setCapacity(int n)
    {
        mCapacity = n > 0 ? n : 0;
        mEntries.reset(mCapacity > 0 ? new T[mCapacity]() : nullptr);
        mHead = 0;
        mCount = 0;
    }

    // Empties the history; the entries stay allocated as they were.
    void clear()
    {
        mHead = 0;
        mCount = 0;
    }

    void push(T value)
    {
        if (mCapacity <= 0) return;
        ++mHead;
        if (mHead >= mCapacity) mHead = 0;
        mEntries[mHead] = value;
        if (mCount < mCapacity) ++mCount;
    }

    // Requires 0 <= n < getCount(); callers check this.
    T goBack(int n) const
    {
        if (mCount <= 0) return T();
        int i = mHead - n;
        while (i < 0) i += mCount;
        return mEntries[i];
    }

    int getCapacity() const { return mCapacity; }
    int getCount() const { return mCount; }
    int getHead() const { return mHead; }

private:
    std::unique_ptr<T[]> mEntries;
    int mCapacity = 0;
    int mHead = 0;
    int mCount = 0;
};

} // namespace Orvane
