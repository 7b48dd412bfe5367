# zb_add_library(NAME
#     SOURCES file...        the portable sources
#     POSIX file...          those for Linux (any system but Windows)
#     WINDOWS file...        those for Windows
#     LIBS target...         what it links and its users get with it
#     PRIVATE_LIBS target... what it alone links
#     WINDOWS_LIBS lib...    the Windows system libraries it alone links)
#
# One static library of src/ (beside zb_add_gtest for the tests): each
# system's sources chosen here, not in an if() of every folder, and src/ as
# the include root, from which every include names its folder.
function(zb_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;POSIX;WINDOWS;LIBS;PRIVATE_LIBS;WINDOWS_LIBS"
        ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zb_add_library(${name}): unknown ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    if(WIN32)
        target_sources(${name} PRIVATE ${ARG_WINDOWS})
        target_link_libraries(${name} PRIVATE ${ARG_WINDOWS_LIBS})
    else()
        target_sources(${name} PRIVATE ${ARG_POSIX})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
