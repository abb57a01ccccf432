# Signs one PE file in place with Authenticode (osslsigncode): run by the build
# after linking, and by the tests. The signature is made at a fixed time, so
# that the same file, certificate and key give the same bytes; a timestamp
# server, when named, countersigns it (and the bytes then differ each time).
#   cmake -DFILE=... -DDESCRIPTION=... -DOSSLSIGNCODE=... -DCERT=... -DKEY=...
#         [-DPASSWORD_FILE=...] [-DTIMESTAMP_URL=...] -DTIME=unix-seconds -P sign-file.cmake
if(NOT "${TIME}" MATCHES "^[0-9]+$")
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "The signing time \"${TIME}\" is not a number of seconds")
endif()

set(arguments sign -certs "${CERT}" -key "${KEY}" -h sha256 -n "${DESCRIPTION}" -time "${TIME}")
if(NOT "${PASSWORD_FILE}" STREQUAL "")
  list(APPEND arguments -readpass "${PASSWORD_FILE}")
endif()
if(NOT "${TIMESTAMP_URL}" STREQUAL "")
  list(APPEND arguments -ts "${TIMESTAMP_URL}")
endif()
set(signed "${FILE}.signed")
file(REMOVE "${signed}")
execute_process(COMMAND "${OSSLSIGNCODE}" ${arguments} -in "${FILE}" -out "${signed}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE problem)
if(NOT result EQUAL 0)
  file(REMOVE "${signed}" "${FILE}")
  message(FATAL_ERROR "Signing ${FILE} failed: ${problem}")
endif()
file(RENAME "${signed}" "${FILE}")
