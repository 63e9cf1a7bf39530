# ni_add_fuzzer(<name> SOURCES ... [LIBS ...] CORPUS <dir under source> [SECONDS n])
# Native clang build only. The ctest test fuzzes for a bounded time from the
# seed corpus (copied, so the repository's seeds stay as they are) and fails on
# any crash, leak or sanitizer report.
function(ni_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT NI_NATIVE OR NOT NI_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 15)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  add_test(NAME ${name}
           COMMAND bash -c "rm -rf '${work}' && mkdir -p '${work}' && cp -r '${CMAKE_SOURCE_DIR}/${F_CORPUS}/.' '${work}/' && exec '$<TARGET_FILE:${name}>' -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${work}'")
  math(EXPR outer "${F_SECONDS} + 60")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${outer} LABELS "native;fuzz")
endfunction()
