# Cross-compiling acctsort for 64-bit Windows with Debian's mingw-w64, POSIX thread model (GCC 12
# has std::thread, std::mutex and std::condition_variable only there).
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/win/toolchain.cmake -DACCTSORT_WIN_PREFIX=DEPS ...
# ACCTSORT_WIN_PREFIX holds the cross-built libraries (tools/win/build-deps.sh); a cross-built Qt
# may sit in a prefix of its own, ACCTSORT_WIN_QT. Programs built here run under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

foreach(var ACCTSORT_WIN_PREFIX ACCTSORT_WIN_QT)
  if(NOT ${var})
    set(${var} "$ENV{${var}}")
  endif()
  # Try-compile projects see the same prefixes.
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${var})
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ACCTSORT_WIN_PREFIX} ${ACCTSORT_WIN_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: an import library such as libz.dll.a would make the program need a DLL
# that wine ships and Windows does not.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# pkg-config sees the cross-built .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${ACCTSORT_WIN_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Tests and test discovery run the programs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine.sh)
