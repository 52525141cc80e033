# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in's own code with the framework, built twice as static libraries:
# - `Tarvik`, the shared code the plug-in formats link: only what a plug-in uses;
# - `TarvikHosting`, the same sources with the framework's VST3 and LV2 hosting and its audio
#   file codecs, for the tests, tools and benchmarks, which load the built binaries as a host does.
# A program links exactly one of the two (tarvik_use_shared_code picks the second).

# Windows gets the VST3 only; see cmake/WindowsBuild.cmake.
if(WIN32)
    set(tarvik_formats VST3)
else()
    set(tarvik_formats VST3 LV2 Standalone)
endif()

juce_add_plugin(Tarvik
    PRODUCT_NAME "Tarvik"
    COMPANY_NAME "Quillfen"
    COMPANY_WEBSITE "https://www.quillfen.com"
    # A URI, as the LV2 description (foaf:mbox) needs and VST3 factories conventionally give it.
    COMPANY_EMAIL "mailto:support@quillfen.com"
    BUNDLE_ID "com.Quillfen.Tarvik"
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Manu
    PLUGIN_CODE Awhg
    FORMATS ${tarvik_formats}
    LV2URI "https://www.quillfen.com/plugins/tarvik"
    VST3_CATEGORIES Fx Distortion
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

set(TARVIK_SOURCES
    plugin/PluginProcessor.cpp
    plugin/Bias.cpp
    editor/PluginEditor.cpp
    editor/AppGUI.cpp
    editor/KnobImage.cpp
    editor/FloorImage.cpp
    editor/EffectBaseImage.cpp
    editor/ImageCacheFill.cpp)

# The settings the framework gave the shared code (names, codes, formats), taken before ours.
get_target_property(framework_plugin_definitions Tarvik COMPILE_DEFINITIONS)
get_target_property(framework_plugin_includes Tarvik INCLUDE_DIRECTORIES)

set(tarvik_definitions
    # Class IDs come from the manufacturer and plug-in codes, not from a VST2 ID.
    JUCE_VST3_CAN_REPLACE_VST2=0
    kVstVersionString="VST 3.7.11"
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    # Debug builds would otherwise print the framework's version into a host's (or a tool's) stderr.
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1
    # Debian's framework otherwise defines the URI as the bare product name before reading the
    # project's value; manifest and binary then disagree and hosts cannot load the LV2.
    JucePlugin_LV2URI="https://www.quillfen.com/plugins/tarvik"
    JUCE_MODAL_LOOPS_PERMITTED=1)

set(tarvik_framework
    juce::juce_audio_utils
    juce::juce_dsp)

# The plug-in formats' shared code.
target_sources(Tarvik PRIVATE ${TARVIK_SOURCES})
target_include_directories(Tarvik PUBLIC
    "${PROJECT_SOURCE_DIR}/plugin"
    "${PROJECT_SOURCE_DIR}/editor")
target_compile_definitions(Tarvik PUBLIC
    ${tarvik_definitions}
    # A plug-in reads no audio files: no codecs, and no dependency on their libraries.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    # The standalone plays live through JACK as well as ALSA. The framework opens libjack at
    # run time, so nothing links it and a machine without JACK still starts on ALSA.
    $<$<PLATFORM_ID:Linux>:JUCE_JACK=1>)
target_link_libraries(Tarvik
    PRIVATE
        tarvik_resources
        ${tarvik_framework}
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The hosting build: the same sources and plug-in settings, plus the framework's VST3 and LV2
# hosting and its audio file codecs. Tests and tools run on Linux only.
if(NOT WIN32)
add_library(TarvikHosting STATIC ${TARVIK_SOURCES})
target_include_directories(TarvikHosting PUBLIC
    ${framework_plugin_includes}
    "${PROJECT_SOURCE_DIR}/plugin"
    "${PROJECT_SOURCE_DIR}/editor")
target_compile_definitions(TarvikHosting PUBLIC
    ${framework_plugin_definitions}
    ${tarvik_definitions}
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1)
set_target_properties(TarvikHosting PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
target_link_libraries(TarvikHosting
    PRIVATE
        tarvik_resources
        ${tarvik_framework}
        juce::juce_audio_plugin_client_utils
    PUBLIC
        # What the framework links into a target of its own making (libpng, libjpeg).
        $<TARGET_NAME_IF_EXISTS:juce::pkgconfig_JUCE_IMG_LINUX_DEPS>
        PkgConfig::CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
endif()

set_source_files_properties(${TARVIK_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")

# The VST3 module's factory is ours: it holds the framework's factory and adds the plug-in
# compatibility class that this framework version lacks. The framework's client source keeps
# its entry point under another name (in the VST3 module only; the other formats compile the
# same source to nothing), and the module exports nothing but the three VST3 entry points.
get_target_property(framework_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set_source_files_properties(
    "${framework_modules}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
    PROPERTIES COMPILE_DEFINITIONS
        "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,Tarvik_VST3>:GetPluginFactory=frameworkGetPluginFactory>")
target_sources(Tarvik_VST3 PRIVATE plugin/Vst3Factory.cpp plugin/Vst3ControllerGuard.cpp)
set_source_files_properties(plugin/Vst3Factory.cpp plugin/Vst3ControllerGuard.cpp PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
# (On Windows the entry points are marked dllexport in the sources, and the linker's script is an
# ELF one.)
if(NOT WIN32)
    set(vst3_exports "${CMAKE_CURRENT_LIST_DIR}/Vst3ModuleExports.map")
    target_link_options(Tarvik_VST3 PRIVATE "-Wl,--version-script=${vst3_exports}")
    set_property(TARGET Tarvik_VST3 APPEND PROPERTY LINK_DEPENDS "${vst3_exports}")
endif()

# Tests, tools and benchmarks link the hosting build and compile against the same framework
# headers with the same settings (the framework's modules come in privately, so their include
# directories and definitions are passed on here).
function(tarvik_use_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:TarvikHosting,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:TarvikHosting,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE TarvikHosting tarvik_resources)
endfunction()

if(TARGET Tarvik_LV2)
    # The LV2's entry points are ours too (plugin/Lv2Entry.cpp): they wrap the framework's client,
    # compiled with its entry points renamed, so that any host that gives urid:map can run it,
    # and add the knob ports. The module exports only the two LV2 entry points.
    set_property(SOURCE "${framework_modules}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
        PROPERTY COMPILE_DEFINITIONS
            "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,Tarvik_LV2>:lv2_descriptor=frameworkLv2Descriptor>"
            "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,Tarvik_LV2>:lv2ui_descriptor=frameworkLv2UiDescriptor>")
    target_sources(Tarvik_LV2 PRIVATE plugin/Lv2Entry.cpp)
    set_source_files_properties(plugin/Lv2Entry.cpp PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
    set(lv2_exports "${CMAKE_CURRENT_LIST_DIR}/Lv2ModuleExports.map")
    target_link_options(Tarvik_LV2 PRIVATE "-Wl,--version-script=${lv2_exports}")
    set_property(TARGET Tarvik_LV2 APPEND PROPERTY LINK_DEPENDS "${lv2_exports}")

    include(Lv2PluginClass)
    tarvik_add_lv2_plugin_class(Tarvik_LV2 DistortionPlugin)
    include(Lv2Description)
    tarvik_describe_lv2_entry(Tarvik_LV2)
endif()

# The standalone is our own application around the framework's standalone window
# (standalone/): it keeps the settings on every change and on SIGTERM, SIGINT and SIGHUP, and
# owns its command line. It reaches the pedal only through the processor's public operations.
if(TARGET Tarvik_Standalone)
    set(tarvik_standalone_sources
        standalone/StandaloneMain.cpp
        standalone/StandaloneApp.cpp
        standalone/SettingsKeeper.cpp
        standalone/SettingsFile.cpp
        standalone/FirstStartDevice.cpp
        standalone/QuitSignals.cpp
        standalone/CommandLine.cpp
        standalone/DisplayCheck.cpp)
    target_sources(Tarvik_Standalone PRIVATE ${tarvik_standalone_sources})
    target_compile_definitions(Tarvik_Standalone PRIVATE
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
    set_source_files_properties(${tarvik_standalone_sources} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
endif()
