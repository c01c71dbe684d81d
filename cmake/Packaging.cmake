# Installing the game as a desktop application. The Debian package (debian/) is built from these
# same rules, so its files are the ones cmake --install puts into a prefix.

include(GNUInstallDirs)

# Windows has a folder of its own to ship, without the desktop's files.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
    return()
endif()

# Debian keeps games in /usr/games, so its package puts the program there, and debhelper installs
# the copyright and the changelog from debian/ itself. A plain cmake --install keeps bin/, since
# /usr/local/bin and ~/.local/bin are on the PATH nearly everywhere and the games folders on
# Debian's alone. The desktop entry starts cyklobuch from the PATH, so it works with both.
option(CYKLOBUCH_DEBIAN_LAYOUT
       "Install as the Debian package does: the program in games/, the copyright and changelog left to debhelper" OFF)
if(CYKLOBUCH_DEBIAN_LAYOUT)
    set(program_folder games)
else()
    set(program_folder ${CMAKE_INSTALL_BINDIR})
endif()

# cmake --install --strip also drops the compiler's .comment and .note sections, which strip keeps
# and Debian's own programs go without (dh_strip drops them in the package).
install(TARGETS cyklobuch RUNTIME DESTINATION ${program_folder})
if(CMAKE_STRIP AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(program "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_folder}/$<TARGET_FILE_NAME:cyklobuch>")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()")
endif()
# The licences of the code and of the typeface embedded in the program, machine-readable, as the
# package has them.
if(NOT CYKLOBUCH_DEBIAN_LAYOUT)
    install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cyklobuch)
endif()

# Installs SOURCE (from the repository) into DESTINATION as NAME.gz, compressed as Debian keeps
# manual pages and changelogs: gzip -9, without a file name or time stamp, so that the same source
# always gives the same bytes. Adds the file to the list in `compressed`.
function(cyklobuch_install_compressed source destination name)
    set(folder ${CMAKE_BINARY_DIR}/compressed/${destination})
    add_custom_command(OUTPUT ${folder}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${folder}/${name}
        COMMAND ${GZIP} -9nf ${folder}/${name}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
    install(FILES ${folder}/${name}.gz DESTINATION ${destination})
    set(compressed ${compressed} ${folder}/${name}.gz PARENT_SCOPE)
endfunction()

if(UNIX AND NOT APPLE)
    install(FILES ${CYKLOBUCH_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${CYKLOBUCH_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME ${CYKLOBUCH_APP_ID}.svg)

    find_program(GZIP gzip REQUIRED)
    set(compressed)
    cyklobuch_install_compressed(docs/man/cyklobuch.6 ${CMAKE_INSTALL_MANDIR}/man6 cyklobuch.6)
    cyklobuch_install_compressed(docs/man/cyklobuch.cs.6 ${CMAKE_INSTALL_MANDIR}/cs/man6 cyklobuch.6)
    if(NOT CYKLOBUCH_DEBIAN_LAYOUT)
        # The package's changelog is the project's, in Debian's format, which its tools read.
        cyklobuch_install_compressed(debian/changelog ${CMAKE_INSTALL_DATADIR}/doc/cyklobuch changelog)
    endif()
    add_custom_target(compressed_docs ALL DEPENDS ${compressed})

    # The theme's bitmaps are drawn from the SVG at build time, so they never go stale.
    set(icon_sizes 16 32 48 64 128 256)
    set(icon_pngs)
    foreach(size IN LISTS icon_sizes)
        set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size})
        add_custom_command(OUTPUT ${folder}/${CYKLOBUCH_APP_ID}.png
            COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
            COMMAND render_icon ${PROJECT_SOURCE_DIR}/assets/icon.svg ${size} ${folder}/${CYKLOBUCH_APP_ID}.png
            DEPENDS render_icon ${PROJECT_SOURCE_DIR}/assets/icon.svg
            COMMENT "Drawing the ${size}x${size} desktop icon"
            VERBATIM)
        install(FILES ${folder}/${CYKLOBUCH_APP_ID}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        list(APPEND icon_pngs ${folder}/${CYKLOBUCH_APP_ID}.png)
    endforeach()
    add_custom_target(desktop_icons ALL DEPENDS ${icon_pngs})

    # assets/icon.ico is committed, since the Windows resource compiler reads it before anything
    # is built. After a change to assets/icon.svg, redraw it here with
    #     cmake --build <build dir> --target windows_icon
    # ImageMagick only packs the bitmaps drawn above: its own SVG reader gets the gradients wrong.
    find_program(IMAGEMAGICK_CONVERT convert)
    if(IMAGEMAGICK_CONVERT)
        set(windows_icon_sizes 16 32 48 256)
        list(TRANSFORM windows_icon_sizes REPLACE "(.+)" "${CMAKE_BINARY_DIR}/icons/\\1x\\1/${CYKLOBUCH_APP_ID}.png"
             OUTPUT_VARIABLE windows_icon_pngs)
        add_custom_target(windows_icon
            COMMAND ${IMAGEMAGICK_CONVERT} ${windows_icon_pngs} ${PROJECT_SOURCE_DIR}/assets/icon.ico
            DEPENDS ${windows_icon_pngs}
            COMMENT "Packing assets/icon.ico"
            VERBATIM)
        add_dependencies(windows_icon desktop_icons)
    endif()
endif()
