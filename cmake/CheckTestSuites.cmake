# cmake -DPROGRAM=<test program> -DSUITES=<suite;...> [-DSPLIT_SUITES=<suite;...>
#       -DSPLIT_CASES=<suite.case;...>] -P CheckTestSuites.cmake
# Fails when the program holds a GoogleTest suite that no entry of SUITES
# names, or a case of a SPLIT_SUITES suite (one run as several tests of a
# few cases each) that SPLIT_CASES does not name, so that a test the source
# scan missed can never go unrun; and, the other way round, when an entry
# of SUITES names a suite of which the program runs no case (one this build
# does not compile, or one of disabled cases only) or one of SPLIT_CASES a
# case the program does not hold, whose test would run nothing. SUITES
# holds suite names as
# --gtest_list_tests gives them (Suite, Prefix/Suite), "*" standing for a
# typed suite's type (Suite/*, Prefix/Suite/*); see vantorel_suite_patterns
# and vantorel_add_suites in Vantorel.cmake.
cmake_minimum_required(VERSION 3.18)
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result})")
endif()
set(expressions "")
foreach(suite ${SUITES})
  string(REPLACE "*" "[A-Za-z0-9_]+" expression "${suite}")
  list(APPEND expressions "^${expression}$")
endforeach()
# A suite's line is its name and a dot, for a typed suite followed by
# "  # TypeParam = ..."; the cases below it are indented.
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." headers "${listing}")
set(missed "")
foreach(header ${headers})
  string(REGEX REPLACE "^\n?([A-Za-z0-9_/]+)\\.$" "\\1" suite "${header}")
  set(found FALSE)
  foreach(expression ${expressions})
    if(suite MATCHES "${expression}")
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    list(APPEND missed ${suite})
  endif()
endforeach()
if(missed)
  message(FATAL_ERROR "suites not registered as tests: ${missed}")
endif()
# The cases: a suite's line "Suite." is followed by its cases, indented, a
# parameterised one followed by "  # GetParam() = ...". A suite runs a case
# unless GoogleTest leaves them all out as disabled (names that begin with
# DISABLED_, the suite's or the case's), which only a run that asks for
# disabled tests runs.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(running "")
set(listed_cases "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)")
    # (The case's name only now: an if's arguments are read before it runs.)
    set(case ${suite}.${CMAKE_MATCH_1})
    if(NOT case MATCHES "(^|/|\\.)DISABLED_")
      list(APPEND running ${suite})
    endif()
    if(suite IN_LIST SPLIT_SUITES)
      list(APPEND listed_cases ${case})
      if(NOT case IN_LIST SPLIT_CASES)
        list(APPEND missed ${case})
      endif()
    endif()
  endif()
endforeach()
if(missed)
  message(FATAL_ERROR "cases of split suites not registered as tests: ${missed}")
endif()
# Each entry runs a case: a registered suite this build does not compile,
# or whose cases are all disabled, would run none.
set(absent "")
foreach(suite expression IN ZIP_LISTS SUITES expressions)
  set(matching ${running})
  list(FILTER matching INCLUDE REGEX "${expression}")
  if(NOT matching)
    list(APPEND absent ${suite})
  endif()
endforeach()
if(absent)
  message(FATAL_ERROR "suites registered as tests of which ${PROGRAM} runs no case (not compiled in this build, "
                      "or only disabled cases: keep those in a suite that runs): ${absent}")
endif()
foreach(case ${SPLIT_CASES})
  if(NOT case IN_LIST listed_cases)
    list(APPEND absent ${case})
  endif()
endforeach()
if(absent)
  message(FATAL_ERROR "cases registered as tests that ${PROGRAM} does not hold: ${absent}")
endif()
