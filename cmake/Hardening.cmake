# Build every program the way Debian hardens its own: position-independent, with guards on the
# stack, checked buffer functions, and relocations resolved and made read-only at start-up.
# MSVC's defaults (/GS, ASLR, DEP) already cover the same ground.
if(MSVC)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
# MinGW's C runtime keeps no stack guard of its own: given the flag at link time, GCC links libssp.
# Its linker makes every program relocatable and its data not executable by default.
if(MINGW)
    add_link_options(-fstack-protector-strong)
endif()
# Not every compiler or target has these two (-fcf-protection is x86 only).
check_cxx_compiler_flag(-fstack-clash-protection CYKLOBUCH_HAS_STACK_CLASH_PROTECTION)
if(CYKLOBUCH_HAS_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
endif()
check_cxx_compiler_flag(-fcf-protection CYKLOBUCH_HAS_CF_PROTECTION)
if(CYKLOBUCH_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
endif()

# The checked buffer functions need the optimiser to know the sizes, so the unoptimised Debug
# build goes without them, and so does the sanitized build, whose own checks would miss the calls
# they replace. Some compilers define the macro already; -U first keeps that from warning.
if(NOT CYKLOBUCH_SANITIZE)
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" CYKLOBUCH_HAS_BIND_NOW)
if(CYKLOBUCH_HAS_BIND_NOW)
    add_link_options("LINKER:-z,relro,-z,now")
endif()
