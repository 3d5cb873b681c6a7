# Configures the project with one deployment value set (CASE is NAME=VALUE)
# and checks that configure fails naming the variable and the value, or, with
# EXPECT_SUCCESS, that it succeeds.
string(FIND "${CASE}" "=" split)
string(SUBSTRING "${CASE}" 0 ${split} name)
math(EXPR value_begin "${split} + 1")
string(SUBSTRING "${CASE}" ${value_begin} -1 value)

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}"
        -DQUILLORA_BUILD_GUI=OFF -DQUILLORA_BUILD_TESTS=OFF "-D${name}=${value}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
file(REMOVE_RECURSE "${WORK_DIR}")

if(EXPECT_SUCCESS)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configure refused ${name}=${value}:\n${output}")
    endif()
    return()
endif()
if(result EQUAL 0)
    message(FATAL_ERROR "configure accepted ${name}=${value}")
endif()
# CMake wraps long messages, so compare with whitespace runs folded.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
string(FIND "${flat}" "${name} is \"${value}\"" named)
string(FIND "${flat}" "not of the form expected" explained)
if(named EQUAL -1 OR explained EQUAL -1)
    message(FATAL_ERROR "configure failed without naming ${name} and its value:\n${output}")
endif()
