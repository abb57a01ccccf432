# A build makes the same bytes from the same sources, secrets file and
# signing key, in any build folder and at any time:
# - no source or build path goes into a binary (debug information, __FILE__);
# - a Windows file's header carries no link time;
# - the one time stamped into what is shipped (the archive's members, the
#   signatures) is SOURCE_DATE_EPOCH when set, else the time of the commit
#   built. Committing or checking out configures again, so it follows HEAD.
include_guard(GLOBAL)

# The compiler tries the last map first, so a build folder inside the sources
# is named as the build's. The cross dependencies' headers lie in a cache in
# the home folder.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
if(ORLISTO_CROSS_PREFIX)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${ORLISTO_CROSS_PREFIX}=cross>")
endif()
if(WIN32)
  add_link_options(LINKER:--no-insert-timestamp)
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ORLISTO_SOURCE_DATE "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                  OUTPUT_VARIABLE ORLISTO_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND git rev-parse --git-path logs/HEAD WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                  OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT head_log STREQUAL "")
    cmake_path(ABSOLUTE_PATH head_log BASE_DIRECTORY "${CMAKE_SOURCE_DIR}")
    if(EXISTS "${head_log}")
      set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
  endif()
endif()
if(NOT ORLISTO_SOURCE_DATE MATCHES "^[0-9]+$")
  string(TIMESTAMP ORLISTO_SOURCE_DATE "%s" UTC)
  message(WARNING "Neither SOURCE_DATE_EPOCH nor a git commit gives the source date: "
                  "the build stamps the time of configuring, so it cannot be made again byte for byte")
endif()
# Changes only when the date does: what stamps the date depends on this file.
set(ORLISTO_SOURCE_DATE_FILE "${CMAKE_BINARY_DIR}/source-date")
file(CONFIGURE OUTPUT "${ORLISTO_SOURCE_DATE_FILE}" CONTENT "${ORLISTO_SOURCE_DATE}\n")
