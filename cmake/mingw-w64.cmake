# Cross build for Windows with MinGW-w64 (posix threads model, so that the C++
# library's threads work), against the dependencies that
# scripts/cross-deps.sh builds into its cache. The architecture's toolchain
# file sets ORLISTO_CROSS_ARCH (i686 or x86_64) and includes this one.
set(CMAKE_SYSTEM_NAME Windows)
set(ORLISTO_TRIPLET ${ORLISTO_CROSS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${ORLISTO_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORLISTO_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORLISTO_TRIPLET}-windres)

if(NOT ORLISTO_CROSS_PREFIX)
  if(DEFINED ENV{ORLISTO_CROSS_CACHE})
    set(ORLISTO_CROSS_PREFIX "$ENV{ORLISTO_CROSS_CACHE}/${ORLISTO_CROSS_ARCH}/prefix")
  else()
    set(ORLISTO_CROSS_PREFIX "$ENV{HOME}/.cache/orlisto-cross/${ORLISTO_CROSS_ARCH}/prefix")
  endif()
endif()
set(ORLISTO_CROSS_PREFIX "${ORLISTO_CROSS_PREFIX}" CACHE PATH "Where the cross-built dependencies are")

set(CMAKE_FIND_ROOT_PATH /usr/${ORLISTO_TRIPLET} "${ORLISTO_CROSS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the cross dependencies only.
set(ENV{PKG_CONFIG_LIBDIR} "${ORLISTO_CROSS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The static runtime: no MinGW DLL beside any of our programs or libraries.
# Each function and datum in a section of its own, so that the linker drops
# what nothing uses.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-test.sh")
