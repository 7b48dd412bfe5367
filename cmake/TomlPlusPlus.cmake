# zb_tomlplusplus: toml++, the reader of zorbalin-watch's rules file, from
# Debian's libtomlplusplus-dev. Used header-only on both systems, so that the
# Linux and the Windows build read a file with the same code, compiled with
# our own options (the fuzz build's instrumentation too): Debian's shared
# library is not linked. Found the same way on both: the folder holding
# toml++/toml.h. On Linux that is Debian's include folder; for Windows,
# where the cross compiler must not see the Linux headers beside it,
# scripts/windows/tomlplusplus-headers copies the package's headers alone
# into a folder of their own, given as ZB_TOMLPLUSPLUS_INCLUDE_DIR.
#
# Without exceptions: toml::parse gives a parse_result, and a failure is an
# ordinary answer of the reader (the house's Qt-free idiom), not a throw.
# Without the formatters, which nothing here writes with.
set(ZB_TOMLPLUSPLUS_INCLUDE_DIR "" CACHE PATH "the folder holding toml++/toml.h, where it is not a system include folder")
if(TARGET zb_tomlplusplus)
    return()
endif()
if(ZB_TOMLPLUSPLUS_INCLUDE_DIR)
    find_path(ZB_TOMLPLUSPLUS_HEADERS toml++/toml.h
        PATHS ${ZB_TOMLPLUSPLUS_INCLUDE_DIR} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
else()
    find_path(ZB_TOMLPLUSPLUS_HEADERS toml++/toml.h)
endif()
if(NOT ZB_TOMLPLUSPLUS_HEADERS)
    message(FATAL_ERROR "toml++ not found: install Debian's libtomlplusplus-dev (scripts/install-deps)")
endif()
add_library(zb_tomlplusplus INTERFACE)
# A system folder: the library's own warnings do not fail our -Werror build.
target_include_directories(zb_tomlplusplus SYSTEM INTERFACE ${ZB_TOMLPLUSPLUS_HEADERS})
target_compile_definitions(zb_tomlplusplus INTERFACE
    TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0 TOML_ENABLE_FORMATTERS=0)
