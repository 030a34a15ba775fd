# Cross-building for 64-bit Windows with Debian's MinGW-w64, posix thread model (the win32
# one of GCC 12 has no std::thread or std::mutex):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=<SDL2> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVATH_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVATH_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVATH_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVATH_MINGW}-windres)

# Libraries and headers come from MinGW's own root and from the prefixes the caller names
# (SDL2 for Windows); programs, such as the compilers' helpers, from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORVATH_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under Wine.
find_program(QUORVATH_WINE wine)
if(QUORVATH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVATH_WINE})
endif()
