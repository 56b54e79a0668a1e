// Must not compile: the audio path reaching up for the processor.
#include "VexiloProcessor.h"
