#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korrin::test
{

/** How the tests that play the built plug-in in a host see GRID: the plug-in's own sample
    loop plays a constant into its input, CRUSH at AMOUNT 0.6 changes every sample of an
    event, and the auto-trigger starts events on the lines of a division. */
namespace gridRecording
{
/** The constant: no bit depth of CRUSH holds it exactly. */
inline constexpr float level = 0.3173f;
/** The tempo bar's sixteenth, the division these tests play. */
inline constexpr int sixteenth = 3;

/** Writes the constant as a one-second stereo WAV at `rate` into `folder`. */
juce::File writeConstant (const juce::File& folder, double rate);

/** The state: CRUSH at `amount`, the auto-trigger, GRID on a sixteenth, hard edges, and
    `sample` (none when it does not exist) looping into the input; REPEAT on when asked. */
juce::MemoryBlock state (float amount, const juce::File& sample, bool repeat = false);

/** What the plug-in's chain makes of the constant outside any event. */
float quietOutput (double rate, const juce::File& sample);

/** The samples where the output leaves `quiet` (an event starts) or returns to it. */
std::vector<std::int64_t> eventEdges (const juce::AudioBuffer<float>& audio, float quiet, float tolerance = 1e-5f);

/** The samples where `wet` starts or stops differing from `dry`, the same plug-in without
    events: where its events start and end. */
inline std::vector<std::int64_t> eventEdges (const std::vector<float>& wet, const std::vector<float>& dry)
{
    std::vector<std::int64_t> edges;
    bool inEvent = false;
    for (size_t i = 0; i < std::min (wet.size(), dry.size()); ++i)
    {
        const auto changed = wet[i] != dry[i];
        if (changed != inEvent)
            edges.push_back ((std::int64_t) i);
        inEvent = changed;
    }
    return edges;
}
} // namespace gridRecording

} // namespace korrin::test
