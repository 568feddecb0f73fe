# Runs the package generator on one package description (cmake -P). The
# generator answers 0 even when it fails, so its output is checked here: a
# failure leaves no output file and the build stops with the generator's text.
#   -DGENERATOR=tolua++5.1 -DRULES=GeneratorRules.lua -DNAME=name -DINPUT=x.pkg -DOUTPUT=x.cpp
set(partial "${OUTPUT}.partial")
file(REMOVE "${partial}")
execute_process(
  COMMAND "${GENERATOR}" -L "${RULES}" -n "${NAME}" -o "${partial}" "${INPUT}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
set(text "")
if(EXISTS "${partial}")
  file(READ "${partial}" text)
endif()
string(FIND "${text}" "luaopen_${NAME}" opener)
if(NOT rc EQUAL 0 OR err MATCHES "[Ee]rror" OR opener EQUAL -1)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "script package ${NAME} from ${INPUT} failed:\n${out}${err}")
endif()
# A variable declared outside any class or module becomes a global of the
# scripts, which the generator warns may be slow (it hooks the globals'
# table). The client package's gClient is such a global on purpose: the
# scripts reach the client by that name. The warning is dropped for the
# globals named here and kept for any other.
set(intended_globals gClient)
file(STRINGS "${INPUT}" globals REGEX "^extern [^()]*[ *][A-Za-z_][A-Za-z0-9_]*;")
set(only_intended ON)
foreach(line ${globals})
  string(REGEX REPLACE "^extern [^()]*[ *]([A-Za-z_][A-Za-z0-9_]*);.*$" "\\1" global "${line}")
  list(FIND intended_globals "${global}" at)
  if(at EQUAL -1)
    set(only_intended OFF)
  endif()
endforeach()
if(globals AND only_intended)
  string(REPLACE "** tolua warning: Mapping variable to global may degrade performance." "" err "${err}")
endif()
string(STRIP "${err}" err)
if(err)
  message(WARNING "script package ${NAME}: ${err}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
