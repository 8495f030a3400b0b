# cmake -DPROGRAM=<test program> -DSUITES=<suite;...> -P CheckTestSuites.cmake
# Fails when the program holds a GoogleTest suite that is not in SUITES, so
# that a test the source scan missed can never go unrun.
cmake_minimum_required(VERSION 3.18)
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result})")
endif()
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_]+\\." headers "${listing}")
set(missed "")
foreach(header ${headers})
  string(REGEX REPLACE "^\n?([A-Za-z0-9_]+)\\.$" "\\1" suite "${header}")
  if(NOT suite IN_LIST SUITES)
    list(APPEND missed ${suite})
  endif()
endforeach()
if(missed)
  message(FATAL_ERROR "suites not registered as tests: ${missed}")
endif()
