#include "Platform/DesktopImagePicker.h"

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
        done(Outcome::Unavailable, "a picture chooser is open already");
        return;
    }
    std::string reason;
    if (!mHelper.ensureRunning(reason)) {
        // Later, as every answer comes.
        std::weak_ptr<bool> alive = mAlive;
        mHelper.queue().post([alive, done = std::move(done), reason] {
            if (alive.lock()) done(Outcome::Unavailable, reason);
        });
        return;
    }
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
    if (f.size() < 2 || f[1] != std::to_string(mNumber)) return;
    if (verb == "picked" && f.size() == 3 && !f[2].empty() && f[2].front() == '/') _answer(Outcome::Picked, f[2]);
    else if (verb == "cancelled") _answer(Outcome::Cancelled, std::string());
    else if (verb == "pick-failed") _answer(Outcome::Unavailable, f.size() > 2 ? f[2] : std::string("failed"));
}

void DesktopImagePicker::_answer(Outcome outcome, const std::string& pathOrReason)
{
    Done done = std::move(mDone);
    mDone = nullptr;
    if (done) done(outcome, pathOrReason);
}

} // namespace Platform
