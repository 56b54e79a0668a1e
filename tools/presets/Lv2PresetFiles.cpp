#include "Lv2PresetFiles.h"

namespace korrin::presets
{
namespace
{
constexpr auto presetsFile = "factory-presets.ttl";
constexpr auto beginMark = "# factory presets: begin";
constexpr auto endMark = "# factory presets: end";

/** A Turtle string literal: quotes and backslashes escaped, one line. */
juce::String literal (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", " ") + "\"";
}

const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
} // namespace

juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPreset& preset)
{
    return pluginUri + ":preset-" + preset.stem();
}

juce::String addLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const std::vector<FactoryPreset>& presets)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    if (!manifest.existsAsFile())
        return "No manifest.ttl in " + bundle.getFullPathName();

    juce::String data = prefixes, declarations;
    for (const auto& preset : presets)
    {
        const auto uri = "<" + lv2PresetUri (pluginUri, preset) + ">";
        // JUCE's LV2 client restores its state from a string property holding the state
        // blob in JUCE's base-64 form.
        data << "\n"
             << uri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:label " << literal (preset.name)
             << " ;\n\trdfs:comment " << literal (preset.description) << " ;\n\tstate:state [\n\t\t<" << pluginUri
             << ":StateString> " << literal (preset.stateBlob().toBase64Encoding()) << "\n\t] .\n";
        declarations << "\n"
                     << uri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:seeAlso <" << presetsFile
                     << "> .\n";
    }
    if (!bundle.getChildFile (presetsFile).replaceWithText (data))
        return "Cannot write " + bundle.getChildFile (presetsFile).getFullPathName();

    // The generator rewrites the manifest on every build; a manifest that already has the
    // block (a rerun without a new build) gets it replaced, not doubled.
    auto text = manifest.loadFileAsString();
    if (text.contains (beginMark))
        text = text.upToFirstOccurrenceOf (beginMark, false, false).trimEnd() + "\n" +
               text.fromFirstOccurrenceOf (endMark, false, false).trimStart();
    text = text.trimEnd() + "\n\n" + beginMark + declarations + endMark + "\n";
    if (!manifest.replaceWithText (text))
        return "Cannot write " + manifest.getFullPathName();
    return {};
}

} // namespace korrin::presets
