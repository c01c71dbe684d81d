# Installing the game as a desktop application, and the Debian package built from that install.

include(GNUInstallDirs)

# One name for the desktop entry, the AppStream file and the icons, so the desktop can link them.
set(CYKLOBUCH_APP_ID cz.cyklobuch.Cyklobuch)

# Installs the program into FOLDER as COMPONENT. An install that strips (cpack does) also drops the
# compiler's .comment and .note sections of an ELF program, which strip keeps and Debian's own
# packages go without.
function(cyklobuch_install_program folder component)
    install(TARGETS cyklobuch RUNTIME DESTINATION ${folder} COMPONENT ${component} ${ARGN})
    if(CMAKE_STRIP AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        set(program "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${folder}/$<TARGET_FILE_NAME:cyklobuch>")
        install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()"
                COMPONENT ${component} ${ARGN})
    endif()
endfunction()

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

# Debian keeps games in /usr/games, so the package puts the program there. A plain cmake --install
# keeps bin/, since /usr/local/bin and ~/.local/bin are on the PATH nearly everywhere and the games
# folders on Debian's alone. The desktop entry starts cyklobuch from the PATH, so it works with both.
# The package's own copy is left out of cmake --install, and the package leaves out the bin/ one
# (CPackPerGenerator.cmake).
cyklobuch_install_program(${CMAKE_INSTALL_BINDIR} program)
cyklobuch_install_program(games debian_program EXCLUDE_FROM_ALL)
# The MIT licence of the code, and the notice and licence the embedded typeface must travel with.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cyklobuch
        RENAME copyright)

if(WIN32)
    # The icon for Explorer and the taskbar; a windowed program, so no console opens beside it.
    target_sources(cyklobuch PRIVATE ${PROJECT_SOURCE_DIR}/app/cyklobuch.rc)
    set_target_properties(cyklobuch PROPERTIES WIN32_EXECUTABLE ON)
endif()

if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${CYKLOBUCH_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/${CYKLOBUCH_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME ${CYKLOBUCH_APP_ID}.svg)

    find_program(GZIP gzip REQUIRED)
    set(compressed)
    cyklobuch_install_compressed(docs/man/cyklobuch.6 ${CMAKE_INSTALL_MANDIR}/man6 cyklobuch.6)
    cyklobuch_install_compressed(docs/man/cyklobuch.cs.6 ${CMAKE_INSTALL_MANDIR}/cs/man6 cyklobuch.6)
    # In Debian's format, which its tools read.
    cyklobuch_install_compressed(data/changelog ${CMAKE_INSTALL_DATADIR}/doc/cyklobuch changelog)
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

set(CPACK_PACKAGE_NAME cyklobuch)
set(CPACK_PACKAGE_VENDOR "vývojový tým Cyklobuch")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: ride a bicycle down a country road and run over dogs")
# Debian shows the description as written, so it is wrapped here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Cyklobuch is a small arcade game in Czech. Looking over the handlebars,"
    "the player steers a bicycle down a country road with the keyboard or a"
    "game controller. Running over a dog scores 10 points; running over a dog"
    "dropping costs 100. The game has no end, no lives and no levels.")
set(CPACK_STRIP_FILES ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "vývojový tým Cyklobuch <tym@cyklobuch.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Most desktops run Wayland now; without Qt's plugin for it the game falls back to XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Where the Debian package differs from the other kinds: the program in the games folder.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackPerGenerator.cmake)
include(CPack)
