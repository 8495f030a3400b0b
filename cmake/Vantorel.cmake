# Shared build helpers: one library target per folder, one test executable per
# folder (and one for its stress tests), warnings on everywhere.

set(VANTOREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# vantorel_library(<name> [DEPS <targets...>])
# Builds every .cpp of the current folder and its topic sub-folders (tests and
# test modules excluded) into the static library <name>.
function(vantorel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${VANTOREL_ROOT})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Stress tests detect hangs (a lost wake-up, a deadlock): they never time
# anything themselves, ctest stops them after this many seconds.
set(VANTOREL_STRESS_TIMEOUT 300)

# vantorel_gtest_executable(<target> SOURCES <files...> LIBS <targets...>
#                           LABEL <label> [TIMEOUT <seconds>])
# One GoogleTest executable whose tests ctest discovers under <label>.
function(vantorel_gtest_executable target)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${VANTOREL_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    VANTOREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    VANTOREL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}"
    VANTOREL_TEST_COMMON_DIR="${VANTOREL_COMMON_BUILD_DIR}"
    VANTOREL_TEST_SOURCE_ROOT="${VANTOREL_ROOT}")
  if(TARGET common_data)
    add_dependencies(${target} common_data)
  endif()
  set(properties LABELS ${ARG_LABEL})
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()

# vantorel_tests(<folder-label> LIBS <targets...>)
# One GoogleTest executable from <folder>/tests/*.cpp, labelled after the folder.
function(vantorel_tests label)
  if(NOT VANTOREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  vantorel_gtest_executable(${label}_tests SOURCES ${sources} LIBS ${ARG_LIBS} LABEL ${label})
endfunction()

# vantorel_stress_tests(<folder> LIBS <targets...>)
# One GoogleTest executable <folder>_stress_tests from <folder>/tests/stress/*.cpp,
# labelled "stress" (select with ctest -L stress, leave out with -LE stress),
# each test bounded by VANTOREL_STRESS_TIMEOUT.
function(vantorel_stress_tests folder)
  if(NOT VANTOREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/stress/*.cpp)
  vantorel_gtest_executable(${folder}_stress_tests SOURCES ${sources} LIBS ${ARG_LIBS}
    LABEL stress TIMEOUT ${VANTOREL_STRESS_TIMEOUT})
endfunction()

# vantorel_module(<name> SOURCES <files...> LIBS <targets...>)
# A loadable module built like the plug-ins: hidden visibility, symbols bound
# inside the module, so that each module carries its own copy of our libraries.
function(vantorel_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--exclude-libs,ALL)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
