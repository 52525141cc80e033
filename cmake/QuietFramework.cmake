# SPDX-License-Identifier: GPL-3.0-or-later
# The framework's sources compile inside our targets, with our warning flags. GCC 12 reports a
# false -Wdangling-pointer in the framework's juce_ListenerList.h (its iterator is unlinked before
# the function returns) once per target that compiles them, which buries any warning of ours. That
# one warning is turned off for the framework's sources only; our own code keeps every flag.
#
#   tarvik_quiet_framework_sources()   in the directory whose targets compile the framework
function(tarvik_quiet_framework_sources)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    get_target_property(modules juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    file(GLOB framework_sources
        "${modules}/*/*.cpp"
        "${modules}/juce_audio_plugin_client/LV2/*.cpp")
    set_property(SOURCE ${framework_sources} APPEND PROPERTY COMPILE_OPTIONS -Wno-dangling-pointer)
endfunction()
