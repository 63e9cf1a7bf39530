# Command processor: web pages through the shell, the current LCID.
target_sources(ni_engine PRIVATE ${CMAKE_CURRENT_LIST_DIR}/command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_open.cpp)
target_link_libraries(ni_engine PUBLIC shell32 ole32 oleaut32 uuid advapi32)
