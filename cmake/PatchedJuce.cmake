# JUCE 7.0.5's plug-in wrappers, mended: each plug-in format compiles a copy of its wrapper
# in the build folder with the project's patch applied (cmake/patches). Debian's JUCE stays
# as it is.
#
# juce-lv2-host-time.patch (LV2): the wrapper declares a second atom input, "time", that
# takes the host's time:Position alone (hosts feed it on audio tracks, where an input that
# also takes MIDI gets nothing); it reads the position from time:bar and time:barBeat with
# the meter when time:beat is missing (Ardour, jalv), and moves a position sent within the
# block back to the block's start.
#
# juce-vst3-restart-after-state.patch (VST3): the edit controller's setComponentState asks
# the host to read the parameters again after it has returned, from the message thread, not
# from inside the call: Ardour 7 takes the lock its state load holds again in
# restartComponent, and locked up loading a .vstpreset from its preset list. The controller
# takes the processor's values again just before it asks, so that a request arriving in the
# middle of a later load (Ardour's session reload) hands the host the values restored, not
# the ones before.
set(KORRIN_PATCHED_CLIENT ${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client)
set(korrin_client ${JUCE_MODULES_DIR}/juce_audio_plugin_client)

file(REMOVE_RECURSE ${KORRIN_PATCHED_CLIENT})
# The wrappers include the client's own headers by paths relative to themselves.
file(COPY ${korrin_client}/utility DESTINATION ${KORRIN_PATCHED_CLIENT})

# FORMAT's wrapper (WRAPPER, a path in the client module) with PATCH applied, in place of
# the module's own.
function(korrin_patch_wrapper format wrapper patch)
  get_filename_component(folder ${wrapper} DIRECTORY)
  file(COPY ${korrin_client}/juce_audio_plugin_client_${format}.cpp DESTINATION ${KORRIN_PATCHED_CLIENT})
  file(COPY ${korrin_client}/${wrapper} DESTINATION ${KORRIN_PATCHED_CLIENT}/${folder})
  execute_process(COMMAND patch --batch --forward --quiet -p1 -d ${KORRIN_PATCHED_CLIENT} -i ${patch}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${patch} does not apply to ${korrin_client}:\n${output}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch} ${korrin_client}/${wrapper})
  set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES
    ${KORRIN_PATCHED_CLIENT}/juce_audio_plugin_client_${format}.cpp)
endfunction()

korrin_patch_wrapper(VST3 VST3/juce_VST3_Wrapper.cpp ${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-restart-after-state.patch)
if(NOT WIN32)
  korrin_patch_wrapper(LV2 LV2/juce_LV2_Client.cpp ${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-host-time.patch)
endif()
