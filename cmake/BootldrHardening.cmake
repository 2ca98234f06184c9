# The hardening Debian's dpkg-buildflags gives packages, for every program of the build: stack
# protector and clash protection, checked format strings, fortified C library calls (where the
# code is optimised), control-flow protection on x86, and relocations read-only at start
# (relro, bindnow). Position-independent executables are Debian's compiler's default already.
# Sanitizer and fuzzer builds go without the fortified calls, which hide faults from them.
include_guard(GLOBAL)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND UNIX AND NOT APPLE)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat
                        -Werror=format-security)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
        add_compile_options(-fcf-protection)
    endif()
    if(NOT BOOTLDR_SANITIZE AND NOT BOOTLDR_FUZZ)
        add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
