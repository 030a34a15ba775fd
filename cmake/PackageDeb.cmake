# The Debian package of what cmake/LinuxInstall.cmake installs (cpack -G DEB), and beside
# it the package of the program's debug symbols, quorvath-dbgsym, made and named as
# Debian's own tools make it (cmake/DebugSymbolPackage.cmake).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvath)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORVATH_DEB_ARCHITECTURE})
# quorvath_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The project has no domain and no mailing list: .invalid is the name reserved for an
# address that reaches no one (RFC 2606).
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quorvath authors <authors@quorvath.invalid>")
# It shows a picture and offers no play: not a game.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# On a Wayland compositor that leaves decorations to the client, the window's title bar and
# close button are drawn by a libdecor plugin, which SDL loads at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two crossed diamonds drawn with Bresenham's line algorithm")
# Lines under 80 columns, as lintian wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Quorvath opens one 640x480 window and draws ten coloured lines into its own
software frame buffer with Bresenham's integer line algorithm: two diamond
outlines in the top-left corner, each crossed by a yellow line. It shows the
picture and waits until the window is closed.]])
# Read by cpack itself: the time stamps and the architecture's environment.
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/cpack-options.cmake.in
               ${CMAKE_BINARY_DIR}/CPackDebOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDebOptions.cmake)

# CPack's own debug package (CPACK_DEBIAN_DEBUGINFO_PACKAGE) changes the program it packs
# and is not lintian-clean with CMake 3.25; this one is split off the program that the
# package strips, so the package stays as it is.
set(CPACK_QUORVATH_PROGRAM ${CMAKE_BINARY_DIR}/quorvath)
set(CPACK_QUORVATH_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_QUORVATH_READELF ${CMAKE_READELF})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebugSymbolPackage.cmake)
include(CPack)
