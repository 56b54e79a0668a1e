// Must not compile: a widget reaching up for the processor.
#include "VexiloProcessor.h"
