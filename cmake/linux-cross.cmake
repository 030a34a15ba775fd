# What the ARM toolchain files share: Debian's cross compiler for QUORVATH_TRIPLET, the
# target's libraries from Debian's multiarch packages of that architecture, and qemu-user
# (QUORVATH_QEMU as the core QUORVATH_QEMU_CPU) to run the target's programs, the tests, on
# the build machine. libc6 of the target's architecture gives qemu the program's loader, so
# no binfmt set-up is needed. The toolchain file sets those names, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${QUORVATH_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUORVATH_TRIPLET}-g++)
# Debian's cross compilers already search /usr/include/<triplet> and /usr/lib/<triplet>;
# this makes find_package and find_library look there too (SDL2's CMake files, for one).
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORVATH_TRIPLET})

find_program(QUORVATH_QEMU_PROGRAM ${QUORVATH_QEMU})
if(QUORVATH_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVATH_QEMU_PROGRAM} -cpu ${QUORVATH_QEMU_CPU})
endif()
