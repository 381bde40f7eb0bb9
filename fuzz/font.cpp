// Bitmap fonts (XML glyph tables), then texts of the same bytes measured.
#include "FuzzSupport.h"
#include "Orvane/Graphics/BitmapFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (!FuzzSupport::ensureGL()) return 0;
    try {
        Orvane::BitmapFont font(FuzzSupport::writeInput(data, size, "in.fnt"));
        const std::string text = FuzzSupport::text(data, size < 64 ? size : 64);
        for (unsigned i = 0; i < text.size();) font.getGlyph(i, text), ++i;
    } catch (const std::exception&) {
    }
    return 0;
}
