# The Debian package: `cpack -G DEB` in a build folder (or the target "package") after a build.
# Run-time dependencies come from dpkg-shlibdeps, plus what the programs load without linking.
# What lintian asks of a package is here: Debian's changelog and a machine-readable copyright
# record in the documentation folder, programs stripped of what they do not need at run time
# (BootldrPrograms), and hardened (BootldrHardening).
include_guard(GLOBAL)
include(GNUInstallDirs)

set(CPACK_PACKAGE_CONTACT "Korvanta BootLoader Tool team <bootldr-tool@korvanta.invalid>"
    CACHE STRING "Maintainer of the Debian package, as 'Name <address>'")
# The package's own revision of the release: 1.0.0-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(BOOTLDR_PACKAGE_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# The release's date is the metainfo's (one place for it), in the changelog's form.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/${BOOTLDR_APP_ID}.metainfo.xml release_line
     REGEX "<release version=\"${PROJECT_VERSION}\" date=\"[0-9-]+\"")
string(REGEX REPLACE ".*date=\"([0-9-]+)\".*" "\\1" BOOTLDR_RELEASE_DATE "${release_line}")
if(NOT BOOTLDR_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-[0-9][0-9]-[0-9][0-9]$")
    message(FATAL_ERROR "the metainfo has no release ${PROJECT_VERSION} with a date")
endif()
set(BOOTLDR_COPYRIGHT_YEARS ${CMAKE_MATCH_1})

# The licence's text is in the system's common licences; the copyright record points to it.
if(UNIX AND NOT APPLE)
    execute_process(COMMAND date -u -R -d ${BOOTLDR_RELEASE_DATE}
                    OUTPUT_VARIABLE BOOTLDR_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian
                   @ONLY)
    add_custom_command(
        OUTPUT ${PROJECT_BINARY_DIR}/changelog.Debian.gz
        COMMAND gzip -9nf --keep ${PROJECT_BINARY_DIR}/changelog.Debian
        DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian
        COMMENT "Compressing Debian's changelog"
        VERBATIM)
    add_custom_target(bootldr-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
    install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # What lintian asks of packages for the Debian archive and not of this one, said once.
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME})
else()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR Korvanta)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program a microcontroller through its serial boot loader")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool (bootldr-tool) for talking to a microcontroller's boot
loader over a serial port: register reads and writes, memory dumps,
downloads of RAM, Flash and OTP images, Flash erase, a start at an
address, the OTP test and the target's UART settings. Raw, Intel HEX,
S-record and ELF images; verification by read-back.

The command-line tool bootldr does the same from a shell, for scripts
and production lines, on several targets at once.

It comes with bootldr-sim, a virtual target on a pseudo-terminal, for
trying the tool without hardware.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the Chinese font of the style sheet, Qt's SVG image plug-in
# (the connection indicator), Qt's own Chinese texts (file dialogs, menus, the command line
# parser's refusals), which the window and bootldr load when they speak Chinese, Qt's SQLite
# driver (reports kept in a database) and, for Qt 6, the platform plug-ins. bash finds bootldr's
# completion only through bash-completion.
if(BOOTLDR_QT EQUAL 6)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "fonts-wqy-microhei, libqt6svg6, libqt6sql6-sqlite, qt6-qpa-plugins, qt6-translations-l10n")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "fonts-wqy-microhei, libqt5svg5, libqt5sql5-sqlite, qttranslations5-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")

# `cpack --config CPackSourceConfig.cmake`: the sources without build folders and Git data.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/\\.cache/")

include(CPack)
