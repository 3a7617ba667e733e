#pragma once

// True in a build with the address sanitizer (GCC or Clang): many times slower,
// so the few tests that bound a run's wall time leave that bound out there.

namespace zedirezov::testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kInstrumentedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kInstrumentedBuild = true;
#else
inline constexpr bool kInstrumentedBuild = false;
#endif
#else
inline constexpr bool kInstrumentedBuild = false;
#endif

} // namespace zedirezov::testsupport
