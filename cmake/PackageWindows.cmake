# The Windows program's resources and licence texts, and its two downloads, made in the
# build folder by `cpack -G ZIP` (the archive) and `cpack -G NSIS` (the installer).

# The icon and the version, compiled in by the resource compiler (windres for MinGW).
enable_language(RC)
set(QUORVATH_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/quorvath.ico)
set(QUORVATH_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
if(PROJECT_VERSION_PATCH)
  set(QUORVATH_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/quorvath.rc.in
               ${PROJECT_BINARY_DIR}/quorvath.rc @ONLY)
target_sources(quorvath PRIVATE ${PROJECT_BINARY_DIR}/quorvath.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/quorvath.rc APPEND PROPERTY OBJECT_DEPENDS
             ${QUORVATH_ICON})

# LICENSE.txt: ours, then the notices of everything linked into the program, which a cross
# build from Debian takes from Debian's copyright files (cmake/Notices.cmake); elsewhere it
# holds ours and SDL2's licence text.
if(CMAKE_CROSSCOMPILING AND MINGW)
  include(${PROJECT_SOURCE_DIR}/cmake/Notices.cmake)
  # Twice: every archive member the link takes in, too.
  quorvath_notices(windows $<TARGET_FILE:quorvath> ${PROJECT_BINARY_DIR}/LICENSE.txt
                   -Wl,--trace,--trace --objdump ${CMAKE_OBJDUMP} --crlf)
else()
  get_filename_component(quorvath_sdl_root ${SDL2_DIR}/../../.. ABSOLUTE)
  get_filename_component(quorvath_sdl_zip ${SDL2_DIR}/.. ABSOLUTE)
  find_file(QUORVATH_SDL_LICENSE LICENSE.txt
    PATHS ${quorvath_sdl_root}/share/licenses/SDL2 ${quorvath_sdl_zip}
    DOC "SDL2's licence text, for LICENSE.txt"
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT QUORVATH_SDL_LICENSE)
    message(FATAL_ERROR "SDL2's LICENSE.txt was not found beside ${SDL2_DIR}: "
                        "name it with -DQUORVATH_SDL_LICENSE=<file>")
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE quorvath_license)
  file(READ ${QUORVATH_SDL_LICENSE} quorvath_sdl_license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/LICENSE ${QUORVATH_SDL_LICENSE})
  string(CONCAT quorvath_licence_text
    "Quorvath\n========\n\n${quorvath_license}\n\nSDL2\n====\n\n${quorvath_sdl_license}")
  # Windows line ends, for Notepad and the installer's licence page.
  string(REPLACE "\n" "\r\n" quorvath_licence_text "${quorvath_licence_text}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/LICENSE.txt CONTENT "@quorvath_licence_text@" @ONLY)
endif()
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_PACKAGE_NAME Quorvath)
set(CPACK_PACKAGE_VENDOR "The Quorvath authors")
set(CPACK_PACKAGE_FILE_NAME "quorvath-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quorvath)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quorvath)
# The Start menu shortcut: bin\quorvath.exe, named Quorvath.
set(CPACK_PACKAGE_EXECUTABLES quorvath Quorvath)
# The installer's licence page: LICENSE.txt, which the build makes, so cpack-options names
# it when cpack runs (CPack wants the file there already when the project is configured).
set(CPACK_QUORVATH_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
# Downloads without symbols or debug information.
set(CPACK_STRIP_FILES TRUE)
# The installer gets -setup in its name.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/cpack-options.cmake)

# A 64-bit installer for the 64-bit program, into the 64-bit Program Files: NSIS's
# default stub is 32-bit, which a Windows or Wine without 32-bit support cannot run.
# CPack splits these arguments at spaces, hence the escaped one.
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS [[-XTarget\ amd64-unicode]])
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Quorvath)
set(CPACK_NSIS_DISPLAY_NAME Quorvath)
set(CPACK_NSIS_MUI_ICON ${QUORVATH_ICON})
set(CPACK_NSIS_MUI_UNIICON ${QUORVATH_ICON})
set(CPACK_NSIS_INSTALLED_ICON_NAME [[bin\quorvath.exe]])
# The installer keeps no file times, so the same files make the same installer. The
# uninstaller also takes away the vendor's registry key that CPack's script leaves empty.
set(CPACK_NSIS_DEFINES [[
SetDateSave off
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "Software\${CPACK_PACKAGE_VENDOR}"
FunctionEnd]])
string(CONFIGURE "${CPACK_NSIS_DEFINES}" CPACK_NSIS_DEFINES)

set(CPACK_GENERATOR ZIP NSIS)
# The values reach cpack as written here, backslashes included.
set(CPACK_VERBATIM_VARIABLES TRUE)
include(CPack)
