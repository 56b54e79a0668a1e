#pragma once

#include "HostTime.h"

#include <array>
#include <string_view>

namespace korrin
{

/** A block's clock for an LFO: its phase in cycles at the block's first sample and how many
    cycles it moves a sample. */
struct LfoClock
{
    double phase = 0.0, cyclesPerSample = 0.0;

    /** The phase `offset` samples into the block, in [0, 1). */
    double phaseAt (int offset) const noexcept
    {
        const auto p = phase + (double) offset * cyclesPerSample;
        return p - (double) (long long) p;
    }
};

/** An LFO on the song's beat: one cycle a note length (4/1 to /32, each also triplet and
    dotted), its phase the song's position in quarter notes from its start over the length, so
    that a 1/4 cycle starts on every beat and a 1/1 on every 4/4 bar (the host's meter is not
    read), through tempo changes, loops and relocations. While the host stands still (or tells
    no position) it runs on at the last tempo it gave (120 BPM before any), and it takes the
    song's phase back when the host plays. A length that would cycle faster than 50 Hz runs at
    50 Hz. Plain value: the free-running phase and the last tempo are its whole state. */
class BeatLfo
{
public:
    /** "off" (the LFO in hertz), then 4/1, 4/1T, 4/1D, 2/1, ... /32, /32T, /32D. */
    static constexpr int numChoices = 25;
    static constexpr std::array<const char*, numChoices> names{ {
        "off", "4/1",  "4/1T", "4/1D", "2/1",  "2/1T", "2/1D", "1/1",  "1/1T", "1/1D", "1/2",  "1/2T", "1/2D",
        "1/4", "1/4T", "1/4D", "1/8",  "1/8T", "1/8D", "/16",  "/16T", "/16D", "/32",  "/32T", "/32D",
    } };
    static constexpr double maxHz = 50.0;

    /** Quarter notes a cycle; 0 for "off" and for a choice out of range. */
    static double quartersOf (int choice) noexcept;

    /** The choice a text names ("1/4", "/8T", "1/16d", "4/1", "off", either case, either way of
        writing a length), or -1. */
    static int choiceFromText (std::string_view text) noexcept;

    void reset() noexcept
    {
        freePhase = 0.0;
        lastBpm = 120.0;
    }

    /** The clock of a block of `numSamples` for `choice` (not "off"). */
    LfoClock beginBlock (int choice, const HostTime& time, double sampleRate, int numSamples) noexcept;

private:
    double freePhase = 0.0, lastBpm = 120.0;
};

} // namespace korrin
