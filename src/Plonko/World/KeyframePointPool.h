#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace Plonko {

// The point lists of one recording's keyframes: blocks of one size (a
// keyframe's points), made when the recording is set up for the keyframes
// it expects and used again when keyframes are cut, so that recording does
// not touch the heap every frame. Past that it grows by as many blocks again
// (logged); a request of another size goes to the heap.
class KeyframePointPool : public std::pmr::memory_resource {
public:
    KeyframePointPool(std::size_t blockBytes, std::size_t blocks);
    KeyframePointPool(const KeyframePointPool&) = delete;
    KeyframePointPool& operator=(const KeyframePointPool&) = delete;

    std::size_t blockCount() const { return mBlockCount; }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    bool _isBlock(std::size_t bytes, std::size_t alignment) const;
    void _addArena(std::size_t blocks);

    struct FreeBlock {
        FreeBlock* next;
    };
    std::size_t mBlockBytes;
    std::size_t mBlockCount = 0;
    std::vector<std::unique_ptr<std::byte[]>> mArenas;
    FreeBlock* mFree = nullptr;        // blocks given back
    std::byte* mFresh = nullptr;       // the newest arena's first block never handed out
    std::size_t mFreshLeft = 0;        // blocks from there to the arena's end
};

} // namespace Plonko
