# ni_add_test(<name> SOURCES ... [LIBS ...] [ARGS ...] [SERVERS "<script> <args>" ...]
#             [DISPLAY] [RUN_SERIAL] [NO_GTEST] [WIN32_GUI] [TIMEOUT <s>] [LABELS ...]
#             [NAME <test name>] [PREFIX <prefix name>] [ENV <VAR=value> ...])
#
# One executable, one ctest test. Windows tests run under Wine through the
# cross-compiling emulator (tests/harness/wine_run.py), which starts the named
# test servers (Python scripts under the source tree, each printing READY when
# it listens), runs the exe with a time-out and stops the servers again.
# Every Windows test runs with the build tree's Xvfb display; DISPLAY marks a
# test that shows windows, and such tests take turns on the display.
# PREFIX runs the test in a further prefix made by ni_add_prefix (other fonts,
# other resolution) instead of the build tree's test prefix; NAME adds one more
# test of an executable already made by ni_add_test (SOURCES then unused).
function(ni_add_test name)
  cmake_parse_arguments(T "DISPLAY;RUN_SERIAL;NO_GTEST;WIN32_GUI" "TIMEOUT;NAME;PREFIX"
                        "SOURCES;LIBS;ARGS;SERVERS;LABELS;ENV" ${ARGN})
  if(NOT BUILD_TESTING)
    return()
  endif()
  set(exe ${name})
  if(T_NAME)
    set(name ${T_NAME})
  elseif(T_WIN32_GUI)
    add_executable(${name} WIN32 ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  if(NOT T_NAME)
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    if(NOT T_NO_GTEST)
      target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${exe} ${T_ARGS})
  set(env "NI_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "NI_BUILD_DIR=${CMAKE_BINARY_DIR}"
          "NI_TEST_NAME=${name}" "NI_TIMEOUT=${T_TIMEOUT}" ${T_ENV})
  set(fixtures "")
  if(NI_WINDOWS)
    if(T_PREFIX)
      list(APPEND env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-${T_PREFIX}" "WINEDEBUG=-all")
      list(APPEND fixtures ni_wine_${T_PREFIX} ni_display)
    else()
      list(APPEND env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEDEBUG=-all")
      # Every Wine process of a run sees the same display: a wineserver whose
      # processes disagree on DISPLAY makes window creation stall for a minute.
      list(APPEND fixtures ni_wine ni_display)
    endif()
    if(T_SERVERS)
      string(REPLACE ";" "|" servers "${T_SERVERS}")
      list(APPEND env "NI_SERVERS=${servers}")
    endif()
    if(T_DISPLAY)
      list(APPEND env "NI_DISPLAY=1")
    endif()
  endif()
  math(EXPR outer "${T_TIMEOUT} + 30")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${outer}
                       LABELS "${NI_ARCH};${T_LABELS}")
  if(fixtures)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  if(T_DISPLAY)
    # One display, one pointer and one keyboard focus: windowed tests take turns.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ni_xdisplay)
  endif()
  if(T_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  endif()
endfunction()

# ni_add_prefix(<name> <VAR=value> ...): a further Wine prefix of the build
# tree, wineprefix-<name>, made like the test prefix with the hooks in
# tests/harness/prefix.d seeing the given variables (NI_FULL_FONTS=1,
# NI_LOGPIXELS=144); tests name it with ni_add_test(... PREFIX <name>).
function(ni_add_prefix name)
  if(NOT (NI_WINDOWS AND BUILD_TESTING))
    return()
  endif()
  set(h ${CMAKE_SOURCE_DIR}/tests/harness)
  set(dir ${CMAKE_BINARY_DIR}/wineprefix-${name})
  add_test(NAME wine_prefix_${name}_setup COMMAND env ${ARGN} bash ${h}/prefix.sh setup ${dir})
  add_test(NAME wine_${name}_shutdown COMMAND bash ${h}/prefix.sh shutdown ${dir})
  set_tests_properties(wine_prefix_${name}_setup PROPERTIES FIXTURES_SETUP ni_wine_${name} TIMEOUT 300
                       LABELS ${NI_ARCH})
  set_tests_properties(wine_${name}_shutdown PROPERTIES FIXTURES_CLEANUP ni_wine_${name} TIMEOUT 120
                       LABELS ${NI_ARCH})
endfunction()

if(NI_WINDOWS AND BUILD_TESTING)
  set(_h ${CMAKE_SOURCE_DIR}/tests/harness)
  add_test(NAME wine_prefix_setup COMMAND bash ${_h}/prefix.sh setup ${CMAKE_BINARY_DIR}/wineprefix)
  add_test(NAME wine_shutdown COMMAND bash ${_h}/prefix.sh shutdown ${CMAKE_BINARY_DIR}/wineprefix)
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP ni_wine TIMEOUT 300 LABELS ${NI_ARCH})
  set_tests_properties(wine_shutdown PROPERTIES FIXTURES_CLEANUP ni_wine TIMEOUT 120 LABELS ${NI_ARCH})
  add_test(NAME xvfb_start COMMAND bash ${_h}/xvfb.sh start ${CMAKE_BINARY_DIR})
  add_test(NAME xvfb_stop COMMAND bash ${_h}/xvfb.sh stop ${CMAKE_BINARY_DIR})
  set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP ni_display TIMEOUT 60 LABELS ${NI_ARCH})
  set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP ni_display TIMEOUT 60 LABELS ${NI_ARCH})
endif()
