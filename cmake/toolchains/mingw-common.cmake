# Shared part of the mingw-w64 toolchain files. The posix thread flavour of the
# compilers gives the full C++ thread library; it is linked statically below,
# with libstdc++ and libgcc, so the DLLs need nothing beside themselves.
set(_triple ${KARVEX_MINGW_TRIPLE})
find_program(CMAKE_C_COMPILER NAMES ${_triple}-gcc-posix ${_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_triple}-g++-posix ${_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_triple}-windres windres)
find_program(CMAKE_OBJDUMP NAMES ${_triple}-objdump objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
# The codecs Windows lacks, cross built by tools/windows-codec-deps.sh.
if(KARVEX_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KARVEX_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes the static archives of winpthread too; the Windows system
# libraries stay dynamic, their import libraries being archives themselves.
set(_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_static_runtime}")

# Test programs of the 64-bit build run under Wine when it is there.
if(_triple MATCHES "^x86_64")
  # Debian keeps the 64-bit loader in /usr/lib/wine when the wine wrapper
  # package is not installed.
  find_program(KARVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
  if(KARVEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KARVEX_WINE})
  endif()
endif()
