# Installing the game as a desktop application, and the Debian package built from that install.

include(GNUInstallDirs)

# One name for the desktop entry, the AppStream file and the icons, so the desktop can link them.
set(CYKLOBUCH_APP_ID cz.cyklobuch.Cyklobuch)

install(TARGETS cyklobuch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
include(CPack)
