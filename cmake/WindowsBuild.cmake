# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows VST3, cross-compiled on Debian with MinGW-w64 (toolchain cmake/MinGW-w64.cmake,
# preset `windows`). Only the plug-in is built: tests, tools and benchmarks run on Linux.

foreach(option TARVIK_BUILD_TESTS TARVIK_BUILD_TOOLS TARVIK_BUILD_BENCHMARKS TARVIK_BUILD_FUZZERS)
    if(${option})
        message(FATAL_ERROR "${option} is for Linux builds; the Windows build is the VST3 alone")
    endif()
    set(${option} OFF CACHE BOOL "Linux builds only")
endforeach()

# Debian's framework is built for system libpng and libjpeg (it includes <png.h> and
# <jpeglib.h>); windows/ provides both, the first over stb, the second as a stub.
add_subdirectory(windows)
target_link_libraries(Tarvik PRIVATE tarvik_png tarvik_jpeg_stub)

# A host loads the module from its own folder: the C and C++ runtimes and winpthread go inside
# it, so it imports Windows' own DLLs only. Shipped without symbols (-s), as the Debian package
# ships its binaries: they are a fifth of the module and no Windows debugger reads them.
target_link_options(Tarvik_VST3 PRIVATE -static-libgcc -static-libstdc++ -static -s)
# MinGW's linker writes the time of linking into the PE header; without it, the same objects
# link to the same bytes.
target_link_options(Tarvik_VST3 PRIVATE -Wl,--no-insert-timestamp)

# The entry points are exported through their dllexport marks. The framework's own factory entry
# point (renamed frameworkGetPluginFactory) carries one too and stays visible beside ours: GNU ld
# adds dllexport'd symbols to whatever a .def file or --exclude-symbols says.

# What hosts read from the bundle without loading the module (moduleinfo.json, the editor's
# snapshots) and the factory presets come from the Linux release build, whose tools make them
# (cmake/Vst3BundleResources.cmake, cmake/FactoryPresets.cmake): tools do not run in this
# cross build. They are the same for both systems: the factory's strings and class IDs are the
# same compile-time values, class IDs are written as text, the editor is the same code, and a
# preset holds the component's state bytes, which the module writes alike on both.
set(TARVIK_LINUX_BUILD "${PROJECT_SOURCE_DIR}/build/release" CACHE PATH
    "The Linux release build that made the bundle resources and the presets")
set(linux_resources "${TARVIK_LINUX_BUILD}/Tarvik_artefacts/Release/VST3/Tarvik.vst3/Contents/Resources")
set(TARVIK_WINDOWS_PRESETS "${TARVIK_LINUX_BUILD}/presets/vst3")
set(windows_resources_stamp "${CMAKE_BINARY_DIR}/bundle-resources.stamp")
add_custom_command(OUTPUT "${windows_resources_stamp}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${linux_resources}" "$<TARGET_FILE_DIR:Tarvik_VST3>/../Resources"
    COMMAND "${CMAKE_COMMAND}" -E touch "${windows_resources_stamp}"
    DEPENDS Tarvik_VST3 "${linux_resources}/moduleinfo.json" "${TARVIK_LINUX_BUILD}/presets/vst3.stamp"
    COMMENT "Copying moduleinfo.json and the snapshots from ${TARVIK_LINUX_BUILD} (build it first)"
    VERBATIM)


# The GPL-3 text that the zip and the installer carry, copied from Debian's copy rather than kept
# in the repository.
set(windows_licence "${CMAKE_BINARY_DIR}/LICENSE.txt")
set(gpl3_text /usr/share/common-licenses/GPL-3)
add_custom_command(OUTPUT "${windows_licence}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${gpl3_text}" "${windows_licence}"
    DEPENDS "${gpl3_text}"
    VERBATIM)

