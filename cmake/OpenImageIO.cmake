# OpenImageIO::OpenImageIO, found once and then known in every directory.
if(TARGET OpenImageIO::OpenImageIO)
  return()
endif()
find_package(OpenImageIO REQUIRED)
# Debian's OpenImageIO target names the OpenCV headers, which only its OpenCV plug-in needs.
get_target_property(ZM_OIIO_INCLUDES OpenImageIO::OpenImageIO INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER ZM_OIIO_INCLUDES EXCLUDE REGEX "opencv")
set_target_properties(OpenImageIO::OpenImageIO PROPERTIES IMPORTED_GLOBAL TRUE
  INTERFACE_INCLUDE_DIRECTORIES "${ZM_OIIO_INCLUDES}" INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "")
