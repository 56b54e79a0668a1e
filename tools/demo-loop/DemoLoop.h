#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace korrin::render
{

/** Four bars of a two-step drum-and-bass groove at 120 BPM, stereo, made in code:
    the same samples on every run. */
juce::AudioBuffer<float> makeDemoLoop (double sampleRate);

constexpr double demoTempo = 120.0;

/** A note the demo holds: on at `seconds`, off `length` later. */
struct DemoNote
{
    double seconds, length;
    int note;
};

/** What the demo plays for a preset laid out for the engine keys: each key in turn, one a
    second from 2 s, held half a second. */
std::vector<DemoNote> demoKeyNotes();

} // namespace korrin::render
