# Dependencies are installed from Debian packages and built here, never copied
# into the repository.

# GoogleTest from the Debian source tree, for every target.
set(NI_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
if(EXISTS ${NI_GTEST_SRC}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${NI_GTEST_SRC} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  message(FATAL_ERROR "GoogleTest sources not found at ${NI_GTEST_SRC}: run tools/setup-deps.sh")
endif()

if(NI_WINDOWS)
  # zlib from libz-mingw-w64-dev, the static archive: the exe imports only
  # system DLLs, and the package also ships zlib1.dll with its import library.
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  # libpng from Debian's source package, built once per build tree and
  # recipe: a changed build script builds it anew.
  file(MD5 ${CMAKE_SOURCE_DIR}/tools/build-libpng.sh _recipe)
  string(SUBSTRING ${_recipe} 0 8 _recipe)
  set(NI_LIBPNG_PREFIX ${CMAKE_BINARY_DIR}/_deps/libpng-${_recipe})
  if(NOT EXISTS ${NI_LIBPNG_PREFIX}/lib/libpng16.a)
    message(STATUS "Building libpng for ${NI_MINGW_TRIPLE}")
    execute_process(
      COMMAND bash ${CMAKE_SOURCE_DIR}/tools/build-libpng.sh ${NI_MINGW_TRIPLE}
              ${CMAKE_BINARY_DIR}/_deps/libpng-build-${_recipe} ${NI_LIBPNG_PREFIX}
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "libpng build failed (${rc})")
    endif()
  endif()
  add_library(ni_png STATIC IMPORTED GLOBAL)
  set_target_properties(ni_png PROPERTIES
    IMPORTED_LOCATION ${NI_LIBPNG_PREFIX}/lib/libpng16.a
    INTERFACE_INCLUDE_DIRECTORIES ${NI_LIBPNG_PREFIX}/include
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()
