# What the packages hold (scripts/package.sh makes them into dist/):
#   Linux:   korrin-drift_VERSION_amd64.deb, installing under /usr
#   Windows: Korrin-Drift-VERSION-windows-x64.zip, with a text on where each part goes
get_target_property(KORRIN_VST3_BUNDLE_PATH KorrinDrift_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set(CPACK_PACKAGE_NAME korrin-drift)
set(CPACK_PACKAGE_VENDOR Orlenn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time glitch, stutter and granular audio effect")
set(CPACK_PACKAGE_CONTACT "Orlenn <plugins@orlenn.example>")
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  install(DIRECTORY "${KORRIN_VST3_BUNDLE_PATH}" DESTINATION . COMPONENT plugin)
  install(TARGETS KorrinDrift_Standalone korrin-render RUNTIME DESTINATION . COMPONENT plugin)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/presets/vst3/ DESTINATION Presets COMPONENT plugin
    FILES_MATCHING PATTERN "*.vstpreset")
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/INSTALL.txt DESTINATION . COMPONENT plugin)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Korrin-Drift-${PROJECT_VERSION}-windows-x64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  get_target_property(KORRIN_LV2_BUNDLE_PATH KorrinDrift_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
  install(DIRECTORY "${KORRIN_VST3_BUNDLE_PATH}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
  install(DIRECTORY "${KORRIN_LV2_BUNDLE_PATH}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
  # A command name without a space, as programs in /usr/bin have.
  install(PROGRAMS $<TARGET_FILE:KorrinDrift_Standalone> DESTINATION bin RENAME korrin-drift)
  install(TARGETS korrin-render RUNTIME DESTINATION bin)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/presets/vst3/ DESTINATION "share/vst3/presets/Orlenn/Korrin Drift"
    FILES_MATCHING PATTERN "*.vstpreset")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # korrin-drift_VERSION_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # the libraries the binaries link, as dpkg-shlibdeps finds them
  # and those JUCE opens while running, for its windows, which dpkg-shlibdeps cannot see
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")
  # CPack puts the summary first and indents this below it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korrin Drift triggers glitch events from MIDI notes, its engine buttons, a freeze \
switch or the host tempo, and shapes them with a pitch shifter, a grain delay, a multimode filter, a \
four-band stereo-width EQ and panning. VST3 and LV2 plug-ins, a Standalone app (korrin-drift) and an \
offline renderer (korrin-render).")
endif()
include(CPack)
