# OpenImageIO, for zmosaic's picture library, its tests and the picture fuzzer. Debian's target
# names the OpenCV headers, which only its OpenCV plug-in needs.
find_package(OpenImageIO REQUIRED)
get_target_property(ZM_OIIO_INCLUDES OpenImageIO::OpenImageIO INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER ZM_OIIO_INCLUDES EXCLUDE REGEX "opencv")
set_target_properties(OpenImageIO::OpenImageIO PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ZM_OIIO_INCLUDES}" INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "")
