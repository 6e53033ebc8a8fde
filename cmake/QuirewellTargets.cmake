# One function per kind of target, so that area boundaries are real:
# an area links only the areas it names.

include(CMakeParseArguments)

# A clean build has to fit a two-core machine, so every area, test program and benchmark compiles its
# sources in batches (unity builds) over a precompiled header of the standard library, Qt and, for tests,
# GoogleTest (cmake/precompiled/): the headers are parsed, and Qt's, QCoro's and GoogleTest's templates
# instantiated, once per batch instead of once per file. Sixteen files a batch cost some 11 % less CPU than
# eight did, and no batch of sixteen took more than 1.3 GiB at -O2. A name a file keeps to itself (an
# anonymous namespace) is still shared with its batch-mates, so each file gives its own helpers names of
# their own.
# QW_UNITY_BUILD=OFF compiles one object per file again, e.g. to see whether a file includes what it uses.
# The headers are compiled a handful of times, not once per target: once for all the test programs, and once
# per set of Qt modules an area or benchmark sees (_qw_finish_targets below), some 200 MB each.
option(QW_UNITY_BUILD "Compile each target's sources in batches" ON)
set(QW_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch of an area")
set(QW_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch of a test program")
option(QW_PRECOMPILE_HEADERS "Compile the standard, Qt and GoogleTest headers once per kind of target" ON)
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
# without these functions too. Both only note the target: the batches are written, and the header chosen,
# once the whole tree is read (_qw_finish_targets, run at the end of the top folder), so that a
# source's definitions set after its target was made still keep it out of the batches.
function(qw_compile_in_batches target)
  set(size ${QW_UNITY_BATCH_SIZE})
  if(ARGC GREATER 1)
    set(size ${ARGV1})
  endif()
  if(QW_UNITY_BUILD AND size GREATER 1)
    set_property(TARGET ${target} PROPERTY QW_BATCH_SIZE ${size})
    set_property(GLOBAL APPEND PROPERTY QW_BATCHED_TARGETS ${target})
  endif()
endfunction()

function(_qw_write_batches target)
  get_target_property(size ${target} QW_BATCH_SIZE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batched)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(definitions ${source} TARGET_DIRECTORY ${target} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    if(skip OR definitions OR options)
      continue()
    endif()
    list(APPEND batched ${source})
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(folder ${binary_dir}/CMakeFiles/${target}.batches)
  set(batch_files)
  set(index 0)
  set(content "")
  set(in_batch 0)
  foreach(source IN LISTS batched)
    file(RELATIVE_PATH relative ${folder} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL size)
      list(APPEND batch_files ${folder}/batch_${index}.cpp)
      set(content_${index} "${content}")
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    list(APPEND batch_files ${folder}/batch_${index}.cpp)
    set(content_${index} "${content}")
  else()
    math(EXPR index "${index} - 1")
  endif()
  # The moc output of the target's headers (AUTOMOC's mocs_compilation.cpp) closes the last batch, whose
  # sources already read those headers and most of what they include, instead of reading it all again in a
  # compile of its own.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set(mocs ${binary_dir}/${target}_autogen/mocs_compilation.cpp)
    file(RELATIVE_PATH relative ${folder} ${mocs})
    string(APPEND content_${index} "#include \"${relative}\"\n")
    set_source_files_properties(${mocs} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    set_property(TARGET ${target} PROPERTY QW_MOCS_BATCHED ON)
  endif()
  foreach(batch RANGE ${index})
    file(CONFIGURE OUTPUT ${folder}/batch_${batch}.cpp CONTENT "${content_${batch}}")
  endforeach()
  set_source_files_properties(${batched} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  # Batch files are ours, no moc input.
  set_source_files_properties(${batch_files} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_AUTORCC ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes an included source for a header and warns of every coroutine frame that holds a type of that
    # source's anonymous namespace; in a batch that is what the source's own file would have held.
    set_source_files_properties(${batch_files} TARGET_DIRECTORY ${target}
      PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  target_sources(${target} PRIVATE ${batch_files})
endfunction()

# The precompiled header is named as <...> with its folder on the include path, so that CMake's wrapper of
# it holds no absolute path either.
# qw_precompile(<target> <header>) only notes the target: which header it reuses is decided once every target
# and its links are known (_qw_finish_targets, run at the end of the top folder).
function(qw_precompile target header)
  if(QW_PRECOMPILE_HEADERS)
    set_property(TARGET ${target} PROPERTY QW_PRECOMPILED_HEADER ${header})
    set_property(GLOBAL APPEND PROPERTY QW_PRECOMPILED_TARGETS ${target})
  endif()
endfunction()

# Test code (the programs, their support library and its precompiled header) is compiled at -Og: the areas
# it tests stay at the build's -O2, and the tests' own code, mostly calls and assertions, gains little from
# optimising while a batch of it takes about 0.7 times as long to compile at -O1 as at -O2, and 0.8 times
# that again at -Og. -O0 is no cheaper: a batch of the window's tests and its header built at -O0 took as long
# as at -Og (three alternating compiles of each, within 2 %), since at these levels parsing and instantiating
# is most of the work. Header and users keep one level: GCC mixes a header's level into a user compiled at
# another. The sanitizer preset's Debug build keeps its -O0.
function(_qw_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
endfunction()

# What the code of an area sees: its own folder and the areas below it in src/floors.txt, at any depth, and
# nothing else, so that an include of an area above it or beside it does not compile. Below at any depth, not
# only the areas its line names: the headers of those include their own floors, and the compiler reads them
# in the area's sources; scripts/check-floors holds an area's own includes to its line.
# qw_read_floors(<floors.txt> <var>) reads the floors, sets <var> to the areas from the ground up, and makes a
# folder for each area, <build>/floors/<area>/, of links to src/<area> and to every area below it;
# qw_area_code(<target> <area>) compiles a target of src/<area> on that folder instead of src/.
function(_qw_link_floors area seen)
  set(folder ${PROJECT_BINARY_DIR}/floors/${area})
  file(MAKE_DIRECTORY ${folder})
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
  foreach(name IN LISTS present)
    # REMOVE takes away the link itself, never the folder it names.
    if(NOT name IN_LIST seen)
      file(REMOVE ${folder}/${name})
    endif()
  endforeach()
  foreach(name IN LISTS seen)
    set(link ${folder}/${name})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} points_to)
      if(points_to STREQUAL "${PROJECT_SOURCE_DIR}/src/${name}")
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${link} SYMBOLIC)
  endforeach()
endfunction()

function(qw_read_floors path out_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(STRINGS ${path} lines REGEX "^[a-z][a-z0-9_]*:")
  set(drawn)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX REPLACE ":.*" "" area "${line}")
    string(REGEX REPLACE "^[^:]*:" "" names "${line}")
    string(REGEX MATCHALL "[a-z][a-z0-9_]*" names "${names}")
    set(seen ${area})
    foreach(name IN LISTS names)
      if(NOT name IN_LIST drawn)
        message(FATAL_ERROR "${path}: ${area} stands on ${name}, which is not drawn on an earlier line")
      endif()
      get_property(below GLOBAL PROPERTY QW_FLOORS_OF_${name})
      list(APPEND seen ${below})
    endforeach()
    list(REMOVE_DUPLICATES seen)
    set_property(GLOBAL PROPERTY QW_FLOORS_OF_${area} ${seen})
    _qw_link_floors(${area} "${seen}")
    list(APPEND drawn ${area})
  endforeach()
  set(${out_var} ${drawn} PARENT_SCOPE)
endfunction()

# The product's own code, the targets made from src/ (qw_area_code(<target> <area>)): it is compiled on its
# area's floors (above), and every warning of the project's set (-Wall -Wextra) is an error there, so that
# none is read past in a log. Tests, benchmarks, tools and the third-party and generated code keep warnings
# as warnings, and see all of src/: a library of an area passes src/ on to every target that links it but
# an area's own (QW_AREA). QW_WARNINGS_AS_ERRORS=OFF builds on where a newer compiler warns of more.
option(QW_WARNINGS_AS_ERRORS "Fail the build of src/ on a warning" ON)
function(qw_area_code target area)
  get_property(drawn GLOBAL PROPERTY QW_FLOORS_OF_${area} SET)
  if(NOT drawn)
    message(FATAL_ERROR "${target}: src/floors.txt draws no area ${area}")
  endif()
  set_property(TARGET ${target} PROPERTY QW_AREA ${area})
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/floors/${area})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_include_directories(${target} INTERFACE
      $<$<NOT:$<BOOL:$<TARGET_PROPERTY:QW_AREA>>>:${PROJECT_SOURCE_DIR}/src>)
  endif()
  if(QW_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The Qt modules whose names the precompiled header asks for (QT_GUI_LIB, QT_WIDGETS_LIB, QT_NETWORK_LIB) and
# QCoro: a target's kind is the set of them it compiles with, read from everything it links, at any depth,
# except what is linked for linking only.
function(_qw_linked_closure target out_var)
  set(seen)
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending)
  endif()
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR item MATCHES "^::@" OR item MATCHES "\\$<")
      continue()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# AUTOMOC gives every target a mocs_compilation.cpp, which includes the moc output of the target's headers
# that declare a class for moc, and is otherwise empty (a source's own classes are compiled where the source
# includes its .moc). A target compiled in batches includes it in its last batch (_qw_write_batches); for
# the others, an empty one compiled over the precompiled header still loads all of the header, about a
# second each for the targets without such a header (tests, benchmarks, helpers). So where no
# header a target lists, nor one beside a source of the same name (the headers moc reads), names one of the
# macros moc looks for, that file is compiled without the precompiled header. Were such a macro added later
# without a configure, the file would still compile, only without the header.
function(_qw_mocs_over_header target)
  get_target_property(automoc ${target} AUTOMOC)
  get_target_property(batched ${target} QW_MOCS_BATCHED)
  if(NOT automoc OR batched)
    return()
  endif()
  get_target_property(macros ${target} AUTOMOC_MACRO_NAMES)
  if(NOT macros)
    return()
  endif()
  list(JOIN macros "|" pattern)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx)$" OR source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${target} SKIP_AUTOMOC)
    if(skip)
      continue()
    endif()
    if(source MATCHES "\\.(h|hh|hpp|hxx)$")
      set(headers ${source})
    else()
      string(REGEX REPLACE "\\.[a-z]+$" "" stem "${source}")
      set(headers ${stem}.h ${stem}.hh ${stem}.hpp ${stem}.hxx)
    endif()
    foreach(header IN LISTS headers)
      if(NOT EXISTS ${header})
        if(header STREQUAL source)
          # A generated header moc will read: keep the precompiled header.
          return()
        endif()
        continue()
      endif()
      file(STRINGS ${header} found REGEX "${pattern}" LIMIT_COUNT 1)
      if(found)
        return()
      endif()
    endforeach()
  endforeach()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# GCC uses a precompiled header only when every macro it was compiled with is defined alike where it is used
# (and one it was not compiled with is not named in it). So each header is compiled in a target of its own
# that has only what every user of it has: the global flags and definitions and, for the tests, what the test
# support library passes on. A user's extra definitions (another Qt module's QT_*_LIB, a helper's path) are
# names the header never mentions. -Winvalid-pch says so should a user ever fall back to reading the header.
function(_qw_finish_targets)
  get_property(targets GLOBAL PROPERTY QW_BATCHED_TARGETS)
  foreach(target IN LISTS targets)
    _qw_write_batches(${target})
  endforeach()
  get_property(targets GLOBAL PROPERTY QW_PRECOMPILED_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(header ${target} QW_PRECOMPILED_HEADER)
    if(header STREQUAL "QuirewellTestPrecompiled.h")
      # The test support library makes the tests' header: every test program links it and has all it has.
      set(producer qw_test_support)
    else()
      _qw_linked_closure(${target} linked)
      set(kind core)
      set(libs Qt6::Core)
      set(modules Qt6::Gui Qt6::Widgets Qt6::Network QCoro6::Core)
      set(names gui widgets network qcoro)
      foreach(module name IN ZIP_LISTS modules names)
        if(module IN_LIST linked)
          string(APPEND kind _${name})
          list(APPEND libs ${module})
        endif()
      endforeach()
      set(producer qw_precompiled_${kind})
      if(NOT TARGET ${producer})
        add_library(${producer} OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled/Precompiled.cpp)
        set_target_properties(${producer} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_link_libraries(${producer} PRIVATE ${libs})
        target_include_directories(${producer} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled)
        target_precompile_headers(${producer} PRIVATE <${header}>)
      endif()
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled)
    if(target STREQUAL producer)
      target_precompile_headers(${target} PRIVATE <${header}>)
    else()
      target_precompile_headers(${target} REUSE_FROM ${producer})
    endif()
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    _qw_mocs_over_header(${target})
    # A source compiled to another language level cannot use the header.
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
      if(options MATCHES "-std=")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _qw_finish_targets)

# Every source some target of the build lists (and the fuzz targets' when they are not built), one path a line
# relative to the checkout, in <build>/listed-sources.txt: scripts/check-source-lists (the test
# Build.EverySourceIsListed) fails on a source of src/, tests/, bench/ or tools/ that is in none, since no
# target finds its sources by itself. Written when the whole tree is read, from the targets' own lists.
function(_qw_listed_sources directory out_var)
  set(listed)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
      list(APPEND listed ${source})
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _qw_listed_sources(${subdirectory} below)
    list(APPEND listed ${below})
  endforeach()
  set(${out_var} ${listed} PARENT_SCOPE)
endfunction()
function(_qw_write_source_list)
  _qw_listed_sources(${PROJECT_SOURCE_DIR} listed)
  get_property(unbuilt GLOBAL PROPERTY QW_UNBUILT_SOURCES)
  set(lines)
  foreach(source IN LISTS listed unbuilt)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} NORMALIZE inside)
    if(inside)
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
      list(APPEND lines ${relative})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(SORT lines)
  list(JOIN lines "\n" content)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/listed-sources.txt CONTENT "${content}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _qw_write_source_list)

