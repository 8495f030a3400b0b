# Shared build helpers: one library target per folder, one test executable per
# folder (and one for its stress tests), warnings on everywhere.

# Warnings are shown everywhere; they stop the build only when asked for
# (VANTOREL_WERROR=ON), as every build that scripts/build.sh makes does: a
# plain configure, a packager's say, builds whatever its compiler's version
# warns about. The option applies to our own code built with GCC, the
# compiler of every build but the libFuzzer and ThreadSanitizer ones (clang:
# there only what clang refuses stops the build). GCC 12 reports
# std::function members inside std::regex as maybe uninitialised once
# sanitizers instrument the code (a false positive in the standard library),
# so that one check stays off in sanitizer builds.
option(VANTOREL_WERROR "Stop the build on a warning in our own code (GCC)" OFF)
set(VANTOREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND VANTOREL_WERROR)
  list(APPEND VANTOREL_WARNINGS -Werror)
  if(VANTOREL_SANITIZE)
    list(APPEND VANTOREL_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

# Precompiled headers: heavy standard and third-party headers that most
# sources of a target include anyway are parsed once instead of once per
# source. Each target gets the standard set; folders add the sets of the
# libraries their sources use (vantorel_precompile). VANTOREL_PCH=OFF builds
# without them, which shows a source that leans on the precompiled set
# instead of including what it uses.
option(VANTOREL_PCH "Precompile the heavy common headers of each target" ON)
set(VANTOREL_PCH_STD <algorithm> <cstdint> <functional> <map> <memory> <mutex> <set> <sstream> <string> <vector>)
set(VANTOREL_PCH_GTEST <gtest/gtest.h>)
set(VANTOREL_PCH_WX <wx/app.h> <wx/intl.h> <wx/string.h> <wx/frame.h> <wx/dialog.h> <wx/sizer.h>)
set(VANTOREL_PCH_GDAL <cpl_conv.h> <ogr_spatialref.h>)
set(VANTOREL_PCH_QPDF <qpdf/QPDF.hh> <qpdf/QPDFObjectHandle.hh>)
set(VANTOREL_PCH_GTK <gtk/gtk.h>)

# vantorel_precompile(<target> <headers...>): adds headers to the target's
# precompiled set. The set is only recorded here; vantorel_share_precompiled
# makes the precompiled headers once every target is known.
function(vantorel_precompile target)
  if(VANTOREL_PCH)
    set_property(TARGET ${target} APPEND PROPERTY VANTOREL_PCH_HEADERS ${ARGN})
    set_property(GLOBAL APPEND PROPERTY VANTOREL_PCH_TARGETS ${target})
  endif()
endfunction()

# vantorel_share_precompiled(): gives every target that vantorel_precompile
# named its precompiled headers. With GCC, targets whose headers and
# compiler flags are the same share one precompiled header, made by a small
# carrier target of their flags: about sixty targets need fewer than twenty,
# and a precompiled set costs seconds to make (most test programs have one
# or two batches of sources to use it on). GCC refuses a shared header whose
# flags differ from a user's (-Winvalid-pch, an error in the tested builds;
# elsewhere the sources parse the headers themselves), so the flags
# that decide its contents (definitions, options, the kind of code) choose
# the group; the test programs' own paths (VANTOREL_*) and the export macro
# of a shared library appear in no precompiled header and do not.
# clang checks every macro of the command line against the header's, so the
# clang builds (libFuzzer, ThreadSanitizer) keep one per target. clang stamps
# a precompiled header with the times of the headers it read (the generated
# cmake_pch.hxx among them), which ccache cannot take as they are: a fresh
# build folder then compiled every source of those builds again. Without
# the stamp they come from the cache like the GCC builds' sources.
function(vantorel_share_precompiled)
  get_property(targets GLOBAL PROPERTY VANTOREL_PCH_TARGETS)
  list(REMOVE_DUPLICATES targets)
  foreach(target ${targets})
    get_target_property(headers ${target} VANTOREL_PCH_HEADERS)
    list(REMOVE_DUPLICATES headers)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_precompile_headers(${target} PRIVATE ${headers})
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANG_AND_ID:CXX,Clang>:SHELL:-Xclang -fno-pch-timestamp>")
      continue()
    endif()
    vantorel_pch_usage(${target} options definitions includes)
    # A target compiled against the window toolkit reaches its headers
    # through ours (the plug-in's preferences and widgets) in most sources.
    if("__WXGTK__" IN_LIST definitions)
      list(APPEND headers ${VANTOREL_PCH_WX})
    endif()
    # GTK's one header is about seven hundred; the targets that may include it
    # mostly do, in their window code.
    if(includes MATCHES "/gtk-3\\.0")
      list(APPEND headers ${VANTOREL_PCH_GTK})
    endif()
    list(REMOVE_DUPLICATES headers)
    get_target_property(type ${target} TYPE)
    string(MD5 group "${type}|${headers}|${options}|${definitions}")
    string(SUBSTRING ${group} 0 12 group)
    set(carrier vantorel_pch_${group})
    if(NOT TARGET ${carrier})
      vantorel_pch_carrier(${carrier} ${type} "${headers}" "${options}" "${definitions}" "${includes}")
    endif()
    target_precompile_headers(${target} REUSE_FROM ${carrier})
  endforeach()
endfunction()

# vantorel_pch_usage(<target> <options> <definitions> <includes>): what
# <target>'s sources are compiled with, from its own properties and the
# usage requirements its libraries pass on: the options and definitions
# (sorted, without the test programs' own paths and the export macro) and
# the include folders.
function(vantorel_pch_usage target options_out definitions_out includes_out)
  set(options "")
  set(definitions "")
  set(includes "")
  set(seen "")
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending library)
    if(NOT TARGET ${library} OR library IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${library})
    if(library STREQUAL target)
      set(prefix "")
      get_target_property(more ${library} LINK_LIBRARIES)
    else()
      set(prefix INTERFACE_)
      get_target_property(more ${library} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(kind options definitions includes)
      string(TOUPPER ${kind} property)
      string(REPLACE "INCLUDES" "INCLUDE_DIRECTORIES" property ${property})
      string(REPLACE "DEFINITIONS" "COMPILE_DEFINITIONS" property ${property})
      string(REPLACE "OPTIONS" "COMPILE_OPTIONS" property ${property})
      get_target_property(values ${library} ${prefix}${property})
      if(values)
        list(APPEND ${kind} ${values})
      endif()
    endforeach()
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  list(FILTER definitions EXCLUDE REGEX "^VANTOREL_|_EXPORTS$")
  foreach(kind options definitions includes)
    list(REMOVE_DUPLICATES ${kind})
  endforeach()
  list(SORT options)
  list(SORT definitions)
  set(${options_out} "${options}" PARENT_SCOPE)
  set(${definitions_out} "${definitions}" PARENT_SCOPE)
  set(${includes_out} "${includes}" PARENT_SCOPE)
endfunction()

# vantorel_pch_carrier(<carrier> <type> <headers> <options> <definitions> <includes>):
# the object library that makes the precompiled <headers> with the given
# flags, compiled as code of a target of <type>. It links nothing, so that
# it depends on no target that shares its header.
function(vantorel_pch_carrier carrier type headers options definitions includes)
  set(source ${CMAKE_BINARY_DIR}/precompiled/${carrier}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Carries the precompiled headers that targets with the same flags share.\n")
  endif()
  add_library(${carrier} OBJECT ${source})
  target_compile_options(${carrier} PRIVATE ${options})
  target_compile_definitions(${carrier} PRIVATE ${definitions})
  # The headers are other projects': their warnings are not ours.
  target_include_directories(${carrier} SYSTEM PRIVATE ${includes})
  if(type STREQUAL "EXECUTABLE")
    # An object library is compiled as library code (-fPIC) unless told
    # otherwise; executables are compiled with -fPIE.
    set_target_properties(${carrier} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${carrier} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  target_precompile_headers(${carrier} PRIVATE ${headers})
endfunction()

# Unity builds: each library and test program compiles its sources in
# batches of VANTOREL_UNITY_BATCH, so that the headers and the inline and
# template code they share are compiled once a batch instead of once a
# source. Names at file scope (anonymous namespaces, statics) must therefore
# differ between the sources of one target. VANTOREL_UNITY=OFF compiles
# every source alone, which shows a source that leans on an earlier one of
# its batch instead of including what it uses.
option(VANTOREL_UNITY "Compile each target's sources in batches" ON)
set(VANTOREL_UNITY_BATCH 8)

# vantorel_unity(<target>): compiles the target's sources in batches.
function(vantorel_unity target)
  if(VANTOREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTOREL_UNITY_BATCH})
    # A test fixture in an anonymous namespace serves the tests of its own
    # source; GCC takes the batched source for a header and warns.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# vantorel_library(<name> [SHARED] [SOURCES <files...>] [EXCLUDE <folders...>]
#                   [PUBLIC_DEPS <targets...>] [DEPS <targets...>])
# The static library <name> from SOURCES, or else from every .cpp of the
# current folder and its topic sub-folders (tests, test modules and the
# EXCLUDE sub-folders left out). SHARED makes it a shared library instead,
# installed in VANTOREL_LIB_INSTALL_DIR: one copy of its state for the
# program and every module loaded into it.
# PUBLIC_DEPS are the libraries its public headers need (their users compile
# against them too); DEPS only its own sources.
function(vantorel_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;EXCLUDE;PUBLIC_DEPS;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    # Only test folders below this one: the checkout's own path may hold
    # a folder named "tests".
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(.*/)?tests/")
    foreach(folder ${ARG_EXCLUDE})
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
    endforeach()
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
    install(TARGETS ${name} LIBRARY DESTINATION ${VANTOREL_LIB_INSTALL_DIR})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  # The ThreadSanitizer build makes only the concurrency tests and what they link.
  if(VANTOREL_SANITIZE STREQUAL "thread")
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_include_directories(${name} PUBLIC ${VANTOREL_ROOT})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  vantorel_precompile(${name} ${VANTOREL_PCH_STD})
  vantorel_unity(${name})
endfunction()

# The launcher of tests that need a display: a virtual display of their own,
# whose number the X server picks itself, so that they run in parallel.
set(VANTOREL_VIRTUAL_DISPLAY ${VANTOREL_ROOT}/scripts/virtual-display.sh)

# Time limits. A test's limit only stops a hung test: a correct one must
# pass on a machine several times slower than a quiet one (a shared machine
# is slow in bursts). Every limit is given through vantorel_test_limit,
# which records it, and ctest multiplies each recorded limit by
# VANTOREL_TIME_SCALE from the environment (a whole number, 1 when unset)
# when it reads the tests (cmake/ScaleTestLimits.cmake, read after every
# folder's tests; vantorel_scale_test_limits). ./test.sh and
# scripts/stress.sh read the same setting. A raised limit says beside it
# what was measured.

# vantorel_test_limit(<test> <seconds>): <test> fails once it has run
# <seconds> times VANTOREL_TIME_SCALE.
function(vantorel_test_limit test seconds)
  set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
  set_property(GLOBAL APPEND PROPERTY VANTOREL_TEST_LIMITS "${test}=${seconds}")
endfunction()

# vantorel_scale_test_limits(): called once every folder is read. Writes
# the recorded limits where cmake/ScaleTestLimits.cmake finds them and has
# ctest read that script after every test is known: a folder's own test
# scripts run before its tests are added, so it is the script of a last
# folder of its own (cmake/limits), whose tests ctest reads last.
function(vantorel_scale_test_limits)
  if(NOT VANTOREL_BUILD_TESTS)
    return()
  endif()
  add_subdirectory(${VANTOREL_ROOT}/cmake/limits ${CMAKE_BINARY_DIR}/test-limits)
endfunction()

# A suite of a test program that names no limit of its own. The longest
# suites measured, webkit.PeerUploadTest and coordsel.CustomSystemRules,
# averaged 251 s and 242 s in the AddressSanitizer suite on eight cores that
# other builds kept busy (ctest's cost data, December 2026): 1500 s leaves
# them six times that, and a hung suite no longer holds the run until CI's
# own limit (suites had none).
set(VANTOREL_SUITE_TIMEOUT 1500)

# A window test's suite (label gui). The coordinate-system selector's
# window suites took up to 62 s each on two idle cores, and with four CPU
# hogs sharing those two cores (scripts/loaded-run.sh -n 4), four suites at
# once as CI runs them, up to 333 s (gui.SimpleDialogRead; 120 s failed all
# four). With their slow cases made cheaper and their suites run as entries
# of two cases (GUI_CASES_PER_TEST), an entry took at most 201 s so in one
# run, and up to 360 s (gui.ReadIn.4; 16 s on two idle cores) in runs where
# other work at normal priority shared those two cores as well (December
# 2026): a window program waits on its display server and on the tools it
# starts, and a busy machine delays each of those waits far more than its
# share of the cores says. 600 s passes both and still stops a hung window
# test within ten minutes; a machine busier still sets VANTOREL_TIME_SCALE.
set(VANTOREL_GUI_TIMEOUT 600)

# Stress tests detect hangs (a lost wake-up, a deadlock): they never time
# anything themselves, ctest stops them after this many seconds. The two
# longest took 64 s (SmallBlockAllocatorStress: 39 s alone on one idle core,
# most of it 300 forks of a sanitized process) and 53 s (DocumentCyclesStress)
# beside the suite's other tests on two idle cores, and DocumentCyclesStress
# ran past 120 s while other work kept the machine's every core busy
# (December 2026). 360 s leaves those a machine several times slower and
# still stops a hung one within six minutes. Longer soaks
# (VANTOREL_STRESS_SCALE) run through scripts/stress.sh, which scales this
# limit with the rounds.
set(VANTOREL_STRESS_TIMEOUT 360)

# vantorel_gtest_executable(<target> SOURCES <files...> LIBS <targets...>
#                           LABEL <label> [TIMEOUT <seconds>] [LAUNCHER <command...>]
#                           [CASES_PER_TEST <n>] [OPTIMISED])
# One GoogleTest executable whose suites ctest runs under <label>, linked
# with the test support library (testsupport/). Each suite's run is limited
# to TIMEOUT seconds (VANTOREL_SUITE_TIMEOUT when not given). LAUNCHER is a
# command each suite's run is wrapped in. CASES_PER_TEST splits suites of
# more cases into entries of at most <n> cases (vantorel_add_suites).
# OPTIMISED compiles its sources at the build's own level in the sanitizer
# builds too (see below).
function(vantorel_gtest_executable target)
  cmake_parse_arguments(ARG "OPTIMISED" "LABEL;TIMEOUT;CASES_PER_TEST" "SOURCES;LIBS;LAUNCHER" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  vantorel_sanitizer_defaults(${target})
  target_compile_options(${target} PRIVATE ${VANTOREL_WARNINGS})
  # Test sources are mostly assertion macros, which take far longer to
  # optimise under the sanitizers than they take to run unoptimised: the
  # sanitizer builds compile them without optimisation (the code under test
  # keeps its own level).
  if(VANTOREL_SANITIZE AND NOT ARG_OPTIMISED)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # UBSan checks the product's code where it is compiled, in the libraries;
  # in a test program's own sources it mostly instruments GoogleTest's
  # assertion templates, about 30% of their compile time (a third of the
  # cold test build, December 2026). AddressSanitizer stays on them.
  if(VANTOREL_SANITIZE STREQUAL "address")
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} testsupport testsupport_case_limit
                        GTest::gtest GTest::gtest_main GTest::gmock)
  vantorel_precompile(${target} ${VANTOREL_PCH_STD} ${VANTOREL_PCH_GTEST})
  vantorel_unity(${target})
  target_compile_definitions(${target} PRIVATE
    VANTOREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    VANTOREL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VANTOREL_TEST_COMMON_DIR="${VANTOREL_COMMON_BUILD_DIR}"
    VANTOREL_TEST_PREFIX_DIR="${VANTOREL_BUILD_PREFIX_DIR}"
    VANTOREL_TEST_SOURCE_ROOT="${VANTOREL_ROOT}")
  if(TARGET common_data)
    add_dependencies(${target} common_data)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${VANTOREL_SUITE_TIMEOUT})
  endif()
  vantorel_add_suites(${target} ${ARG_LABEL} ${ARG_TIMEOUT} "${ARG_LAUNCHER}" "${ARG_CASES_PER_TEST}" ${ARG_SOURCES})
endfunction()

# vantorel_suite_patterns(<out-var> <source>)
# The GoogleTest suites a test source defines, as the names that
# --gtest_list_tests gives them, "*" standing for a typed suite's type (its
# index or the name its generator gives it):
#   TEST(Suite, ...), TEST_F(Suite, ...)                Suite
#   INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ...)        Prefix/Suite (Suite when Prefix is empty)
#   TYPED_TEST_SUITE(Suite, ...)                        Suite/*
#   INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Suite, ...)  Prefix/Suite/* (Suite/* when Prefix is empty)
# Plain tests are found on lines that begin with them (indented or not);
# the other forms anywhere in the file, as their arguments may span lines.
# A TEST_P or TYPED_TEST_P runs once per instantiation, so the
# instantiation names the suite, not the test. The older _CASE_ spellings
# of these macros are read alike.
function(vantorel_suite_patterns out source)
  file(READ ${source} content)
  vantorel_refuse_conditional_tests(${source} "${content}")
  set(space "[ \t\r\n]*")
  set(name "[A-Za-z0-9_]+")
  set(before "(^|[^A-Za-z0-9_])")
  set(patterns "")
  string(REGEX MATCHALL "(^|\n)[ \t]*(TEST|TEST_F)\\(${space}${name}${space}," found "${content}")
  foreach(match ${found})
    string(REGEX MATCH "\\(${space}(${name})" match "${match}")
    list(APPEND patterns ${CMAKE_MATCH_1})
  endforeach()
  string(REGEX MATCHALL "${before}TYPED_TEST_(SUITE|CASE)\\(${space}${name}${space}," found "${content}")
  foreach(match ${found})
    string(REGEX MATCH "\\(${space}(${name})" match "${match}")
    list(APPEND patterns ${CMAKE_MATCH_1}/*)
  endforeach()
  foreach(kind TEST TYPED_TEST)
    string(REGEX MATCHALL "${before}INSTANTIATE_${kind}_(SUITE|CASE)_P\\(${space}[A-Za-z0-9_]*${space},${space}${name}${space},"
           found "${content}")
    foreach(match ${found})
      string(REGEX MATCH "\\(${space}([A-Za-z0-9_]*)${space},${space}(${name})" match "${match}")
      set(suite ${CMAKE_MATCH_2})
      if(NOT CMAKE_MATCH_1 STREQUAL "")
        set(suite ${CMAKE_MATCH_1}/${suite})
      endif()
      if(kind STREQUAL "TYPED_TEST")
        string(APPEND suite "/*")
      endif()
      list(APPEND patterns ${suite})
    endforeach()
  endforeach()
  set(${out} ${patterns} PARENT_SCOPE)
endfunction()

# vantorel_refuse_conditional_tests(<source> <content>)
# Stops the configuration when a test or suite of <source> is defined inside
# a preprocessor conditional (#if, #ifdef, #ifndef): the scan above reads the
# source, not what the compiler makes of it, so such a suite would be
# registered in every build and, in the builds that leave it out, its entry
# would run no test and fail. A test file that only some builds can run is
# chosen by the build instead (vantorel_tests LEAK_CHECKED). Only sources
# that hold a conditional at all are read line by line.
function(vantorel_refuse_conditional_tests source content)
  if(NOT content MATCHES "(^|\n)[ \t]*#[ \t]*if")
    return()
  endif()
  # Lines as list elements: the characters a CMake list gives a meaning to
  # (";", "\\", "[", "]") play no part in what is looked for.
  string(REGEX REPLACE "[];[\\]" " " content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(depth 0)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*if")
      math(EXPR depth "${depth} + 1")
    elseif(line MATCHES "^[ \t]*#[ \t]*endif")
      math(EXPR depth "${depth} - 1")
    elseif(depth GREATER 0 AND line MATCHES
           "(^|[^A-Za-z0-9_])(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_(SUITE|CASE)|INSTANTIATE_(TYPED_)?TEST_(SUITE|CASE)_P)[ \t]*\\(")
      message(FATAL_ERROR "${source}:${number}: a test is defined inside a preprocessor conditional; every "
                          "build would register it, and a build that leaves it out would fail its entry. "
                          "Let the build choose the file instead (vantorel_tests LEAK_CHECKED).")
    endif()
  endforeach()
endfunction()

# vantorel_suite_cases(<out-var> <suite> <sources...>)
# The cases of a plain suite (TEST(Suite, Case) or TEST_F(Suite, Case) on
# lines that begin with them, as vantorel_suite_patterns finds the suite),
# in the order of the sources and within each source.
function(vantorel_suite_cases out suite)
  set(cases "")
  foreach(source ${ARGN})
    file(READ ${source} content)
    string(REGEX MATCHALL "(^|\n)[ \t]*(TEST|TEST_F)\\([ \t\r\n]*${suite}[ \t\r\n]*,[ \t\r\n]*[A-Za-z0-9_]+"
           found "${content}")
    foreach(match ${found})
      string(REGEX MATCH ",[ \t\r\n]*([A-Za-z0-9_]+)$" match "${match}")
      list(APPEND cases ${CMAKE_MATCH_1})
    endforeach()
  endforeach()
  set(${out} ${cases} PARENT_SCOPE)
endfunction()

# Each program also runs whole, as a developer runs it: <target>.whole runs
# every suite of the program in one process, so that a test which leaves
# state behind (a global, a singleton, a registry, a cache, an environment
# variable, a file) or leans on state an earlier test left fails the build,
# not only a developer's run. A program of one suite is run whole by that
# suite's own test already and gets none.
# ./test.sh runs a program that has a whole run only whole: its per-suite
# entries (label "part") ran every case a second time, and their processes'
# start-up under the sanitizers made them cost 1.6 times the whole runs (in
# all, 4 500 CPU-seconds beside the whole runs' 2 800, December 2026). They
# stay for a developer's selection (ctest -R, scripts/stress.sh). A case that
# hangs in a whole run is stopped by the per-case limit of every test program
# (testsupport/programs/CaseTimeLimit.cpp), within ten minutes.
# The seconds a whole run takes, the sum of its suites' times as ctest
# measured them in the AddressSanitizer build (8 cores, two tests more than
# cores at once, December 2026); programs not listed take
# VANTOREL_WHOLE_SECONDS_DEFAULT. On a machine loaded about fourfold, whole
# runs took far longer: twx_tests alone 784 s (280 CPU-seconds); hostrun_tests
# 157 s alone, but more than 600 s while the other whole runs ran beside it.
# The seconds give each whole run
#   - its COST: ctest starts the tests of a phase in descending cost (before
#     any measurement of its own, every other test costs 0), so the long
#     whole runs start first instead of becoming the tail of the phase;
#   - its time-out: five times the seconds, at least
#     VANTOREL_WHOLE_TIMEOUT_MIN (ctest's own default for a test).
# The ThreadSanitizer build's programs hold only the concurrency tests (their
# suites' times sum to at most 130 s, geokit_tests) and take the default.
set(VANTOREL_WHOLE_SECONDS
  webkit_tests=930 pdfgeo_tests=640 markuptools_gui_tests=570 twx_tests=550 coordsel_tests=530
  viewtools_gui_tests=490 pinlore_gui_tests=480 geo_gui_tests=430 geokit_tests=410 toolkit_tests=390
  plugin_tests=320 coordsel_gui_tests=320 plugin_gui_tests=220 georeg_gui_tests=220 markuptools_tests=200
  viewtools_tests=150 hostrun_tests=95 host_tests=80 ruskel_gui_tests=70 host_gui_tests=50
  testsupport_tests=40 georeg_tests=30 viewtools_gps_tests=20 platform_tests=20)
set(VANTOREL_WHOLE_SECONDS_DEFAULT 60)
set(VANTOREL_WHOLE_TIMEOUT_MIN 1500)

# vantorel_add_whole_run(<target> <label> <launcher list or ""> <suite count>)
# Registers <target>.whole (see above) under <label>, wrapped in <launcher>
# like the program's suites.
function(vantorel_add_whole_run target label launcher suite_count)
  if(suite_count LESS 2)
    return()
  endif()
  set(seconds ${VANTOREL_WHOLE_SECONDS_DEFAULT})
  if(NOT VANTOREL_SANITIZE STREQUAL "thread")
    foreach(entry ${VANTOREL_WHOLE_SECONDS})
      if(entry MATCHES "^${target}=([0-9]+)$")
        set(seconds ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
  math(EXPR timeout "${seconds} * 5")
  if(timeout LESS VANTOREL_WHOLE_TIMEOUT_MIN)
    set(timeout ${VANTOREL_WHOLE_TIMEOUT_MIN})
  endif()
  add_test(NAME ${target}.whole COMMAND ${launcher} $<TARGET_FILE:${target}>)
  set_tests_properties(${target}.whole PROPERTIES LABELS ${label} FAIL_REGULAR_EXPRESSION "Running 0 tests"
    COST ${seconds})
  vantorel_test_limit(${target}.whole ${timeout})
endfunction()

# vantorel_add_suites(<target> <label> <timeout> <launcher list or ""> <cases per test or "">
#                     <sources...>)
# Registers one ctest test per GoogleTest suite of the sources (see
# vantorel_suite_patterns), which runs the suite's cases with
# --gtest_filter=<suite>.*: a process per suite rather than per case keeps
# the start-up cost of sanitized programs linked with large libraries in
# bounds. The test is named <label>.<suite> with each "/" made "_" and a
# typed suite's "/*" left off: <label>.Suite, <label>.Prefix_Suite; it is
# limited to <timeout> seconds. With <cases per test>, a plain suite of more
# cases (vantorel_suite_cases) becomes tests <label>.<suite>.1, .2, ... of
# that many cases each, in the order of the sources, so that one entry of
# slow window cases does not add up to one long test. A further test,
# <target>.suites, fails when the program holds a suite the scan missed, or
# a case of a split suite that no entry runs, and when an entry would run
# no case (its suite not compiled in this build, or of disabled cases only);
# <target>.whole runs the program whole (vantorel_add_whole_run).
function(vantorel_add_suites target label timeout launcher cases_per_test)
  set(suites "")
  foreach(source ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    vantorel_suite_patterns(patterns ${source})
    list(APPEND suites ${patterns})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  list(LENGTH suites suite_count)
  # The entries of a program that also runs whole carry the label "part":
  # ./test.sh runs such a program whole only (see vantorel_add_whole_run).
  set(labels ${label})
  if(suite_count GREATER_EQUAL 2)
    list(APPEND labels part)
  endif()
  # A filter that selects nothing passes in GoogleTest; here it is a fault.
  set(properties FAIL_REGULAR_EXPRESSION "Running 0 tests")
  set(split_suites "")
  set(split_cases "")
  foreach(suite ${suites})
    string(REGEX REPLACE "/\\*$" "" name "${suite}")
    string(REPLACE "/" "_" name "${name}")
    set(cases "")
    if(cases_per_test AND NOT suite MATCHES "/")
      vantorel_suite_cases(cases ${suite} ${ARGN})
    endif()
    list(LENGTH cases case_count)
    if(NOT cases_per_test OR case_count LESS_EQUAL cases_per_test)
      add_test(NAME ${label}.${name} COMMAND ${launcher} $<TARGET_FILE:${target}> --gtest_filter=${suite}.*)
      set_tests_properties(${label}.${name} PROPERTIES LABELS "${labels}" ${properties})
      vantorel_test_limit(${label}.${name} ${timeout})
      continue()
    endif()
    list(APPEND split_suites ${suite})
    set(part 0)
    while(cases)
      math(EXPR part "${part} + 1")
      set(filter "")
      foreach(i RANGE 1 ${cases_per_test})
        if(NOT cases)
          break()
        endif()
        list(POP_FRONT cases case)
        list(APPEND filter ${suite}.${case})
        list(APPEND split_cases ${suite}.${case})
      endforeach()
      list(JOIN filter ":" filter)
      add_test(NAME ${label}.${name}.${part} COMMAND ${launcher} $<TARGET_FILE:${target}> --gtest_filter=${filter})
      set_tests_properties(${label}.${name}.${part} PROPERTIES LABELS "${labels}" ${properties})
      vantorel_test_limit(${label}.${name}.${part} ${timeout})
    endwhile()
  endforeach()
  add_test(NAME ${target}.suites
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> "-DSUITES=${suites}"
            "-DSPLIT_SUITES=${split_suites}" "-DSPLIT_CASES=${split_cases}"
            -P ${VANTOREL_ROOT}/cmake/CheckTestSuites.cmake)
  set_tests_properties(${target}.suites PROPERTIES LABELS ${label})
  vantorel_add_whole_run(${target} ${label} "${launcher}" ${suite_count})
endfunction()

# vantorel_tests(<folder-label> LIBS <targets...> [COMMON_DATA] [CONCURRENCY <files...>]
#                [LEAK_CHECKED <files...>] [GUI <files...>] [GUI_CASES_PER_TEST <n>])
# One GoogleTest executable from <folder>/tests/*.cpp, labelled after the folder.
# CONCURRENCY names the test files (in tests/) that exercise threads; the
# ThreadSanitizer build compiles only those, under the label "concurrency".
# LEAK_CHECKED names the test files that ask LeakSanitizer for a leak check:
# only the AddressSanitizer build has one, and the other builds leave them
# out, so that they neither compile nor register their suites.
# GUI names the test files (in tests/) that need a display: they make a
# separate executable, <folder>_gui_tests, labelled "gui", whose suites each
# run on a virtual display of their own (VANTOREL_VIRTUAL_DISPLAY), limited
# to VANTOREL_GUI_TIMEOUT; the ThreadSanitizer build leaves them out.
# GUI_CASES_PER_TEST splits its suites of more cases into entries of that
# many (CASES_PER_TEST of vantorel_gtest_executable).
# COMMON_DATA points the program at the generated common data folder before
# main (testsupport/programs/CommonDataEnvironment.cpp), for tests that build
# coordinate systems.
function(vantorel_tests label)
  if(NOT VANTOREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "COMMON_DATA" "GUI_CASES_PER_TEST" "LIBS;CONCURRENCY;LEAK_CHECKED;GUI" ${ARGN})
  list(TRANSFORM ARG_GUI PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/ OUTPUT_VARIABLE gui_sources)
  list(TRANSFORM ARG_LEAK_CHECKED PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/ OUTPUT_VARIABLE leak_checked_sources)
  if(VANTOREL_SANITIZE STREQUAL "thread")
    if(NOT ARG_CONCURRENCY)
      return()
    endif()
    list(TRANSFORM ARG_CONCURRENCY PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/ OUTPUT_VARIABLE sources)
    set(test_label concurrency)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(gui_sources)
      list(REMOVE_ITEM sources ${gui_sources})
    endif()
    if(leak_checked_sources AND NOT VANTOREL_SANITIZE STREQUAL "address")
      list(REMOVE_ITEM sources ${leak_checked_sources})
    endif()
    set(test_label ${label})
  endif()
  if(ARG_COMMON_DATA)
    list(APPEND sources ${VANTOREL_ROOT}/testsupport/programs/CommonDataEnvironment.cpp)
    if(gui_sources)
      list(APPEND gui_sources ${VANTOREL_ROOT}/testsupport/programs/CommonDataEnvironment.cpp)
    endif()
  endif()
  vantorel_gtest_executable(${label}_tests SOURCES ${sources} LIBS ${ARG_LIBS} LABEL ${test_label})
  if(gui_sources AND NOT VANTOREL_SANITIZE STREQUAL "thread")
    vantorel_gtest_executable(${label}_gui_tests SOURCES ${gui_sources} LIBS ${ARG_LIBS}
      LABEL gui TIMEOUT ${VANTOREL_GUI_TIMEOUT} LAUNCHER ${VANTOREL_VIRTUAL_DISPLAY}
      CASES_PER_TEST ${ARG_GUI_CASES_PER_TEST})
  endif()
endfunction()

# vantorel_stress_tests(<folder> LIBS <targets...> [COMMON_DATA])
# One GoogleTest executable <folder>_stress_tests from <folder>/tests/stress/*.cpp,
# labelled "stress" (select with ctest -L stress, leave out with -LE stress),
# each suite bounded by VANTOREL_STRESS_TIMEOUT. The ThreadSanitizer build
# leaves them out: its concurrency tests drive the same code in fewer rounds,
# which is what it needs to see a race, at a fraction of the time.
# They are compiled at the build's own optimisation (OPTIMISED): a stress
# test's threads find a race only as often as their own loops bring them to
# it, and unoptimised loops came there about ten times less often (the
# allocator stress took seconds instead of a fraction of one to hang on a
# lock that loses wake-ups).
function(vantorel_stress_tests folder)
  if(NOT VANTOREL_BUILD_TESTS OR VANTOREL_SANITIZE STREQUAL "thread")
    return()
  endif()
  cmake_parse_arguments(ARG "COMMON_DATA" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/stress/*.cpp)
  if(ARG_COMMON_DATA)
    list(APPEND sources ${VANTOREL_ROOT}/testsupport/programs/CommonDataEnvironment.cpp)
  endif()
  vantorel_gtest_executable(${folder}_stress_tests SOURCES ${sources} LIBS ${ARG_LIBS}
    LABEL stress TIMEOUT ${VANTOREL_STRESS_TIMEOUT} OPTIMISED)
endfunction()

# vantorel_module(<name> SOURCES <files...> LIBS <targets...> [SUFFIX <suffix>] [INSTALL])
# A loadable module built like the plug-ins: hidden visibility, symbols bound
# inside the module, so that each module carries its own copy of our static
# libraries. Shared libraries it links (the host) are found through a RUNPATH
# relative to the module: from the plug-ins folder of the installed layout
# to VANTOREL_LIB_INSTALL_DIR (the build tree uses absolute paths).
# SUFFIX replaces the file name's usual ".so" (plug-ins end in ".api").
# INSTALL installs it in VANTOREL_PLUGINS_INSTALL_DIR, for the product's
# plug-ins; modules that only tests load stay in the build tree.
function(vantorel_module name)
  cmake_parse_arguments(ARG "INSTALL" "SUFFIX" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  file(RELATIVE_PATH to_libs /${VANTOREL_PLUGINS_INSTALL_DIR} /${VANTOREL_LIB_INSTALL_DIR})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN/${to_libs}")
  if(ARG_SUFFIX)
    set_target_properties(${name} PROPERTIES SUFFIX ${ARG_SUFFIX})
  endif()
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--exclude-libs,ALL)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_INSTALL)
    install(TARGETS ${name} LIBRARY DESTINATION ${VANTOREL_PLUGINS_INSTALL_DIR})
  endif()
endfunction()

# vantorel_program(<name> SOURCES <files...> [LIBS <targets...>])
# A program of the product, installed in VANTOREL_BIN_INSTALL_DIR. It finds
# the shared libraries it links (the host) through a RUNPATH relative to
# itself, from the programs' folder to VANTOREL_LIB_INSTALL_DIR, so that the
# staged or installed layout runs wherever it is put (the build tree uses
# absolute paths).
function(vantorel_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vantorel_sanitizer_defaults(${name})
  file(RELATIVE_PATH to_libs /${VANTOREL_BIN_INSTALL_DIR} /${VANTOREL_LIB_INSTALL_DIR})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libs}")
  # The ThreadSanitizer build makes only the concurrency tests and what they link.
  if(VANTOREL_SANITIZE STREQUAL "thread")
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION ${VANTOREL_BIN_INSTALL_DIR})
endfunction()

# Collects the targets of a folder and of the folders it adds, recursively.
function(vantorel_folder_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vantorel_folder_targets(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The top folder of our own that holds a target ("" for none).
function(vantorel_target_folder target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH relative ${VANTOREL_ROOT} ${dir})
  string(REGEX REPLACE "/.*" "" folder "${relative}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# Writes the links file of the layer check (scripts/check_layers.py): one
# line a target of the folders, "target folder linked-target:folder ...",
# naming only the linked targets built here.
function(vantorel_record_layers file)
  set(lines "")
  foreach(folder ${ARGN})
    if(NOT EXISTS ${VANTOREL_ROOT}/${folder}/CMakeLists.txt)
      continue()
    endif()
    vantorel_folder_targets(${VANTOREL_ROOT}/${folder} targets)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(linked ${target} LINK_LIBRARIES)
      set(line "${target} ${folder}")
      foreach(library ${linked})
        if(TARGET ${library})
          get_target_property(imported ${library} IMPORTED)
          if(NOT imported)
            vantorel_target_folder(${library} library_folder)
            string(APPEND line " ${library}:${library_folder}")
          endif()
        endif()
      endforeach()
      string(APPEND lines "${line}\n")
    endforeach()
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()
