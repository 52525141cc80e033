# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles for 64-bit ARM Linux (Debian arm64) with Debian's cross-compiler
# (crossbuild-essential-arm64). The C and C++ libraries come with the compiler; every other
# library, its headers and its pkg-config file come from a private sysroot of Debian's arm64
# packages that scripts/setup-arm64.sh unpacks. The programs the build runs on its own output
# (the framework's LV2 description helper, the preset, module-info and snapshot writers) run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)

if(DEFINED ENV{TARVIK_ARM64_SYSROOT})
    set(default_sysroot "$ENV{TARVIK_ARM64_SYSROOT}")
else()
    get_filename_component(default_sysroot "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot" ABSOLUTE)
endif()
set(TARVIK_ARM64_SYSROOT "${default_sysroot}" CACHE PATH "The arm64 libraries (scripts/setup-arm64.sh)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVIK_ARM64_SYSROOT)
if(NOT EXISTS "${TARVIK_ARM64_SYSROOT}/usr/lib/${triplet}")
    message(FATAL_ERROR "No arm64 sysroot at ${TARVIK_ARM64_SYSROOT}: run scripts/setup-arm64.sh")
endif()

# Libraries, headers and pkg-config files from the sysroot; programs (the framework's juceaide)
# from the build machine; the framework's CMake package is the build machine's, as it only
# describes sources.
set(CMAKE_FIND_ROOT_PATH "${TARVIK_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "${TARVIK_ARM64_SYSROOT}/usr/lib/${triplet}/pkgconfig:${TARVIK_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TARVIK_ARM64_SYSROOT}")

# The sysroot's headers come before the build machine's /usr/include, which the cross-compiler
# also searches. (Given as the language's standard include directories rather than in the
# flags, which a preset or the command line may set.)
foreach(language C CXX)
    set(CMAKE_${language}_STANDARD_INCLUDE_DIRECTORIES
        "${TARVIK_ARM64_SYSROOT}/usr/include/${triplet}" "${TARVIK_ARM64_SYSROOT}/usr/include")
endforeach()
# Libraries named bare (-lz) are looked up in the sysroot too, and the sysroot's libraries need
# each other (libsndfile its codecs, libfreetype libpng and brotli).
set(sysroot_link_flags "-L${TARVIK_ARM64_SYSROOT}/usr/lib/${triplet} -Wl,-rpath-link,${TARVIK_ARM64_SYSROOT}/usr/lib/${triplet}:${TARVIK_ARM64_SYSROOT}/lib/${triplet}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${sysroot_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${sysroot_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${sysroot_link_flags}")
# The binaries carry no search path into the sysroot: the emulator finds the libraries there
# (and the package's binaries are installed by path, as built).
set(CMAKE_SKIP_BUILD_RPATH ON)

# binfmt_misc need not be set up: each program is started through the emulator, which takes the
# dynamic loader and the libraries from the sysroot.
find_program(TARVIK_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TARVIK_QEMU_AARCH64};-L;${TARVIK_ARM64_SYSROOT}")
