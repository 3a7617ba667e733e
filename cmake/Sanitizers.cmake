# ZEDIREZOV_SANITIZE=ON builds everything (libraries, the programs, the tests)
# with AddressSanitizer and UndefinedBehaviorSanitizer. Undefined behaviour
# aborts the program instead of being reported and passed over, so a test that
# meets it fails. The tests run with ZEDIREZOV_SANITIZER_ENV, which names the
# leak suppressions for Qt's and the system libraries' own allocations.

option(ZEDIREZOV_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(ZEDIREZOV_SANITIZER_ENV "")
if(ZEDIREZOV_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    message(FATAL_ERROR "ZEDIREZOV_SANITIZE needs GCC or Clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(ZEDIREZOV_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endif()
