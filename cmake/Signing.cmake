# Authenticode signing of the Windows files that a user starts or the program
# loads, for a release build that names its code-signing certificate and key.
# Like the secrets file, they stay outside the source tree; only their paths
# go into the build, and nothing of theirs is printed.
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

# Signs the target's file in place after every link. A failed signing removes
# the file, so that the next build links and signs it again. A signature made
# at the source date is made again when the date changes.
function(orlisto_sign target description)
  if(NOT WIN32 OR ORLISTO_SIGNING_CERT STREQUAL "")
    return()
  endif()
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
