# One interface target that carries the language level, warnings and sanitizer
# flags into every target of the project.
# Plain C++20 without the compilers' extensions.
set(CMAKE_CXX_EXTENSIONS OFF)

add_library(zb_options INTERFACE)
target_compile_features(zb_options INTERFACE cxx_std_20)
target_compile_options(zb_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
target_compile_definitions(zb_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS)
if(ZB_WERROR)
    target_compile_options(zb_options INTERFACE -Werror)
endif()
if(ZB_SANITIZE)
    target_compile_options(zb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(zb_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZB_FUZZ)
    # The code under test must carry the fuzzer's coverage counters and the
    # sanitizers, not only the fuzz targets, so every target of a fuzz build
    # gets them.
    target_compile_options(zb_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(zb_options INTERFACE -fsanitize=address,undefined)
endif()
