# zmosaic.1.gz from zmosaic's own --help and that of each of its commands, through help2man,
# so that the manual page says what the program does.
#   cmake -DZMOSAIC=... -DHELP2MAN=... -DVERSION=... -DMODULE_DIR=... -DOUTPUT=... -P ManPage.cmake
# MODULE_DIR is the folder the installed zmosaic finds its module in, shown as --plugin's
# default in place of the build's.
get_filename_component(dir ${ZMOSAIC} DIRECTORY)
get_filename_component(name ${ZMOSAIC} NAME)
# Run by name, as a user runs it, so that the usage lines read "zmosaic render".
set(run ${CMAKE_COMMAND} -E env "PATH=${dir}:$ENV{PATH}")

function(help out)
  execute_process(COMMAND ${run} ${name} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${name} ${ARGN} --help failed: ${failed}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The help of each command, set as it is printed.
set(include "[COMMANDS]\n")
foreach(command render info demo)
  help(text ${command})
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")  # options typed as they read
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(APPEND include ".SS \"${name} ${command}\"\n.nf\n${text}.fi\n")
endforeach()
file(WRITE ${OUTPUT}.include "${include}")

execute_process(
  COMMAND ${run} ${HELP2MAN} --no-info --section=1 --source=Zirva "--manual=User Commands"
    "--name=render pictures, sequences and video through the Zirva Mosaic effect"
    --version-string=${VERSION} --include=${OUTPUT}.include --output=${OUTPUT} ${name}
  RESULT_VARIABLE failed ERROR_VARIABLE error)
if(failed)
  message(FATAL_ERROR "help2man failed: ${error}")
endif()
file(READ ${OUTPUT} page)
string(REPLACE "${dir}/" "${MODULE_DIR}/" page "${page}")
file(WRITE ${OUTPUT} "${page}")
file(REMOVE ${OUTPUT}.include ${OUTPUT}.gz)
execute_process(COMMAND gzip -9n ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${OUTPUT} failed")
endif()
