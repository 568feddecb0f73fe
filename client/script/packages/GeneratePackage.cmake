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
if(err)
  message(WARNING "script package ${NAME}: ${err}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
