// Must not compile: the processor reaching up for the window.
#include "VexiloEditor.h"
