# TLS through Schannel, proxy configuration and authentication. The sources
# join ni_net; the list is also published for tests that build before it.
# crypt32 is not linked: it is no known DLL, so its functions are late-bound
# from the system folder (sys/latebind.inc).
if(NI_WINDOWS)
  set(_ni_secure_sources
    ${CMAKE_CURRENT_LIST_DIR}/ssllayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tls_transport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tls_reuse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/auth_base64.cpp
    ${CMAKE_CURRENT_LIST_DIR}/auth_challenge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/auth.cpp
    ${CMAKE_CURRENT_LIST_DIR}/proxy_config.cpp
  )
  set_property(GLOBAL PROPERTY NI_SECURE_SOURCES ${_ni_secure_sources})
  target_sources(ni_net PRIVATE ${_ni_secure_sources})
endif()
