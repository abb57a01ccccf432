# The Windows files as a user receives them: stripped of symbols and debug
# information, which stay beside the build for crash analysis, then signed
# with Authenticode where a release build names its code-signing certificate
# and key. Like the secrets file, they stay outside the source tree; only
# their paths go into the build, and nothing of theirs is printed.
set(ORLISTO_SIGNING_CERT "" CACHE FILEPATH "Code-signing certificate (PEM or DER) of a release; empty: unsigned")
set(ORLISTO_SIGNING_KEY "" CACHE FILEPATH "Private key of the code-signing certificate")
set(ORLISTO_SIGNING_PASSWORD_FILE "" CACHE FILEPATH "File holding the key's password, when it has one")
set(ORLISTO_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 timestamp server; empty: none (a timestamp makes every signing differ)")
set(ORLISTO_SIGNING_TIME "" CACHE STRING
    "Signing time in Unix seconds; empty: SOURCE_DATE_EPOCH, else the time of the commit built")

if(WIN32 AND NOT ORLISTO_SIGNING_CERT STREQUAL "")
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
  foreach(setting ORLISTO_SIGNING_CERT ORLISTO_SIGNING_KEY ORLISTO_SIGNING_PASSWORD_FILE)
    if(${setting} STREQUAL "")
      continue()
    endif()
    if(NOT EXISTS "${${setting}}")
      message(FATAL_ERROR "${setting} names no file: ${${setting}}")
    endif()
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${${setting}}" NORMALIZE inside)
    if(inside)
      message(FATAL_ERROR "${setting} lies in the source tree, where it may be committed; keep it outside")
    endif()
  endforeach()
  if(ORLISTO_SIGNING_KEY STREQUAL "")
    message(FATAL_ERROR "ORLISTO_SIGNING_CERT is set: ORLISTO_SIGNING_KEY must name its key")
  endif()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/Reproducible.cmake")
set(ORLISTO_SIGN_FILE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/sign-file.cmake")

# After every link: the target's file keeps its debug information in
# debug/NAME.debug of the build folder and is stripped, with a link to that
# file (.gnu_debuglink: name and checksum) that debuggers follow; then, given
# a description and a certificate, it is signed, so that the signature covers
# the stripped bytes. A failed signing removes the file, so that the next
# build links and signs it again. A signature made at the source date is made
# again when the date changes.
set(ORLISTO_DEBUG_DIR "${CMAKE_BINARY_DIR}/debug")
function(orlisto_ship target)
  if(NOT WIN32)
    return()
  endif()
  set(debug "${ORLISTO_DEBUG_DIR}/$<TARGET_FILE_NAME:${target}>.debug")
  # objcopy stamps the PE header with the time of day unless
  # SOURCE_DATE_EPOCH names a time: 0, as the linker left it.
  set(objcopy "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=0 "${CMAKE_OBJCOPY}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${ORLISTO_DEBUG_DIR}"
    COMMAND ${objcopy} --only-keep-debug "$<TARGET_FILE:${target}>" "${debug}"
    COMMAND ${objcopy} --strip-all "--add-gnu-debuglink=${debug}" "$<TARGET_FILE:${target}>"
    COMMENT "Stripping ${target}"
    VERBATIM)
  if(ARGC LESS 2 OR ORLISTO_SIGNING_CERT STREQUAL "")
    return()
  endif()
  set(description "${ARGV1}")
  set(time "${ORLISTO_SIGNING_TIME}")
  if(time STREQUAL "")
    set(time "${ORLISTO_SOURCE_DATE}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${ORLISTO_SOURCE_DATE_FILE}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DFILE=$<TARGET_FILE:${target}>" "-DDESCRIPTION=${description}"
            "-DOSSLSIGNCODE=${OSSLSIGNCODE}" "-DCERT=${ORLISTO_SIGNING_CERT}" "-DKEY=${ORLISTO_SIGNING_KEY}"
            "-DPASSWORD_FILE=${ORLISTO_SIGNING_PASSWORD_FILE}" "-DTIMESTAMP_URL=${ORLISTO_TIMESTAMP_URL}"
            "-DTIME=${time}"
            -P "${ORLISTO_SIGN_FILE_SCRIPT}"
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
