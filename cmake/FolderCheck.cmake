# Shows that zmosaic's folders point one way: a file of each folder includes zmosaic's headers
# only from its own folder and the folders it may use. Run as
#   cmake -DSOURCE=hosts/cli-dir -P FolderCheck.cmake

cmake_minimum_required(VERSION 3.20)

# From the commands down to the process's own services; each may use those after it.
set(MAY_USE_commands "effect;media;video;pictures;process")
set(MAY_USE_effect "")
set(MAY_USE_media "effect;video;pictures;process")
set(MAY_USE_video "process")
set(MAY_USE_pictures "process")
set(MAY_USE_process "")
set(FOLDERS commands effect media video pictures process)

set(failures "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB sources ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"cli/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"cli/([^/\"]+)/.*" "\\1" used "${line}")
      if(NOT used STREQUAL folder AND NOT used IN_LIST MAY_USE_${folder})
        file(RELATIVE_PATH name ${SOURCE} ${source})
        string(APPEND failures "${name} uses ${used}/, which ${folder}/ may not: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every folder of zmosaic includes only those it may use")
