// Flipbooks: the frame list over a grid of tiles, played through.
#include "FuzzSupport.h"
#include "Orvane/Graphics/Flipbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (!FuzzSupport::ensureGL()) return 0;
    try {
        Orvane::Flipbook book(FuzzSupport::writeInput(data, size, "in.flipbook"));
        for (int i = 0; i < 8; ++i) book.update(0.1f);
    } catch (const std::exception&) {
    }
    return 0;
}
