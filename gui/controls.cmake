# Fonts, text helpers and the skinned controls (ni_gui).
target_sources(ni_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dpi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skindraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinbutton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinprogress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmapstatic.cpp)
target_link_libraries(ni_gui PUBLIC ni_wcl ni_sys gdi32 user32 advapi32)
# The dialog templates' control ids are in a header the resource script pulls in.
set_property(GLOBAL APPEND PROPERTY NI_RES_DEPENDS
             ${CMAKE_SOURCE_DIR}/app/res/dialogs.rc ${CMAKE_SOURCE_DIR}/app/res/dialogs.h
             ${CMAKE_SOURCE_DIR}/app/res/manifest.rc ${CMAKE_SOURCE_DIR}/app/res/manifest.xml)
