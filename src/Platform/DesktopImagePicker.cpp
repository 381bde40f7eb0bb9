/*
 * Turns the helper's reply lines into calls of the pick's callback. pick() stores the callback and
 * sends a numbered request; replies reach _onLine through the listener, which matches the number
 * and hands a "picked" line to _picked for checking. These paths end in _answer, which empties
 * mDone, so a filled mDone is what marks a pick as open.
 */
#include "Platform/DesktopImagePicker.h"

#include <charconv>

#include "Platform/DesktopHelper.h"
#include "Platform/MainThreadQueue.h"

namespace Platform {

DesktopImagePicker::DesktopImagePicker(DesktopHelper& helper) : mHelper(helper)
{
    mListener = mHelper.addListener([this](const std::vector<std::string>& fields) { _onLine(fields); });
}

DesktopImagePicker::~DesktopImagePicker()
{
    *mAlive = false;
    mHelper.removeListener(mListener);
}

void DesktopImagePicker::pick(Done done)
{
    if (!done) return;
    if (mDone) {
        done(Outcome::Unavailable, "a picture chooser is open already", std::nullopt);
        return;
    }
    std::string reason;
    if (!mHelper.ensureRunning(reason)) {
        // Later, as every answer comes.
        std::weak_ptr<bool> alive = mAlive;
        mHelper.queue().post([alive, done = std::move(done), reason] {
            if (alive.lock()) done(Outcome::Unavailable, reason, std::nullopt);
        });
        return;
    }
    // Stored before the request goes out, because _onLine ignores lines and _answer calls nobody
    // while mDone is empty.
    mDone = std::move(done);
    ++mNumber;
    if (!mHelper.send({"pick", std::to_string(mNumber)})) _answer(Outcome::Unavailable, "the desktop helper ended");
}

void DesktopImagePicker::_onLine(const std::vector<std::string>& f)
{
    if (!mDone) return;
    const std::string& verb = f[0];
    if (verb == "ended" || verb == "unavailable") {
        _answer(Outcome::Unavailable, f.size() > 1 ? f[1] : std::string("the desktop helper ended"));
        return;
    }
    // A reply to an earlier pick is dropped: with mNumber at 2, "picked 1 /a.png" does nothing.
    if (f.size() < 2 || f[1] != std::to_string(mNumber)) return;
    if (verb == "picked") _picked(f);
    else if (verb == "cancelled") _answer(Outcome::Cancelled, std::string());
    else if (verb == "pick-failed") _answer(Outcome::Unavailable, f.size() > 2 ? f[2] : std::string("failed"));
}

// picked N PATH [LEFT TOP RIGHT BOTTOM]: without the edges the helper could
// not show the picture to frame it.
void DesktopImagePicker::_picked(const std::vector<std::string>& f)
{
    if ((f.size() != 3 && f.size() != 7) || f[2].empty() || f[2].front() != '/') {
        _answer(Outcome::Unavailable, "the desktop helper's answer does not parse");
        return;
    }
    if (f.size() == 3) {
        _answer(Outcome::Picked, f[2]);
        return;
    }
    long edges[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const std::string& text = f[3 + std::size_t(i)];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), edges[i]);
        // The whole field must be a number: for "12x" parsing succeeds but stops at the x, so end
        // falls short and the answer is refused.
        if (error != std::errc() || end != text.data() + text.size() || edges[i] < 0 || edges[i] > kSquareUnits) {
            _answer(Outcome::Unavailable, "the desktop helper's answer does not parse");
            return;
        }
    }
    if (edges[0] >= edges[2] || edges[1] >= edges[3]) {
        _answer(Outcome::Unavailable, "the desktop helper framed an empty square");
        return;
    }
    // Edges become fractions of the picture: 250000 of 1000000 gives 0.25.
    const double units = double(kSquareUnits);
    _answer(Outcome::Picked, f[2],
            Orvane::ImageFile::Region{edges[0] / units, edges[1] / units, edges[2] / units, edges[3] / units});
}

void DesktopImagePicker::_answer(Outcome outcome, const std::string& pathOrReason, const Square& square)
{
    // Emptied before the call, so the callback may start another pick at once without being told
    // that one is open.
    Done done = std::move(mDone);
    mDone = nullptr;
    if (done) done(outcome, pathOrReason, square);
}

} // namespace Platform
