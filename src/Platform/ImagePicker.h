#pragma once

#include <functional>
#include <string>

namespace Platform {

// Lets the player choose a picture (PNG or JPEG). The answer comes later, on
// the main thread, exactly once per pick: the chosen file's path, a cancel,
// or the reason no chooser could be shown. One Linux implementation (the
// desktop helper's file chooser, or a fixed picture given at launch) and a
// recording fake in the tests.
class ImagePicker {
public:
    enum class Outcome { Picked, Cancelled, Unavailable };
    // path when Picked; a reason for the log when Unavailable; empty otherwise.
    using Done = std::function<void(Outcome outcome, const std::string& pathOrReason)>;

    virtual ~ImagePicker() = default;

    // A second pick while one is open answers Unavailable at once.
    virtual void pick(Done done) = 0;
};

} // namespace Platform
