# SPDX-License-Identifier: GPL-3.0-or-later
# Files an LV2 plug-in under one of LV2's plug-in classes. The framework's description generator
# calls every effect a plain lv2:Plugin, and hosts list LV2 plug-ins by class, so a step after
# the generator's (same target, later POST_BUILD) adds the class to the plug-in in dsp.ttl.
#
#   tarvik_add_lv2_plugin_class(<LV2 target> <class, e.g. DistortionPlugin>)
#
# The same file does the edit when run as a script:
#   cmake -DDESCRIPTION=<bundle>/dsp.ttl -DPLUGIN_CLASS=<class> -P Lv2PluginClass.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    file(READ "${DESCRIPTION}" text)
    set(generated "\ta lv2:Plugin ;\n")
    set(amended "\ta lv2:Plugin, lv2:${PLUGIN_CLASS} ;\n")

    string(FIND "${text}" "${amended}" already)
    if(already GREATER_EQUAL 0)
        return()
    endif()

    # The plug-in's own subject comes first; what follows it (ports, groups) has other types.
    string(FIND "${text}" "${generated}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${DESCRIPTION}: no \"a lv2:Plugin\" to amend; has the generator changed?")
    endif()

    string(LENGTH "${generated}" length)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR rest "${at} + ${length}")
    string(SUBSTRING "${text}" ${rest} -1 after)
    file(WRITE "${DESCRIPTION}" "${before}${amended}${after}")
    return()
endif()

function(tarvik_add_lv2_plugin_class target plugin_class)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                "-DDESCRIPTION=$<TARGET_FILE_DIR:${target}>/dsp.ttl"
                "-DPLUGIN_CLASS=${plugin_class}"
                -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        VERBATIM)
endfunction()
