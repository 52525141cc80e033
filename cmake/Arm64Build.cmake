# SPDX-License-Identifier: GPL-3.0-or-later
# The arm64 build, cross-compiled on Debian (toolchain cmake/Aarch64-Linux.cmake, preset `arm64`):
# the plug-ins, the standalone, the renderer and the Debian package, tarvik_<version>_arm64.deb.
# The test suite is not built (it needs GoogleTest and runs natively); scripts/test-arm64.sh runs
# the arm64 programs under qemu-user and compares them with the native build's.

foreach(option TARVIK_BUILD_TESTS TARVIK_BUILD_BENCHMARKS TARVIK_BUILD_FUZZERS)
    if(${option})
        message(FATAL_ERROR "${option} is for native builds; the arm64 cross build makes the package")
    endif()
    set(${option} OFF CACHE BOOL "Native builds only")
endforeach()

# The package is for the target, and its Depends come from the sysroot's arm64 libraries:
# dpkg-shlibdeps finds them in these folders and reads their symbols and shlibs files from the
# sysroot's DEBIAN folder (scripts/setup-arm64.sh puts them there).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${TARVIK_ARM64_SYSROOT}/lib/aarch64-linux-gnu" "${TARVIK_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
# dpkg-shlibdeps reads the host architecture from the environment, to pick the arm64 objdump.
set(arm64_cpack_environment "${CMAKE_BINARY_DIR}/Arm64CPackEnvironment.cmake")
file(WRITE "${arm64_cpack_environment}" "set(ENV{DEB_HOST_ARCH} arm64)\n")
set(CPACK_PROJECT_CONFIG_FILE "${arm64_cpack_environment}")

# The VST3 module probe (tests/windows/Vst3ModuleProbe.cpp), built for arm64: scripts/test-arm64.sh
# runs it under qemu-user on the arm64 module and compares what it reads and writes with the
# native build's probe on the native module.
get_target_property(framework_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(vst3_sdk "${framework_modules}/juce_audio_processors/format_types/VST3_SDK")
add_executable(tarvik_vst3_module_probe
    "${PROJECT_SOURCE_DIR}/tests/windows/Vst3ModuleProbe.cpp"
    "${vst3_sdk}/pluginterfaces/base/funknown.cpp")
target_include_directories(tarvik_vst3_module_probe SYSTEM PRIVATE "${vst3_sdk}")
set_source_files_properties("${PROJECT_SOURCE_DIR}/tests/windows/Vst3ModuleProbe.cpp" PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
target_link_libraries(tarvik_vst3_module_probe PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(tarvik_vst3_module_probe Tarvik_VST3)
set_target_properties(tarvik_vst3_module_probe PROPERTIES EXCLUDE_FROM_ALL TRUE)
