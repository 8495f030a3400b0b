# cmake -DPROGRAM=<test program> -DSUITES=<suite;...> -P CheckTestSuites.cmake
# Fails when the program holds a GoogleTest suite that no entry of SUITES
# names, so that a test the source scan missed can never go unrun. SUITES
# holds suite names as --gtest_list_tests gives them (Suite, Prefix/Suite),
# "*" standing for a typed suite's type (Suite/*, Prefix/Suite/*); see
# vantorel_suite_patterns in Vantorel.cmake.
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