function(_qw_reject_unknown prefix)
  if(${prefix}_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "unknown arguments: ${${prefix}_UNPARSED_ARGUMENTS}")
  endif()
endfunction()

# qw_add_library(<area> SOURCES <file>... [DEPENDS <area>...] [LIBS <target>...])
# Builds the sources of src/<area>/ into the static library Qw::<area>, on the area's floors. SOURCES names
# them (paths under the area's folder, in the order of a sorted listing, which the batches follow): a file added
# is a file listed, and the build never looks for sources by itself. A source of the tree in no target's list
# fails the test Build.EverySourceIsListed (scripts/check-source-lists, over the list _qw_finish_targets writes).
function(qw_add_library area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  _qw_reject_unknown(ARG)
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "src/${area}: qw_add_library needs SOURCES, each source of the area")
  endif()
  set(target qw_${area})
  add_library(${target} STATIC ${ARG_SOURCES})
  add_library(Qw::${area} ALIAS ${target})
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps Qw::${dep})
  endforeach()
  target_link_libraries(${target} PUBLIC ${deps} ${ARG_LIBS})
  qw_area_code(${target} ${area})
  qw_compile_in_batches(${target} ${QW_UNITY_BATCH_SIZE})
  qw_precompile(${target} QuirewellPrecompiled.h)
