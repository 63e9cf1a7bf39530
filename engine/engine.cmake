# Engine, states, bridge, temporary-folder removal and the package signature
# check (crypt32, ole32 and wintrust are late-bound; advapi32 is linked).
target_sources(ni_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/net_installer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installed_product.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conflicts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_prepare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/download_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/banner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_install.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_finish.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_installer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_folder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/package_signature.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signer_trust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msi_digest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indirect_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_folder_create.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cabinet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/licence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/admin_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installer_ui.cpp)
target_link_libraries(ni_engine PUBLIC ni_sys ni_xml ni_version ni_net ws2_32 user32 advapi32
                      kernel32)
