# Cross-building for 32-bit ARM Linux with hardware floating point (Debian's armhf, ARMv7)
# with Debian's g++-arm-linux-gnueabihf and its multiarch libraries (libsdl2-dev:armhf),
# the tests under qemu-arm as a Cortex-A7, the oldest ARMv7 core of the boards:
#   cmake --preset armhf
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORVATH_TRIPLET arm-linux-gnueabihf)
set(QUORVATH_QEMU qemu-arm)
set(QUORVATH_QEMU_CPU cortex-a7)
# GCC notes that GCC 7.1 changed how some arguments are passed on 32-bit ARM: nothing here
# links code built by an older compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
