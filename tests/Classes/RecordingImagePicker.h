#pragma once

// A stand-in for the image picker: each pick is noted and stays open until
// the test answers it, as a chooser would when the player has chosen.
#include <string>
#include <utility>

#include "Platform/ImagePicker.h"

namespace shell {

class RecordingImagePicker : public Platform::ImagePicker {
public:
    int picks = 0;

    void pick(Done done) override
    {
        ++picks;
        if (mOpen) {
            if (done) done(Outcome::Unavailable, "a pick is already open", std::nullopt);
            return;
        }
        mOpen = std::move(done);
    }
    bool isOpen() const { return static_cast<bool>(mOpen); }
    // Answers the open pick (nothing when none is open).
    void answer(Outcome outcome, const std::string& pathOrReason = std::string(), const Square& square = std::nullopt)
    {
        Done done = std::move(mOpen);
        mOpen = nullptr;
        if (done) done(outcome, pathOrReason, square);
    }

private:
    Done mOpen;
};

} // namespace shell
