# Cross-building the DLL for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, for std::thread), its programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TWOSTAR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TWOSTAR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TWOSTAR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TWOSTAR_MINGW_TRIPLET}-windres)

# Libraries and headers of the target only; programs of the build host.
set(CMAKE_FIND_ROOT_PATH /usr/${TWOSTAR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The build's own programs link their runtimes statically: Wine then needs
# no path to mingw-w64's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(TWOSTAR_WINE NAMES wine wine64)
if(TWOSTAR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TWOSTAR_WINE})
endif()
