# Cross-building for 64-bit ARM Linux (Debian's arm64) with Debian's g++-aarch64-linux-gnu
# and its multiarch libraries (libsdl2-dev:arm64); the tests run under qemu-aarch64:
#   cmake --preset arm64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORVATH_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
