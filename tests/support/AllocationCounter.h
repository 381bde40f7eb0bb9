#pragma once

namespace PlonkoTest {

// Heap allocations the program has made so far: every operator new (the
// program's own replacement), or under the address sanitizer, whose
// allocator may not be replaced, every allocation its hooks see. Counting,
// not timing: the difference over a piece of code is exact in every build.
long long allocationCount();

} // namespace PlonkoTest
