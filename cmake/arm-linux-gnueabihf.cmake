# Cross-building for 32-bit ARM Linux with hardware floating point (Debian's armhf, ARMv7)
# with Debian's g++-arm-linux-gnueabihf and its multiarch libraries (libsdl2-dev:armhf);
# the tests run under qemu-arm:
#   cmake --preset armhf
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUORVATH_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
