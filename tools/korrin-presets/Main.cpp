// korrin-presets: the factory presets in the forms hosts read them.
//   korrin-presets --vst3 DIR      one NAME.vstpreset per preset in DIR
//   korrin-presets --lv2 BUNDLE    the presets added to a built LV2 bundle
//   korrin-presets --check         only read every preset file
// Fails, naming the file, when a preset file does not read.
#include "FactoryPresets.h"
#include "Lv2PresetFiles.h"
#include "VstPresetFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>

using namespace korrin::presets;

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "korrin-presets: %s\n", message.toRawUTF8());
    return 1;
}

juce::String writeVst3 (const juce::File& folder, const std::vector<FactoryPreset>& presets)
{
    if (!folder.createDirectory())
        return "Cannot create " + folder.getFullPathName();
    // A renamed or removed preset must not linger beside the current ones.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();
    for (const auto& preset : presets)
    {
        const auto file = folder.getChildFile (preset.name + ".vstpreset");
        const auto bytes = makeVstPreset (preset.stateBlob(), componentClassId());
        if (!file.replaceWithData (bytes.getData(), bytes.getSize()))
            return "Cannot write " + file.getFullPathName();
    }
    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    const auto usage = "usage: korrin-presets --vst3 DIR | --lv2 BUNDLE | --check";
    if (args.size() < 1 || (args[0] != "--check" && args.size() != 2))
        return fail (usage);

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    const auto presets = factoryPresets (error);
    if (presets.empty())
        return fail (error.isNotEmpty() ? error : "no factory presets");

    if (args[0] == "--vst3")
        error = writeVst3 (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), presets);
    else if (args[0] == "--lv2")
        error = addLv2Presets (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), JucePlugin_LV2URI, presets);
    else if (args[0] != "--check")
        return fail (usage);
    return error.isEmpty() ? 0 : fail (error);
}
