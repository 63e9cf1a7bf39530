# The https download benchmark beside the plain one; tools/bench/run_https.sh runs it.
if(NI_WINDOWS AND TARGET ni_net)
  add_executable(https_bench ${CMAKE_CURRENT_LIST_DIR}/https_bench.cpp)
  target_link_libraries(https_bench PRIVATE ni_net wininet psapi)
endif()
