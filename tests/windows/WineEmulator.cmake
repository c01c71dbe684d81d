# A Windows build made on Linux runs its tests under Wine: CTest starts every test program through
# wine-run, which this writes into the build with the folders of the DLLs they load.
list(JOIN CYKLOBUCH_WINDOWS_DLL_FOLDERS " " WINDOWS_DLL_FOLDERS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run.genex @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/wine-run INPUT ${CMAKE_BINARY_DIR}/wine-run.genex
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
# Wine takes its time over a new prefix, and a test program lists its tests through it.
set(CYKLOBUCH_TEST_DISCOVERY_TIMEOUT 120)
# The programs under Wine see the Linux file system as drive Z:.
set(CYKLOBUCH_TEST_SOURCE_DIR "Z:${PROJECT_SOURCE_DIR}")
