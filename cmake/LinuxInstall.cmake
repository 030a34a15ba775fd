# What a Linux install holds beside the program in bin: its desktop entry, icons, AppStream
# metainfo, manual page, copyright file and changelog. `cmake --install` installs these,
# and the Debian package holds exactly what it installs. The paths below are handed to the
# tests too (tests/CMakeLists.txt), so that each is written once.

set(QUORVATH_INSTALL_DESKTOP_ENTRY share/applications/quorvath.desktop)
set(QUORVATH_INSTALL_METAINFO share/metainfo/quorvath.metainfo.xml)
set(QUORVATH_INSTALL_ICON_THEME share/icons/hicolor)
set(QUORVATH_INSTALL_DOC share/doc/quorvath)
# The sizes of the theme's PNG icons, which scripts/make-icons renders.
file(READ ${PROJECT_SOURCE_DIR}/packaging/icons/sizes QUORVATH_ICON_SIZES)
separate_arguments(QUORVATH_ICON_SIZES UNIX_COMMAND "${QUORVATH_ICON_SIZES}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/icons/sizes)

# The metainfo's releases and the manual page's date come from NEWS.md.
set(linux_data ${PROJECT_SOURCE_DIR}/packaging/linux)
include(${PROJECT_SOURCE_DIR}/cmake/News.cmake)
configure_file(${linux_data}/quorvath.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/linux/quorvath.metainfo.xml @ONLY)
# The manual page and the changelog go in compressed as dh_compress does it: gzip -9n keeps
# neither a name nor a time, so the bytes depend on the text alone. The package is native:
# the project's one changelog is its Debian changelog, so Debian's rules name it
# changelog.gz.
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
get_filename_component(desktop_dir ${QUORVATH_INSTALL_DESKTOP_ENTRY} DIRECTORY)
install(FILES ${linux_data}/quorvath.desktop DESTINATION ${desktop_dir})
foreach(size IN LISTS QUORVATH_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/quorvath-${size}.png
    DESTINATION ${QUORVATH_INSTALL_ICON_THEME}/${size}x${size}/apps RENAME quorvath.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/quorvath.svg
  DESTINATION ${QUORVATH_INSTALL_ICON_THEME}/scalable/apps)
get_filename_component(metainfo_dir ${QUORVATH_INSTALL_METAINFO} DIRECTORY)
install(FILES ${CMAKE_BINARY_DIR}/linux/quorvath.metainfo.xml
  DESTINATION ${metainfo_dir})
install(FILES ${CMAKE_BINARY_DIR}/linux/quorvath.1.gz DESTINATION share/man/man1)
install(FILES ${linux_data}/copyright ${CMAKE_BINARY_DIR}/linux/changelog.gz
  DESTINATION ${QUORVATH_INSTALL_DOC})
