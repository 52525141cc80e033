// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Under LeakSanitizer (the asan preset) a stress test checks for leaks at its own end, so a leak
// is blamed on the test that made it; the process-exit check still runs as well. Other builds
// have no leak checker and the tests then guard against crashes and bad output only.
#if defined(__SANITIZE_ADDRESS__)
 #define TARVIK_LEAK_CHECKS 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define TARVIK_LEAK_CHECKS 1
 #endif
#endif

#if TARVIK_LEAK_CHECKS
 #include <sanitizer/lsan_interface.h>
#endif

namespace tarvik::test
{
/** True when LeakSanitizer finds memory that nothing points to any more (it prints where it was
    allocated); always false in a build without it. */
inline bool leakCheckFindsLeaks()
{
#if TARVIK_LEAK_CHECKS
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}
} // namespace tarvik::test
