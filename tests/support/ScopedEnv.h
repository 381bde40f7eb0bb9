/*
 * Overrides one environment variable and on destruction restores its earlier value or absence, so
 * overlapping overrides of one name must end in reverse order.
 */
#pragma once

#include <cstdlib>
#include <string>

namespace TestSupport {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : mName(name)
    {
        const char* old = std::getenv(name);
        // Kept apart from the text, so a variable set to nothing is not later unset.
        mHadOld = old != nullptr;
        if (mHadOld) mOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (mHadOld) {
            setenv(mName.c_str(), mOld.c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    std::string mOld;
    bool mHadOld = false;
};

} // namespace TestSupport
