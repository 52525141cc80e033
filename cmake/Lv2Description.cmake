# SPDX-License-Identifier: GPL-3.0-or-later
# Brings the LV2 description in line with our entry point (plugin/Lv2Entry.cpp), which wraps the
# framework's client: after the framework's helper has written dsp.ttl (same target, later
# POST_BUILD), the step
# - leaves urid:map as the only required feature (options and boundedBlockLength are optional:
#   the entry point supplies them to the client when a host does not);
# - marks the event ports lv2:connectionOptional (the entry point stands in for a missing one);
# - adds the knob ports after the framework's, in the order and with the symbols of
#   plugin/Lv2Ports.h;
# - describes the host bypass ("enabled") as an Off/On list rather than a toggle (see below).
#
#   tarvik_describe_lv2_entry(<LV2 target>)
#
# The same file does the edit when run as a script:
#   cmake -DDESCRIPTION=<bundle>/dsp.ttl -P Lv2Description.cmake

if(CMAKE_SCRIPT_MODE_FILE)
    file(READ "${DESCRIPTION}" text)

    string(FIND "${text}" "lv2:symbol \"drive\"" already)
    if(already GREATER_EQUAL 0)
        return()
    endif()

    function(replace_once from to)
        string(FIND "${text}" "${from}" at)
        if(at LESS 0)
            message(FATAL_ERROR "${DESCRIPTION}: no \"${from}\" to amend; has the generator changed?")
        endif()
        string(LENGTH "${from}" length)
        string(SUBSTRING "${text}" 0 ${at} before)
        math(EXPR rest "${at} + ${length}")
        string(SUBSTRING "${text}" ${rest} -1 after)
        set(text "${before}${to}${after}" PARENT_SCOPE)
    endfunction()

    replace_once("\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n"
                 "\tlv2:requiredFeature\n\t\turid:map ;\n\tlv2:optionalFeature\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n")
    foreach(symbol IN ITEMS in out)
        replace_once("\t\tlv2:symbol \"${symbol}\" ;\n"
                     "\t\tlv2:symbol \"${symbol}\" ;\n\t\tlv2:portProperty lv2:connectionOptional ;\n")
    endforeach()

    # On/off ports are integer lists of two, not lv2:toggled: GStreamer's lv2 element makes every
    # toggled port a boolean property that starts false whatever its default, which would
    # bypass the plug-in (the framework's "enabled" port) and switch the effect off.
    set(switch_properties "\t\tlv2:portProperty lv2:integer , lv2:enumeration")
    set(off "[\n\t\t\trdf:value 0 ;\n\t\t\trdfs:label ")
    set(on " ;\n\t\t] , [\n\t\t\trdf:value 1 ;\n\t\t\trdfs:label ")
    set(end " ;\n\t\t] ;\n")
    replace_once("\t\tlv2:index 8 ;\n\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
                 "\t\tlv2:index 8 ;\n${switch_properties} , lv2:connectionOptional , pprop:notOnGUI ;\n\t\tlv2:scalePoint ${off}\"Bypassed\"${on}\"Enabled\"${end}")

    # The knob ports. The knobs' values are the controls' own 0-to-1 positions, which have no
    # unit; the footswitch is on (1) or off (0).
    set(ports "")
    function(add_port index symbol name default properties)
        string(APPEND ports
            "\t] , [\n"
            "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            "\t\tlv2:index ${index} ;\n"
            "\t\tlv2:symbol \"${symbol}\" ;\n"
            "\t\tlv2:name \"${name}\" ;\n"
            "\t\tlv2:default ${default} ;\n"
            "\t\tlv2:minimum 0.0 ;\n"
            "\t\tlv2:maximum 1.0 ;\n"
            "${properties}")
        set(ports "${ports}" PARENT_SCOPE)
    endfunction()
    add_port(9 drive Drive 0.5 "")
    add_port(10 tone Tone 0.5 "")
    add_port(11 level Level 0.5 "")
    add_port(12 footswitch Footswitch 1.0 "${switch_properties} ;\n\t\tlv2:scalePoint ${off}\"Off\"${on}\"On\"${end}")
    replace_once("\t] ;\n\topts:supportedOption\n" "${ports}\t] ;\n\topts:supportedOption\n")

    file(WRITE "${DESCRIPTION}" "${text}")
    return()
endif()

function(tarvik_describe_lv2_entry target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                "-DDESCRIPTION=$<TARGET_FILE_DIR:${target}>/dsp.ttl"
                -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        VERBATIM)
endfunction()