endfunction()

# qw_add_test(<area> SOURCES <file>... [DEPENDS <area>...] [LIBS <target>...])
# Builds the sources SOURCES names (under the test folder, sorted) into one GoogleTest program; each test is
# one ctest entry.
function(qw_add_test area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  _qw_reject_unknown(ARG)
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "tests of ${area}: qw_add_test needs SOURCES, each source of the test program")
  endif()
  set(target tests_${area})
  add_executable(${target} ${ARG_SOURCES})
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps Qw::${dep})
  endforeach()
  # Qt Test comes through the test support library, with the definitions every test program shares; linked
  # directly it would name each program's own folders (tests/support/CMakeLists.txt).
  list(REMOVE_ITEM ARG_LIBS Qt6::Test)
  target_link_libraries(${target} PRIVATE Qw::test_support ${deps} ${ARG_LIBS})
  _qw_test_code(${target})
  qw_compile_in_batches(${target} ${QW_TEST_UNITY_BATCH_SIZE})
  qw_precompile(${target} QuirewellTestPrecompiled.h)
  # Each property holds one value: the discovered tests' properties reach set_tests_properties as one flat
  # list, where a list-valued ENVIRONMENT would be split into names and values and take the label with it.
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "QW_TEST_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}"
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
  qw_compile_in_batches(bench_${name})
  qw_precompile(bench_${name} QuirewellPrecompiled.h)
  set_property(GLOBAL APPEND PROPERTY QW_BENCHMARKS bench_${name})
