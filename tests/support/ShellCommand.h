#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace TestSupport {

// A shell command run for its standard output, read whole (outside tools such
// as python3 and pdfinfo are the tests' independent readers).
class ShellCommand {
public:
    static std::string output(const std::string& command)
    {
        std::string out;
        run(command, out);
        return out;
    }
    // The same, with the command's exit code (-1 when it did not exit).
    static int run(const std::string& command, std::string& out)
    {
        out.clear();
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr) return -1;
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

} // namespace TestSupport
