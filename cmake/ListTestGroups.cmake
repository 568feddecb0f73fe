# Run after a test program is built: lists the tests FILTER selects and writes
# one line per test suite, "<suite>|<gtest filter naming exactly its tests>",
# to OUT. The test file of the program (dv_add_test_groups) makes one CTest
# test of each line.
#   cmake -D PROGRAM=... -D FILTER=... -D OUT=... -P ListTestGroups.cmake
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
    list(APPEND names "${suite}.${CMAKE_MATCH_1}")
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
