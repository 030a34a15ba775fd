# Cross-building for 64-bit ARM Linux (Debian's arm64) with Debian's g++-aarch64-linux-gnu
# and its multiarch libraries (libsdl2-dev:arm64), the tests under qemu-aarch64 as a
# Cortex-A53, the oldest core of the 64-bit boards (not qemu's default CPU with every
# extension):
#   cmake --preset arm64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUORVATH_TRIPLET aarch64-linux-gnu)
set(QUORVATH_QEMU qemu-aarch64)
set(QUORVATH_QEMU_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
