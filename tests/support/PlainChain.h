#pragma once

#include "EffectChain.h"

#include <memory>

namespace korrin::test
{

/** The audio path written the plain way: every stage's per-sample `process`, one sample
    at a time, in the chain's order. The reference the engine's chain must match. */
class PlainChain
{
public:
    PlainChain();

    void prepare (double sampleRate) { chain->prepare (sampleRate); }
    void process (float* left, float* right, int numSamples, int numChannels, const ChainValues& values) noexcept;

    std::unique_ptr<EffectChain> chain; // its stages and its block set-up, not its sample loop
};

} // namespace korrin::test
