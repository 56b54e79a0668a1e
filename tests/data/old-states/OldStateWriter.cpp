// Writes a saved project and a user preset as one build of the plug-in wrote them, for the
// tests that load what earlier builds saved. Built once against each of those builds (see
// README.md beside it); not part of the project's build.
#include "PresetLibrary.h"
#include "VexiloProcessor.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File out (argv[1]);
    out.createDirectory();

    VexiloProcessor p;
    p.setPluginParameter (0, 0.8f);   // amount
    p.setPluginParameter (1, 2.5f);   // rate
    p.setPluginParameter (18, 3.0f);  // mode GATER
    p.setPluginParameter (19, 0.6f);  // dry/wet
    p.setPluginParameter (17, -4.5f); // gain
    p.setPluginParameter (33, 1.0f);  // the meta filter on
    p.setPluginParameter (36, 4.0f);  // smooth
    p.tempoSyncIndex.store (3);
    p.apiKey = "key-123";
#if KORRIN_OLD_HAS_PATTERNS
    p.setPluginParameter (40, 1.0f); // repeat
    p.setPluginParameter (41, 1.0f); // pattern
    p.setSeed (20261231u);
    p.setPattern (0, *korrin::readPattern ("steps=8 size=/16 swing=50 lane=S-..C.G.").pattern);
    p.setPattern (4, *korrin::readPattern ("steps=6 size=1/8T swing=60 lane=X..T-- chance=.5....").pattern);
    p.choosePattern (4);
    p.setSwitchRule (true);
#endif
    juce::MemoryBlock state;
    p.getStateInformation (state);
    out.getChildFile ("project.state").replaceWithData (state.getData(), state.getSize());

    const korrin::PresetLibrary library (out);
    return library.save ("User Part", p).isEmpty() ? 0 : 1;
}
