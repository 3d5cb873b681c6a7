# Deployment values: fixed when the program is built, checked here so that a
# malformed value stops configure instead of producing a broken address.

set(QUILLORA_SEARCH_HOST "search.corvinte.example" CACHE STRING
    "Host (optionally :port) that serves the search start and results pages")
set(QUILLORA_SEARCH_ENGINE_ID "017394567028130547219%3Aq7ll0rap2ds" CACHE STRING
    "Identifier of the hosted search engine: 21 digits, %3A, 11 of [a-z0-9]")
set(QUILLORA_HOME_HOST "www.corvinte.example" CACHE STRING
    "Host (optionally :port) of the maker's home page")
set(QUILLORA_PAYMENT_HOST "www.paypal.com" CACHE STRING
    "Host (optionally :port) of the payment service's donation page")
set(QUILLORA_DONATION_EMAIL "donations@corvinte.example" CACHE STRING
    "E-mail address of the account that receives donations")

function(_quillora_fail name value form)
    message(FATAL_ERROR "${name} is \"${value}\", which is not of the form expected: ${form}")
endfunction()

# host: DNS labels of letters, digits and inner hyphens, separated by dots,
# optionally followed by :port with port 1..65535.
function(quillora_check_host name value)
    set(form "a host name such as www.example.com, optionally followed by :port (1-65535)")
    set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
    if(NOT value MATCHES "^${label}(\\.${label})*(:([0-9]+))?$")
        _quillora_fail("${name}" "${value}" "${form}")
    endif()
    if(value MATCHES ":([0-9]+)$")
        string(LENGTH "${CMAKE_MATCH_1}" port_length)
        if(port_length GREATER 5 OR CMAKE_MATCH_1 LESS 1 OR CMAKE_MATCH_1 GREATER 65535)
            _quillora_fail("${name}" "${value}" "${form}")
        endif()
    endif()
    string(REGEX REPLACE ":[0-9]+$" "" host_only "${value}")
    string(LENGTH "${host_only}" host_length)
    if(host_length GREATER 253)
        _quillora_fail("${name}" "${value}" "${form}")
    endif()
endfunction()

function(quillora_check_engine_id name value)
    set(form "21 decimal digits, then %3A, then 11 characters of [a-z0-9]")
    if(NOT value MATCHES "^([0-9]+)%3A([a-z0-9]+)$")
        _quillora_fail("${name}" "${value}" "${form}")
    endif()
    string(LENGTH "${CMAKE_MATCH_1}" digits)
    string(LENGTH "${CMAKE_MATCH_2}" code)
    if(NOT digits EQUAL 21 OR NOT code EQUAL 11)
        _quillora_fail("${name}" "${value}" "${form}")
    endif()
endfunction()

function(quillora_check_email name value)
    set(form "an e-mail address with exactly one @, something on both sides, and no spaces or control characters")
    if(NOT value MATCHES "^[^@ \t\r\n]+@[^@ \t\r\n]+$")
        _quillora_fail("${name}" "${value}" "${form}")
    endif()
endfunction()

# Creates an object library TARGET holding the given deployment values. The
# address modules declare these values and leave them unresolved, so each
# executable picks its set by linking one such library; being objects, they
# link whatever their place on the link line.
function(quillora_add_deployment target)
    cmake_parse_arguments(ARG "" "SEARCH_HOST;SEARCH_ENGINE_ID;HOME_HOST;PAYMENT_HOST;DONATION_EMAIL" "" ${ARGN})
    quillora_check_host(QUILLORA_SEARCH_HOST "${ARG_SEARCH_HOST}")
    quillora_check_engine_id(QUILLORA_SEARCH_ENGINE_ID "${ARG_SEARCH_ENGINE_ID}")
    quillora_check_host(QUILLORA_HOME_HOST "${ARG_HOME_HOST}")
    quillora_check_host(QUILLORA_PAYMENT_HOST "${ARG_PAYMENT_HOST}")
    quillora_check_email(QUILLORA_DONATION_EMAIL "${ARG_DONATION_EMAIL}")

    set(QUILLORA_SEARCH_HOST "${ARG_SEARCH_HOST}")
    set(QUILLORA_SEARCH_ENGINE_ID "${ARG_SEARCH_ENGINE_ID}")
    set(QUILLORA_HOME_HOST "${ARG_HOME_HOST}")
    set(QUILLORA_PAYMENT_HOST "${ARG_PAYMENT_HOST}")
    set(QUILLORA_DONATION_EMAIL "${ARG_DONATION_EMAIL}")
    set(generated "${CMAKE_BINARY_DIR}/generated/${target}.cpp")
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../deployment/DeploymentValues.cpp.in" "${generated}" @ONLY)
    add_library(${target} OBJECT "${generated}")
    target_link_libraries(${target} PUBLIC quillora_deployment_api)
endfunction()

# .example is reserved (RFC 2606) and never resolves: a program built with
# such a host cannot reach anything there. Configure goes on, since tests and
# scripts/run build with placeholders on purpose, but says so.
function(quillora_warn_placeholders)
    set(effects
        "QUILLORA_SEARCH_HOST|the program this builds will not find anything until the value names the host that serves site/"
        "QUILLORA_HOME_HOST|\"More eBooks...\" in the program this builds will open a page that cannot be reached"
        "QUILLORA_PAYMENT_HOST|\"Buy Me A Beer\" in the program this builds will open a page that cannot be reached"
        "QUILLORA_DONATION_EMAIL|donations through the program this builds would go to an account that cannot exist")
    foreach(entry IN LISTS effects)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 effect)
        string(REGEX REPLACE "^.*@" "" host "${${name}}")
        string(REGEX REPLACE ":[0-9]+$" "" host "${host}")
        string(TOLOWER "${host}" host)
        if(host MATCHES "(^|\\.)example$")
            message(WARNING "${name} is \"${${name}}\", a placeholder: .example is a reserved name that "
                "never resolves, so ${effect}. See the README's \"Deploying the search site\".")
        endif()
    endforeach()
endfunction()
