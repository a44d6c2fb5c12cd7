# Cross-builds the 64-bit Windows program with MinGW-w64 on Linux. The -posix compilers
# are the variant whose C++ library has std::thread and std::mutex.
#
# WISP_MINGW_PREFIX (cache or environment) is the folder the Windows libraries were
# installed into by scripts/build-windows-deps.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WISP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WISP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WISP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WISP_MINGW_TRIPLE}-windres)

if(NOT WISP_MINGW_PREFIX AND DEFINED ENV{WISP_MINGW_PREFIX})
  set(WISP_MINGW_PREFIX $ENV{WISP_MINGW_PREFIX})
endif()
if(NOT WISP_MINGW_PREFIX)
  if(DEFINED ENV{XDG_CACHE_HOME})
    set(WISP_MINGW_PREFIX $ENV{XDG_CACHE_HOME}/wisp-mingw/prefix)
  else()
    set(WISP_MINGW_PREFIX $ENV{HOME}/.cache/wisp-mingw/prefix)
  endif()
endif()
set(WISP_MINGW_PREFIX ${WISP_MINGW_PREFIX} CACHE PATH "Where the cross-built Windows libraries are")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WISP_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${WISP_MINGW_TRIPLE} ${WISP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
