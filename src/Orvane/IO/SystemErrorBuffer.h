#pragma once

#include <streambuf>

namespace Orvane {

// A stream buffer over a file of the system's that keeps the errno of the
// first call the system refused, so that what writes through it can say why
// it failed: BinaryWriter puts it in the ArchiveException it throws, and a
// caller can tell a full disk from a file it may not write.
class SystemErrorBuffer : public std::streambuf {
public:
    // The refused call's errno; 0 while none was refused.
    int getSystemError() const { return mSystemError; }

protected:
    void _refused(int error)
    {
        if (mSystemError == 0) mSystemError = error;
    }

private:
    int mSystemError = 0;
};

} // namespace Orvane
