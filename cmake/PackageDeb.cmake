# What a Linux install holds, and the Debian package of it (cpack -G DEB): the program in
# bin, its desktop entry, icons, AppStream metainfo, manual page, copyright file and
# Debian changelog. `cmake --install` installs the same files that the package holds.
# The package is native: its version is the program's, and the project's one changelog
# is its Debian changelog, so Debian's rules name it changelog.gz.

option(QUORVATH_DEBIAN_FLAGS
  "Compile and link with Debian's hardened flags (dpkg-buildflags), as for the package" OFF)
# The compiler's architecture, so that a cross build makes a package for its target.
set(QUORVATH_DEB_ARCHITECTURE "" CACHE STRING
  "Debian architecture of the package; empty for the compiler's own")
if(NOT QUORVATH_DEB_ARCHITECTURE)
  find_program(QUORVATH_DPKG_ARCHITECTURE dpkg-architecture)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(QUORVATH_DPKG_ARCHITECTURE AND triplet)
    # dpkg-architecture warns that the triplet is not the build machine's; that is the point.
    execute_process(COMMAND ${QUORVATH_DPKG_ARCHITECTURE} -t${triplet} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(QUORVATH_DEB_ARCHITECTURE "${architecture}" CACHE STRING "" FORCE)
  endif()
endif()

if(QUORVATH_DEBIAN_FLAGS)
  # Run from the source folder, dpkg-buildflags maps it to "." in the debug information;
  # the build folder is mapped to "build", so that the GNU build ID, which covers the
  # debug information, does not depend on where either lies. CMake reads no CPPFLAGS, so
  # they go in front of the compiler's flags.
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              DEB_HOST_ARCH=${QUORVATH_DEB_ARCHITECTURE} dpkg-buildflags --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS
    " ${debian_CPPFLAGS} ${debian_CXXFLAGS} -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
endif()

# The manual page and the changelog go in compressed as dh_compress does it: gzip -9n keeps
# neither a name nor a time, so the bytes depend on the text alone.
set(linux_data ${PROJECT_SOURCE_DIR}/packaging/linux)
configure_file(${linux_data}/quorvath.1.in ${CMAKE_BINARY_DIR}/linux/quorvath.1 @ONLY)
configure_file(${linux_data}/changelog ${CMAKE_BINARY_DIR}/linux/changelog COPYONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/linux/quorvath.1.gz ${CMAKE_BINARY_DIR}/linux/changelog.gz
  COMMAND gzip -9nkf quorvath.1 changelog
  DEPENDS ${CMAKE_BINARY_DIR}/linux/quorvath.1 ${CMAKE_BINARY_DIR}/linux/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/linux
  VERBATIM)
add_custom_target(quorvath_linux_data ALL
  DEPENDS ${CMAKE_BINARY_DIR}/linux/quorvath.1.gz ${CMAKE_BINARY_DIR}/linux/changelog.gz)
# A build of the program alone (the app preset) can then be installed as well.
add_dependencies(quorvath quorvath_linux_data)

# Directories as Debian wants them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Stripped as dh_strip strips a program: CMake's strip leaves the compiler's .comment and
# the .note section.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/quorvath\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${linux_data}/quorvath.desktop DESTINATION share/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/quorvath-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME quorvath.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/quorvath.svg
  DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${linux_data}/quorvath.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/linux/quorvath.1.gz DESTINATION share/man/man1)
install(FILES ${linux_data}/copyright ${CMAKE_BINARY_DIR}/linux/changelog.gz
  DESTINATION share/doc/quorvath)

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
# Run by cpack itself: the time of the last commit for every time stamp in the package,
# unless the caller set one; a cross build's libraries for dpkg-shlibdeps.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDebEnvironment.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C \"${PROJECT_SOURCE_DIR}\" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(epoch)
    set(ENV{SOURCE_DATE_EPOCH} \"\${epoch}\")
  endif()
endif()
set(ENV{DEB_HOST_ARCH} \"${QUORVATH_DEB_ARCHITECTURE}\")
")
include(CPack)
