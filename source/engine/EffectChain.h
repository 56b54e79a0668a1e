#pragma once

#include "AnalysisTaps.h"
#include "FilterDesign.h"
#include "GlitchScheduler.h"
#include "GrainDelay.h"
#include "MetaFilter.h"
#include "BeatLfo.h"
#include "PassFade.h"
#include "PitchShifter.h"
#include "ReadsCrossfade.h"
#include "SampleSlot.h"
#include "StageSwitch.h"
#include "ToneStages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <tuple>

namespace korrin
{
namespace test
{
class PlainChain;
}

/** The four side-EQ bands the stereo field shapes the side signal with. */
struct SideEQBands
{
    void prepare (double) noexcept { clear(); }
    void clear() noexcept
    {
        for (auto& band : bands)
            band.reset();
    }

    std::array<Biquad, 4> bands;
};

struct ChainValues;

/** What a pattern's locks set in the chain's values: the driver, who names the parameters a
    pattern locks, says where each one's value sits and how a sweep of it moves. */
class LockTargets
{
public:
    virtual ~LockTargets() = default;
    /** Where parameter `slot`'s value sits in `values` (null for one the chain does not read),
        with what a lock on it needs to be heard set in `values` too. */
    virtual float* lockIn (ChainValues& values, int slot) const noexcept = 0;
    /** A sweep's place for `value` of parameter `slot`: between two points a sweep moves in a
        straight line from one place to the other (as the parameter's knob turns). */
    virtual float placeOf (int slot, float value) const noexcept = 0;
    virtual float valueAt (int slot, float place) const noexcept = 0;
};

/** Everything the audio path reads for one block, filled by whoever drives it (the
    processor, from its parameters, MIDI and the host tempo). */
struct ChainValues
{
    GlitchScheduler::BlockValues glitch;      // sample rate, amount, rate, engine, switches
    MetaFilterSettings filter;                // cutoff, resonance, LFO, mode, envelope amount
    std::array<BiquadCoefficients, 4> sideEQ; // the four side-EQ band designs
    std::array<float, 4> widths{ { 0.5f, 0.5f, 0.5f, 0.5f } };
    std::array<float, 4> sideFrequencies{ { 200.0f, 800.0f, 3000.0f, 8000.0f } }; // for designs while widths ramp
    bool filterOn = false;
    float crush = 0.0f; // 0..1
    float pitch = 0.0f; // semitones
    float grainMix = 0.0f, grainTimeMs = 250.0f, grainFeedback = 0.3f, grainPitch = 0.0f, grainSpray = 0.2f;
    float pan = 0.0f, panRate = 0.0f, panDepth = 0.0f;
    float dryWet = 1.0f;
    float gainDb = 0.0f;
    const GlitchActions* actions = nullptr;     // what notes, keys, buttons and the grid do, at their samples
    bool snapRamps = false;                     // gain, dry/wet, pan and widths jump to these values
    const std::atomic<bool>* latched = nullptr; // the held engine button, read per sample
    // REPEAT: every draw keyed to where it happens, from the instance's seed; the key of the
    // block's first sample is its place on the song's timeline while the host plays and says
    // where, else a count of samples since preparation.
    bool repeat = false;
    std::uint64_t seed = 0;
    std::optional<std::int64_t> songSample;
    bool sampleFromTop = false; // the loaded sample plays from its start (the own transport's start or loop)
    // The host's clock (tempo and song position) this block, for the LFOs on the beat, and
    // their note lengths (BeatLfo's choices, 0 for hertz).
    HostTime host;
    int filterLfoSync = 0, panSync = 0;
    // A pattern's locks set these values while their hit's steps sound (none without it).
    const LockTargets* lockTargets = nullptr;
};

/** The effect's audio path: glitch engines, crush, pitch shifter, meta filter, stereo
    field, grain delay, pan, dry/wet and gain, in that order for every sample, plus the
    loaded sample mixed into the input and the analysis taps on the output. Owns every
    stage; all sample memory is allocated with it. */
class EffectChain
{
public:
    EffectChain() { envelopeFollower.setSampleRate (44100.0f); }

    /** Clears every stage and sizes the windows and recordings for `sampleRate`: the only
        place that allocates sample memory after construction. */
    void prepare (double sampleRate);

