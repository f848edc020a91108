# Plays one case of tests/golden/cases.txt and compares the round report it prints last
# with tests/golden/NAME.json, or writes that file (WRITE=ON).
#
#   cmake -DRACE=path/to/race [-DRUNNER=node] -DROOT=repository -DCASE=NAME [-DWRITE=ON]
#         -P tests/golden/golden.cmake
#
# RUNNER runs the program when it is not native (node for the WebAssembly build of race).
foreach(required RACE ROOT CASE)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "golden.cmake: -D${required}=... is missing")
    endif()
endforeach()

file(STRINGS "${ROOT}/tests/golden/cases.txt" lines)
set(arguments "")
foreach(line IN LISTS lines)
    if(line MATCHES "^${CASE} (.+)$")
        separate_arguments(arguments UNIX_COMMAND "${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT arguments)
    message(FATAL_ERROR "golden.cmake: no case ${CASE} in tests/golden/cases.txt")
endif()

set(command ${RACE} ${arguments})
if(RUNNER)
    separate_arguments(runner UNIX_COMMAND "${RUNNER}")
    set(command ${runner} ${command})
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY "${ROOT}"
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CASE}: race exited with ${status}\n${errors}")
endif()
string(STRIP "${output}" output)
string(REGEX REPLACE "^.*\n" "" report "${output}")
if(NOT report MATCHES "^{\"rounds\"")
    message(FATAL_ERROR "${CASE}: the last line is no round report: ${report}")
endif()

set(golden "${ROOT}/tests/golden/${CASE}.json")
if(WRITE)
    file(WRITE "${golden}" "${report}\n")
    return()
endif()
if(NOT EXISTS "${golden}")
    message(FATAL_ERROR "${CASE}: no ${golden}; write it with scripts/golden --write")
endif()
file(READ "${golden}" expected)
string(STRIP "${expected}" expected)
if(NOT report STREQUAL expected)
    message(FATAL_ERROR "${CASE}: the round report differs from tests/golden/${CASE}.json\n"
                        "expected: ${expected}\n"
                        "got:      ${report}\n"
                        "A change of behaviour on purpose rewrites them: scripts/golden --write")
endif()
