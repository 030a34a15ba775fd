# Run by cpack after it has made the Debian package: the program's debug information,
# split off as dh_strip splits it, packed as Debian ships it, in
# quorvath-dbgsym_<version>_<architecture>.deb beside the package. gdb finds the file by
# the program's GNU build ID, which stripping keeps, so the packaged program needs no link
# to it. Every time stamp is SOURCE_DATE_EPOCH's, which cpack-options set.
set(name ${CPACK_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION})
set(architecture ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
set(debug_package ${CPACK_PACKAGE_DIRECTORY}/${name}-dbgsym_${version}_${architecture}.deb)

execute_process(COMMAND ${CPACK_QUORVATH_READELF} -n ${CPACK_QUORVATH_PROGRAM}
  OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${CPACK_QUORVATH_PROGRAM} has no GNU build ID")
endif()
set(build_id ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
set(debug_file usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)

set(root ${CPACK_TOPLEVEL_DIRECTORY}/${name}-dbgsym)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root}/DEBIAN ${root}/usr/share/doc)
get_filename_component(debug_dir ${root}/${debug_file} DIRECTORY)
file(MAKE_DIRECTORY ${debug_dir})
execute_process(COMMAND ${CPACK_QUORVATH_OBJCOPY} --only-keep-debug --compress-debug-sections
                        ${CPACK_QUORVATH_PROGRAM} ${root}/${debug_file}
                COMMAND_ERROR_IS_FATAL ANY)
# The documentation is the program's, as dh_installdocs links it for a -dbgsym package.
file(CREATE_LINK ${name} ${root}/usr/share/doc/${name}-dbgsym SYMBOLIC)

# dpkg-gencontrol's count: a KiB for each started KiB of a file, one for each other entry.
file(SIZE ${root}/${debug_file} bytes)
math(EXPR installed_size "(${bytes} + 1023) / 1024")
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${root}/usr ${root}/usr/*)
list(LENGTH entries count)
math(EXPR installed_size "${installed_size} + ${count}")
file(WRITE ${root}/DEBIAN/control "\
Package: ${name}-dbgsym
Source: ${name}
Version: ${version}
Auto-Built-Package: debug-symbols
Architecture: ${architecture}
Maintainer: ${CPACK_DEBIAN_PACKAGE_MAINTAINER}
Installed-Size: ${installed_size}
Depends: ${name} (= ${version})
Section: debug
Priority: optional
Description: debug symbols for ${name}
Build-Ids: ${build_id}
")
file(MD5 ${root}/${debug_file} md5)
file(WRITE ${root}/DEBIAN/md5sums "${md5}  ${debug_file}\n")

# Modes as Debian wants them and the one time stamp, whatever the umask and the clock. A
# source tree without git has no last commit to take a time from: the files keep theirs.
execute_process(COMMAND chmod -R u=rwX,go=rX ${root} COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${root}/${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find ${root} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${root} ${debug_package}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${root})
