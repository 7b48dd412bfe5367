# Makes the Debian package from this build, as scripts/package does from its
# own, and unpacks it into a scratch root for the tests that follow.
#   cmake -DCPACK_CONFIG=... -DOUT=... -DDEB=... -DROOT=... -P BuildPackage.cmake
file(REMOVE_RECURSE "${OUT}" "${ROOT}")
execute_process(COMMAND cpack --config "${CPACK_CONFIG}" -B "${OUT}" COMMAND_ERROR_IS_FATAL ANY)
if(NOT EXISTS "${OUT}/${DEB}")
    message(FATAL_ERROR "cpack made no ${DEB}")
endif()
execute_process(COMMAND dpkg-deb -x "${OUT}/${DEB}" "${ROOT}" COMMAND_ERROR_IS_FATAL ANY)
