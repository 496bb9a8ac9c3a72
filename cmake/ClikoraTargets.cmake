# Shared settings for the project's own targets: strict warnings as errors and the
# sanitizers chosen for the build. Third-party code is included as SYSTEM and stays quiet.

option(CLIKORA_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" ON)
set(CLIKORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
if(CLIKORA_WARNINGS_AS_ERRORS)
  list(APPEND CLIKORA_WARNINGS -Werror)
endif()
# GCC 12 reports impossible overlaps inside libstdc++'s string code once it is
# inlined at -O2 and above (GCC bug 105329); the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND CLIKORA_WARNINGS -Wno-restrict)
endif()

if(CLIKORA_SANITIZE)
  string(REPLACE ";" "," _clikora_sanitizers "${CLIKORA_SANITIZE}")
  add_compile_options(-fsanitize=${_clikora_sanitizers} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_clikora_sanitizers})
endif()

# clikora_library(<name> SOURCES ... DEPS ...): one library per source folder.
function(clikora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(clikora_${name} STATIC ${ARG_SOURCES})
  add_library(clikora::${name} ALIAS clikora_${name})
  target_include_directories(clikora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(clikora_${name} PRIVATE ${CLIKORA_WARNINGS})
  target_link_libraries(clikora_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# clikora_test(<module> SOURCES ... DEPS ...): one GoogleTest executable per module,
# labelled with the module name so that `ctest -L <module>` runs just that module.
function(clikora_test module)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target ${module}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${CLIKORA_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  # Parameterised cases are named by their index or name, never by a dump of the value.
  gtest_discover_tests(${target} NO_PRETTY_VALUES PROPERTIES LABELS ${module} DISCOVERY_TIMEOUT 60)
endfunction()

# clikora_benchmark(<name> SOURCES ... DEPS ... [SMOKE_ARGS ...]): executable bench_<name>.
# Where the test suite is built too, each benchmark program also runs once, briefly,
# as a CTest case labelled `bench`, so that one which no longer builds or crashes
# fails the suite; its figures mean nothing in that build. SMOKE_ARGS are added to
# that run only, say a filter that leaves out the largest sizes.
function(clikora_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SMOKE_ARGS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_compile_options(bench_${name} PRIVATE ${CLIKORA_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  if(CLIKORA_BUILD_TESTS)
    add_test(NAME bench_${name} COMMAND bench_${name} --benchmark_min_time=0.0001 ${ARG_SMOKE_ARGS})
    set_tests_properties(bench_${name} PROPERTIES LABELS bench TIMEOUT 300)
  endif()
endfunction()

# clikora_vm_test(<name> SOURCES ... DEPS ...): a GoogleTest program for the VM tier
# (tests/vm/), built as vm_<name> and put into the VM's initramfs, where it runs as
# root on a stock kernel with uinput, uhid, evdev and hidraw. It may be declared in
# any test folder; one CTest test `vm` (label vm) boots the VM once for all of them.
function(clikora_vm_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target vm_${name})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${CLIKORA_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  set_property(GLOBAL APPEND PROPERTY CLIKORA_VM_PROGRAMS ${target})
endfunction()

# clikora_vm_benchmark(<name> SOURCES ... DEPS ...): a Google Benchmark program that
# needs the VM's devices, built as vm_bench_<name> (`make bench` runs it in the VM,
# not on the host). Where the test suite is built too, it also runs in the `vm`
# test's boot, briefly, so that one which no longer builds or crashes fails the
# suite; its figures mean nothing there.
function(clikora_vm_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target vm_bench_${name})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${CLIKORA_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} clikora_vm_support
                        benchmark::benchmark_main)
  if(CLIKORA_BUILD_TESTS)
    set_property(GLOBAL APPEND PROPERTY CLIKORA_VM_PROGRAMS ${target})
  endif()
endfunction()