    /** Clears what rings on in the stages: filters, shifters, delay lines and the envelope
        (the host stopped playing). */
    void release() noexcept;

    /** One block in place: beginBlock, every sample through the stages, endBlock. `right`
        is null for a mono bus (the right input is then the left one). */
    void process (float* left, float* right, int numSamples, int numChannels, const ChainValues& values) noexcept;

    /** REPEAT, the transport started: what rang on and what was recorded while the host stood
        still (release(), and the glitch history) is forgotten, so that every pass begins
        alike however long the host stood and whatever it played meanwhile. With `fadeOut`
        (CLEAN) it fades out over 5 ms instead of stopping at once: the filters, the side
        bands and the pitch shifters play on from their old states beside their cleared
        selves, crossfaded to them, and the grains under way fade (GrainDelay::forget()). */
    void startPass (bool fadeOut) noexcept;

    /** Installs designs, keeping filter states. */
    void setSideEQ (const std::array<BiquadCoefficients, 4>& designs) noexcept;

    /** The meta filter at these controls at once, with no glide (preparation). */
    void snapMetaFilter (const MetaFilterSettings& settings, bool on) noexcept { metaFilter.setBlock (settings, on, true); }

    /** Seeds the glitch engines' generator. */
    void seedRandom (juce::int64 seed) noexcept { random.setSeed (seed); }
    void seedRandomly() noexcept { random.setSeedRandomly(); }

    // The stages, for the displays and the tests to read.
    const MetaFilter& getMetaFilter() const noexcept { return metaFilter; }
    const BiquadCoefficients& getSideEQDesign (int band) const noexcept { return sideEQ.bands[(size_t) band].c; }
    const PitchShifter& getPitchShifter (int channel) const noexcept { return channel == 0 ? pitchShifterL : pitchShifterR; }
    const GrainDelay& getGrainDelay (int channel) const noexcept { return channel == 0 ? grainDelayL : grainDelayR; }
    const AutoPanner& getPanner() const noexcept { return panner; }
    const EnvelopeFollower& getEnvelopeFollower() const noexcept { return envelopeFollower; }
    const GlitchScheduler& getScheduler() const noexcept { return glitch; }
    const SampleSlot& getSampleSlot() const noexcept { return sampleSlot; }
    SampleSlot& getSampleSlot() noexcept { return sampleSlot; } // the message thread loads into it
    const AnalysisTaps& getTaps() const noexcept { return taps; }
    AnalysisTaps& getTaps() noexcept { return taps; } // the displays take their frames from it

private:
    // The per-sample reference path the tests hold this chain's loop against runs these
    // stages itself.
    friend class test::PlainChain;

    /** The block's designs, modulation, sample hand-over and actions. */
    void beginBlock (const ChainValues& values, int numSamples) noexcept;
    /** The filter LFO's and the auto-pan's clocks for a block, when they are on the beat. */
    void clockLfos (const ChainValues& values, int numSamples) noexcept;
    void endBlock() noexcept { sampleSlot.endBlock(); }

    /** Every stage that preparation and release act on, each with prepare (sampleRate) and
        clear(). */
    auto stagesButGrains() noexcept
    {
        return std::tie (metaFilter, sideEQ, pitchShifterL, pitchShifterR, panner, envelopeFollower, taps, glitch);
    }
    auto stages() noexcept { return std::tuple_cat (stagesButGrains(), std::tie (grainDelayL, grainDelayR)); }

    MetaFilter metaFilter;
    SideEQBands sideEQ;
    PitchShifter pitchShifterL, pitchShifterR;
    ReadsCrossfade pitchReads, grainReads; // CLEAN's share in each stage's reads
    GrainDelay grainDelayL, grainDelayR;
    AutoPanner panner;
    BeatLfo filterBeat, panBeat; // the two LFOs' clocks on the song's beat
    SampleSlot sampleSlot;
    juce::Random random{ 1 };                          // the glitch engines'
    juce::Random grainRandomL{ 2 }, grainRandomR{ 3 }; // each grain delay's spray
    KeyedDraws keyedDraws;                             // REPEAT's
    bool repeating = false;                            // REPEAT, this block
    bool playsOnSong = false;                          // REPEAT while the host plays and says where
    std::int64_t blockKey = 0;                         // the key of the block's first sample
    std::int64_t samplesSincePrepare = 0;
    EnvelopeFollower envelopeFollower;
    StereoField stereoField;
    AnalysisTaps taps;

