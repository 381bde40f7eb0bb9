#pragma once

#include <cstdint>

namespace Orvane {

// The languages a text table can carry, one column each. Stored as a 32-bit int.
enum Language : std::int32_t {
    LANGUAGE_ENGLISH_NTSC = 0, // header "english_ntsc" or "text_string"
    LANGUAGE_ENGLISH_PAL = 1,
    LANGUAGE_FRENCH_NTSC = 2,
    LANGUAGE_FRENCH_PAL = 3,
    LANGUAGE_ITALIAN = 4,
    LANGUAGE_GERMAN = 5,
    LANGUAGE_SPANISH_NTSC = 6,
    LANGUAGE_SPANISH_PAL = 7,
    LANGUAGE_AMERICAN = 8,
    LANGUAGE_JAPANESE = 9,
};

} // namespace Orvane
