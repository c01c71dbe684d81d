# The Wayland protocols beyond the core ones that libwayland-client carries live as XML in
# protocols/. wayland-scanner turns each into a client header and the tables that describe its
# messages, so that no message signature or request number is typed by hand.

# cyklobuch_wayland_protocols(<target> <protocol>...): generates protocols/<protocol>.xml's
# header and tables into the target's build folder and builds them into the target, whose
# files then include "protocols/<protocol>-client-protocol.h".
function(cyklobuch_wayland_protocols target)
    # The scanner runs on the build machine, also when cross-building.
    find_program(WAYLAND_SCANNER wayland-scanner)
    if(NOT WAYLAND_SCANNER)
        message(FATAL_ERROR "${target} is built for Wayland, which needs wayland-scanner (Debian: libwayland-bin)")
    endif()
    set(root ${CMAKE_CURRENT_BINARY_DIR}/wayland)
    file(MAKE_DIRECTORY ${root}/protocols)
    foreach(protocol IN LISTS ARGN)
        set(xml ${PROJECT_SOURCE_DIR}/protocols/${protocol}.xml)
        set(header ${root}/protocols/${protocol}-client-protocol.h)
        set(tables ${root}/protocols/${protocol}-protocol.c)
        add_custom_command(OUTPUT ${header}
                           COMMAND ${WAYLAND_SCANNER} --strict client-header ${xml} ${header}
                           DEPENDS ${xml} VERBATIM)
        # "private" keeps the tables' symbols inside our program, apart from any that Qt's own
        # Wayland code defines under the same names.
        add_custom_command(OUTPUT ${tables}
                           COMMAND ${WAYLAND_SCANNER} --strict private-code ${xml} ${tables}
                           DEPENDS ${xml} VERBATIM)
        set_source_files_properties(${header} ${tables} PROPERTIES SKIP_AUTOGEN ON)
        target_sources(${target} PRIVATE ${header} ${tables})
    endforeach()
    target_include_directories(${target} PRIVATE ${root})
endfunction()
