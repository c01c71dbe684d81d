# Installs the Windows build into a scratch folder as it ships, then checks that every DLL its
# program and plugins import either ships beside the program or is one of Windows' own, and that
# the licences of everything shipped are there.
#   cmake -DBUILD=<build folder> -DOBJDUMP=<objdump for PE> -DSTAGE=<scratch folder> -P ShippedDlls.cmake
cmake_minimum_required(VERSION 3.25)

# Windows' own DLLs, present on every Windows 10 and later, and its API sets (api-ms-win-*).
set(windows_own
    advapi32.dll authz.dll comdlg32.dll d3d9.dll d3d11.dll dwmapi.dll dwrite.dll dxgi.dll gdi32.dll
    imm32.dll kernel32.dll mpr.dll msvcrt.dll netapi32.dll ole32.dll oleaut32.dll setupapi.dll
    shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll
    ws2_32.dll wtsapi32.dll)
set(licences Cyklobuch.txt Cyklobuch-and-Liberation-Sans.txt Qt/LGPL-3.0-only.txt SDL2.txt SDL2_mixer.txt
    MinGW-w64-GCC-runtime.txt MinGW-w64-winpthreads.txt)

file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGE}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB shipped RELATIVE ${STAGE} ${STAGE}/*.dll)
string(TOLOWER "${shipped}" shipped)
file(GLOB_RECURSE binaries RELATIVE ${STAGE} ${STAGE}/*.exe ${STAGE}/*.dll)
set(unknown)
set(system_used)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${OBJDUMP} -p ${STAGE}/${binary} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "DLL Name: *" "" dll "${import}")
        string(TOLOWER "${dll}" dll)
        if(dll IN_LIST shipped)
            continue()
        elseif(dll IN_LIST windows_own OR dll MATCHES "^api-ms-win-")
            list(APPEND system_used ${dll})
        else()
            list(APPEND unknown "${binary} imports ${dll}")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES system_used)
list(SORT system_used)
message(STATUS "Shipped: ${shipped}")
message(STATUS "Windows' own, imported: ${system_used}")
if(unknown)
    list(JOIN unknown "\n  " unknown)
    message(FATAL_ERROR "DLLs neither shipped nor Windows' own:\n  ${unknown}")
endif()

foreach(licence IN LISTS licences)
    if(NOT EXISTS ${STAGE}/licenses/${licence})
        message(FATAL_ERROR "The folder that ships lacks licenses/${licence}")
    endif()
endforeach()
