#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Orvane/Graphics/ImageFile.h"

namespace Platform {

// Lets the player choose a picture (PNG or JPEG) and, where the chooser can
// show it, frame a square of it. The answer comes later, on the main thread,
// exactly once per pick: the chosen file's path and the square, a cancel, or
// the reason no chooser could be shown. One Linux implementation (the
// desktop helper's file chooser, or a fixed picture given at launch) and a
// recording fake in the tests.
class ImagePicker {
public:
    enum class Outcome { Picked, Cancelled, Unavailable };
    // The square the player framed; none when the chooser framed nothing.
    using Square = std::optional<Orvane::ImageFile::Region>;
    // path when Picked; a reason for the log when Unavailable; empty otherwise.
    using Done = std::function<void(Outcome outcome, const std::string& pathOrReason, const Square& square)>;

    virtual ~ImagePicker() = default;

    // A second pick while one is open answers Unavailable at once.
    virtual void pick(Done done) = 0;
};

} // namespace Platform
