# bootldr_install_program(<target> [HELP2MAN "<what it is>" [INCLUDE <file.h2m>]]
#                         [MANUAL <generator target>]): installs a program into bin/ with its
# manual page (section 1), made at build time:
# - HELP2MAN: from the program's --help and --version by help2man, with the sections of the
#   include file (examples, files, see also) added;
# - MANUAL: written by a generator program of the build, run as "<generator> PAGE DATE".
# Either way the package test starts the program with --version. Without them the program is
# installed alone and the package test only checks that its libraries resolve.
#
# bootldr_install_page(<page.in> <section>): a manual page written by hand (a file format's),
# installed as <page> in its section. @BOOTLDR_MANUAL_DATE@ and @PROJECT_VERSION@ are filled in,
# and @BOOTLDR_DATADIR@ with the data folder of the prefix installed into: it is written when
# installing, since the package is installed with a prefix of its own.
include_guard(GLOBAL)
include(GNUInstallDirs)

if(UNIX AND NOT APPLE)
    find_program(BOOTLDR_HELP2MAN help2man)
    if(NOT BOOTLDR_HELP2MAN)
        message(STATUS "help2man not found: bootldr-tool and bootldr-sim get no manual page "
                       "(the Debian package help2man has it; scripts/setup.sh installs it)")
    endif()
endif()
# The pages' date: SOURCE_DATE_EPOCH's when it is set, for builds that give the same bytes.
string(TIMESTAMP BOOTLDR_MANUAL_DATE "%Y-%m-%d" UTC)

function(bootldr_install_program target)
    cmake_parse_arguments(P "" "HELP2MAN;INCLUDE;MANUAL" "" ${ARGN})
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # A stripped install (the package) leaves out the compiler's notes too, as Debian's dh_strip
    # does.
    if(UNIX AND NOT APPLE AND CMAKE_STRIP)
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                        --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")
            endif()")
    endif()
    if(NOT P_HELP2MAN AND NOT P_MANUAL)
        set_property(GLOBAL APPEND PROPERTY BOOTLDR_PROGRAMS_WITHOUT_OPTIONS ${target})
        return()
    endif()
    if(NOT UNIX OR APPLE)
        return()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
    if(P_MANUAL)
        set(make_page $<TARGET_FILE:${P_MANUAL}> ${page} ${BOOTLDR_MANUAL_DATE})
        set(depends ${P_MANUAL})
    elseif(BOOTLDR_HELP2MAN)
        set(include_option)
        set(depends ${target})
        if(P_INCLUDE)
            set(include_option --include=${P_INCLUDE})
            list(APPEND depends ${P_INCLUDE})
        endif()
        # A GUI program may build its application object before reading its options: no display.
        # The C locale: the page is English whoever builds it.
        set(make_page ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANGUAGE=
            ${BOOTLDR_HELP2MAN} --no-info --section=1 --name=${P_HELP2MAN} ${include_option}
            --output=${page} $<TARGET_FILE:${target}>)
    else()
        return()
    endif()
    add_custom_command(
        OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${make_page}
        COMMAND gzip -9nf ${page}
        DEPENDS ${depends}
        COMMENT "Generating the manual page of ${target}"
        VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

function(bootldr_install_page source section)
    if(NOT UNIX OR APPLE)
        return()
    endif()
    get_filename_component(name ${source} NAME_WLE)
    set(page ${PROJECT_BINARY_DIR}/man/${name})
    install(CODE "
        set(BOOTLDR_MANUAL_DATE ${BOOTLDR_MANUAL_DATE})
        set(PROJECT_VERSION ${PROJECT_VERSION})
        set(BOOTLDR_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
        configure_file(\"${source}\" \"${page}\" @ONLY)
        execute_process(COMMAND gzip -9nf \"${page}\" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR \"gzip ${page}: \${failed}\")
        endif()
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man${section}\"
             TYPE FILE FILES \"${page}.gz\")")
endfunction()
