#pragma once

// ZEDIREZOV_ADDRESS_SANITIZER is defined in a build with the address
// sanitizer (GCC and Clang), for the few checks its shadow memory or its
// quarantine of freed memory make meaningless: an address space limit, a
// process's peak memory.

#if defined(__SANITIZE_ADDRESS__)
#define ZEDIREZOV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEDIREZOV_ADDRESS_SANITIZER 1
#endif
#endif
