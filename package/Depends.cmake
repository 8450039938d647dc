# Run by cpack once everything is installed into its staging folder: the package's Depends,
# by dpkg-shlibdeps from every ELF file in it. cpack's own shlibdeps step is left off (it would
# also put ldconfig into the maintainer scripts for any library under lib/, which here are all
# modules that hosts load by path and nobody links).
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(elf "")
foreach(f IN LISTS files)
  if(NOT IS_SYMLINK "${f}")
    file(READ "${f}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elf "-e${f}")
    endif()
  endif()
endforeach()
# dpkg-shlibdeps reads debian/control from the folder it runs in.
set(folder "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(WRITE "${folder}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${elf} WORKING_DIRECTORY "${folder}"
  OUTPUT_VARIABLE substvars ERROR_VARIABLE error RESULT_VARIABLE failed)
if(failed OR NOT substvars MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
