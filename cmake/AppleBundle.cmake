# The effect as the host finds it on a Mac, ZirvaMosaic.plugin, whose Contents/ hold
#   Info.plist                   the bundle's name, identifier and version
#   PkgInfo                      its package type and signature
#   MacOS/ZirvaMosaic            the module, one binary with a slice for each architecture built
#   Resources/ZirvaMosaic.rsrc   its PiPL, written by zm_pipl_resource from the module's answers
# The bundle is signed as the last step of its build; nothing in it changes after that, and it
# installs as a copy of the signed folder (no strip, no rewritten install names).
set(ZM_BUNDLE_EXECUTABLE ZirvaMosaic)
set(ZM_BUNDLE_IDENTIFIER com.zirva.mosaic)
set(ZM_BUNDLE_NAME "Zirva Mosaic")
set(ZM_BUNDLE_PACKAGE_TYPE eFKT)
set(ZM_BUNDLE_SIGNATURE FXTC)
set(ZM_BUNDLE_COPYRIGHT "© Zirva Mosaic developers")
set(ZM_CODESIGN_IDENTITY "-" CACHE STRING
  "The identity codesign signs the bundle with: - signs it ad hoc, a release names its Developer ID Application")
set(ZM_MEDIACORE_DIR "/Library/Application Support/Adobe/Common/Plug-ins/7.0/MediaCore" CACHE PATH
  "Where the bundle installs: the folder of effects that the maker's hosts share")
find_program(ZM_CODESIGN codesign)
if(NOT ZM_CODESIGN)
  message(FATAL_ERROR "codesign not found: the bundle is signed as the last step of its build "
                      "(xcode-select --install brings it)")
endif()

set(ZM_BUNDLE_FILES ${CMAKE_BINARY_DIR}/bundle-files)
configure_file(${CMAKE_SOURCE_DIR}/plugin/bundle/Info.plist.in ${ZM_BUNDLE_FILES}/Info.plist @ONLY)
file(CONFIGURE OUTPUT ${ZM_BUNDLE_FILES}/PkgInfo CONTENT "${ZM_BUNDLE_PACKAGE_TYPE}${ZM_BUNDLE_SIGNATURE}")

set_target_properties(ZirvaMosaic PROPERTIES
  BUNDLE ON BUNDLE_EXTENSION plugin OUTPUT_NAME ${ZM_BUNDLE_EXECUTABLE}
  MACOSX_BUNDLE_INFO_PLIST ${ZM_BUNDLE_FILES}/Info.plist
  # Built as it installs: an install name or rpath rewritten at install would void the signature.
  BUILD_WITH_INSTALL_RPATH ON)

# The resource tool runs on the machine that builds. In a build of the plug-in alone, whose
# libraries need not hold every architecture of a universal build, it and the emulator under it
# are built for that machine's architecture only; they load the module's slice of it.
if(ZM_PLUGIN_ONLY)
  set_target_properties(zm_emulator zm_pipl_resource PROPERTIES OSX_ARCHITECTURES ${CMAKE_HOST_SYSTEM_PROCESSOR})
endif()

# A release signature carries a secure timestamp and the hardened runtime, which notarisation
# asks for; an ad hoc one has neither.
if(ZM_CODESIGN_IDENTITY STREQUAL "-")
  set(ZM_CODESIGN_OPTIONS "")
else()
  set(ZM_CODESIGN_OPTIONS --timestamp --options runtime)
endif()
set(ZM_BUNDLE_CONTENTS $<TARGET_BUNDLE_CONTENT_DIR:ZirvaMosaic>)
add_dependencies(ZirvaMosaic zm_pipl_resource)
# A changed resource tool links the module again, and so writes the PiPL and signs afresh.
set_property(TARGET ZirvaMosaic APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:zm_pipl_resource>)
add_custom_command(TARGET ZirvaMosaic POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZM_BUNDLE_FILES}/PkgInfo ${ZM_BUNDLE_CONTENTS}/PkgInfo
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZM_BUNDLE_CONTENTS}/Resources
  COMMAND $<TARGET_FILE:zm_pipl_resource> $<TARGET_FILE:ZirvaMosaic> ${ZM_BUNDLE_CONTENTS}/Resources/ZirvaMosaic.rsrc
  COMMAND ${ZM_CODESIGN} --force --sign ${ZM_CODESIGN_IDENTITY} ${ZM_CODESIGN_OPTIONS} $<TARGET_BUNDLE_DIR:ZirvaMosaic>
  COMMENT "Writing the PiPL of ZirvaMosaic.plugin and signing it"
  VERBATIM)

install(DIRECTORY $<TARGET_BUNDLE_DIR:ZirvaMosaic> DESTINATION ${ZM_MEDIACORE_DIR}
  USE_SOURCE_PERMISSIONS COMPONENT Runtime)
