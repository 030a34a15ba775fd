# Debian's architecture of the compiler's target and, for the package, Debian's hardened
# compiler and linker flags.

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