    // A pass's start under CLEAN: the old states of the stages that start again cleared,
    // played alongside them while they fade out (the grain delays fade their own).
    PassFade passFade;
    MetaFilter fadingFilter;
    EnvelopeFollower fadingEnvelope;
    std::array<Biquad, 4> fadingBands;
    PitchShifter fadingShifterL, fadingShifterR;

    /** Values the per-sample loop uses, fixed before it starts (and again where a lock moves). */
    struct BlockConstants
    {
        bool crushOn = false;
        float crushSteps = 1.0f;
        bool envelopeOn = false;
        float grainDelay = 1.0f, grainFeedback = 0.0f, grainSpray = 0.0f;
        bool wetOnly = true;
        float dryWet = 1.0f;
        float gainFactor = 1.0f;
        bool clean = false; // CLEAN: band-limited pitch reads

        BlockConstants() = default;
        explicit BlockConstants (const ChainValues& v) noexcept;
    };
    // The block's values with the locks in force (the block's own while none is), and their
    // constants: what every stage after the glitch engines plays.
    ChainValues live;
    BlockConstants constants;
    // The locks last set: the hit they came from and their values.
    bool locksSet = false;
    std::uint32_t lockedHit = 0;
    std::array<float, GlitchPattern::maxLocks> lockedValues{};
    static constexpr int chunkSize = AutoPanner::maxBlock;
    // While the widths ramp, the bands' peak designs follow them in steps this long.
    static constexpr int widthStepSize = 32;

    // Gain, dry/wet, pan and widths move to a new value over this long, so that automation
    // stepped per block carries no zipper noise.
    static constexpr float rampSeconds = 0.02f;
    ValueRamp gainRamp{ 1.0f, ValueRamp::Shape::multiplicative }, dryWetRamp{ 1.0f };
    bool rampsSet = false; // false until a block has set where the ramps stand

    // The pitch shifter and the grain delay: how much of each is heard, and their ratios.
    StageSwitch pitchStage, grainStage;
    ValueRamp pitchRatio{ 1.0f, ValueRamp::Shape::multiplicative }, grainRatio{ 1.0f, ValueRamp::Shape::multiplicative };
    static constexpr int grainGlideStep = 32;
    int grainStepLeft = 0;       // of the grain ratio's glide step under way
    float grainStepRatio = 1.0f; // the ratio it plays

    // Last: the largest member by far, so that it growing moves no other stage's memory. In
    // the middle, a few dozen bytes more here cost the default settings about 6 % of their
    // speed (the same instructions and cache misses: the stages after it had moved).
    GlitchScheduler glitch;

    static_assert (StereoField::maxBlock >= chunkSize);

    void processSamples (float* left, float* right, int numSamples, int numChannels, const ChainValues& v) noexcept;
    /** `live` from the block's values `v` and the locks in force at the next sample; returns
        whether it changed. */
    bool followLocks (const ChainValues& v) noexcept;
    /** The stages after the glitch engines take `live` in the middle of a block. */
    void retarget() noexcept;
    void setRampTargets (const ChainValues& v, const BlockConstants& k) noexcept;
    void setStageTargets (const ChainValues& v, int length, bool snap) noexcept;
    void processPitch (float* yL, float* yR, int numSamples, const float* passShares, std::int64_t firstKey) noexcept;
    /** The filter, its envelope and the side bands through the chunk, their old states
        beside them while a pass's start fades (`shares`, or null). */
    void processFilterAndField (float* yL, float* yR, const float* xL, const float* xR, int numSamples, int numChannels,
                                const BlockConstants& k, const float* shares) noexcept;
    void processGrains (float* yL, float* yR, int numSamples, const BlockConstants& k, std::int64_t firstKey) noexcept;
    void processChunk (float* left, float* right, int numSamples, int numChannels, const BlockConstants& k,
                       const std::atomic<bool>* latched, std::int64_t firstKey) noexcept;
    /** REPEAT's draws and the block's first key, from the block's values. */
    void keyBlock (const ChainValues& v) noexcept;
};

} // namespace korrin
