# Whether the tests and the benchmark are built: sets NLGC_WITH_TESTS and NLGC_WITH_BENCH.
#
# NLGC_BUILD_TESTS and NLGC_BUILD_BENCH take AUTO (the default), ON or OFF. AUTO builds a part
# where what it needs is installed and otherwise says in one configure line that it is left
# out, so that the programs build on a machine with nothing but CMake and a compiler. ON
# stops the configure with CMake's own error when something is missing (CI sets it).
#
# The tests need GoogleTest, OpenMP and a Python interpreter (the exp table's check). The
# benchmark needs nothing beyond the compiler; under AUTO it comes with the tests, so that a
# plain build stays short.
# Part of another project, the tree builds neither unless asked.
if(NLGC_TOP_LEVEL)
  set(nlgc_tests_default AUTO)
else()
  set(nlgc_tests_default OFF)
endif()
set(NLGC_BUILD_TESTS ${nlgc_tests_default} CACHE STRING
    "Build the tests: AUTO (where GoogleTest is found), ON, OFF")
set(NLGC_BUILD_BENCH ${nlgc_tests_default} CACHE STRING
    "Build the benchmark: AUTO (with the tests), ON, OFF")
set_property(CACHE NLGC_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
set_property(CACHE NLGC_BUILD_BENCH PROPERTY STRINGS AUTO ON OFF)

string(TOUPPER "${NLGC_BUILD_TESTS}" tests_choice)
string(TOUPPER "${NLGC_BUILD_BENCH}" bench_choice)

set(NLGC_WITH_TESTS OFF)
if(tests_choice STREQUAL "AUTO")
  find_package(GTest QUIET)
  find_package(OpenMP QUIET COMPONENTS CXX)
  find_package(Python3 QUIET COMPONENTS Interpreter)
  set(tests_missing "")
  if(NOT GTest_FOUND)
    list(APPEND tests_missing "GoogleTest (apt-get install libgtest-dev)")
  endif()
  if(NOT OpenMP_CXX_FOUND)
    list(APPEND tests_missing "OpenMP")
  endif()
  if(NOT Python3_Interpreter_FOUND)
    list(APPEND tests_missing "Python 3 (apt-get install python3)")
  endif()
  if(tests_missing STREQUAL "")
    set(NLGC_WITH_TESTS ON)
  else()
    list(JOIN tests_missing ", " tests_missing)
    message(STATUS "Tests and benchmark skipped, not found: ${tests_missing}; "
                   "-DNLGC_BUILD_TESTS=OFF -DNLGC_BUILD_BENCH=OFF leaves them out silently")
  endif()
elseif(NLGC_BUILD_TESTS)
  set(NLGC_WITH_TESTS ON)  # tests/ finds its libraries as REQUIRED
endif()

set(NLGC_WITH_BENCH OFF)
if(bench_choice STREQUAL "AUTO")
  set(NLGC_WITH_BENCH ${NLGC_WITH_TESTS})
elseif(NLGC_BUILD_BENCH)
  set(NLGC_WITH_BENCH ON)
endif()
