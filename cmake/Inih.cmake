# zb_inih: inih, the INI reader of zorbalin-watch's configuration, from
# Debian. On Linux it is Debian's libinih-dev. For Windows Debian has no
# build of it; there ini.c from Debian's libinih source package, taken by
# scripts/windows/inih-source and found in ZB_INIH_SOURCE_DIR, is compiled
# into a static library here as Debian's library is built (the header's
# default options, which Debian's patches make settable at run time, and the
# handler told each key's line): the two builds read a file alike.
set(ZB_INIH_SOURCE_DIR "" CACHE PATH "inih's ini.c and ini.h, where no built library is installed")
if(TARGET zb_inih)
    return()
endif()
if(ZB_INIH_SOURCE_DIR)
    enable_language(C)
    # Compiled without our warning options, as SQLite is; as a system
    # header, ini.h's own warnings do not fail our -Werror build.
    add_library(zb_inih STATIC ${ZB_INIH_SOURCE_DIR}/ini.c)
    target_include_directories(zb_inih SYSTEM PUBLIC ${ZB_INIH_SOURCE_DIR})
    target_compile_definitions(zb_inih PUBLIC INI_HANDLER_LINENO=1)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZB_INIH REQUIRED IMPORTED_TARGET inih)
    add_library(zb_inih INTERFACE)
    target_link_libraries(zb_inih INTERFACE PkgConfig::ZB_INIH)
    # Debian builds its library so, and its pkg-config file does not say it.
    target_compile_definitions(zb_inih INTERFACE INI_HANDLER_LINENO=1)
endif()
