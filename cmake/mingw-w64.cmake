# Cross-compiles sandrel for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs link the C and C++ runtimes statically, so they need no DLL beyond Windows' own.
# With wine installed, CTest runs the cross-built tests through it (cmake/wine-run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SANDREL_MINGW_TRIPLE x86_64-w64-mingw32)
# The POSIX thread model gives the full C++ thread library; winpthreads is linked statically.
set(CMAKE_C_COMPILER ${SANDREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SANDREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SANDREL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the mingw-w64 tree only; programs run during the build are the
# build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${SANDREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows programs run here through wine; without it the cross build still builds, and only
# running the tests needs it.
find_program(SANDREL_WINE wine)
if(SANDREL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
endif()
# Tests are listed when CTest runs them rather than after each link, so building needs no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
