# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (the
# "posix" thread model, which std::thread and friends need).
#
# TICKBOARD_WINDOWS_PREFIX names the folder where scripts/build-windows
# installs the cross-built SDL2 libraries; packages, libraries, headers and
# pkg-config files are looked up there and in the compiler's own folder only,
# never among the build machine's Linux libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TICKBOARD_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TICKBOARD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TICKBOARD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TICKBOARD_MINGW_TRIPLE}-windres)

# Values handed to the toolchain file on the first configure are kept for the
# try_compile projects CMake starts on its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TICKBOARD_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TICKBOARD_MINGW_TRIPLE})
if(TICKBOARD_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${TICKBOARD_WINDOWS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${TICKBOARD_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
