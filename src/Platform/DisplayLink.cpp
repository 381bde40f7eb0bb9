/*
 * Keeps a link on at most one main loop at a time, with mLoop recording which.
 */
#include "Platform/DisplayLink.h"

#include "Platform/MainLoop.h"

namespace Platform {

void DisplayLink::setFrameInterval(int interval)
{
    if (interval < 1) return;
    mFrameInterval = interval;
}

void DisplayLink::addToRunLoop(MainLoop& loop)
{
    if (mLoop == &loop) return;
    invalidate();
    mLoop = &loop;
    loop.addDisplayLink(this);
}

void DisplayLink::invalidate()
{
    if (mLoop == nullptr) return;
    MainLoop* loop = mLoop;
    // Cleared first, so a nested invalidate() returns at once.
    mLoop = nullptr;
    loop->removeDisplayLink(this);
}

} // namespace Platform
