# The Mac bundle as CMake would make it, as far as a machine without Apple's SDK can take it:
# the project configured for Darwin with clang, universal (x86_64 and arm64), and its build
# files, install rules and flags read back; then a probe compiled with the plug-in's own flags
# and each slice disassembled. Run as
#   cmake -DSOURCE=source-dir -DWORK=scratch-dir -DVERSION=x.y.z -DCLANGXX=clang++
#         -DLIPO=llvm-lipo -DOBJDUMP=llvm-objdump -DPYTHON=python3 -P DarwinBundleCheck.cmake
cmake_minimum_required(VERSION 3.20)

set(failures "")
macro(fail what)
  list(APPEND failures "${what}")
endmacro()
# has(TEXT REGEX WHAT) fails with WHAT unless TEXT matches REGEX; lacks(...) if it does.
function(has text regex what)
  if(NOT text MATCHES "${regex}")
    set(failures ${failures} "${what}" PARENT_SCOPE)
  endif()
endfunction()
function(lacks text regex what)
  if(text MATCHES "${regex}")
    set(failures ${failures} "${what}" PARENT_SCOPE)
  endif()
endfunction()

# The lines of the build rule whose output starts with `output` in build.ninja's text.
function(rule_of text output var)
  string(REGEX MATCH "\nbuild ${output}[^\n]*\n(  [A-Z_]+ = [^\n]*\n)*" rule "${text}")
  set(${var} "${rule}" PARENT_SCOPE)
endfunction()

# clang calls lipo to join the slices of each object; an empty folder stands for the SDK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin ${WORK}/sdk)
file(CREATE_LINK ${LIPO} ${WORK}/bin/lipo SYMBOLIC)
set(ENV{PATH} "${WORK}/bin:$ENV{PATH}")

# configure(DIR option...): the project configured for a universal Mac build into WORK/DIR.
function(configure dir)
  set(archs "x86_64;arm64")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${dir} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_SYSTEM_NAME=Darwin -DCMAKE_CXX_COMPILER=${CLANGXX}
            -DCMAKE_CXX_COMPILER_TARGET=x86_64-apple-macos11 -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
            "-DCMAKE_OSX_ARCHITECTURES=${archs}" -DCMAKE_OSX_SYSROOT=${WORK}/sdk
            -DCMAKE_LIBRARY_ARCHITECTURE=x86_64-linux-gnu -DZM_CODESIGN=/usr/bin/codesign ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring ${dir} for Darwin failed:\n${out}")
  endif()
endfunction()

configure(full)
set(build ${WORK}/full)
file(READ ${build}/build.ninja ninja)

