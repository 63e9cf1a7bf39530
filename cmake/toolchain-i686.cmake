# Shipped target: one 32-bit exe that runs on 32- and 64-bit Windows.
set(NI_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
