# Shared build rules: warnings, text encoding, sanitizers, and the helpers that
# turn a folder of sources into a library, a test program, a benchmark or fuzz targets.

set(DV_INSTALL_DIR ${CMAKE_BINARY_DIR}/install CACHE PATH "Assembled install folder")

add_library(dv_options INTERFACE)
target_compile_options(dv_options INTERFACE
  -Wall -Wextra -Wformat=2 -Wformat-security -Wno-unused-parameter)
if(DV_WERROR)
  target_compile_options(dv_options INTERFACE -Werror)
endif()
# SDL's headers pull in every x86 intrinsics header (some 40,000 lines a unit)
# for its own inline helpers, which nothing here calls: a tenth of a test
# unit's compile time. Code that wants intrinsics includes them itself.
target_compile_definitions(dv_options INTERFACE SDL_DISABLE_IMMINTRIN_H)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_UNITY_BUILD)
  # A unity source includes its members, so a test fixture or helper type in a
  # member's anonymous namespace looks like one from a header to GCC.
  target_compile_options(dv_options INTERFACE -Wno-subobject-linkage)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The system's own texts are GBK bytes, as they were; the sources are UTF-8.
  # clang only knows UTF-8, so the fuzz preset keeps UTF-8 literals.
  target_compile_options(dv_options INTERFACE -fexec-charset=GBK)
endif()
# Only tests, benchmarks and fuzz targets know where the tree is, so that the
# libraries compile to the same objects from any checkout (and ccache shares them).
add_library(dv_tree_location INTERFACE)
target_compile_definitions(dv_tree_location INTERFACE
  DV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

if(DV_SANITIZE)
  # A test program's own sources (DV_TEST_SOURCES set on it) compile without
  # the undefined-behaviour checks; they link the run time all the same. The
  # choice is made here, not by a later -fno-sanitize on the test program:
  # the options of dv_options come after a target's own on the command line,
  # so such a flag was overridden.
  # (The libraries' command line stays as it was, so that cached objects
  # are used again.)
  set(dv_test_sources "$<BOOL:$<TARGET_PROPERTY:DV_TEST_SOURCES>>")
  target_compile_options(dv_options INTERFACE
    "$<IF:${dv_test_sources},-fsanitize=address,-fsanitize=address$<COMMA>undefined>" -fno-omit-frame-pointer
    "$<$<NOT:${dv_test_sources}>:-fno-sanitize-recover=undefined>")
  target_link_options(dv_options INTERFACE -fsanitize=address,undefined)
endif()
# The leak check's suppressions (tests/xvfb.lsan.supp: libraries below the
# window system that keep blocks to the end) are built into every program of
# the builds that check leaks, the test programs and the programs they start
# alike, so that a program run by hand ends as it does under the tests
# (LeakSuppressions.cpp.in). The sanitizer run time alone asks for the hook,
# and weakly: the link is told to want it, so that every program takes it
# from the archive.
if(DV_SANITIZE OR DV_BUILD_FUZZ)
  set(DV_LSAN_SUPPRESSIONS_FILE ${CMAKE_SOURCE_DIR}/tests/xvfb.lsan.supp)
  file(READ ${DV_LSAN_SUPPRESSIONS_FILE} DV_LSAN_SUPPRESSIONS)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DV_LSAN_SUPPRESSIONS_FILE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/LeakSuppressions.cpp.in
    ${CMAKE_BINARY_DIR}/leak_suppressions/LeakSuppressions.cpp @ONLY)
  add_library(dv_leak_suppressions STATIC ${CMAKE_BINARY_DIR}/leak_suppressions/LeakSuppressions.cpp)
  target_link_libraries(dv_options INTERFACE dv_leak_suppressions)
  target_link_options(dv_options INTERFACE "LINKER:--undefined=__lsan_default_suppressions")
