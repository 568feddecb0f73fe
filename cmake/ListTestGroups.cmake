# Run after a test program is built: lists the tests FILTER selects and writes
# one line per CTest test to OUT, "<label>|<name>|<gtest filter>":
#  - one per test suite, "|<suite>|<filter naming exactly its tests>"; a suite
#    named in EACH_TEST (names separated by ":") gets one line per test
#    instead, "|<suite>.<test>|<suite>.<test>";
#  - with GROUPS set (a count), the suites not named in ALONE are also joined
#    into that many groups of about as many tests each, "group|<n>|<filter>"
#    (with PER_GROUP set instead, into groups that each end with the suite
#    that brings it to that many tests, so that groups stay as short however
#    many suites are added),
#    and their own lines get the label "suite": a run picks either the groups
#    or the suites (the presets exclude one label or the other), while the
#    suites in ALONE, which take many seconds each, keep their one line, with
#    no label, in both.
# The test file of the program (dv_add_test_groups) makes one CTest test of each line.
#   cmake -D PROGRAM=... -D FILTER=... [-D EACH_TEST=...] [-D GROUPS=n | -D PER_GROUP=n] [-D ALONE=...]
#         -D OUT=... -P ListTestGroups.cmake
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
# FILTER's negative part, which a group keeps, or whether it has a positive one.
string(FIND "${FILTER}" "-" dash)
set(negative "")
set(positive FALSE)
if(dash EQUAL 0)
  set(negative "${FILTER}")
elseif(NOT FILTER STREQUAL "" AND NOT FILTER STREQUAL "*")
  set(positive TRUE)
endif()
string(REPLACE ":" ";" EACH_TEST "${EACH_TEST}")
string(REPLACE ":" ";" ALONE "${ALONE}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(groups "")
set(suite "")
set(names "")
if(PER_GROUP)
  set(GROUPS TRUE)
endif()
# The suites to join, in the program's order, with their number of tests.
set(joined_patterns "")
set(joined_counts "")
set(joined_total 0)
macro(end_suite)
  if(names)
    list(LENGTH names count)
    list(JOIN names ":" joined)
    # A window suite runs whole ("Suite.*"; every test of it carries the
    # window mark): the same tests, a shorter filter. (With the tests' names
    # spelled out, one suite's allocations once put the GL driver's TLS block
    # where the leak check's tracer crashed on it, every time: mended in
    # LeakSuppressions.cpp.in.) (FIND, not MATCHES: this macro runs inside
    # the caller's match.)
    string(FIND "${suite}" "Xvfb" window)
    if(FILTER STREQUAL "*Xvfb*" AND window GREATER -1)
      set(joined "${suite}.*")
      set(pattern "${suite}.*")
    elseif(positive)
      # "Suite.*" would select more than FILTER does.
      set(pattern "${joined}")
    else()
      set(pattern "${suite}.*")
    endif()
    if(GROUPS AND NOT "${suite}" IN_LIST ALONE)
      list(APPEND groups "suite|${suite}|${joined}")
      list(APPEND joined_patterns "${pattern}")
      list(APPEND joined_counts ${count})
      math(EXPR joined_total "${joined_total} + ${count}")
    else()
      list(APPEND groups "|${suite}|${joined}")
    endif()
  endif()
endmacro()
foreach(line IN LISTS lines)
  # Parameterised tests carry a comment after two spaces and a '#'.
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^  +([^ ]+)")
    if(suite STREQUAL "")
      continue()
    endif()
    if("${suite}" IN_LIST EACH_TEST)
      list(APPEND groups "|${suite}.${CMAKE_MATCH_1}|${suite}.${CMAKE_MATCH_1}")
    else()
      list(APPEND names "${suite}.${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    end_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(names "")
  endif()
endforeach()
end_suite()

# A group names its suites ("Suite.*") and keeps FILTER's negative part, so
# that its command line stays short however many tests it holds; under a
# FILTER with a positive part of its own a suite that FILTER selects only in
# part is joined with its tests' names spelled out.
if(joined_patterns)
  if(GROUPS GREATER joined_total)
    set(GROUPS ${joined_total})
  endif()
  # Consecutive suites, cut where the running count of tests passes the next
  # share of the total (with PER_GROUP, where the group holds that many, or
  # at the last suite).
  set(group 1)
  set(done 0)
  set(in_group 0)
  set(patterns "")
  foreach(pattern count IN ZIP_LISTS joined_patterns joined_counts)
    list(APPEND patterns "${pattern}")
    math(EXPR done "${done} + ${count}")
    math(EXPR in_group "${in_group} + ${count}")
    if(PER_GROUP)
      set(reached ${in_group})
      set(share ${PER_GROUP})
      if(done EQUAL joined_total)
        set(share 0)
      endif()
    else()
      math(EXPR reached "${done} * ${GROUPS}")
      math(EXPR share "${joined_total} * ${group}")
    endif()
    if(reached GREATER_EQUAL share)
      list(JOIN patterns ":" joined)
      list(APPEND groups "group|${group}|${joined}${negative}")
      set(patterns "")
      set(in_group 0)
      math(EXPR group "${group} + 1")
    endif()
  endforeach()
endif()
list(JOIN groups "\n" text)
file(WRITE "${OUT}.new" "${text}\n")
file(RENAME "${OUT}.new" "${OUT}")
