/*
 * Fills blocks by evaluating the signal at a running sample index and passes them to the stored
 * sink, which doubles as the open flag.
 */
#include "FakeMicrophone.h"

#include <vector>

namespace PlonkoTest {

bool FakeMicrophone::open(int frequency, Sink sink, void* user)
{
    if (!mAvailable) return false;
    mSink = sink;
    mUser = user;
    mFrequency = frequency;
    mNext = 0;
    return true;
}

void FakeMicrophone::close()
{
    mSink = nullptr;
    mUser = nullptr;
}

void FakeMicrophone::feed(unsigned int count)
{
    if (mSink == nullptr) return;
    std::vector<std::int16_t> samples(count);
    for (unsigned int i = 0; i < count; ++i) samples[i] = mSignal(mNext + i);
    // Advanced before the sink runs, so getDelivered() called from it includes this block.
    mNext += count;
    mSink(mUser, samples.data(), count);
}

} // namespace PlonkoTest
