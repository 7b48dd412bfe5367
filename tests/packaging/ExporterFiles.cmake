# zorbalin-exporter's files in the unpacked package, and the unpacked
# program itself: it starts and names its version.
#   cmake -DROOT=... -DVERSION=... -P ExporterFiles.cmake
foreach(file
        usr/bin/zorbalin-exporter
        usr/share/man/man1/zorbalin-exporter.1.gz
        lib/systemd/system/zorbalin-exporter.service
        etc/default/zorbalin-exporter
        usr/share/doc/zorbalin/examples/prometheus.yml
        usr/share/doc/zorbalin/examples/igi2-alerts.yml
        usr/share/doc/zorbalin/examples/alertmanager.yml
        usr/share/doc/zorbalin/examples/grafana-dashboard.json
        usr/share/doc/zorbalin/examples/web-config.yml)
    if(NOT EXISTS "${ROOT}/${file}")
        message(FATAL_ERROR "the package has no ${file}")
    endif()
endforeach()
# Installed, never enabled: the package makes no link into a target's wants.
file(GLOB_RECURSE enabled "${ROOT}/etc/systemd/*")
if(enabled)
    message(FATAL_ERROR "the package enables something: ${enabled}")
endif()
file(READ "${ROOT}/lib/systemd/system/zorbalin-exporter.service" unit)
foreach(line "Restart=always" "MemoryMax=" "DynamicUser=yes" "ProtectSystem=strict"
        "NoNewPrivileges=yes" "EnvironmentFile=-/etc/default/zorbalin-exporter"
        "ExecStart=/usr/bin/zorbalin-exporter $ARGS $ZORBALIN_EXPORTER_OPTIONS" "ExecReload=/bin/kill -HUP $MAINPID")
    string(FIND "${unit}" "${line}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the service lacks ${line}")
    endif()
endforeach()
# The options file the unit reads sets ARGS, empty: the defaults.
file(STRINGS "${ROOT}/etc/default/zorbalin-exporter" assignments REGEX "^[A-Z]")
if(NOT assignments STREQUAL "ARGS=\"\"")
    message(FATAL_ERROR "/etc/default/zorbalin-exporter sets '${assignments}', not ARGS=\"\"")
endif()
execute_process(COMMAND "${ROOT}/usr/bin/zorbalin-exporter" --version
    OUTPUT_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT said STREQUAL "zorbalin-exporter ${VERSION}\n")
    message(FATAL_ERROR "the unpacked exporter said '${said}' (status ${status})")
endif()
