#pragma once

#include <array>
#include <cstdint>

namespace korrin
{

/** The audio path's random choices, one stream each, so that no draw moves another. */
enum class DrawStream : std::uint8_t
{
    eventLength, // an event's length, keyed to the sample it starts on
    autoTrigger, // the free auto-trigger's chance, keyed to cells of samples
    lineDraw,    // the auto-trigger's chance on a grid line, keyed to the line
    scatter,     // SCATTER's burst gain and polarity flip, keyed to the sample
    sprayLeft,   // a grain's spray, keyed to the sample it starts on
    sprayRight,
    stepChance // a pattern hit's chance, keyed to its step of the song
};

/** SplitMix64's output function: a bijection of 64-bit words whose outputs for
    consecutive inputs pass the usual batteries of tests. */
constexpr std::uint64_t mix64 (std::uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

/** Draws that are a function of where they happen, not of how many came before: a hash of
    the instance's seed, the stream, a key (a sample or a line of the song) and a draw
    number. The same seed and key give the same number on every pass, at any block size and
    from any start. Keys on the song's timeline and keys counted since preparation (when
    the host says nowhere) are two timelines that never share a draw. Plain value. */
class KeyedDraws
{
public:
    static constexpr int numStreams = 7;

    KeyedDraws() noexcept : KeyedDraws (0, true) {}
    KeyedDraws (std::uint64_t seed, bool onSongTimeline) noexcept : instanceSeed (seed), songTimeline (onSongTimeline)
    {
        const auto timeline = onSongTimeline ? 0x736f6e67ULL : 0x66726565ULL;
        for (std::uint64_t s = 0; s < (std::uint64_t) numStreams; ++s)
            bases[(std::size_t) s] = mix64 (mix64 (seed ^ timeline) + (s + 1) * golden);
    }

    std::uint64_t seed() const noexcept { return instanceSeed; }
    bool onSongTimeline() const noexcept { return songTimeline; }

    /** 64 uniform bits. Consecutive keys of a stream are SplitMix64's sequence from the
        stream's base; a draw number past 0 mixes once more. */
    std::uint64_t bits (DrawStream stream, std::int64_t key, std::uint32_t draw = 0) const noexcept
    {
        const auto h = mix64 (bases[(std::size_t) stream] + (std::uint64_t) key * golden);
        return draw == 0 ? h : mix64 (h + (std::uint64_t) draw * golden);
    }

    /** A float in [0, 1), on a grid of 2^-24 (as juce::Random's floats have 24 bits). */
    float uniform (DrawStream stream, std::int64_t key, std::uint32_t draw = 0) const noexcept
    {
        return unitFloat (bits (stream, key, draw) >> 40);
    }

    /** The top 24 bits of a word as a float in [0, 1). */
    static float unitFloat (std::uint64_t top24) noexcept { return (float) top24 * (1.0f / 16777216.0f); }

private:
    static constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;
    std::array<std::uint64_t, numStreams> bases{};
    std::uint64_t instanceSeed = 0;
    bool songTimeline = true;
};

} // namespace korrin
