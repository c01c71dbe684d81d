# The DLLs a Windows build of the game loads, beside Windows' own: Qt's, SDL's, and MinGW's C++
# runtime, its threads and the stack guard the hardening flags link. They ship with the game
# (WindowsPackaging.cmake), and the tests under Wine find them where they are.
set(CYKLOBUCH_WINDOWS_DLLS
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> $<TARGET_FILE:Qt6::Svg>
    $<TARGET_FILE:SDL2::SDL2> $<TARGET_FILE:SDL2_mixer::SDL2_mixer>)
set(CYKLOBUCH_WINDOWS_DLL_FOLDERS
    $<TARGET_FILE_DIR:Qt6::Core> $<TARGET_FILE_DIR:SDL2::SDL2> $<TARGET_FILE_DIR:SDL2_mixer::SDL2_mixer>)
if(MINGW)
    foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
            message(FATAL_ERROR "The compiler knows no ${runtime}: is this MinGW-w64 with posix threads?")
        endif()
        get_filename_component(runtime_folder ${runtime_path} DIRECTORY)
        list(APPEND CYKLOBUCH_WINDOWS_DLLS ${runtime_path})
        list(APPEND CYKLOBUCH_WINDOWS_DLL_FOLDERS ${runtime_folder})
    endforeach()
    list(REMOVE_DUPLICATES CYKLOBUCH_WINDOWS_DLL_FOLDERS)
endif()
