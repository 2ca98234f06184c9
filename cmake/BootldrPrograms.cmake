# bootldr_install_program(<target> [HELP2MAN "<what it is>"]): installs a program into bin/.
# With HELP2MAN the program has --help and --version: its manual page (section 1) is made from
# them at build time and installed, and the package test starts it with --version. Without it the
# program is installed alone and the package test only checks that its libraries resolve.
include_guard(GLOBAL)
include(GNUInstallDirs)

if(UNIX AND NOT APPLE)
    find_program(BOOTLDR_HELP2MAN help2man)
    if(NOT BOOTLDR_HELP2MAN)
        message(FATAL_ERROR "help2man not found: install the Debian package help2man "
                            "(scripts/setup.sh does)")
    endif()
endif()

function(bootldr_install_program target)
    cmake_parse_arguments(P "" "HELP2MAN" "" ${ARGN})
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(NOT P_HELP2MAN)
        set_property(GLOBAL APPEND PROPERTY BOOTLDR_PROGRAMS_WITHOUT_OPTIONS ${target})
        return()
    endif()
    if(NOT BOOTLDR_HELP2MAN)
        return()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
    # A GUI program may build its application object before reading its options: no display.
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${BOOTLDR_HELP2MAN} --no-info
                --section=1 --name=${P_HELP2MAN} --output=${page} $<TARGET_FILE:${target}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${target}
        COMMENT "Generating the manual page of ${target}"
        VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
