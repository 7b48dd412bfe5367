# zorbalin.exe's icon and version information, for Windows builds.
#
# The icon is made from packaging/icons/zorbalin.svg at build time, so the one
# drawing serves every system: rsvg-convert draws each size and icotool packs
# them (Debian packages librsvg2-bin and icoutils).
function(zb_add_windows_resources target)
    find_program(ZB_RSVG_CONVERT rsvg-convert REQUIRED)
    find_program(ZB_ICOTOOL icotool REQUIRED)
    set(svg ${PROJECT_SOURCE_DIR}/packaging/icons/zorbalin.svg)
    set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icon)
    set(ZB_WINDOWS_ICON ${icon_dir}/zorbalin.ico)
    set(pngs)
    set(commands)
    foreach(size 16 24 32 48 64 128 256)
        list(APPEND commands COMMAND ${ZB_RSVG_CONVERT} -w ${size} -h ${size} ${svg}
             -o ${icon_dir}/zorbalin-${size}.png)
        # The largest size stays PNG inside the icon, as Windows allows.
        if(size EQUAL 256)
            list(APPEND pngs --raw=${icon_dir}/zorbalin-${size}.png)
        else()
            list(APPEND pngs ${icon_dir}/zorbalin-${size}.png)
        endif()
    endforeach()
    add_custom_command(OUTPUT ${ZB_WINDOWS_ICON}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
        ${commands}
        COMMAND ${ZB_ICOTOOL} -c -o ${ZB_WINDOWS_ICON} ${pngs}
        DEPENDS ${svg}
        COMMENT "Drawing the Windows icon"
        VERBATIM)

    if(PROJECT_VERSION_PATCH)
        set(ZB_VERSION_PATCH ${PROJECT_VERSION_PATCH})
    else()
        set(ZB_VERSION_PATCH 0)
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zorbalin.rc.in
        ${CMAKE_CURRENT_BINARY_DIR}/zorbalin.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/zorbalin.rc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/zorbalin.rc PROPERTIES
        OBJECT_DEPENDS ${ZB_WINDOWS_ICON})
endfunction()
