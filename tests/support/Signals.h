#pragma once

#include "VexiloProcessor.h"

#include <memory>
#include <vector>

namespace korrin::test
{

/** A processor on the heap (it holds megabytes of sample memory), prepared at `rate`. */
std::unique_ptr<VexiloProcessor> makePrepared (double rate = 48000.0, int seed = 1);

/** A saved state whose twelve patterns are all full (32 steps of hits and holds drawn from
    `seed`, an intensity and a repeat on every step, eight locks on every step of the hits),
    the chosen one and the division also from the seed; `bank` gets its patterns. */
juce::MemoryBlock stateWithFullPatterns (std::uint64_t seed, PatternBank& bank);

/** Sets a slot through the host parameter, as automation would. */
void setHost (VexiloProcessor& p, int slot, float value);

/** Runs `input` (one vector per channel) through the processor in blocks of `blockSize`;
    `midi` events are (sample index, bytes) pairs placed in the block where they fall. */
std::vector<std::vector<float>> process (VexiloProcessor& p, const std::vector<std::vector<float>>& input, int blockSize = 512,
                                         const std::vector<std::pair<int, juce::MidiMessage>>& midi = {});

std::vector<float> sine (double frequency, double rate, int length, float amplitude = 0.5f);
std::vector<float> noise (int length, int seed, float amplitude = 0.5f);
std::vector<float> constant (int length, float value);

float rms (const std::vector<float>& x, int from = 0, int to = -1);
float peak (const std::vector<float>& x, int from = 0, int to = -1);

/** Mean frequency of x[from..from+length) from its rising zero crossings. */
double zeroCrossingFrequency (const std::vector<float>& x, double rate, int from, int length);

/** Magnitude spectrum of up to 65536 samples of x under a Kaiser window (beta 14: side
    lobes near -130 dB), 32768 bins from 0 Hz to half the rate. */
std::vector<float> kaiserSpectrum (const std::vector<float>& x);

/** Amplitude of the sinusoidal component at `frequency` in x[from..from+length). */
double amplitudeAt (const std::vector<float>& x, double rate, double frequency, int from, int length);

} // namespace korrin::test
