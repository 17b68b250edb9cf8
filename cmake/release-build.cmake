# Flags of the release build (TREVOK_RELEASE): no debug information, no symbols,
# nothing of the build's folders or time in the binaries. The Linux program's
# static link is in console/CMakeLists.txt.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  message(FATAL_ERROR "TREVOK_RELEASE wants CMAKE_BUILD_TYPE Release, not '${CMAKE_BUILD_TYPE}'")
endif()

add_compile_options(
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}/=
)
add_link_options(-s)
if(WIN32)
  # The PE header's time stamp would otherwise be the link's time.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
