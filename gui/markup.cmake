# Markup text: layout, the text controls built on it, their accessibility
# objects and the message boxes (ni_gui).
target_sources(ni_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/markup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staticlink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staticlink_tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staticlink_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staticlink_skin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staticlink_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staticlink_tips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staticlink_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installerlink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msaa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/warningbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alertbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boxlinks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conflictbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boxfit.cpp)
# The boxes look their texts up in the language table and open pages through
# the command processor.
target_link_libraries(ni_gui PUBLIC ni_wcl ni_lang ni_engine ni_sys oleaut32 ole32 uuid
                      gdi32 user32)
