# The Debian package: `cpack -G DEB` in a build folder (or the target "package") after a build.
# Run-time dependencies come from dpkg-shlibdeps, plus what the programs load without linking.
include_guard(GLOBAL)
include(GNUInstallDirs)

# The licence, and Debian's record of it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(UNIX AND NOT APPLE)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR Korvanta)
set(CPACK_PACKAGE_CONTACT "Korvanta BootLoader Tool team <bootldr-tool@korvanta.invalid>"
    CACHE STRING "Maintainer of the Debian package, as 'Name <address>'")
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
trying the tool without hardware.

Licence: Apache-2.0.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the Chinese font of the style sheet, Qt's SVG image plug-in
# (the connection indicator) and, for Qt 6, the platform plug-ins.
if(BOOTLDR_QT EQUAL 6)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, libqt6svg6, qt6-qpa-plugins")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, libqt5svg5")
endif()

# `cpack --config CPackSourceConfig.cmake`: the sources without build folders and Git data.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/\\.cache/")

include(CPack)
