# zorbalin-watch's files in the unpacked package, and the unpacked program
# itself: it starts and names its version.
#   cmake -DROOT=... -DVERSION=... -P WatchFiles.cmake
foreach(file
        usr/bin/zorbalin-watch
        usr/share/man/man1/zorbalin-watch.1.gz
        lib/systemd/system/zorbalin-watch.service
        usr/lib/systemd/user/zorbalin-watch.service
        usr/share/doc/zorbalin/examples/watch.conf)
    if(NOT EXISTS "${ROOT}/${file}")
        message(FATAL_ERROR "the package has no ${file}")
    endif()
endforeach()
file(READ "${ROOT}/lib/systemd/system/zorbalin-watch.service" unit)
foreach(line "Restart=always" "DynamicUser=yes" "StateDirectory=" "ConfigurationDirectory="
        "LoadCredential=watch.conf:/etc/zorbalin/watch.conf"
        "ExecStart=/usr/bin/zorbalin-watch --config %d/watch.conf" "ProtectSystem=strict"
        "NoNewPrivileges=yes")
    string(FIND "${unit}" "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the service lacks ${line}")
    endif()
endforeach()
execute_process(COMMAND "${ROOT}/usr/bin/zorbalin-watch" --version
    OUTPUT_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT said STREQUAL "zorbalin-watch ${VERSION}\n")
    message(FATAL_ERROR "the unpacked watcher said '${said}' (status ${status})")
endif()
