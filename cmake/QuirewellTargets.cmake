# One function per kind of target, so that area boundaries are real:
# an area links only the areas it names.

include(CMakeParseArguments)

function(_qw_reject_unknown prefix)
  if(${prefix}_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "unknown arguments: ${${prefix}_UNPARSED_ARGUMENTS}")
  endif()
endfunction()

# qw_add_library(<area> [DEPENDS <area>...] [LIBS <target>...] [EXCLUDE <file>...])
# Builds every source under src/<area>/ into the static library Qw::<area>.
function(qw_add_library area)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS;EXCLUDE" ${ARGN})
  _qw_reject_unknown(ARG)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  # A subfolder with a CMakeLists.txt of its own is a target of its own.
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(own_list IN LISTS own_lists)
    get_filename_component(folder ${own_list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  set(target qw_${area})
  add_library(${target} STATIC ${sources})
  add_library(Qw::${area} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps Qw::${dep})
  endforeach()
  target_link_libraries(${target} PUBLIC ${deps} ${ARG_LIBS})
endfunction()

# qw_add_test(<area> [DEPENDS <area>...] [LIBS <target>...])
# Builds every source under tests/<area>/ into one GoogleTest program; each test is one ctest entry.
function(qw_add_test area)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  _qw_reject_unknown(ARG)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(target tests_${area})
  add_executable(${target} ${sources})
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps Qw::${dep})
  endforeach()
  target_link_libraries(${target} PRIVATE Qw::test_support ${deps} ${ARG_LIBS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QW_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               LABELS ${area})
endfunction()

# qw_add_benchmark(<name> SOURCES <file>... [DEPENDS <area>...])
# Benchmarks are built with the rest and run by `make bench`, never by ctest.
function(qw_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  _qw_reject_unknown(ARG)
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps Qw::${dep})
  endforeach()
  add_executable(bench_${name} ${ARG_SOURCES})
  # Benchmarks share the tests' private home folder (tests/support/PrivateHome.h).
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_${name} PRIVATE ${deps} ${ARG_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY QW_BENCHMARKS bench_${name})
endfunction()

# qw_add_fuzzer(<name> SOURCES <file>... [DEPENDS <area>...] [HALT_ON_UB])
# libFuzzer targets for readers of outside input; built only in the fuzz preset (clang). With HALT_ON_UB the
# first undefined behaviour the sanitizer reports stops the run as a crash.
function(qw_add_fuzzer name)
  cmake_parse_arguments(ARG "HALT_ON_UB" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  _qw_reject_unknown(ARG)
  if(NOT QW_BUILD_FUZZERS)
    return()
  endif()
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps Qw::${dep})
  endforeach()
  if(ARG_HALT_ON_UB)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/HaltOnUndefinedBehaviour.cpp)
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${deps} ${ARG_LIBS})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers fuzz_${name})
endfunction()
