// Must not compile: the audio path reaching for a GUI module.
#include <juce_gui_basics/juce_gui_basics.h>
