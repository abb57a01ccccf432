# Signs one PE file in place with Authenticode (osslsigncode): run by the build
# after linking, and by the tests. The signature is made at a fixed time, so
# that the same file, certificate and key give the same bytes; a timestamp
# server, when named, countersigns it (and the bytes then differ each time).
#   cmake -DFILE=... -DDESCRIPTION=... -DOSSLSIGNCODE=... -DCERT=... -DKEY=...
#         [-DPASSWORD_FILE=...] [-DTIMESTAMP_URL=...] [-DTIME=unix-seconds] [-DSOURCE_DIR=...]
#         -P sign-file.cmake
if("${TIME}" STREQUAL "" AND DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TIME "$ENV{SOURCE_DATE_EPOCH}")
endif()
if("${TIME}" STREQUAL "" AND NOT "${SOURCE_DIR}" STREQUAL "")
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT "${TIME}" MATCHES "^[0-9]+$")
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "No signing time: set ORLISTO_SIGNING_TIME or SOURCE_DATE_EPOCH (no commit to take it from)")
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
