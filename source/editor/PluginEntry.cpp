// The plug-in as hosts and the Standalone create it: the processor with its window.
#include "VexiloEditor.h"
#include "VexiloProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexiloProcessor (&VexiloEditor::create);
}
