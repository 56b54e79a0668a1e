// Compiles: what the audio path may include.
#include "EffectChain.h"

#include <juce_audio_basics/juce_audio_basics.h>
