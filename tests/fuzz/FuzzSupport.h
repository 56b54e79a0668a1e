#pragma once

// Shared by the fuzz targets: one processor for the whole run and the checks a host
// relies on after every block.
#include "VexiloProcessor.h"

#include <cstddef>
#include <cstdint>

// libFuzzer's entry point, defined by each target.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace korrin::fuzz
{

/** The run's processor, created once (it holds megabytes of sample memory). */
VexiloProcessor& processor();

/** Stops the run with a message: libFuzzer keeps the input that got here. */
[[noreturn]] void fail (const char* what);

bool allFinite (const juce::AudioBuffer<float>& buffer);

/** Processes one block as a host does and checks what must hold for any input: no
    allocation or free inside processBlock, and finite output whenever the input was. */
void processChecked (VexiloProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

} // namespace korrin::fuzz
