# Engine, states, bridge and temporary-folder removal.
target_sources(ni_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/net_installer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_prepare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_install.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_finish.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_installer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cabinet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/licence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/admin_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installer_ui.cpp)
target_link_libraries(ni_engine PUBLIC ni_sys ni_xml ws2_32 user32 kernel32)