# The bundle zipped for users, with what hosts read from it and the licence beside it:
# build/windows/Tarvik-<version>-windows-x64.zip.
# The files are named one by one (a folder named would be added with whatever it holds, in the
# order the file system lists it), and their times are SOURCE_DATE_EPOCH when it is set.
include(Vst3ClassId)
set(windows_zip "${CMAKE_BINARY_DIR}/Tarvik-${PROJECT_VERSION}-windows-x64.zip")
add_custom_command(OUTPUT "${windows_zip}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${windows_zip}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${windows_licence}" LICENSE.txt
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${windows_zip}" --format=zip
            Tarvik.vst3/Contents/Resources/Snapshots/${TARVIK_VST3_AUDIO_MODULE_CID}_snapshot.png
            Tarvik.vst3/Contents/Resources/Snapshots/${TARVIK_VST3_AUDIO_MODULE_CID}_snapshot_2.0x.png
            Tarvik.vst3/Contents/Resources/moduleinfo.json
            Tarvik.vst3/Contents/x86_64-win/Tarvik.vst3 LICENSE.txt
    WORKING_DIRECTORY "$<TARGET_FILE_DIR:Tarvik_VST3>/../../.."
    DEPENDS Tarvik_VST3 "${windows_licence}" "${windows_resources_stamp}"
    COMMENT "Zipping Tarvik.vst3 and its licence"
    VERBATIM)
add_custom_target(Tarvik_Windows_Zip ALL DEPENDS "${windows_zip}")

# The installer (NSIS): build/windows/Tarvik-<version>-windows-x64-setup.exe.
find_program(TARVIK_MAKENSIS makensis REQUIRED)
set(windows_installer "${CMAKE_BINARY_DIR}/Tarvik-${PROJECT_VERSION}-windows-x64-setup.exe")
set(installer_script "${PROJECT_SOURCE_DIR}/packaging/windows/Tarvik.nsi")
add_custom_command(OUTPUT "${windows_installer}"
    COMMAND "${TARVIK_MAKENSIS}" -V2 -NOCD
            "-DVERSION=${PROJECT_VERSION}"
            "-DBUNDLE=$<TARGET_FILE_DIR:Tarvik_VST3>/../.."
            "-DOUTFILE=${windows_installer}"
            "-DLICENCE=${windows_licence}"
            "-DPRESETS=${TARVIK_WINDOWS_PRESETS}"
            "${installer_script}"
    DEPENDS Tarvik_VST3 "${installer_script}" "${windows_licence}" "${windows_resources_stamp}"
    COMMENT "Building the Windows installer"
    VERBATIM)
add_custom_target(Tarvik_Windows_Installer ALL DEPENDS "${windows_installer}")

# A small host that loads the module, checks its factory, processes a table of signals, saves
# the state and screenshots the editor; scripts/test-windows.sh runs it under Wine and compares
# with the Linux build's (tests/windows/CMakeLists.txt builds the same program for Linux).
get_target_property(framework_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(vst3_sdk "${framework_modules}/juce_audio_processors/format_types/VST3_SDK")
add_executable(tarvik_vst3_module_probe
    "${PROJECT_SOURCE_DIR}/tests/windows/Vst3ModuleProbe.cpp"
    "${PROJECT_SOURCE_DIR}/tests/windows/EditorWindow.cpp"
    "${vst3_sdk}/pluginterfaces/base/funknown.cpp")
target_include_directories(tarvik_vst3_module_probe SYSTEM PRIVATE "${vst3_sdk}")
set_source_files_properties(
    "${PROJECT_SOURCE_DIR}/tests/windows/Vst3ModuleProbe.cpp" "${PROJECT_SOURCE_DIR}/tests/windows/EditorWindow.cpp"
    PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
target_link_options(tarvik_vst3_module_probe PRIVATE -static-libgcc -static-libstdc++ -static)
target_link_libraries(tarvik_vst3_module_probe PRIVATE ole32 gdi32 user32)
add_dependencies(tarvik_vst3_module_probe Tarvik_VST3)

# The embedded pictures decoded through the framework's image cache, for comparison with the Linux
# build's decoding (tests/windows/CMakeLists.txt builds the same program for Linux).
juce_add_console_app(tarvik_picture_checksums)
target_sources(tarvik_picture_checksums PRIVATE "${PROJECT_SOURCE_DIR}/tests/windows/PictureChecksums.cpp")
target_compile_definitions(tarvik_picture_checksums PRIVATE JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0)
target_link_libraries(tarvik_picture_checksums PRIVATE
    juce::juce_graphics tarvik_resources tarvik_png tarvik_jpeg_stub juce::juce_recommended_config_flags)
target_link_options(tarvik_picture_checksums PRIVATE -static-libgcc -static-libstdc++ -static)
