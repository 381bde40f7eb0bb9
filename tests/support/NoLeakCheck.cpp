// Linked into test programs that use the GL driver: Mesa leaks a few blocks
// from a module that is unloaded before LeakSanitizer reports, so they cannot
// be suppressed by name. Address and undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
