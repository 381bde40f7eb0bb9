#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace TestSupport {

// A line of /proc/self/status in kB (VmRSS now, VmHWM the peak since the
// last reset); -1 when it is not there.
inline long statusKb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
        std::istringstream values(line.substr(field.size() + 1));
        long kb = -1;
        values >> kb;
        return kb;
    }
    return -1;
}

// The resident memory (MB) a call added at its peak, as the kernel counts it.
template <typename Call>
double peakMegabytesOf(Call call)
{
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak back to the memory now
    const long before = statusKb("VmRSS");
    call();
    return double(statusKb("VmHWM") - before) / 1024.0;
}

} // namespace TestSupport
