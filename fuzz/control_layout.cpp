// The control layout file ("layoutSinglePlayer.bin" and its siblings) the
// game screen reads when a level starts: the first byte picks the screen's
// size, the rest is the file. What it accepts must be in reach of the screen.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "FuzzSupport.h"
#include "Plonko/Screens/Screen_Game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (size == 0) return 0;
    static const Orvane::Vector2 sizes[] = {{480.0f, 320.0f}, {960.0f, 640.0f}, {1024.0f, 768.0f}, {0.0f, 0.0f}};
    const Orvane::Vector2 screen = sizes[data[0] % 4];
    std::istringstream in(FuzzSupport::text(data + 1, size - 1), std::ios::binary);
    std::vector<Plonko::Screen_Game::UIPosition> entries;
    std::string error;
    const bool ok = Plonko::Screen_Game::readUIPositions(in, screen, entries, error);
    if (!ok && !entries.empty()) std::abort();
    for (const auto& e : entries) {
        if (e.id < 0 || e.id > 6 || !std::isfinite(e.x) || !std::isfinite(e.y)) std::abort();
    }
    return 0;
}
