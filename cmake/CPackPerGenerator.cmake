# Read by cpack once for each kind of package it makes. The Debian package takes the program
# from the games folder and everything else as cmake --install puts it: the install rules
# without a component of their own are in CMake's default one, "Unspecified".
if(CPACK_GENERATOR STREQUAL "DEB")
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 1 project)
    set(CPACK_INSTALL_CMAKE_PROJECTS
        ${build_dir} ${project} Unspecified /
        ${build_dir} ${project} debian_program /)
endif()