endif()
if(DV_TSAN)
  target_compile_options(dv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(dv_options INTERFACE -fsanitize=thread)
endif()
if(DV_BUILD_FUZZ)
  target_compile_options(dv_options INTERFACE
    -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  target_link_options(dv_options INTERFACE -fsanitize=address)
endif()

# dv_unity_exclusions(source...)
# Sources that include X11's headers stay out of unity sources: Xlib defines
# None, Status, Bool and the like as macros, which would reach every member
# after them.
function(dv_unity_exclusions)
  foreach(src ${ARGN})
    file(STRINGS ${src} x11 REGEX "#[ \t]*include[ \t]*<X11/")
    if(x11)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# dv_add_library(NAME DIRS dir... [DEPS lib...] [EXCLUDE file...] [INCLUDE_ROOT dir | INCLUDE_AS prefix])
# Every .cpp below the given folders joins the static library. Each library
# exports its own include root and nothing else: headers are included relative
# to INCLUDE_ROOT (the library's folder by default: "Utility/TUtString.h"), or
# with INCLUDE_AS as "<prefix>/<header>" through a root in the build tree that
# holds only a link to the library's folder (never the whole source tree).
# EXCLUDE names sources below those folders that belong to a program instead
# (relative to the library's folder).
function(dv_add_library name)
  cmake_parse_arguments(A "" "INCLUDE_ROOT;INCLUDE_AS" "DIRS;DEPS;EXCLUDE" ${ARGN})
  if(NOT A_INCLUDE_ROOT)
    set(A_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(A_INCLUDE_AS)
    set(A_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include_roots/${name})
    file(MAKE_DIRECTORY ${A_INCLUDE_ROOT})
    file(REMOVE ${A_INCLUDE_ROOT}/${A_INCLUDE_AS})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${A_INCLUDE_ROOT}/${A_INCLUDE_AS} SYMBOLIC)
  endif()
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${A_INCLUDE_ROOT})
    target_link_libraries(${name} INTERFACE dv_options ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  dv_unity_exclusions(${srcs})
  target_include_directories(${name} PUBLIC ${A_INCLUDE_ROOT})
  target_link_libraries(${name} PUBLIC dv_options ${A_DEPS})
endfunction()

# dv_add_test_suite(NAME DIR dir LIBS lib... [THREAD_LIBS lib...] [FILES file...]
#                   [SERIAL gtest-filter] [GROUPS n] [ALONE suite...])
# One GoogleTest program from every .cpp in the folder (or only the named FILES
# in it), registered with CTest as one test per test suite (NAME.Suite); the
# tests SERIAL matches run alone (NAME.Suite.alone). With GROUPS, the test
# preset runs the suites not named in ALONE as n CTest tests of several suites
# each (NAME.group1, ...), and the suites preset runs them one by one
# (dv_add_test_groups). Under the ThreadSanitizer preset the program links
# THREAD_LIBS, when given, instead of LIBS: its thread tests may need fewer.
function(dv_add_test_suite name)
  cmake_parse_arguments(A "" "DIR;FILTER;PREFIX;SERIAL;GROUPS" "LIBS;THREAD_LIBS;FILES;PROPERTIES;ALONE" ${ARGN})
  if(A_FILES)
    list(TRANSFORM A_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/ OUTPUT_VARIABLE srcs)
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  if(DV_TSAN)
    # A program left without sources stays defined (the suites' own settings
    # name it) but is not built: it holds no thread test.
    dv_thread_test_sources(srcs ${srcs})
    if(A_THREAD_LIBS)
      set(A_LIBS ${A_THREAD_LIBS})
    endif()
  endif()
  # Every test program holds the thread rule (a test that starts threads says
  # Thread in its name; tests/threadrule).
  add_executable(${name} ${srcs} ${CMAKE_SOURCE_DIR}/tests/threadrule/ThreadRule.cpp)
  dv_unity_exclusions(${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} testkit dv_tree_location GTest::gtest GTest::gtest_main GTest::gmock
                                        Threads::Threads ${CMAKE_DL_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
  # The test sources themselves are not optimised: under the sanitizers that
  # more than halves their compile time, the larger part of a clean build. The
  # libraries they test keep the preset's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  # The undefined-behaviour checks stay on the libraries under test; on the
  # test sources (a thousand expectations each) they added a third to the
  # compile time of a clean build and checked only the tests' own code.
  set_target_properties(${name} PROPERTIES DV_TEST_SOURCES ON)
  target_compile_definitions(${name} PRIVATE
    DV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/data"
    DV_INSTALL_DIR="${DV_INSTALL_DIR}")
  if(DV_TSAN)
    # The ThreadSanitizer build runs exactly the tests whose names say Thread,
    # which every test that starts threads must (tests/threadrule), but for
    # those that need an X server; the programs holding such tests make up the
    # target thread_tests.
    set(A_FILTER "*Thread*-*Xvfb*")
    set(A_PREFIX threads.)
    list(APPEND A_PROPERTIES LABELS threads
      ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/threads.tsan.supp")
    dv_add_to_thread_tests(${name} ${srcs})
  elseif(NOT A_FILTER)
    # Tests named *Xvfb* run only under their own X server (the suite's _xvfb test).
    set(A_FILTER "-*Xvfb*")
  endif()
  # Tests matching SERIAL run alone: they write sound through a real-time
  # mixer thread, which loses a period when parallel tests starve it.
  set(serial_filter "")
  if(A_SERIAL)
    string(REPLACE "-" ";" parts "${A_FILTER}")
    list(LENGTH parts n)
    if(n GREATER 1)
      list(GET parts 1 negative)
      set(serial_filter "${A_SERIAL}-${negative}")
      set(A_FILTER "${A_FILTER}:${A_SERIAL}")
    else()
      set(serial_filter "${A_SERIAL}")
      set(A_FILTER "${A_FILTER}-${A_SERIAL}")
    endif()
  endif()
  if(DV_TSAN)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER ${A_FILTER} TEST_PREFIX ${A_PREFIX}
      PROPERTIES TIMEOUT 300 ${A_PROPERTIES})
    return()
  endif()
  # One CTest test per test suite, or per group of suites: each test program
  # takes about a second to start and to check its leaks under the
  # sanitizers, which a process per test paid some two thousand times.
  set(grouping "")
  if(A_GROUPS)
    set(grouping GROUPS ${A_GROUPS} ALONE ${A_ALONE})
  endif()
  dv_add_test_groups(${name} "${A_FILTER}" "" ${grouping})
  if(serial_filter)
    dv_add_test_groups(${name} "${serial_filter}" serial)
  endif()
endfunction()

# dv_add_test_groups(NAME FILTER KIND [LAUNCHER cmd...] [EACH_TEST suite...]
#                    [GROUPS n | PER_GROUP n [ALONE suite...]] [PROPERTIES prop value...])
# After NAME is built, lists the tests FILTER selects (cmake/ListTestGroups.cmake)
# and registers one CTest test per suite, NAME.Suite, running exactly that
# suite's selected tests; KIND "serial" makes them run alone, another KIND
# names the tests NAME_KIND.Suite. LAUNCHER goes in front of the program (the
# X server's wrapper); the suites named by EACH_TEST, whose tests take a minute
# or more each, get one CTest test per test (NAME_KIND.Suite.Test), started
# first, so that no single process holds the end of a parallel run.
# GROUPS joins the suites but those named by ALONE into n CTest tests
# (NAME.group1, ...), labelled "group", of about as many tests each (PER_GROUP:
# into as many as hold about n tests each); their one-suite tests stay
# registered with the label "suite", beside the LABELS of PROPERTIES. The test preset
# leaves out the label "suite", the suites preset the label "group": every
# process start costs a third of a second's processor time under the
# sanitizers (the loader, ASan's set-up, the leak check at exit), which one
# process per suite paid some six hundred times a run.
function(dv_add_test_groups name filter kind)
  cmake_parse_arguments(A "" "GROUPS;PER_GROUP" "LAUNCHER;EACH_TEST;PROPERTIES;ALONE" ${ARGN})
  list(JOIN A_EACH_TEST ":" each_test)
  list(JOIN A_ALONE ":" alone)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_${kind}groups.txt)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_${kind}groups.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D "FILTER=${filter}"
            -D "EACH_TEST=${each_test}" -D "GROUPS=${A_GROUPS}" -D "PER_GROUP=${A_PER_GROUP}"
            -D "ALONE=${alone}"
            -D OUT=${list_file} -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/ListTestGroups.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  set(props "TIMEOUT 600")
  set(prefix "${name}")
  set(suffix "")
  if(kind STREQUAL "serial")
    string(APPEND props " RUN_SERIAL TRUE")
    set(suffix ".alone")
  elseif(NOT kind STREQUAL "")
    set(prefix "${name}_${kind}")
  endif()
  # Properties given here replace the defaults of the same name; their LABELS
  # are kept beside a group's or a suite's label.
  set(extra "")
  set(labels "")
  set(next_is_labels FALSE)
  foreach(item IN LISTS A_PROPERTIES)
    string(APPEND extra " [==[${item}]==]")
    if(next_is_labels)
      set(labels "${item};")
    endif()
    set(next_is_labels FALSE)
    if(item STREQUAL "LABELS")
      set(next_is_labels TRUE)
    endif()
  endforeach()
  set(launcher "")
  foreach(item IN LISTS A_LAUNCHER)
    string(APPEND launcher "[==[${item}]==] ")
  endforeach()
  file(GENERATE OUTPUT ${include_file} CONTENT "\
if(EXISTS [==[${list_file}]==])
  file(STRINGS [==[${list_file}]==] groups)
  set(grouped FALSE)
  if(groups MATCHES \"(^|;)group[|]\")
    set(grouped TRUE)
  endif()
  foreach(entry IN LISTS groups)
    string(REGEX MATCH \"^([^|]*)[|]([^|]*)[|](.*)$\" fields \"\${entry}\")
    set(label \"\${CMAKE_MATCH_1}\")
    set(title \"\${CMAKE_MATCH_2}\")
    set(tests \"\${CMAKE_MATCH_3}\")
    if(label STREQUAL \"group\")
      set(title \"group\${title}\")
    endif()
    add_test(\"${prefix}.\${title}${suffix}\" ${launcher}[==[$<TARGET_FILE:${name}>]==] \"--gtest_filter=\${tests}\")
    set_tests_properties(\"${prefix}.\${title}${suffix}\" PROPERTIES
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] ${props}${extra})
    if(label)
      set_tests_properties(\"${prefix}.\${title}${suffix}\" PROPERTIES LABELS \"${labels}\${label}\")
    endif()
    if(\"\${title}\" MATCHES \"[.]\")
      set_tests_properties(\"${prefix}.\${title}${suffix}\" PROPERTIES COST 10000)
    elseif(grouped AND label STREQUAL \"group\")
      # Groups and the slow suites kept alone (these first) start before the
      # short tests that fill the end of a parallel run.
      set_tests_properties(\"${prefix}.\${title}${suffix}\" PROPERTIES COST 1000)
    elseif(grouped AND NOT label STREQUAL \"suite\")
      set_tests_properties(\"${prefix}.\${title}${suffix}\" PROPERTIES COST 2000)
    endif()
  endforeach()
else()
  add_test(${name}_${kind}NOT_BUILT ${name}_${kind}NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# dv_thread_test_sources(OUT source...)
# The sources a ThreadSanitizer program needs: those that declare a test the
# preset runs (its name says Thread and not Xvfb: the window tests need an X
# server), and the support sources that declare no test at all. The other
# test sources would only be compiled a second time to be filtered out.
function(dv_thread_test_sources out)
  set(kept "")
  foreach(src ${ARGN})
    file(READ ${src} text)
    string(REGEX MATCHALL "(^|\n)[A-Z_]*TEST[A-Z_]*\\([^)]*" tests "${text}")
    set(runs ${tests})
    list(FILTER runs INCLUDE REGEX "Thread")
    list(FILTER runs EXCLUDE REGEX "Xvfb")
    if(NOT tests OR runs)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# dv_add_to_thread_tests(NAME source...)
# Puts the test program NAME into the target thread_tests when one of the
# sources declares a test whose name says Thread (its TEST line names it).
function(dv_add_to_thread_tests name)
  if(NOT TARGET thread_tests)
    add_custom_target(thread_tests)
  endif()
  foreach(src ${ARGN})
    file(STRINGS ${src} named REGEX "^[A-Z_]*TEST[A-Z_]*\\(.*Thread")
    if(named)
      add_dependencies(thread_tests ${name})
      return()
    endif()
  endforeach()
endfunction()

# dv_add_benchmark(NAME DIR dir LIBS lib...)
function(dv_add_benchmark name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LIBS} testkit dv_tree_location benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR})
endfunction()

# dv_add_fuzz_targets(DIR dir LIBS lib...)
# Each .cpp in the folder is one libFuzzer target fuzz_<file>. Its seed corpus is
# corpus/<file>/ beside it; a short run of every target is registered with CTest.
# The fuzz preset builds the target fuzz_targets: every target and only the
# libraries they link (no tools, no library that no target links).
function(dv_add_fuzz_targets)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    set(target fuzz_${base})
    add_executable(${target} ${src})
    add_dependencies(fuzz_targets ${target})
    target_link_libraries(${target} PRIVATE ${A_LIBS} testkit dv_tree_location)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/corpus/${base})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus_${base})
    add_test(NAME ${target}_short
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              ${CMAKE_SOURCE_DIR}/scripts/fuzz-short.sh $<TARGET_FILE:${target}> ${corpus} ${work} ${DV_FUZZ_SECONDS})
    set_tests_properties(${target}_short PROPERTIES TIMEOUT 600 LABELS fuzz)
  endforeach()
endfunction()

# The install folder is laid out as the programs expect to find it: the
# sample data and the patcher's enciphered configuration (config/Updater.bcc),
# without which a game's patcher started from the lobby ends at once.
function(dv_assemble_install_folder)
  set(config_step)
  if(TARGET updater_bcc)
    get_target_property(updater_bcc updater_bcc DV_FILE)
    set(config_step COMMAND ${CMAKE_COMMAND} -E copy_if_different ${updater_bcc}
                            ${DV_INSTALL_DIR}/config/Updater.bcc)
  endif()
  add_custom_target(install_folder ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/data -DDESTINATION=${DV_INSTALL_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/CopyInstallData.cmake
    ${config_step}
    COMMENT "Assembling the install folder in ${DV_INSTALL_DIR}")
  if(TARGET updater_bcc)
    add_dependencies(install_folder updater_bcc)
  endif()
endfunction()
