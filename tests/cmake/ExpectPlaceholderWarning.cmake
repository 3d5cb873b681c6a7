# Configures the project with one deployment value set (CASE is NAME=VALUE)
# and checks that configure succeeds and warns that the value is a
# placeholder, or, with NO_WARNING, that it says nothing of the kind about it.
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

if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure refused ${name}=${value}:\n${output}")
endif()
# CMake wraps long messages, so compare with whitespace runs folded.
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
string(FIND "${flat}" "CMake Warning" warned)
string(FIND "${flat}" "${name} is \"${value}\", a placeholder: .example is a reserved name" named)
if(NO_WARNING)
    if(NOT named EQUAL -1)
        message(FATAL_ERROR "configure called ${name}=${value} a placeholder:\n${output}")
    endif()
elseif(warned EQUAL -1 OR named EQUAL -1)
    message(FATAL_ERROR "configure gave no warning naming ${name}=${value} as a placeholder:\n${output}")
endif()
