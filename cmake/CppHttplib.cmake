# zb_cpp_httplib: the HTTP server of zorbalin-exporter, cpp-httplib from
# Debian. On Linux it is Debian's libcpp-httplib-dev, the declarations in
# httplib.h and the code in a shared library, compiled with the TLS and
# compression options that library was built with (pkg-config says which), so
# both agree on the classes. For Windows Debian has no build of it; there the
# library's own header-only form is used, httplib.h from Debian's cpp-httplib
# source package, found in ZB_CPP_HTTPLIB_SOURCE_DIR.
set(ZB_CPP_HTTPLIB_SOURCE_DIR "" CACHE PATH
    "cpp-httplib sources (the header-only httplib.h), where no built library is installed")
add_library(zb_cpp_httplib INTERFACE)
if(ZB_CPP_HTTPLIB_SOURCE_DIR)
    # The header-only form. As a system header, the library's own warnings do
    # not fail our -Werror build.
    target_include_directories(zb_cpp_httplib SYSTEM INTERFACE ${ZB_CPP_HTTPLIB_SOURCE_DIR})
    find_package(Threads REQUIRED)
    target_link_libraries(zb_cpp_httplib INTERFACE Threads::Threads)
    # Room for a burst of scrapes (ListenBacklog.h); the default is 5.
    target_compile_definitions(zb_cpp_httplib INTERFACE CPPHTTPLIB_LISTEN_BACKLOG=1024)
    if(WIN32)
        # cpp-httplib asks for Windows 10's API, the oldest Windows we support.
        target_compile_definitions(zb_cpp_httplib INTERFACE _WIN32_WINNT=0x0A00)
        target_link_libraries(zb_cpp_httplib INTERFACE ws2_32)
    endif()
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZB_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    target_link_libraries(zb_cpp_httplib INTERFACE PkgConfig::ZB_HTTPLIB)
endif()
