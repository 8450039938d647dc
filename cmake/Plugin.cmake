# The plug-in, C++17 and the standard library only, in layers that use only the layers below:
#
#   zm_shell     plugin/shell/      on all below
#   zm_output    plugin/output/     on sampling, grid, suites, params
#   zm_sampling  plugin/sampling/   on grid, suites, params
#   zm_grid      plugin/grid/       on params
#   zm_suites    plugin/suites/     at the bottom: the thin layer over the host's suites
#   zm_params    plugin/params/     at the bottom: the parameters, each declared once, and their choices
#
# and sdk/ (our declarations of the host's types) beneath them all. Each folder is reached
# through an include root of its own in the build tree that holds that folder alone, and a
# layer's library carries only its own root and those of the layers it links: an include
# against the direction names a file its compiler cannot find. The layers' objects are built
# once, into the loadable module the host opens and into the static library the unit tests link.
set(ZM_PLUGIN_SOURCE ${CMAKE_SOURCE_DIR}/plugin)
set(ZM_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# zm_layer(NAME [PUBLIC layer...] [PRIVATE layer...]): the library of one folder, on the layers
# its headers use (PUBLIC) and those only its sources use (PRIVATE). Adds its root to ZM_PLUGIN_ROOTS
# and its objects to ZM_PLUGIN_OBJECTS.
# Every Intel machine the host runs on has SSE4.2, where a floor is one exact instruction; IEEE
# arithmetic without contraction gives the same bits on that instruction set as on the plain
# x86-64 one and on arm64. A Mac build may hold both slices, of which only the Intel one gets it.
if(APPLE)
  set(ZM_INTEL_FLAGS -Xarch_x86_64 -march=x86-64-v2)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ZM_INTEL_FLAGS -march=x86-64-v2)
else()
  set(ZM_INTEL_FLAGS "")
endif()

set(ZM_PLUGIN_ROOTS "")
set(ZM_PLUGIN_OBJECTS "")
function(zm_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PUBLIC;PRIVATE")
  set(root ${ZM_LAYER_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${ZM_PLUGIN_SOURCE}/${name} ${root}/${name} SYMBOLIC)
  file(GLOB sources CONFIGURE_DEPENDS ${ZM_PLUGIN_SOURCE}/${name}/*.cpp)
  set(deps zm_sdk)
  foreach(below IN LISTS ARG_PUBLIC)
    list(APPEND deps zm_${below})
  endforeach()
  set(private "")
  foreach(below IN LISTS ARG_PRIVATE)
    list(APPEND private zm_${below})
  endforeach()
  if(sources)
    add_library(zm_${name} OBJECT ${sources})
    target_include_directories(zm_${name} PUBLIC ${root})
    target_link_libraries(zm_${name} PUBLIC ${deps} PRIVATE ${private})
    set_target_properties(zm_${name} PROPERTIES
      CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_compile_options(zm_${name} PRIVATE ${ZM_INTEL_FLAGS} $<$<NOT:$<CONFIG:Debug>>:-O3>)
    set(ZM_PLUGIN_OBJECTS ${ZM_PLUGIN_OBJECTS} $<TARGET_OBJECTS:zm_${name}> PARENT_SCOPE)
  else()
    add_library(zm_${name} INTERFACE)
    target_include_directories(zm_${name} INTERFACE ${root})
    target_link_libraries(zm_${name} INTERFACE ${deps})
  endif()
  set(ZM_PLUGIN_ROOTS ${ZM_PLUGIN_ROOTS} ${root} PARENT_SCOPE)
endfunction()

add_library(zm_sdk INTERFACE)
target_include_directories(zm_sdk INTERFACE ${CMAKE_SOURCE_DIR}/sdk)
target_compile_features(zm_sdk INTERFACE cxx_std_17)

zm_layer(params)
zm_layer(suites)
zm_layer(grid PUBLIC params)
zm_layer(sampling PUBLIC grid suites params)
zm_layer(output PUBLIC sampling grid suites params)
zm_layer(shell PUBLIC output sampling grid suites params)

add_library(zm_plugin STATIC ${ZM_PLUGIN_OBJECTS})
target_include_directories(zm_plugin PUBLIC ${ZM_PLUGIN_ROOTS})
target_link_libraries(zm_plugin PUBLIC zm_sdk)

# The direction shown: with the include path its library compiles with, each layer finds its own
# headers and those below it, and no other layer's.
set(ZM_LAYER_CHECK_ARGS "")
foreach(layer IN ITEMS params suites grid sampling output shell)
  get_target_property(kind zm_${layer} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(property INTERFACE_INCLUDE_DIRECTORIES)
  else()
    set(property INCLUDE_DIRECTORIES)
  endif()
  list(APPEND ZM_LAYER_CHECK_ARGS
    "-DROOTS_${layer}=$<JOIN:$<TARGET_PROPERTY:zm_${layer},${property}>,|>")
endforeach()
add_test(NAME PluginLayers.EachIncludesOnlyTheLayersBelow
  COMMAND ${CMAKE_COMMAND} -DCHECK=includes -DCXX=${CMAKE_CXX_COMPILER} -DSOURCE=${ZM_PLUGIN_SOURCE}
          -DWORK=${CMAKE_BINARY_DIR}/layer_check ${ZM_LAYER_CHECK_ARGS}
          -P ${CMAKE_SOURCE_DIR}/cmake/LayerCheck.cmake)
# And the records that pass between the stages: each is written only by the layer that holds
# it (the grid record also by the table layout and the render driver); the rest take it const.
add_test(NAME PluginLayers.EachWritesOnlyItsOwnRecords
  COMMAND ${CMAKE_COMMAND} -DCHECK=writes -DSOURCE=${ZM_PLUGIN_SOURCE}
          -P ${CMAKE_SOURCE_DIR}/cmake/LayerCheck.cmake)

add_library(ZirvaMosaic MODULE ${ZM_PLUGIN_OBJECTS})
# The module, or on a Mac its bundle, lands in ZM_MODULE_DIR, where the tools that load it are
# built beside it; ZM_MODULE_IN_DIR is the module's path from there.
set(ZM_MODULE_DIR ${CMAKE_BINARY_DIR})
set_target_properties(ZirvaMosaic PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ZM_MODULE_DIR})
if(APPLE)
  set(ZM_MODULE_IN_DIR ZirvaMosaic.plugin/Contents/MacOS/ZirvaMosaic)
  target_link_options(ZirvaMosaic PRIVATE
    -Wl,-exported_symbols_list,${ZM_PLUGIN_SOURCE}/shell/exports.txt)
  set_target_properties(ZirvaMosaic PROPERTIES LINK_DEPENDS ${ZM_PLUGIN_SOURCE}/shell/exports.txt)
else()
  set(ZM_MODULE_IN_DIR ZirvaMosaic${CMAKE_SHARED_MODULE_SUFFIX})
  # Only the two entry points leave the module; everything else, the C++ runtime's inline
  # instantiations included, stays local.
  target_link_options(ZirvaMosaic PRIVATE -Wl,--version-script=${ZM_PLUGIN_SOURCE}/shell/exports.map)
  # clang leaves a module's sanitizer runtime to the program that loads it.
  if(NOT (ZM_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(ZirvaMosaic PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(ZirvaMosaic PROPERTIES LINK_DEPENDS ${ZM_PLUGIN_SOURCE}/shell/exports.map)
endif()
