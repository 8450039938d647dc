# Shows that the plug-in's layers can include only what lies below them (CHECK=includes), and
# that no layer writes a record another layer holds (CHECK=writes). Run as
#   cmake -DCHECK=includes -DCXX=compiler -DSOURCE=source-dir -DWORK=scratch-dir
#         -DROOTS_<layer>=dir|dir|... (the include path its library compiles with) -P LayerCheck.cmake
#   cmake -DCHECK=writes -DSOURCE=source-dir -P LayerCheck.cmake
# For every layer, every header of the layer and of the layers it may use must be found with
# that layer's include path, and a header of any other layer must not be. And no file of a layer
# names a record of another layer as a reference or pointer that is not const, unless the layer
# is one the record's design lets fill it.

cmake_minimum_required(VERSION 3.20)

# The design's direction, written out here rather than read from the build.
set(MAY_USE_params "")
set(MAY_USE_suites "")
set(MAY_USE_grid "params")
set(MAY_USE_sampling "grid;suites;params")
set(MAY_USE_output "sampling;grid;suites;params")
set(MAY_USE_shell "output;sampling;grid;suites;params")
set(LAYERS params suites grid sampling output shell)

# The records that pass between the stages, and the layers that may write each: the one that
# holds it, and for the grid record also the table layout and the render driver, which fill the
# table's and the frame's fields. Every other stage only reads them.
set(RECORDS GridInfo MosaicJob LatticeAxes PixelTables PixelPass)
set(WRITERS_GridInfo grid sampling shell)
set(WRITERS_MosaicJob sampling)
set(WRITERS_LatticeAxes sampling)
set(WRITERS_PixelTables output)
set(WRITERS_PixelPass output)

set(failures "")

# Preprocesses a file including `headers` with the layer's include path; sets ok and log.
function(preprocess layer headers)
  set(text "")
  foreach(header IN LISTS headers)
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  set(probe ${WORK}/${layer}.cpp)
  file(WRITE ${probe} "${text}")
  string(REPLACE "|" ";" roots "${ROOTS_${layer}}")
  set(flags "")
  foreach(root IN LISTS roots)
    list(APPEND flags -I${root})
  endforeach()
  execute_process(COMMAND ${CXX} -std=c++17 -E ${flags} ${probe} -o ${WORK}/${layer}.i
                  RESULT_VARIABLE result ERROR_VARIABLE log)
  if(result EQUAL 0)
    set(ok TRUE PARENT_SCOPE)
  else()
    set(ok FALSE PARENT_SCOPE)
  endif()
  set(log "${log}" PARENT_SCOPE)
endfunction()

function(headers_of folder out)
  file(GLOB found RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.h)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "includes")
  file(MAKE_DIRECTORY ${WORK})
  foreach(layer IN LISTS LAYERS)
    set(allowed ${layer} ${MAY_USE_${layer}})
    set(reachable "")
    foreach(folder IN LISTS allowed)
      headers_of(${folder} found)
      list(APPEND reachable ${found})
    endforeach()
    preprocess(${layer} "${reachable}")
    if(NOT ok)
      string(APPEND failures "${layer}: its own or a lower layer's headers are not all found:\n${log}\n")
    endif()
    foreach(other IN LISTS LAYERS)
      if(other IN_LIST allowed)
        continue()
      endif()
      headers_of(${other} found)
      list(GET found 0 header)
      preprocess(${layer} "${header}")
      if(ok)
        string(APPEND failures "${layer} can include ${header}, from a layer it must not use\n")
      elseif(NOT log MATCHES "${header}")
        string(APPEND failures "${layer} including ${header} failed for another reason:\n${log}\n")
      endif()
    endforeach()
  endforeach()
endif()

if(CHECK STREQUAL "writes")
  foreach(layer IN LISTS LAYERS)
    file(GLOB sources ${SOURCE}/${layer}/*.h ${SOURCE}/${layer}/*.cpp)
    list(SORT sources)
    foreach(source IN LISTS sources)
      file(READ ${source} text)
      string(REGEX REPLACE "//[^\n]*" "" text "${text}")
      foreach(record IN LISTS RECORDS)
        if(layer IN_LIST WRITERS_${record})
          continue()
        endif()
        string(REGEX MATCHALL "[A-Za-z_]*[ \t]*[^A-Za-z0-9_]${record}[ \t]*[*&]" uses "${text}")
        foreach(use IN LISTS uses)
          if(NOT use MATCHES "^const[ \t]")
            file(RELATIVE_PATH name ${SOURCE} ${source})
            string(STRIP "${use}" use)
            string(APPEND failures "${name} can write the ${record} of another layer: ${use}\n")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every layer passes the ${CHECK} check")
