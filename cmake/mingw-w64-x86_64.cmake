# CMake toolchain for Windows x86-64 with Debian's MinGW-w64 (posix thread model, for std::thread).
# SPDX-License-Identifier: GPL-3.0-or-later
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KV_MINGW_TRIPLET}-windres)

# Libraries, headers and packages for the target come only from the MinGW sysroot and from the
# prefixes of Qt and the connector for Windows (KV_WIN_PREFIXES, set by scripts/win-toolchain.sh);
# never from the build machine's own /usr. Programs (moc, uic, rcc, makensis) come from the host.
set(KV_WIN_PREFIXES "$ENV{KV_WIN_PREFIXES}" CACHE STRING "Prefixes of Qt and the connector for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLET} ${KV_WIN_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
