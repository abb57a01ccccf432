# 64-bit Windows: the same sources, for running the Windows suite under 64-bit
# Wine on machines that cannot execute 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ORLISTO_CROSS_ARCH x86_64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
