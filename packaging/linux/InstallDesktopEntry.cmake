# Writes and installs the desktop entry, at install time: its Exec names the
# launcher by its absolute path, known only once the prefix is.
#   Set before including: ZB_DESKTOP_ENTRY_IN (the template),
#   ZB_DESKTOP_ENTRY_NAME (the entry's file name), ZB_DESKTOP_ENTRY_DIR (a
#   folder of the build to write it in), ZB_LAUNCHER (the launcher, relative
#   to the prefix), ZB_APPLICATIONS_DIR (relative to the prefix).

# An Exec argument as freedesktop.org's desktop entry rules read it. '%' is
# doubled (a lone one starts a field code). A path with any character beyond
# the plainest is quoted: in quotes, '"', '`', '$' and '\' are escaped with a
# backslash. Then the whole value is escaped as every string value is, where
# '\' is itself "\\". So a prefix with spaces, '%' or any other character
# stays one argument and means itself; a plain one, such as the package's
# /usr, is written as it is.
function(zb_desktop_exec_argument path out_var)
    set(arg "${path}")
    string(REGEX MATCH "[^-A-Za-z0-9_./+,:@=%]" needs_quotes "${arg}")
    if(needs_quotes)
        string(REPLACE "\\" "\\\\" arg "${arg}")
        string(REPLACE "\"" "\\\"" arg "${arg}")
        string(REPLACE "`" "\\`" arg "${arg}")
        string(REPLACE "$" "\\$" arg "${arg}")
        set(arg "\"${arg}\"")
    endif()
    string(REPLACE "%" "%%" arg "${arg}")
    string(REPLACE "\\" "\\\\" arg "${arg}")
    string(REPLACE "\t" "\\t" arg "${arg}")
    string(REPLACE "\n" "\\n" arg "${arg}")
    string(REPLACE "\r" "\\r" arg "${arg}")
    set(${out_var} "${arg}" PARENT_SCOPE)
endfunction()

cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE zb_prefix)
cmake_path(APPEND zb_prefix "${ZB_LAUNCHER}" OUTPUT_VARIABLE zb_launcher_path)
zb_desktop_exec_argument("${zb_launcher_path}" ZB_MENU_LAUNCHER)
# One file per destination, so that two installs from this build at the same
# time (the package and an install test) do not write each other's entry.
string(SHA1 zb_destination "$ENV{DESTDIR}${zb_prefix}")
set(zb_entry "${ZB_DESKTOP_ENTRY_DIR}/${zb_destination}/${ZB_DESKTOP_ENTRY_NAME}")
configure_file("${ZB_DESKTOP_ENTRY_IN}" "${zb_entry}" @ONLY)
file(INSTALL "${zb_entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZB_APPLICATIONS_DIR}")
