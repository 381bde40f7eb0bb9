#include "Plonko/World/KeyframePointPool.h"

#include <algorithm>
#include <new>

#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

// Every block is aligned for any point type and can hold the free-list link.
constexpr std::size_t kBlockAlign = alignof(std::max_align_t);

std::size_t roundedBlock(std::size_t bytes)
{
    const std::size_t size = std::max(bytes, sizeof(void*));
    return (size + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
}

} // namespace

KeyframePointPool::KeyframePointPool(std::size_t blockBytes, std::size_t blocks) : mBlockBytes(blockBytes)
{
    if (mBlockBytes != 0 && blocks != 0) _addArena(blocks);
}

bool KeyframePointPool::_isBlock(std::size_t bytes, std::size_t alignment) const
{
    return bytes != 0 && bytes == mBlockBytes && alignment <= kBlockAlign;
}

void KeyframePointPool::_addArena(std::size_t blocks)
{
    // Blocks are handed out from the new arena in address order as they are
    // first asked for: making the pool does not touch its memory.
    // Not zeroed either (new without make_unique's value-initialisation).
    mArenas.push_back(std::unique_ptr<std::byte[]>(new std::byte[roundedBlock(mBlockBytes) * blocks]));
    mFresh = mArenas.back().get();
    mFreshLeft = blocks;
    mBlockCount += blocks;
}

void* KeyframePointPool::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (!_isBlock(bytes, alignment)) return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    if (mFree != nullptr) {
        FreeBlock* block = mFree;
        mFree = block->next;
        return block;
    }
    if (mFreshLeft == 0) {
        const std::size_t more = std::max<std::size_t>(mBlockCount, 16);
        // The recording ran longer than the room made for it.
        Orvane::Log::infof("Replay: keyframe points outgrew %zu keyframes; room for %zu more", mBlockCount, more);
        _addArena(more);
    }
    std::byte* block = mFresh;
    mFresh += roundedBlock(mBlockBytes);
    --mFreshLeft;
    return block;
}

void KeyframePointPool::do_deallocate(void* p, std::size_t bytes, std::size_t alignment)
{
    if (!_isBlock(bytes, alignment)) {
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
        return;
    }
    mFree = ::new (p) FreeBlock{mFree};
}

} // namespace Plonko
