# Plain HTTP client: socket transport, message code, operations.
#
# ni_httpmsg holds the platform-free message code and the transport's buffered
# helpers; the transport's socket operations come from the platform file (the
# Winsock one on Windows, a closed stand-in natively, where tests and fuzzers
# supply their own byte source).
add_library(ni_httpmsg STATIC
  ${CMAKE_CURRENT_LIST_DIR}/httptext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transport_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/httpmsg.cpp)
target_include_directories(ni_httpmsg PUBLIC ${CMAKE_SOURCE_DIR})
# Texts are kept in the store's CBuffer.
target_link_libraries(ni_httpmsg PUBLIC ni_xml)
if(NI_WINDOWS)
  target_sources(ni_httpmsg PRIVATE ${CMAKE_CURRENT_LIST_DIR}/transport_win.cpp)
  target_link_libraries(ni_httpmsg PUBLIC ni_sys ws2_32)

  add_library(ni_net STATIC ${CMAKE_CURRENT_LIST_DIR}/httpops.cpp)
  target_link_libraries(ni_net PUBLIC ni_httpmsg ni_sys ws2_32)
else()
  target_sources(ni_httpmsg PRIVATE ${CMAKE_CURRENT_LIST_DIR}/transport_none.cpp)
endif()
