#pragma once

#include "GlitchPattern.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace korrin::render
{

/** Everything the command line asks for, checked but not yet applied. */
struct RenderOptions
{
    bool demo = false;
    juce::File input, output;
    std::vector<std::pair<int, float>> parameters; // (slot, value) in command-line order
    struct TimedParameter
    {
        double seconds;
        int slot;
        float value;
    };
    std::vector<TimedParameter> timedParameters; // applied at the first block at or after their time
    std::optional<juce::File> stateFile;
    std::optional<juce::String> preset; // a factory preset's name or file stem
    bool listPresets = false;
    std::optional<juce::File> presetDemos; // folder for the demo loop through every preset
    std::optional<juce::File> figures;     // folder for the README's picture of the timing settings
    std::vector<double> noteTimes;
    struct HeldNote
    {
        double seconds, length;
        int note;
    };
    std::vector<HeldNote> heldNotes; // on at `seconds`, off `length` later (the keys preset's demo)
    std::optional<juce::File> midiFile;
    int latchEngine = -1;
    bool freeze = false;
    double tempo = 0.0;
    double startSeconds = 0.0; // the song position the transport starts at
    int syncIndex = -1;
    std::optional<juce::File> sampleFile;
    int blockSize = 512;
    double tailSeconds = 0.0;
    std::optional<juce::int64> seed;
    std::optional<GlitchPattern> pattern; // pattern 1, chosen, with PATTERN on
    std::optional<juce::File> picture;
    bool quiet = false;
    bool floatOutput = false;
    bool help = false;
};

/** Parses the arguments (without the program name). On a problem returns nothing and sets
    `error` to one line naming it. */
std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error);

/** Engine number for an engine name (any case) or a number 0..5; -1 if neither. */
int engineFromText (const juce::String& text);

juce::String usage();

} // namespace korrin::render
