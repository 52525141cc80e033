# The plug-in: one shared-code static library (target `Tarvik`) holding the framework and all of
# the plug-in's own code, linked by every plug-in format, the tests, the tools and the benchmarks.

juce_add_plugin(Tarvik
    PRODUCT_NAME "Tarvik"
    COMPANY_NAME "Quillfen"
    COMPANY_WEBSITE "https://www.quillfen.com"
    COMPANY_EMAIL "support@quillfen.com"
    BUNDLE_ID "com.Quillfen.Tarvik"
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Manu
    PLUGIN_CODE Awhg
    FORMATS VST3 LV2 Standalone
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
    editor/EffectBaseImage.cpp)

target_sources(Tarvik PRIVATE ${TARVIK_SOURCES})
set_source_files_properties(${TARVIK_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")

target_include_directories(Tarvik PUBLIC
    "${PROJECT_SOURCE_DIR}/plugin"
    "${PROJECT_SOURCE_DIR}/editor")

target_compile_definitions(Tarvik PUBLIC
    # Class IDs come from the manufacturer and plug-in codes, not from a VST2 ID.
    JUCE_VST3_CAN_REPLACE_VST2=0
    kVstVersionString="VST 3.7.11"
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    # Debug builds would otherwise print the framework's version into a host's (or a tool's) stderr.
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1
    # The tests and tools host the built binaries through this same framework build.
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    # Debian's framework otherwise defines the URI as the bare product name before reading the
    # project's value; manifest and binary then disagree and hosts cannot load the LV2.
    JucePlugin_LV2URI="https://www.quillfen.com/plugins/tarvik"
    JUCE_MODAL_LOOPS_PERMITTED=1)

target_link_libraries(Tarvik
    PRIVATE
        tarvik_resources
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        PkgConfig::CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Anything that links the shared code directly (tests, tools, benchmarks) compiles against the
# same framework headers with the same settings as the plug-in formats do.
function(tarvik_use_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tarvik,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tarvik,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Tarvik tarvik_resources)
endfunction()
