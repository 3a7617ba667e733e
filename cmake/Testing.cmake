# zedirezov_add_test(<name> SOURCES <files...> LIBS <targets...> [XCB] [LABELS <labels...>])
# One QtTest executable per class or job, run headless by CTest.
# Labels: network (installs from the npm registry); huge (gigabytes of clips); heavy (runs of
# ten seconds and more here, mostly in the browsers, ffmpeg or the PACS peers, whose small
# cases other tests cover). CI runs huge and heavy once, in a stage of their own on the GCC
# build; the sanitizer stage leaves them out.

# libmdb is the tests' independent Jet reader; without it only the tests that
# compare with it are left out.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(LIBMDB QUIET IMPORTED_TARGET libmdb)
endif()
if(NOT TARGET PkgConfig::LIBMDB)
  message(STATUS "libmdb not found: the tests that compare with it are left out")
endif()

set(ZEDIREZOV_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" CACHE PATH
    "Folder holding fixtures/, the shared real files (tests skip where they are absent)")
option(ZEDIREZOV_REQUIRE_FIXTURES
       "Fail instead of skipping where the shared real files are absent (CI turns it on)" OFF)
if(ZEDIREZOV_REQUIRE_FIXTURES AND NOT IS_DIRECTORY "${ZEDIREZOV_SHARED_DIR}/fixtures")
  message(FATAL_ERROR "ZEDIREZOV_REQUIRE_FIXTURES is ON, but the shared fixtures folder "
                      "${ZEDIREZOV_SHARED_DIR}/fixtures is missing: set ZEDIREZOV_SHARED_DIR "
                      "to the folder holding fixtures/, or configure with -DZEDIREZOV_REQUIRE_FIXTURES=OFF")
endif()

function(zedirezov_add_test name)
  cmake_parse_arguments(T "XCB" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test testsupport ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    ZEDIREZOV_SHARED_DIR="${ZEDIREZOV_SHARED_DIR}"
    ZEDIREZOV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ZEDIREZOV_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ZEDIREZOV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(env "XDG_RUNTIME_DIR=${PROJECT_BINARY_DIR}/xdg-runtime" ${ZEDIREZOV_SANITIZER_ENV})
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/xdg-runtime")
  file(CHMOD "${PROJECT_BINARY_DIR}/xdg-runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  if(T_XCB)
    # Only the tests that need a real X server ask for xvfb-run. Each starts its search for a
    # free server number at a number of its own: two tests started at once by `-a` alone can
    # take the same free number, and the one whose server then fails to start puts its windows
    # (and its window manager) on the other's.
    find_program(XVFB_RUN xvfb-run REQUIRED)
    get_property(xcb_tests GLOBAL PROPERTY ZEDIREZOV_XCB_TESTS)
    if(NOT xcb_tests)
      set(xcb_tests 0)
    endif()
    math(EXPR server "200 + 20 * ${xcb_tests}")
    math(EXPR xcb_tests "${xcb_tests} + 1")
    set_property(GLOBAL PROPERTY ZEDIREZOV_XCB_TESTS ${xcb_tests})
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -n ${server} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    list(APPEND env "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${name})
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # The sanitizers make a test run several times slower.
  set(timeout 300)
  if(ZEDIREZOV_SANITIZE)
    set(timeout 900)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
