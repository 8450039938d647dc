# The same bits on 64-bit Arm: builds the effect and the end-to-end tests for aarch64 with the
# flags of a Mac's arm64 slice (no -march, no contraction into fused multiply-adds), runs the
# render hash test under qemu-user, and fails unless every scene gives the hash recorded from
# the x86-64 build. Run with cmake -P, given
#   SOURCE      the source tree
#   WORK        the aarch64 build tree
#   GENERATOR   the generator
#   BUILD_TYPE  the configuration
#   JOBS        the compile jobs
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  message("${out}")
endfunction()

run("configuring for aarch64" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR}
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/aarch64-linux-gnu.cmake
  -DZM_BUILD_TOOLS=OFF)
run("building for aarch64" ${CMAKE_COMMAND} --build ${WORK} -j ${JOBS} --target e2e_tests)
run("the render hashes on aarch64" qemu-aarch64 ${WORK}/tests/e2e_tests --gtest_filter=RenderHash.*)
