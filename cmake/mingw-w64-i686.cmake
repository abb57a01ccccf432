# 32-bit Windows: the shipped setup.exe, its unzip library and the plug-ins.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ORLISTO_CROSS_ARCH i686)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
