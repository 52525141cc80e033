# SPDX-License-Identifier: GPL-3.0-or-later
# What a VST3 host reads from the bundle without loading its code, generated after the module is
# built: the editor's snapshots at one and two pixels per point, named after the audio module's
# class ID, and moduleinfo.json from the module's factory (which lists the snapshots).

include(Vst3ClassId)

# (The framework's bundle folder; a path a custom command's OUTPUT can name, unlike the target's property.)
set(vst3_bundle "${PROJECT_BINARY_DIR}/Tarvik_artefacts/${CMAKE_BUILD_TYPE}/VST3/Tarvik.vst3")
set(vst3_resources "${vst3_bundle}/Contents/Resources")
set(snapshots "${vst3_resources}/Snapshots/${TARVIK_VST3_AUDIO_MODULE_CID}")

add_custom_command(OUTPUT "${snapshots}_snapshot.png" "${snapshots}_snapshot_2.0x.png" "${vst3_resources}/moduleinfo.json"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${vst3_resources}/Snapshots"
    COMMAND tarvik-snapshot "${snapshots}_snapshot.png"
    COMMAND tarvik-snapshot --scale 2 "${snapshots}_snapshot_2.0x.png"
    COMMAND tarvik-moduleinfo "${vst3_bundle}"
    DEPENDS tarvik-snapshot tarvik-moduleinfo Tarvik_VST3 "$<TARGET_FILE:Tarvik_VST3>"
    COMMENT "Writing the VST3 bundle's snapshots and moduleinfo.json"
    VERBATIM)
add_custom_target(tarvik_vst3_bundle_resources ALL
    DEPENDS "${snapshots}_snapshot.png" "${snapshots}_snapshot_2.0x.png" "${vst3_resources}/moduleinfo.json")
