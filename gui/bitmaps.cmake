# Bitmap storage, PNG/GIF decoding and the theme (ni_gui), and the rendered
# product artwork (ni_res_images).
target_sources(ni_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bitmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmapstorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmapscale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imagescale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pngdecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gifdecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/theme.cpp)
target_link_libraries(ni_gui PUBLIC ni_png ni_wcl ni_sys gdi32 user32)

# ---- artwork ---------------------------------------------------------------
# Every image is an SVG under app/art/, rendered at its exact size into
# ${CMAKE_BINARY_DIR}/app/res/, where app/res/images.rc picks it up. The
# renderer stores opaque pictures without alpha; tools/png_pack.py stores
# each one losslessly in the smallest form that still decodes to a 32-bit
# bitmap for AlphaBlend (RGBA, or a palette with tRNS), deflated by zopfli.
find_program(NI_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(NI_ZOPFLI zopfli REQUIRED)
find_program(NI_ICOTOOL icotool REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(_art ${CMAKE_SOURCE_DIR}/app/art)
set(_res ${CMAKE_BINARY_DIR}/app/res)
file(MAKE_DIRECTORY ${_res})

# source svg | output png | width | height
set(_images
  "banners|img_banners.png|700|540"
  "arrow|img_arrow.png|15|15"
  "radio-on|img_radio_on.png|15|15"
  "radio-off|img_radio_off.png|15|15"
  "check-on|img_check_on.png|14|14"
  "check-off|img_check_off.png|14|14"
  "progress-track|img_progress_track.png|12|17"
  "progress-fill|img_progress_fill.png|102|17"
  "header-logo|img_header_logo.png|308|60"
  "header-company|img_header_company.png|78|60"
  "header-plain|img_header_plain.png|78|60"
  "button-grey|img_button.png|48|132"
  "button-next|img_button_next.png|48|132"
  "mascot|img_mascot.png|324|380"
  "button-big|img_button_big.png|54|188"
  "warning|img_warning.png|45|41"
  "link-a|img_link_a.png|22|22"
  "link-b|img_link_b.png|22|22"
  "link-c|img_link_c.png|22|22"
  "link-d|img_link_d.png|22|22"
  "link-e|img_link_e.png|22|22"
  "link-f|img_link_f.png|22|22"
  "link-g|img_link_g.png|22|22"
  "link-h|img_link_h.png|22|22")

set(_outputs "")
foreach(entry ${_images})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 svg)
  list(GET parts 1 png)
  list(GET parts 2 w)
  list(GET parts 3 h)
  add_custom_command(OUTPUT ${_res}/${png}
    COMMAND ${NI_RSVG_CONVERT} -w ${w} -h ${h} -o ${_res}/raw_${png} ${_art}/${svg}.svg
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/png_pack.py ${NI_ZOPFLI} ${_res}/raw_${png}
            ${_res}/${png}
    DEPENDS ${_art}/${svg}.svg ${CMAKE_SOURCE_DIR}/tools/png_pack.py
    COMMENT "Rendering ${png}" VERBATIM)
  list(APPEND _outputs ${_res}/${png})
endforeach()

# The application icon in the sizes Windows asks for; 256 is stored as PNG.
set(_icon_pngs "")
foreach(s 16 24 32 48)
  add_custom_command(OUTPUT ${_res}/icon_${s}.png
    COMMAND ${NI_RSVG_CONVERT} -w ${s} -h ${s} -o ${_res}/icon_${s}.png ${_art}/icon.svg
    DEPENDS ${_art}/icon.svg VERBATIM)
  list(APPEND _icon_pngs ${_res}/icon_${s}.png)
endforeach()
# The 256 picture stays PNG inside the icon: packed like the images.
add_custom_command(OUTPUT ${_res}/icon_256.png
  COMMAND ${NI_RSVG_CONVERT} -w 256 -h 256 -o ${_res}/raw_icon_256.png ${_art}/icon.svg
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/png_pack.py ${NI_ZOPFLI} ${_res}/raw_icon_256.png
          ${_res}/icon_256.png
  DEPENDS ${_art}/icon.svg ${CMAKE_SOURCE_DIR}/tools/png_pack.py VERBATIM)
list(APPEND _icon_pngs ${_res}/icon_256.png)
add_custom_command(OUTPUT ${_res}/app.ico
  COMMAND ${NI_ICOTOOL} -c -o ${_res}/app.ico ${_res}/icon_16.png ${_res}/icon_24.png
          ${_res}/icon_32.png ${_res}/icon_48.png -r ${_res}/icon_256.png
  DEPENDS ${_icon_pngs}
  COMMENT "Assembling app.ico" VERBATIM)
list(APPEND _outputs ${_res}/app.ico)

add_custom_target(ni_res_images DEPENDS ${_outputs})
set_property(GLOBAL APPEND PROPERTY NI_RES_DEPENDS ${_outputs}
             ${CMAKE_SOURCE_DIR}/app/res/images.rc ${CMAKE_SOURCE_DIR}/app/res/images.h)
