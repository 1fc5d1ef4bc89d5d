# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which
# std::thread and Qt need). Used for the Qt build in the cache and for the `windows` preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KIKI_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KIKI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIKI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KIKI_MINGW_TRIPLE}-windres)

# Programs come from the build machine, libraries and headers from the target's sysroot and
# the cross-built Qt (CMAKE_PREFIX_PATH).
set(CMAKE_FIND_ROOT_PATH /usr/${KIKI_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
