#pragma once

#include <cstddef>

namespace Orvane {

// Reads numbers from text the way scanf's "%f" and "%d" do (leading white space
// skipped, an optional sign), but always with '.' as the decimal point, whatever
// the process locale is. Each call advances `cursor` past what it read.
class NumberScanner {
public:
    // False (cursor unchanged) when no number starts at the cursor.
    static bool scanFloat(const char*& cursor, const char* end, float& out);
    // False (cursor unchanged) when no integer starts at the cursor or it does not fit.
    static bool scanInt(const char*& cursor, const char* end, int& out);

    // Scans up to `count` floats in order; returns how many were read.
    static int scanFloats(const char* text, float* out, int count);
};

} // namespace Orvane
