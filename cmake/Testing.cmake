# zedirezov_add_test(<name> SOURCES <files...> LIBS <targets...> [XCB])
# One QtTest executable per class or job, run headless by CTest.
pkg_check_modules(LIBMDB IMPORTED_TARGET libmdb)

set(ZEDIREZOV_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" CACHE PATH
    "Folder with the shared real-world fixtures (tests skip when it is absent)")

function(zedirezov_add_test name)
  cmake_parse_arguments(T "XCB" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    ZEDIREZOV_SHARED_DIR="${ZEDIREZOV_SHARED_DIR}"
    ZEDIREZOV_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    ZEDIREZOV_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ZEDIREZOV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(env "XDG_RUNTIME_DIR=${PROJECT_BINARY_DIR}/xdg-runtime")
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/xdg-runtime")
  file(CHMOD "${PROJECT_BINARY_DIR}/xdg-runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  if(T_XCB)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    list(APPEND env "QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${name})
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
