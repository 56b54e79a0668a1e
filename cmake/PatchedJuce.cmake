# JUCE 7.0.5's LV2 wrapper, mended: the plug-in's LV2 build compiles a copy of it in the build
# folder with the project's patches applied (cmake/patches). Debian's JUCE stays as it is.
#
# juce-lv2-host-time.patch: the wrapper declares a second atom input, "time", that takes the
# host's time:Position alone (hosts feed it on audio tracks, where an input that also takes
# MIDI gets nothing); it reads the position from time:bar and time:barBeat with the meter when
# time:beat is missing (Ardour, jalv), and moves a position sent within the block back to the
# block's start.
set(KORRIN_JUCE_PATCHES ${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-host-time.patch)
set(KORRIN_PATCHED_CLIENT ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
set(korrin_client ${JUCE_MODULES_DIR}/juce_audio_plugin_client)

file(REMOVE_RECURSE ${KORRIN_PATCHED_CLIENT})
file(COPY ${korrin_client}/juce_audio_plugin_client_LV2.cpp DESTINATION ${KORRIN_PATCHED_CLIENT})
file(COPY ${korrin_client}/LV2/juce_LV2_Client.cpp DESTINATION ${KORRIN_PATCHED_CLIENT}/LV2)
foreach(korrin_patch IN LISTS KORRIN_JUCE_PATCHES)
  execute_process(COMMAND patch --batch --forward --quiet -p1 -d ${KORRIN_PATCHED_CLIENT} -i ${korrin_patch}
    RESULT_VARIABLE korrin_patch_result OUTPUT_VARIABLE korrin_patch_output ERROR_VARIABLE korrin_patch_output)
  if(NOT korrin_patch_result EQUAL 0)
    message(FATAL_ERROR "${korrin_patch} does not apply to ${korrin_client}:\n${korrin_patch_output}")
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORRIN_JUCE_PATCHES}
  ${korrin_client}/LV2/juce_LV2_Client.cpp)

set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES
  ${KORRIN_PATCHED_CLIENT}/juce_audio_plugin_client_LV2.cpp)
