# The icon, the version and the manifest, which Windows reads from the program; a windowed
# program, so no console opens beside it.
configure_file(${PROJECT_SOURCE_DIR}/app/cyklobuch.manifest.in ${PROJECT_BINARY_DIR}/app/cyklobuch.manifest @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/app/cyklobuch.rc.in ${PROJECT_BINARY_DIR}/app/cyklobuch.rc @ONLY)
target_sources(cyklobuch PRIVATE ${PROJECT_BINARY_DIR}/app/cyklobuch.rc)
set_target_properties(cyklobuch PROPERTIES WIN32_EXECUTABLE ON)

# The folder a Windows player unpacks or installs: the program with every DLL it loads beside it
# (WindowsRuntime.cmake), Qt's plugins where Qt looks for them, next to the program, and the
# licences. Qt goes as shared DLLs, so that a player may put another build of it in their place,
# as its LGPL asks.
install(TARGETS cyklobuch RUNTIME DESTINATION .)
install(FILES ${CYKLOBUCH_WINDOWS_DLLS} DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
# cmake --install --strip strips only what this project builds; the DLLs carry their symbols
# too, libstdc++'s more than 20 MB of them.
if(CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${dlls} COMMAND_ERROR_IS_FATAL ANY)
endif()")
endif()

# The game's licence and the typeface's, then those of every library shipped beside it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME Cyklobuch.txt)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright DESTINATION licenses RENAME Cyklobuch-and-Liberation-Sans.txt)
if(MINGW)
    install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses RENAME MinGW-w64-GCC-runtime.txt)
    install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses RENAME MinGW-w64-winpthreads.txt)
endif()
set(CYKLOBUCH_WINDOWS_LICENSES "" CACHE PATH "Folder of the licences of Qt, SDL2 and SDL2_mixer, to ship beside them")
if(CYKLOBUCH_WINDOWS_LICENSES)
    install(DIRECTORY ${CYKLOBUCH_WINDOWS_LICENSES}/ DESTINATION licenses)
endif()
