# How qemu-user runs each ARM target's programs: as the oldest core of the boards that run
# the target's Debian port, not as qemu's default CPU with every extension. libc6 of the
# target's architecture gives qemu the program's loader, so no binfmt set-up is needed.
# Read by the ARM toolchain files and by the native build's tests of the ARM programs.
set(QUORVATH_QEMU_aarch64-linux-gnu qemu-aarch64)
set(QUORVATH_QEMU_CPU_aarch64-linux-gnu cortex-a53)
set(QUORVATH_QEMU_arm-linux-gnueabihf qemu-arm)
set(QUORVATH_QEMU_CPU_arm-linux-gnueabihf cortex-a7)
