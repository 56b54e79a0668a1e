#include "Lv2PresetFiles.h"

namespace korrin::presets
{
namespace
{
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

    // A renamed or removed preset must not linger in the bundle beside the current ones.
    for (const auto& old : bundle.findChildFiles (juce::File::findFiles, false, "preset-*.ttl"))
        old.deleteFile();

    juce::String declarations;
    for (const auto& preset : presets)
    {
        // One file per preset, the layout LV2 hosts write for their own presets: a host reads
        // only the file of the preset it loads.
        const auto fileName = "preset-" + preset.stem() + ".ttl";
        const auto uri = "<" + lv2PresetUri (pluginUri, preset) + ">";
        // JUCE's LV2 client restores its state from a string property holding the state
        // blob in JUCE's base-64 form.
        const auto data = prefixes + "\n" + uri + "\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri + "> ;\n\trdfs:label " +
                          literal (preset.name) + " ;\n\trdfs:comment " + literal (preset.description) +
                          " ;\n\tstate:state [\n\t\t<" + pluginUri + ":StateString> " +
                          literal (preset.stateBlob().toBase64Encoding()) + "\n\t] .\n";
        if (!bundle.getChildFile (fileName).replaceWithText (data))
            return "Cannot write " + bundle.getChildFile (fileName).getFullPathName();
        declarations << "\n"
                     << uri << "\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri << "> ;\n\trdfs:seeAlso <" << fileName
                     << "> .\n";
    }
    bundle.getChildFile ("factory-presets.ttl").deleteFile(); // the single file of an earlier build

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
