# SPDX-License-Identifier: GPL-3.0-or-later
# The factory presets' files, generated from presets/FactoryPresets.cpp by tarvik-presets:
# - VST3: one .vstpreset per preset in ${TARVIK_VST3_PRESETS}, made through the built VST3;
# - LV2: presets.ttl in the bundle and the presets declared in its manifest.ttl, after the
#   framework's helper has written the manifest.

set(TARVIK_VST3_PRESETS "${PROJECT_BINARY_DIR}/presets/vst3")
set(vst3_presets_stamp "${PROJECT_BINARY_DIR}/presets/vst3.stamp")

add_custom_command(OUTPUT "${vst3_presets_stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${TARVIK_VST3_PRESETS}"
    COMMAND tarvik-presets vst3 "$<GENEX_EVAL:$<TARGET_PROPERTY:Tarvik_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
            "${TARVIK_VST3_PRESETS}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${vst3_presets_stamp}"
    DEPENDS tarvik-presets Tarvik_VST3 "$<TARGET_FILE:Tarvik_VST3>"
    COMMENT "Writing the factory presets for VST3"
    VERBATIM)
add_custom_target(tarvik_vst3_presets ALL DEPENDS "${vst3_presets_stamp}")

# The framework's helper rewrites manifest.ttl whenever the LV2 module is linked, so this step
# follows the module's file as well as the table (through tarvik-presets).
set(lv2_presets_stamp "${PROJECT_BINARY_DIR}/presets/lv2.stamp")
add_custom_command(OUTPUT "${lv2_presets_stamp}"
    COMMAND tarvik-presets lv2 "$<TARGET_FILE_DIR:Tarvik_LV2>"
    COMMAND "${CMAKE_COMMAND}" -E touch "${lv2_presets_stamp}"
    DEPENDS tarvik-presets Tarvik_LV2 "$<TARGET_FILE:Tarvik_LV2>"
    COMMENT "Writing the factory presets for LV2"
    VERBATIM)
add_custom_target(tarvik_lv2_presets ALL DEPENDS "${lv2_presets_stamp}")
