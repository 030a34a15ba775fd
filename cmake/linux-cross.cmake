# What the ARM toolchain files share: Debian's cross compiler for QUORVATH_TRIPLET, the
# target's libraries from Debian's multiarch packages of that architecture, and qemu-user
# to run the target's programs (the tests) on the build machine. The toolchain file names
# the triplet and the processor, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${QUORVATH_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVATH_TRIPLET}-g++)
# Debian's cross compilers already search /usr/include/<triplet> and /usr/lib/<triplet>;
# this makes find_package and find_library look there too (SDL2's CMake files, for one).
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORVATH_TRIPLET})

include(${CMAKE_CURRENT_LIST_DIR}/qemu-user.cmake)
find_program(QUORVATH_QEMU ${QUORVATH_QEMU_${QUORVATH_TRIPLET}})
if(QUORVATH_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVATH_QEMU} -cpu ${QUORVATH_QEMU_CPU_${QUORVATH_TRIPLET}})
endif()
