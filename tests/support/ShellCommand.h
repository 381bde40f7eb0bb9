#pragma once

#include <cstdio>
#include <string>

namespace TestSupport {

// A shell command run for its standard output, read whole (outside tools such
// as python3 and pdfinfo are the tests' independent readers).
class ShellCommand {
public:
    static std::string output(const std::string& command)
    {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) return out;
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }
};

} // namespace TestSupport
