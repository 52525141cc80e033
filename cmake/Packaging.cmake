# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: what the release build makes, installed where Debian's own plug-in
# packages put theirs, and CPack's DEB generator to pack it.
#   cmake --workflow --preset package   ->   build/package/tarvik_1.0.0_amd64.deb
# Needs the tools (the icon is drawn by tarvik-artwork, and tarvik-render is shipped).

set(packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(generated_dir "${PROJECT_BINARY_DIR}/packaging")

# The application icon, drawn from the artwork; the theme's size folders come out as they are
# installed.
set(icon_files
    "${generated_dir}/icons/48x48/apps/tarvik.png"
    "${generated_dir}/icons/256x256/apps/tarvik.png")
# A cross build draws it with a build-machine copy of the artwork generator, which builds on its
# own in seconds: the pictures are the same on every architecture, and the target's libraries
# need not include cairo.
if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(native_artwork "${PROJECT_BINARY_DIR}/native-artwork/tarvik-artwork")
    ExternalProject_Add(tarvik_native_artwork
        SOURCE_DIR "${PROJECT_SOURCE_DIR}/tools/artwork"
        BINARY_DIR "${PROJECT_BINARY_DIR}/native-artwork"
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
        INSTALL_COMMAND ""
        BUILD_ALWAYS TRUE
        BUILD_BYPRODUCTS "${native_artwork}")
    set(artwork_command "${native_artwork}")
    set(artwork_dependency tarvik_native_artwork "${native_artwork}")
else()
    set(artwork_command tarvik-artwork)
    set(artwork_dependency tarvik-artwork)
endif()
add_custom_command(OUTPUT ${icon_files}
    COMMAND "${artwork_command}" --icons "${generated_dir}/icons" --jobs 2
    DEPENDS ${artwork_dependency}
    COMMENT "Drawing the application icon"
    VERBATIM)

# Debian compresses manual pages and changelogs at the highest level, without a time stamp so
# that the package's bytes do not depend on when it was built.
set(compressed_files)
foreach(file tarvik-render.1 tarvik.1 changelog)
    add_custom_command(OUTPUT "${generated_dir}/${file}.gz"
        COMMAND gzip -9nc "${packaging_dir}/${file}" > "${generated_dir}/${file}.gz"
        DEPENDS "${packaging_dir}/${file}"
        VERBATIM)
    list(APPEND compressed_files "${generated_dir}/${file}.gz")
endforeach()

add_custom_target(tarvik_package_files ALL DEPENDS ${icon_files} ${compressed_files})

# Installed by path rather than as targets: the plug-in bundles are directories that the
# framework fills (the LV2 descriptions come from its helper after linking), and the standalone
# is renamed. Everything installed is read-only for all but root; only programs are executable.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(data_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

function(tarvik_install_bundle format destination)
    install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarvik_${format},JUCE_PLUGIN_ARTEFACT_FILE>>"
            DESTINATION "${destination}"
            FILE_PERMISSIONS ${data_permissions})
endfunction()
tarvik_install_bundle(VST3 lib/vst3)
tarvik_install_bundle(LV2 lib/lv2)
# The factory presets where VST3 hosts look for a vendor's shared factory presets on Linux.
install(DIRECTORY "${TARVIK_VST3_PRESETS}/" DESTINATION share/vst3/presets/Quillfen/Tarvik
        FILE_PERMISSIONS ${data_permissions})

install(PROGRAMS "$<TARGET_FILE:Tarvik_Standalone>" DESTINATION bin RENAME tarvik)
install(PROGRAMS "$<TARGET_FILE:tarvik-render>" DESTINATION bin)
install(FILES "${packaging_dir}/tarvik.desktop" DESTINATION share/applications PERMISSIONS ${data_permissions})
foreach(size 48x48 256x256)
    install(FILES "${generated_dir}/icons/${size}/apps/tarvik.png" DESTINATION share/icons/hicolor/${size}/apps
            PERMISSIONS ${data_permissions})
endforeach()
install(FILES "${generated_dir}/tarvik-render.1.gz" "${generated_dir}/tarvik.1.gz" DESTINATION share/man/man1
        PERMISSIONS ${data_permissions})
install(FILES "${packaging_dir}/copyright" "${generated_dir}/changelog.gz" DESTINATION share/doc/tarvik
        PERMISSIONS ${data_permissions})

# CPack strips only what install(TARGETS) installs; these four are stripped as Debian's own
# packaging does it (debug sections, symbol table, .comment and .note).
set(stripped
    "bin/tarvik"
    "bin/tarvik-render"
    "lib/vst3/Tarvik.vst3/Contents/$<PATH:GET_FILENAME,$<TARGET_FILE_DIR:Tarvik_VST3>>/$<TARGET_FILE_NAME:Tarvik_VST3>"
    "lib/lv2/Tarvik.lv2/libTarvik.so")
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file ${stripped})
            set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
            if(file MATCHES \"[.]so$\")
                set(mode --strip-unneeded)
            else()
                set(mode --strip-all)
            endif()
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \${mode} \"\${path}\"
                            RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR \"cannot strip \${path}\")
            endif()
        endforeach()
    endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Quillfen)
set(CPACK_PACKAGE_CONTACT "Quillfen <support@quillfen.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillfen <support@quillfen.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quillfen.com")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "overdrive pedal plug-in (VST3, LV2 and standalone)")
file(READ "${packaging_dir}/description" CPACK_PACKAGE_DESCRIPTION)
# Computed from the binaries by dpkg-shlibdeps. To these come the X11 libraries the framework
# opens at run time to show the editor, which dpkg-shlibdeps cannot see: the two it cannot do
# without, and the four it uses when present. The editor's text (the readouts among it) needs a
# font, which the framework finds only in the folders that /etc/fonts/fonts.conf names: so
# fontconfig-config, and DejaVu: the first font fontconfig-config's own Depends names (so nothing
# beyond what it would bring), small, and the face the editor is laid out, pictured and tested
# with on the build machine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, fontconfig-config, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1")
# The standalone opens libjack at run time when it is there, to play through a JACK (or
# PipeWire's JACK) graph; without it the standalone uses ALSA.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
