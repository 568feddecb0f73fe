# Run after a test program is built: lists the tests FILTER selects and writes
# one line per test suite, "<suite>|<gtest filter naming exactly its tests>",
# to OUT; a suite named in EACH_TEST (names separated by ":") gets one line
# per test instead, "<suite>.<test>|<suite>.<test>". The test file of the program
# (dv_add_test_groups) makes one CTest test of each line.
#   cmake -D PROGRAM=... -D FILTER=... [-D EACH_TEST=...] -D OUT=... -P ListTestGroups.cmake
cmake_policy(VERSION 3.25)
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=${FILTER}"
  WORKING_DIRECTORY "${WORKDIR}"
  TIMEOUT 120
  RESULT_VARIABLE result
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${errors}")
endif()
string(REPLACE ":" ";" EACH_TEST "${EACH_TEST}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(groups "")
set(suite "")
set(names "")
foreach(line IN LISTS lines)
  # Parameterised tests carry a comment after two spaces and a '#'.
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^  +([^ ]+)")
    if(suite STREQUAL "")
      continue()
    endif()
    if("${suite}" IN_LIST EACH_TEST)
      list(APPEND groups "${suite}.${CMAKE_MATCH_1}|${suite}.${CMAKE_MATCH_1}")
    else()
      list(APPEND names "${suite}.${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    if(names)
      list(JOIN names ":" joined)
      list(APPEND groups "${suite}|${joined}")
    endif()
    set(suite "${CMAKE_MATCH_1}")
    set(names "")
  endif()
endforeach()
if(names)
  list(JOIN names ":" joined)
  list(APPEND groups "${suite}|${joined}")
endif()
list(JOIN groups "\n" text)
file(WRITE "${OUT}.new" "${text}\n")
file(RENAME "${OUT}.new" "${OUT}")
