# SPDX-License-Identifier: GPL-3.0-or-later
# TARVIK_SANITIZE=thread or address,undefined instruments everything built here, the framework
# included, so that reports cover the whole process.
set(TARVIK_SANITIZE "" CACHE STRING "Sanitizers to build with (thread, or address,undefined)")

if(TARVIK_SANITIZE)
    set(flags "-fsanitize=${TARVIK_SANITIZE}" -fno-omit-frame-pointer -g)
    if(TARVIK_SANITIZE MATCHES "undefined")
        # The framework hands memcpy a null pointer with a zero length (empty memory blocks):
        # harmless, but UB by the letter. That one check reports and goes on, so that the
        # suppressions file can silence the framework's cases and ours still show.
        list(APPEND flags -fno-sanitize-recover=undefined -fsanitize-recover=nonnull-attribute -fno-sanitize=vptr)
    endif()
    add_compile_options(${flags})
    add_link_options("-fsanitize=${TARVIK_SANITIZE}")
endif()

# The sanitizer runtime lives in the executable that loads a plug-in, so a sanitized plug-in
# module has undefined runtime symbols by design.
function(tarvik_allow_sanitizer_runtime_from_host)
    if(TARVIK_SANITIZE)
        foreach(target IN LISTS ARGN)
            if(TARGET ${target})
                target_link_options(${target} PRIVATE "-Wl,-z,undefs")
            endif()
        endforeach()
    endif()
endfunction()
