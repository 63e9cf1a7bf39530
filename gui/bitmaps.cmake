# Bitmap storage, PNG/GIF decoding and the theme (ni_gui), and the rendered
# product artwork (ni_res_images).
target_sources(ni_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmapstorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pngdecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gifdecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp)
target_link_libraries(ni_gui PUBLIC ni_png ni_sys gdi32 user32)