# Info.plist, as CMake puts it into the bundle, read by Python's own plist parser.
set(plist ${build}/ZirvaMosaic.plugin/Contents/Info.plist)
execute_process(
  COMMAND ${PYTHON} -c "import plistlib,sys\nfor k,v in plistlib.load(open(sys.argv[1],'rb')).items(): print(k+'='+v)"
          ${plist}
  RESULT_VARIABLE status OUTPUT_VARIABLE keys ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  fail("Info.plist is not a property list: ${why}")
endif()
string(REPLACE "\n" ";" keys "${keys}")
foreach(pair IN ITEMS CFBundleExecutable=ZirvaMosaic CFBundlePackageType=eFKT CFBundleSignature=FXTC
                      CFBundleShortVersionString=${VERSION} CFBundleVersion=${VERSION}
                      CFBundleInfoDictionaryVersion=6.0 LSMinimumSystemVersion=11.0)
  if(NOT pair IN_LIST keys)
    fail("Info.plist does not say ${pair}: ${keys}")
  endif()
endforeach()
foreach(key IN ITEMS CFBundleIdentifier CFBundleName NSHumanReadableCopyright)
  has("${keys}" "(^|;)${key}=[^;]+"
    "Info.plist has no ${key}")
endforeach()

# PkgInfo: the package type, then the signature, copied into Contents/.
file(READ ${build}/bundle-files/PkgInfo pkginfo)
if(NOT pkginfo STREQUAL "eFKTFXTC")
  fail("PkgInfo is \"${pkginfo}\"")
endif()
has("${ninja}" "copy_if_different [^ ]*/PkgInfo [^ ]*/ZirvaMosaic.plugin/Contents/PkgInfo"
  "the build does not copy PkgInfo into Contents/")

# The module is the bundle's only binary; the tools are linked beside the bundle.
has("${ninja}" "\nbuild ZirvaMosaic.plugin/Contents/MacOS/ZirvaMosaic: CXX_MODULE_LIBRARY_LINKER"
  "the module is not linked as Contents/MacOS/ZirvaMosaic")
string(REGEX MATCHALL "\nbuild ZirvaMosaic.plugin/[^:]*:" inside "${ninja}")
list(REMOVE_DUPLICATES inside)
list(LENGTH inside count)
if(NOT count EQUAL 1)
  fail("the build writes more into the bundle: ${inside}")
endif()
foreach(tool IN ITEMS zmosaic zmosaic_pictures.so zirva_mosaic.so)
  has("${ninja}" "\nbuild ${tool}: CXX_[A-Z_]*LINKER"
    "${tool} is not linked beside the bundle")
endforeach()

# After linking: PkgInfo, the PiPL from the module's answers, and the signature last.
string(REGEX MATCH "POST_BUILD = [^\n]*ZirvaMosaic.plugin[^\n]*" post "${ninja}")
has("${post}" "zm_pipl_resource [^ ]*/ZirvaMosaic.plugin/Contents/MacOS/ZirvaMosaic [^ ]*/ZirvaMosaic.plugin/Contents/Resources/ZirvaMosaic.rsrc &&"
  "the PiPL is not written from the module into Contents/Resources: ${post}")
has("${post}" "&& /usr/bin/codesign --force --sign - [^ ]*/ZirvaMosaic.plugin$"
  "signing ad hoc is not the last step: ${post}")

# Installed as the signed folder into the maker's shared folder of effects; nothing stripped,
# no install name rewritten, and nothing of the effect in the frei0r folder.
file(READ ${build}/cmake_install.cmake install)
has("${install}" "file\\(INSTALL DESTINATION \"/Library/Application Support/Adobe/Common/Plug-ins/7.0/MediaCore\" TYPE DIRECTORY FILES \"[^\"]*/ZirvaMosaic.plugin\" USE_SOURCE_PERMISSIONS\\)"
  "the bundle is not installed as a folder into MediaCore")
lacks("${install}" "strip|install_name_tool|frei0r-1"
  "the install changes or misplaces the bundle")

# The plug-in's flags: both slices, no contraction, x86-64-v2 for the Intel slice alone.
rule_of("${ninja}" "CMakeFiles/zm_grid.dir/plugin/grid/BuildGridInfo.cpp.o:" grid)
string(REGEX MATCH "\n  FLAGS = [^\n]*" flags "${grid}")
string(REPLACE "\n  FLAGS = " "" flags "${flags}")
foreach(part IN ITEMS "-arch x86_64 -arch arm64" "-ffp-contract=off" "-Xarch_x86_64 -march=x86-64-v2")
  string(FIND "${flags}" "${part}" at)
  if(at EQUAL -1)
    fail("the plug-in is compiled without ${part}: ${flags}")
  endif()
endforeach()
string(REPLACE "-Xarch_x86_64 -march=x86-64-v2" "" others "${flags}")
lacks("${others}" "-march"
  "an -march reaches every slice: ${flags}")

# Those flags on a probe: the Intel slice floors in one SSE4.1 instruction, and neither slice
# fuses a multiply and an add, which clang does on arm64 unless told not to.
file(WRITE ${WORK}/probe.cpp
  "double Fused(double a, double b, double c) { return a * b + c; }\n"
  "double Floor(double x) { return __builtin_floor(x); }\n")
separate_arguments(flag_list UNIX_COMMAND "${flags}")
execute_process(COMMAND ${CLANGXX} --target=x86_64-apple-macos11 ${flag_list} -c ${WORK}/probe.cpp -o ${WORK}/probe.o
  RESULT_VARIABLE status ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  fail("the probe does not compile with the plug-in's flags: ${why}")
endif()
foreach(arch IN ITEMS x86_64 arm64)
  execute_process(COMMAND ${OBJDUMP} -d --arch=${arch} ${WORK}/probe.o OUTPUT_VARIABLE code RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT code MATCHES "Fused")
    fail("the probe has no ${arch} slice")
  endif()
  lacks("${code}" "fmadd|fmsub|fnmadd|fnmsub"
    "the ${arch} slice fuses a multiply and an add")
  set(code_${arch} "${code}")
endforeach()
has("${code_x86_64}" "roundsd"
  "the Intel slice is not built for x86-64-v2")
has("${code_arm64}" "frintm"
  "the arm64 slice does not floor in its own instruction")

# The plug-in alone: no tools, no tests; the resource tool and the emulator it loads the module
# with are built for this machine's architecture only.
configure(alone -DZM_PLUGIN_ONLY=ON)
file(READ ${WORK}/alone/build.ninja alone)
has("${alone}" "\nbuild ZirvaMosaic.plugin/Contents/MacOS/ZirvaMosaic: "
  "the plug-in alone builds no bundle")
foreach(target IN ITEMS zmosaic zirva_mosaic e2e_tests unit_tests bundle_tests)
  lacks("${alone}" "cmake_object_order_depends_target_${target}:"
    "the plug-in alone builds ${target}")
endforeach()
foreach(object IN ITEMS plugin/bundle/CMakeFiles/zm_pipl_resource.dir/pipl_resource.cpp.o hosts/emulator/CMakeFiles/zm_emulator.dir/Host.cpp.o)
  rule_of("${alone}" "${object}:" rule)
  if(NOT rule MATCHES "FLAGS = [^\n]*-arch x86_64 " OR rule MATCHES "-arch arm64")
    fail("${object} of the plug-in alone is not built for this machine alone: ${rule}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The Darwin configure:\n  ${text}")
endif()
