# The hardening a Debian package gets from `dpkg-buildflags` with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all, set here once for every target:
# format-string checks, glibc's checked functions, the strong stack
# protector, a read-only GOT bound at start (relro, now) and a
# position-independent executable. Other compilers and platforms keep their
# own defaults.
if(NOT (UNIX AND NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$"))
    return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# glibc checks only what the optimiser sees through, and warns in every file
# of an unoptimised build that it cannot; a Debug build goes without.
add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
