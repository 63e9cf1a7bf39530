# Markup text: layout, the text controls built on it, the message boxes and
# their accessibility objects (ni_gui).
target_sources(ni_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/markup.cpp)
target_link_libraries(ni_gui PUBLIC ni_sys gdi32 user32)
