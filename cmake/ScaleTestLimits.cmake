# Read by ctest with the tests, after every test is known: multiplies each
# time limit given through vantorel_test_limit (VANTOREL_TEST_LIMITS, from
# the build folder's TestLimits.cmake) by VANTOREL_TIME_SCALE from the
# environment, a whole number of at least 1 (unset or empty: 1), for a
# machine too slow or too busy for the limits as they stand. A scale that
# is no such number stops ctest with the value named.
set(scale "$ENV{VANTOREL_TIME_SCALE}")
if(scale STREQUAL "" OR scale STREQUAL "1")
  return()
endif()
if(NOT scale MATCHES "^[0-9]+$" OR scale LESS 1)
  message(FATAL_ERROR "VANTOREL_TIME_SCALE must be a whole number of at least 1, not '${scale}'")
endif()
foreach(entry ${VANTOREL_TEST_LIMITS})
  string(REGEX MATCH "^(.+)=([0-9]+)$" matched "${entry}")
  math(EXPR seconds "${CMAKE_MATCH_2} * ${scale}")
  set_tests_properties(${CMAKE_MATCH_1} PROPERTIES TIMEOUT ${seconds})
endforeach()
