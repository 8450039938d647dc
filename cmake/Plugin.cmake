# The plug-in: one set of C++17 sources built twice, as the loadable module the host opens and
# as a static library that the unit tests link.
file(GLOB ZM_PLUGIN_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/shell/*.cpp
  ${CMAKE_SOURCE_DIR}/grid/*.cpp
  ${CMAKE_SOURCE_DIR}/sampling/*.cpp
  ${CMAKE_SOURCE_DIR}/output/*.cpp
  ${CMAKE_SOURCE_DIR}/host/*.cpp)

add_library(zm_plugin_objects OBJECT ${ZM_PLUGIN_SOURCES})
target_compile_features(zm_plugin_objects PUBLIC cxx_std_17)
set_target_properties(zm_plugin_objects PROPERTIES
  CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(zm_plugin_objects PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/sdk)
# Every machine the host runs on has SSE4.2, where a floor is one exact instruction; IEEE
# arithmetic without contraction gives the same bits on either instruction set.
target_compile_options(zm_plugin_objects PRIVATE -march=x86-64-v2 $<$<NOT:$<CONFIG:Debug>>:-O3>)

add_library(zm_plugin STATIC $<TARGET_OBJECTS:zm_plugin_objects>)
target_include_directories(zm_plugin PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/sdk)

add_library(ZirvaMosaic MODULE $<TARGET_OBJECTS:zm_plugin_objects>)
set_target_properties(ZirvaMosaic PROPERTIES PREFIX "")
if(APPLE)
  # The host finds the effect as an x86-64 bundle with its property list.
  set_target_properties(ZirvaMosaic PROPERTIES
    BUNDLE ON BUNDLE_EXTENSION plugin
    OSX_ARCHITECTURES x86_64
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_SOURCE_DIR}/shell/Info.plist.in)
  target_link_options(ZirvaMosaic PRIVATE
    -Wl,-exported_symbols_list,${CMAKE_SOURCE_DIR}/shell/exports.txt)
else()
  # Only the two entry points leave the module; everything else, the C++ runtime's inline
  # instantiations included, stays local.
  target_link_options(ZirvaMosaic PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/shell/exports.map)
  # clang leaves a module's sanitizer runtime to the program that loads it.
  if(NOT (ZM_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(ZirvaMosaic PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(ZirvaMosaic PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/shell/exports.map)
endif()
