# Configures the project with one deployment value set (CASE is NAME=VALUE)
# and checks that configure fails naming the variable and the value, or, with
# EXPECT_SUCCESS, that it succeeds. With PLACEHOLDER set as well, it also checks
# that configure warns that the value is a placeholder (ON) or does not (OFF).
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

# CMake wraps long messages, so compare with whitespace runs folded.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")

if(EXPECT_SUCCESS)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configure refused ${name}=${value}:\n${output}")
    endif()
    if(DEFINED PLACEHOLDER)
        string(FIND "${flat}" "CMake Warning" warned)
        string(FIND "${flat}" "${name} is \"${value}\", a placeholder: .example is a reserved name" named)
        if(PLACEHOLDER AND (warned EQUAL -1 OR named EQUAL -1))
            message(FATAL_ERROR "configure gave no warning naming ${name}=${value} as a placeholder:\n${output}")
        elseif(NOT PLACEHOLDER AND NOT named EQUAL -1)
            message(FATAL_ERROR "configure called ${name}=${value} a placeholder:\n${output}")
        endif()
    endif()
    return()
endif()
if(result EQUAL 0)
    message(FATAL_ERROR "configure accepted ${name}=${value}")
endif()
string(FIND "${flat}" "${name} is \"${value}\"" named)
string(FIND "${flat}" "not of the form expected" explained)
if(named EQUAL -1 OR explained EQUAL -1)
    message(FATAL_ERROR "configure failed without naming ${name} and its value:\n${output}")
endif()
