# The checked-in match verifies headless to its checked-in final hash: `cmake -DGAME=... -P` this
# file with the game to check. Every build the test script makes runs it, so a build whose floating
# point or random draws differ fails here rather than in a player's replay.
set(dir ${CMAKE_CURRENT_LIST_DIR})
file(READ ${dir}/match.hash expected)
string(STRIP "${expected}" expected)
execute_process(COMMAND ${GAME} --verify ${dir}/match.gsreplay
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 600)
message("${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GAME} --verify ${dir}/match.gsreplay ended with status ${status}")
endif()
string(FIND "${out}" "final hash: ${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the golden match's final hash is not ${expected}")
endif()