endfunction()

# qw_add_fuzzer(<name> SOURCES <file>... [DEPENDS <area>...] [HALT_ON_UB])
# libFuzzer targets for readers of outside input; built only in the fuzz preset (clang). With HALT_ON_UB the
# first undefined behaviour the sanitizer reports stops the run as a crash.
function(qw_add_fuzzer name)
  cmake_parse_arguments(ARG "HALT_ON_UB" "" "SOURCES;DEPENDS;LIBS" ${ARGN})
  _qw_reject_unknown(ARG)
  if(ARG_HALT_ON_UB)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/HaltOnUndefinedBehaviour.cpp)
  endif()
  # The shared model runs the Automerge engine, whose heap LeakSanitizer cannot see (see the file).
  if("shared" IN_LIST ARG_DEPENDS)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/EngineHeapUnscanned.cpp)
  endif()
  if(NOT QW_BUILD_FUZZERS)
    # Still listed sources, though no target holds them in this build (_qw_write_source_list).
    foreach(source IN LISTS ARG_SOURCES)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
      set_property(GLOBAL APPEND PROPERTY QW_UNBUILT_SOURCES ${source})
    endforeach()
    return()
  endif()
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps Qw::${dep})
  endforeach()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${deps} ${ARG_LIBS})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers fuzz_${name})
endfunction()
