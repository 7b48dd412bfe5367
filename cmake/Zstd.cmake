# zb_zstd: zstd, the poll journal's compression, from Debian. On Linux it is
# Debian's libzstd-dev. For Windows Debian has no build of it; there the
# library's sources from Debian's libzstd source package, taken by
# scripts/windows/zstd-source and found in ZB_ZSTD_SOURCE_DIR (its lib/
# folder), are compiled into a static library here: only what compression
# and decompression need (common/, compress/, decompress/), single-threaded
# as the journal uses it, without the dictionary builder, the legacy formats
# or the assembler decoder (written for the System V calling convention).
set(ZB_ZSTD_SOURCE_DIR "" CACHE PATH "zstd's lib/ folder, where no built library is installed")
if(TARGET zb_zstd)
    return()
endif()
if(ZB_ZSTD_SOURCE_DIR)
    enable_language(C)
    file(GLOB zb_zstd_sources
        ${ZB_ZSTD_SOURCE_DIR}/common/*.c
        ${ZB_ZSTD_SOURCE_DIR}/compress/*.c
        ${ZB_ZSTD_SOURCE_DIR}/decompress/*.c)
    # Compiled without our warning options, as SQLite is; as a system
    # header, zstd.h's own warnings do not fail our -Werror build.
    add_library(zb_zstd STATIC ${zb_zstd_sources})
    target_include_directories(zb_zstd SYSTEM PUBLIC ${ZB_ZSTD_SOURCE_DIR})
    target_compile_definitions(zb_zstd PRIVATE ZSTD_DISABLE_ASM=1 ZSTD_LEGACY_SUPPORT=0)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZB_ZSTD REQUIRED IMPORTED_TARGET libzstd)
    add_library(zb_zstd INTERFACE)
    target_link_libraries(zb_zstd INTERFACE PkgConfig::ZB_ZSTD)
endif()
