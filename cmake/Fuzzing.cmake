# ZEDIREZOV_FUZZ=ON (Clang) builds the libFuzzer targets. The whole tree is then
# compiled with -fsanitize=fuzzer-no-link, so the libraries a target links carry
# the coverage that guides the fuzzer, and with the sanitizers (it turns on
# ZEDIREZOV_SANITIZE); the targets themselves link -fsanitize=fuzzer.
#
# zedirezov_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>
#                      [SEEDS <files or folders...>] [DICT <file>])
# SEEDS are copied into a fresh corpus when the fuzzer runs (they are never
# copied into the source tree); missing ones are skipped. A fuzz target made
# some other way is found too, by its name fuzz_*, and may give its seeds in the
# target property ZEDIREZOV_FUZZ_SEEDS. zedirezov_write_fuzzer_list(), called at
# the end of the top-level CMakeLists.txt, writes them all to fuzzers.txt in the
# build folder for scripts/fuzz.sh.

option(ZEDIREZOV_FUZZ "Build the libFuzzer targets (Clang; turns on ZEDIREZOV_SANITIZE)" OFF)
if(ZEDIREZOV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    message(FATAL_ERROR "ZEDIREZOV_FUZZ needs Clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(ZEDIREZOV_SANITIZE ON CACHE BOOL "" FORCE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(zedirezov_add_fuzzer name)
  cmake_parse_arguments(F "" "DICT" "SOURCES;LIBS;SEEDS" ${ARGN})
  if(NOT ZEDIREZOV_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(TARGET ${name} PROPERTY ZEDIREZOV_FUZZ_SEEDS ${F_SEEDS})
  if(F_DICT)
    get_filename_component(dict "${F_DICT}" ABSOLUTE)
    set_property(TARGET ${name} PROPERTY ZEDIREZOV_FUZZ_DICT "${dict}")
  endif()
endfunction()

function(zedirezov_collect_fuzzers dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  set(found ${${out}})
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(t MATCHES "^fuzz_" AND type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zedirezov_collect_fuzzers("${sub}" found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One line a fuzz target: name, executable, seeds (;-separated), dictionary.
function(zedirezov_write_fuzzer_list)
  set(found "")
  zedirezov_collect_fuzzers("${PROJECT_SOURCE_DIR}" found)
  set(lines "")
  foreach(t IN LISTS found)
    get_target_property(seeds ${t} ZEDIREZOV_FUZZ_SEEDS)
    get_target_property(dict ${t} ZEDIREZOV_FUZZ_DICT)
    if(NOT seeds)
      set(seeds "")
    endif()
    if(NOT dict)
      set(dict "")
    endif()
    string(APPEND lines "${t}\t$<TARGET_FILE:${t}>\t${seeds}\t${dict}\n")
  endforeach()
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/fuzzers.txt" CONTENT "${lines}")
endfunction()
