# One function per kind of target, so that area boundaries are real:
# an area links only the areas it names.

include(CMakeParseArguments)

# A clean build has to fit a two-core machine, so every area and test program compiles its sources in
# batches (unity builds) over a precompiled header of the standard library, Qt and, for tests, GoogleTest
# (cmake/precompiled/): the headers are parsed, and Qt's, QCoro's and GoogleTest's templates instantiated,
# once per batch instead of once per file. No batch of eight of our files took more than 1.3 GiB at -O2.
# QW_UNITY_BUILD=OFF compiles one object per file again, e.g. to see whether a file includes what it uses.
# Both are off by default for now: one precompiled header per target fills about 15 GB of a build folder
# (200 MB each), more than a small machine's disk and cache should hold. They come on once the test programs
# share one header.
option(QW_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(QW_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of an area")
set(QW_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a test program")
option(QW_PRECOMPILE_HEADERS "Compile the standard, Qt and GoogleTest headers once per target" OFF)
if(QW_PRECOMPILE_HEADERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # ccache reuses objects compiled over a precompiled header only when clang leaves out its time stamp.
  add_compile_options(-Xclang -fno-pch-timestamp)
endif()

# The batches are written by us rather than by CMake's UNITY_BUILD, whose batch files name each source by
# its absolute path: those differ between clones and worktrees, and ccache (CCACHE_BASEDIR) would then share
# no object between them. Ours name each source relative to the batch file. A source with compile
# definitions or options of its own, or marked SKIP_UNITY_BUILD_INCLUSION, is compiled on its own; the
# batched ones stay in the target as HEADER_FILE_ONLY so that AUTOMOC still reads them.
# qw_compile_in_batches(<target> [<size>]) and qw_precompile(<target> <header>) serve the targets made
# without these functions too.
function(qw_compile_in_batches target)
  set(size ${QW_UNITY_BATCH_SIZE})
  if(ARGC GREATER 1)
    set(size ${ARGV1})
  endif()
  get_target_property(sources ${target} SOURCES)
  if(NOT QW_UNITY_BUILD OR size LESS 2)
    return()
  endif()
  set(batched)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    if(skip OR definitions OR options)
      continue()
    endif()
    list(APPEND batched ${source})
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.batches)
  set(batch_files)
  set(index 0)
  set(content "")
  set(in_batch 0)
  foreach(source IN LISTS batched)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${folder} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL size)
      file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${content}")
      list(APPEND batch_files ${folder}/batch_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    file(CONFIGURE OUTPUT ${folder}/batch_${index}.cpp CONTENT "${content}")
    list(APPEND batch_files ${folder}/batch_${index}.cpp)
  endif()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  # Batch files are ours, no moc input.
  set_source_files_properties(${batch_files} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes an included source for a header and warns of every coroutine frame that holds a type of that
    # source's anonymous namespace; in a batch that is what the source's own file would have held.
    set_source_files_properties(${batch_files} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  target_sources(${target} PRIVATE ${batch_files})
endfunction()

# The precompiled header is named as <...> with its folder on the include path, so that CMake's wrapper of
# it holds no absolute path either.
function(qw_precompile target header)
  if(QW_PRECOMPILE_HEADERS)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled)
    target_precompile_headers(${target} PRIVATE <${header}>)
  endif()
endfunction()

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
  qw_compile_in_batches(${target} ${QW_UNITY_BATCH_SIZE})
  qw_precompile(${target} QuirewellPrecompiled.h)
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
  qw_compile_in_batches(${target} ${QW_TEST_UNITY_BATCH_SIZE})
  qw_precompile(${target} QuirewellTestPrecompiled.h)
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
  # The shared model runs the Automerge engine, whose heap LeakSanitizer cannot see (see the file).
  if("shared" IN_LIST ARG_DEPENDS)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/EngineHeapUnscanned.cpp)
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
