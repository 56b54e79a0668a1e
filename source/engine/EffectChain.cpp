#include "EffectChain.h"

#include <cmath>

namespace korrin
{
namespace
{
float quantise (float x, float steps) noexcept
{
    return fasttrig::roundHalfAway (x * steps) / steps;
}

} // namespace

EffectChain::BlockConstants::BlockConstants (const ChainValues& v) noexcept
    : crushOn (v.crush > 0.001f), crushSteps (std::exp2 (16.0f - 14.5f * v.crush)), envelopeOn (v.filter.envelopeAmount > 0.001f),
      grainDelay (std::clamp (v.grainTimeMs * 0.001f * v.glitch.sampleRate, 1.0f, 524284.0f)),
      grainFeedback (std::clamp (v.grainFeedback, 0.0f, 0.95f)),
      grainSpray (std::clamp (v.grainSpray, 0.0f, 1.0f) * 0.05f * v.glitch.sampleRate), wetOnly (v.dryWet >= 0.999f),
      dryWet (v.dryWet), gainFactor (v.gainDb > -100.0f ? std::pow (10.0f, v.gainDb / 20.0f) : 0.0f), clean (v.glitch.clean)
{
}

void EffectChain::prepare (double sampleRate)
{
    std::apply ([sampleRate] (auto&... stage) { (stage.prepare (sampleRate), ...); }, stages());
    // Each delay draws its spray from a stream of its own, so that what it draws does not
    // depend on how a block is split.
    grainRandomL.setSeed (2);
    grainRandomR.setSeed (3);
    pitchStage.reset();
    grainStage.reset();
    pitchReads.prepare (sampleRate);
    grainReads.prepare (sampleRate);
    filterBeat.reset();
    panBeat.reset();
    fadingShifterL.prepare (sampleRate);
    fadingShifterR.prepare (sampleRate);
    passFade.prepare (sampleRate);
    grainStepLeft = 0;
    rampsSet = false;
    samplesSincePrepare = 0;
}

void EffectChain::release() noexcept
{
    std::apply ([] (auto&... stage) { (stage.clear(), ...); }, stages());
}

void EffectChain::startPass (bool fadeOut) noexcept
{
    if (fadeOut)
    {
        // The old states play on beside the cleared stages while they fade: copies of the
        // small ones, and the shifters swapped with their spares (prepared alike), whose
        // cleared selves take over.
        fadingFilter = metaFilter;
        fadingEnvelope = envelopeFollower;
        fadingBands = sideEQ.bands;
        std::swap (pitchShifterL, fadingShifterL);
        std::swap (pitchShifterR, fadingShifterR);
        passFade.start();
    }
    std::apply ([] (auto&... stage) { (stage.clear(), ...); }, stagesButGrains());
    for (auto* delay : { &grainDelayL, &grainDelayR })
    {
        if (fadeOut)
            delay->forget (passFade.samples());
        else
            delay->clear();
    }
    glitch.forgetHistory();
}

void EffectChain::setSideEQ (const std::array<BiquadCoefficients, 4>& designs) noexcept
{
    if (stereoField.glideSamplesLeft() > 0)
        return; // the widths' glide lands on its own designs; the block's come after it
    for (size_t band = 0; band < 4; ++band)
        install (sideEQ.bands[band], designs[band]);
}

void EffectChain::clockLfos (const ChainValues& v, int numSamples) noexcept
{
    const auto rate = (double) v.glitch.sampleRate;
    // While the host plays, the filter's grid follows the song when its LFO is on the beat or
    // under REPEAT (whose LFO in hertz is keyed to the song too), so that a later start
    // updates it on the same samples.
    const auto playing = v.host.playing ? v.songSample : std::nullopt;
    std::optional<LfoClock> beat;
    if (v.filterLfoSync > 0)
        beat = filterBeat.beginBlock (v.filterLfoSync, v.host, rate, numSamples);
    metaFilter.setClocks (beat, beat || playsOnSong ? playing : std::nullopt, playsOnSong);
    if (v.panSync > 0)
        panner.syncTo (panBeat.beginBlock (v.panSync, v.host, rate, numSamples));
    else
        panner.syncTo (std::nullopt);
}

void EffectChain::beginBlock (const ChainValues& v, int numSamples) noexcept
{
    sampleSlot.beginBlock ((double) v.glitch.sampleRate);
    keyBlock (v);
    if (playsOnSong)
        sampleSlot.followSong (*v.songSample);
    else if (v.sampleFromTop)
        sampleSlot.followSong (0);
    // A pattern's chances are keyed to its steps whether or not REPEAT is on.
    glitch.beginBlock (v.glitch, v.actions, repeating ? &keyedDraws : nullptr, blockKey, &keyedDraws);

    // The locks of a hit that goes on from the block before hold from its first sample.
    live = v;
    constants = BlockConstants (v);
    locksSet = false;
    followLocks (v);
    setSideEQ (live.sideEQ); // unless the widths' glide is under way
    metaFilter.setBlock (live.filter, live.filterOn, !rampsSet || v.snapRamps);
    clockLfos (v, numSamples);
}

bool EffectChain::followLocks (const ChainValues& v) noexcept
{
    auto* locks = v.lockTargets != nullptr ? glitch.locksInForce() : nullptr;
    if (locks == nullptr)
    {
        if (!locksSet)
            return false;
        live = v; // the hit is over: each value glides back to the block's own
        constants = BlockConstants (v);
        locksSet = false;
        return true;
    }
    // Sweeps move on the timeline's grid, so the values do not depend on the blocks.
    const auto t = glitch.lockTime();
    const auto& targets = *v.lockTargets;
    auto next = v;
    std::array<float, GlitchPattern::maxLocks> values{};
    for (int i = 0; i < locks->count; ++i)
    {
        auto& lock = locks->locks[(size_t) i];
        auto* field = targets.lockIn (next, lock.slot);
        if (field == nullptr)
            continue;
        const auto span = lock.points.spanAt (t);
        const auto from = std::isnan (span.from) ? *field : span.from, to = std::isnan (span.to) ? *field : span.to;
        if (span.fraction > 0.0f && from != to)
        {
            const auto a = targets.placeOf (lock.slot, from), b = targets.placeOf (lock.slot, to);
            *field = targets.valueAt (lock.slot, a + (b - a) * span.fraction);
        }
        else
            *field = from;
        values[(size_t) i] = *field;
    }
    if (locksSet && lockedHit == glitch.hitsStarted() && values == lockedValues)
        return false;
    for (size_t band = 0; band < 4; ++band)
        if (next.sideFrequencies[band] != v.sideFrequencies[band] || next.widths[band] != v.widths[band])
            next.sideEQ[band] = designSidePeak (v.glitch.sampleRate, next.sideFrequencies[band], next.widths[band]);
    live = next;
    constants = BlockConstants (live);
    glitch.lockRate (live.glitch.rate);
    locksSet = true;
    lockedHit = glitch.hitsStarted();
    lockedValues = values;
    return true;
}

void EffectChain::retarget() noexcept
{
    live.snapRamps = false; // only a block's start snaps
    setRampTargets (live, constants);
    metaFilter.setBlock (live.filter, live.filterOn, false);
    if (!stereoField.widthsRamping())
    {
        setSideEQ (live.sideEQ);
        stereoField.setBands (sideEQ.bands);
    }
}

void EffectChain::keyBlock (const ChainValues& v) noexcept
{
    repeating = v.repeat;
    playsOnSong = repeating && v.host.playing && v.songSample.has_value();
    const auto onSong = v.songSample.has_value();
    if (keyedDraws.seed() != v.seed || keyedDraws.onSongTimeline() != onSong)
        keyedDraws = KeyedDraws (v.seed, onSong);
    blockKey = onSong ? *v.songSample : samplesSincePrepare;
}

void EffectChain::process (float* left, float* right, int numSamples, int numChannels, const ChainValues& v) noexcept
{
    beginBlock (v, numSamples);
    if (numSamples > 0)
        processSamples (left, right, numSamples, numChannels, v);
    else
        glitch.processBlock (nullptr, nullptr, 0, v.latched, random); // its actions still act
    endBlock();
    samplesSincePrepare += std::max (numSamples, 0);
}

void EffectChain::setStageTargets (const ChainValues& v, int length, bool snap) noexcept
{
    // A stage heard again starts from the input as it is now; while it glides in or out it
    // is crossfaded with what it would replace, and its pitch ratio glides.
    const auto pitchOn = std::abs (v.pitch) > 0.05f;
    const auto toPitch = std::exp2 (v.pitch / 12.0f);
    if (pitchStage.set (pitchOn ? 1.0f : 0.0f, length, snap))
    {
        pitchRatio.snapTo (toPitch);
        pitchShifterL.restart (toPitch);
        pitchShifterR.restart (toPitch);
        pitchReads.settle (v.glitch.clean); // it fades in from the input: no crossfade of its own
    }
    else if (pitchOn)
        pitchRatio.setTarget (toPitch, snap ? 0 : length);

    const auto grainOn = v.grainMix > 0.001f;
    const auto toGrainPitch = std::exp2 (v.grainPitch / 12.0f);
    if (grainStage.set (grainOn ? v.grainMix : 0.0f, length, snap))
    {
        grainRatio.snapTo (toGrainPitch);
        grainStepLeft = 0;
        grainDelayL.restart();
        grainDelayR.restart();
        grainReads.settle (v.glitch.clean && toGrainPitch != 1.0f); // as processGrains() aims
    }
    else if (grainOn)
        grainRatio.setTarget (toGrainPitch, snap ? 0 : length);
}

void EffectChain::setRampTargets (const ChainValues& v, const BlockConstants& k) noexcept
{
    const auto sr = v.glitch.sampleRate;
    const auto length = (int) (rampSeconds * sr + 0.5f);
    setStageTargets (v, length, !rampsSet || v.snapRamps);
    if (!rampsSet || v.snapRamps)
    {
        // After preparation and a state restore the values start where they are set.
        gainRamp.snapTo (k.gainFactor);
        dryWetRamp.snapTo (k.dryWet);
        stereoField.setWidths (v.widths[0], v.widths[1], v.widths[2], v.widths[3]);
        stereoField.bandDesigns = v.sideEQ;
        panner.setBlock (sr, v.pan, v.panRate, v.panDepth);
        rampsSet = true;
        return;
    }
    gainRamp.setTarget (k.gainFactor, length);
    dryWetRamp.setTarget (k.dryWet, length);
    stereoField.rampWidths (v.widths, length);
    panner.rampBlock (sr, v.pan, v.panRate, v.panDepth, length);
}

void EffectChain::processSamples (float* left, float* right, int numSamples, int numChannels, const ChainValues& v) noexcept
{
    setRampTargets (live, constants);
    stereoField.setBands (sideEQ.bands);

    auto glided = false;
    for (int start = 0; start < numSamples;)
    {
        auto length = std::min (chunkSize, numSamples - start);
        if (v.lockTargets != nullptr)
        {
            // Where a pattern's locks may start, end or move, the chunk ends: what falls at its
            // first sample is carried out first, so that its locks hold from that sample.
            // A hit that ended by itself inside the chunk before (its event over) lets go here.
            const auto inForce = glitch.locksInForce() != nullptr;
            if (glitch.locksMayMoveAtNextSample() || inForce != locksSet || (inForce && glitch.hitsStarted() != lockedHit))
            {
                glitch.actOnNextSample (v.latched, random);
                if (followLocks (v))
                    retarget();
            }
            length = std::min (length, std::max (1, glitch.samplesUntilLocksMove()));
        }
        if (const auto glideLeft = stereoField.glideSamplesLeft(); glideLeft > 0)
        {
            length = std::min (length, glideLeft); // a step that began in the block before goes on
            glided = true;
        }
        else if (stereoField.widthsRamping())
        {
            // The bands' designs and the side gain follow the widths a short step at a time, on
            // a grid of the timeline's, so that the steps do not depend on how it is cut up.
            const auto step = widthStepSize - (int) floorMod (blockKey + start, (std::int64_t) widthStepSize);
            if (numChannels >= 2)
                stereoField.glideStep (sideEQ.bands, live.glitch.sampleRate, live.sideFrequencies, step);
            else
                stereoField.advanceWidths (step);
            length = std::min (length, step);
            glided = true;
        }
        else if (glided)
        {
            // Landed: the block's own designs, exactly.
            setSideEQ (live.sideEQ);
            stereoField.setBands (sideEQ.bands);
            glided = false;
        }
        processChunk (left != nullptr ? left + start : nullptr, right != nullptr ? right + start : nullptr, length, numChannels,
                      constants, v.latched, blockKey + start);
        start += length;
    }
    if (!stereoField.widthsRamping())
        stereoField.bandDesigns = live.sideEQ;
}

void EffectChain::processChunk (float* left, float* right, int numSamples, int numChannels, const BlockConstants& k,
                                const std::atomic<bool>* latched, std::int64_t firstKey) noexcept
{
    // Stage by stage over the chunk: each loop is short and branch-free, and the loops
    // without a recursion vectorise. The samples are those of the per-sample order; only
    // the order in which the glitch engines and the two grain delays draw random numbers
    // differs (per chunk instead of per sample).
    float xL[chunkSize], xR[chunkSize], yL[chunkSize], yR[chunkSize];

    for (int n = 0; n < numSamples; ++n)
    {
        xL[n] = left != nullptr ? left[n] : 0.0f;
        xR[n] = right != nullptr ? right[n] : xL[n];
    }
    if (sampleSlot.playsThisBlock())
        for (int n = 0; n < numSamples; ++n)
            sampleSlot.addNext (xL[n], xR[n], numChannels);
    std::copy (xL, xL + numSamples, yL);
    std::copy (xR, xR + numSamples, yR);
    glitch.processBlock (yL, yR, numSamples, latched, random);

    if (k.crushOn)
        for (int n = 0; n < numSamples; ++n)
        {
            yL[n] = quantise (yL[n], k.crushSteps);
            yR[n] = quantise (yR[n], k.crushSteps);
        }

    // A pass's start under CLEAN: the old states' share, sample by sample.
    float passShares[chunkSize];
    const auto passFading = passFade.active();
    if (passFading)
        passFade.next (passShares, numSamples);

    if (pitchStage.isRunning())
        processPitch (yL, yR, numSamples, passFading ? passShares : nullptr, firstKey);
    else
    {
        pitchShifterL.feed (yL, numSamples);
        pitchShifterR.feed (yR, numSamples);
    }

    processFilterAndField (yL, yR, xL, xR, numSamples, numChannels, k, passFading ? passShares : nullptr);

    if (grainStage.isRunning())
        processGrains (yL, yR, numSamples, k, firstKey);

    if (repeating)
        panner.keyTo (firstKey);
    panner.processBlock (yL, yR, numSamples);

    if (dryWetRamp.isRamping())
        for (int n = 0; n < numSamples; ++n)
        {
            const auto d = dryWetRamp.next();
            yL[n] = yL[n] * d + xL[n] * (1.0f - d);
            yR[n] = yR[n] * d + xR[n] * (1.0f - d);
        }
    else if (!k.wetOnly)
        for (int n = 0; n < numSamples; ++n)
        {
            yL[n] = yL[n] * k.dryWet + xL[n] * (1.0f - k.dryWet);
            yR[n] = yR[n] * k.dryWet + xR[n] * (1.0f - k.dryWet);
        }

    if (gainRamp.isRamping())
        for (int n = 0; n < numSamples; ++n)
        {
            const auto g = gainRamp.next();
            yL[n] *= g;
            yR[n] *= g;
        }
    else
        for (int n = 0; n < numSamples; ++n)
        {
            yL[n] *= k.gainFactor;
            yR[n] *= k.gainFactor;
        }

    if (left != nullptr)
        std::copy (yL, yL + numSamples, left);
    if (right != nullptr)
        std::copy (yR, yR + numSamples, right);
    taps.pushBlock (yL, yR, numSamples);
}

void EffectChain::processFilterAndField (float* yL, float* yR, const float* xL, const float* xR, int numSamples, int numChannels,
                                         const BlockConstants& k, const float* shares) noexcept
{
    // The envelope after each sample, for the filter's cutoff at its own grid points.
    float envelope[chunkSize], fadingEnvelopes[chunkSize];
    if (k.envelopeOn)
        for (int n = 0; n < numSamples; ++n)
        {
            envelopeFollower.process (xL[n], xR[n]);
            envelope[n] = envelopeFollower.envelope;
        }
    float oldL[chunkSize], oldR[chunkSize];
    if (shares != nullptr)
    {
        if (k.envelopeOn)
            for (int n = 0; n < numSamples; ++n)
            {
                fadingEnvelope.process (xL[n], xR[n]);
                fadingEnvelopes[n] = fadingEnvelope.envelope;
            }
        std::copy (yL, yL + numSamples, oldL);
        std::copy (yR, yR + numSamples, oldR);
        fadingFilter.process (oldL, oldR, numSamples, k.envelopeOn ? fadingEnvelopes : nullptr, fadingEnvelope.envelope);
    }
    metaFilter.process (yL, yR, numSamples, k.envelopeOn ? envelope : nullptr, envelopeFollower.envelope);

    if (numChannels < 2)
    {
        if (shares != nullptr)
            PassFade::mix (yL, oldL, shares, numSamples);
        return;
    }
    // The side bands' old states, unless a glide of the widths is under way (it moves on with
    // each pass through the field): then the filter's old and new outputs are mixed first.
    if (shares != nullptr && stereoField.glideSamplesLeft() == 0)
    {
        stereoField.setBands (fadingBands);
        stereoField.processBlock (oldL, oldR, numSamples);
        stereoField.setBands (sideEQ.bands);
        stereoField.processBlock (yL, yR, numSamples);
        PassFade::mixPair (yL, yR, oldL, oldR, shares, numSamples);
        return;
    }
    if (shares != nullptr)
        PassFade::mixPair (yL, yR, oldL, oldR, shares, numSamples);
    stereoField.processBlock (yL, yR, numSamples);
}

void EffectChain::processPitch (float* yL, float* yR, int numSamples, const float* passShares, std::int64_t firstKey) noexcept
{
    float ratios[chunkSize];
    const float* perSample = nullptr;
    if (pitchRatio.isRamping())
    {
        for (int n = 0; n < numSamples; ++n)
            ratios[n] = pitchRatio.next();
        perSample = ratios;
    }
    // While the shifter fades in or out, it is crossfaded with its own input.
    const auto fading = pitchStage.isGliding();
    float dryL[chunkSize], dryR[chunkSize];
    if (fading)
    {
        std::copy (yL, yL + numSamples, dryL);
        std::copy (yR, yR + numSamples, dryR);
    }
    // CLEAN switched: the heads that stood still start again from the input as it is now, and
    // for a moment the shifters play both ways, crossfaded.
    const auto start = pitchReads.aim (constants.clean);
    for (auto* shifter : { &pitchShifterL, &pitchShifterR })
    {
        if (start == ReadsCrossfade::Start::clean)
            shifter->restartClean (pitchRatio.current);
        if (start == ReadsCrossfade::Start::classic)
            shifter->restartClassic (pitchRatio.current);
    }
    // Under REPEAT the heads' grains keep to the song's timeline, so that a window begins on
    // the same samples from any start.
    if (playsOnSong)
        PitchShifter::alignPairTo (pitchShifterL, pitchShifterR, firstKey, pitchRatio.current);
    // A pass's start under CLEAN: the old shifters play on beside the cleared ones a while.
    float oldL[chunkSize], oldR[chunkSize];
    if (passShares != nullptr)
    {
        std::copy (yL, yL + numSamples, oldL);
        std::copy (yR, yR + numSamples, oldR);
        if (pitchReads.clean())
            PitchShifter::processPairClean (fadingShifterL, fadingShifterR, oldL, oldR, numSamples, pitchRatio.current,
                                            perSample);
        else
            PitchShifter::processPair (fadingShifterL, fadingShifterR, oldL, oldR, numSamples, pitchRatio.current, perSample);
    }
    if (!pitchReads.settled())
    {
        float shares[chunkSize];
        pitchReads.next (shares, numSamples);
        PitchShifter::processPairBothWays (pitchShifterL, pitchShifterR, yL, yR, numSamples, pitchRatio.current, perSample,
                                           shares);
    }
    else if (pitchReads.clean())
        PitchShifter::processPairClean (pitchShifterL, pitchShifterR, yL, yR, numSamples, pitchRatio.current, perSample);
    else
        PitchShifter::processPair (pitchShifterL, pitchShifterR, yL, yR, numSamples, pitchRatio.current, perSample);
    if (passShares != nullptr)
        PassFade::mixPair (yL, yR, oldL, oldR, passShares, numSamples);
    if (!fading)
        return;
    float shares[chunkSize];
    pitchStage.next (shares, numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        // Where the fade has landed, the shifter's own samples: the same whichever chunk it lands in.
        yL[n] = shares[n] >= 1.0f ? yL[n] : dryL[n] + shares[n] * (yL[n] - dryL[n]);
        yR[n] = shares[n] >= 1.0f ? yR[n] : dryR[n] + shares[n] * (yR[n] - dryR[n]);
    }
    pitchStage.stopIfFadedOut();
}

void EffectChain::processGrains (float* yL, float* yR, int numSamples, const BlockConstants& k, std::int64_t firstKey) noexcept
{
    const auto* keyed = repeating ? &keyedDraws : nullptr;
    float mixes[chunkSize];
    grainStage.next (mixes, numSamples);
    // While the grain pitch glides, the ratio moves on a step at a time, on the timeline's grid
    // (a step may go on into the next block).
    for (int start = 0, n = 0; start < numSamples; start += n)
    {
        if (grainStepLeft == 0 && grainRatio.isRamping())
        {
            grainStepLeft = grainGlideStep - (int) floorMod (firstKey + start, (std::int64_t) grainGlideStep);
            grainStepRatio = grainRatio.skip (grainStepLeft);
        }
        n = grainStepLeft > 0 ? std::min (grainStepLeft, numSamples - start) : numSamples - start;
        const auto forgetting = grainDelayL.forgetSamplesLeft() > 0;
        n = forgetting ? std::min (n, grainDelayL.forgetSamplesLeft()) : n;
        const auto ratio = grainStepLeft > 0 ? grainStepRatio : grainRatio.current;
        grainStepLeft -= grainStepLeft > 0 ? n : 0;
        const SprayDraws sprayL{ &grainRandomL, keyed, DrawStream::sprayLeft, firstKey + start };
        const SprayDraws sprayR{ &grainRandomR, keyed, DrawStream::sprayRight, firstKey + start };
        // CLEAN reads between samples; at GRAIN PITCH 0 every read is of a whole sample, which
        // the classic read takes as it is. Where the reads change (CLEAN switched, or the
        // ratio leaving or reaching 1), the delays play both ways a moment, crossfaded.
        if (grainReads.aim (k.clean && ratio != 1.0f) == ReadsCrossfade::Start::clean)
        {
            grainDelayL.restartClean();
            grainDelayR.restartClean();
        }
        if (forgetting)
            GrainDelay::processPairForgetting (grainDelayL, grainDelayR, yL + start, yR + start, n, k.grainDelay, ratio,
                                               k.grainSpray, mixes + start, sprayL, sprayR, grainReads.clean());
        else if (!grainReads.settled())
        {
            float shares[chunkSize];
            grainReads.next (shares, n);
            GrainDelay::processPairBothWays (grainDelayL, grainDelayR, yL + start, yR + start, n, k.grainDelay, k.grainFeedback,
                                             ratio, k.grainSpray, mixes + start, sprayL, sprayR, shares, k.clean);
        }
        else if (grainReads.clean())
            GrainDelay::processPairClean (grainDelayL, grainDelayR, yL + start, yR + start, n, k.grainDelay, k.grainFeedback,
                                          ratio, k.grainSpray, mixes + start, sprayL, sprayR);
        else if (k.clean)
        {
            grainDelayL.processBlockWhole (yL + start, n, k.grainDelay, k.grainFeedback, k.grainSpray, mixes + start, sprayL);
            grainDelayR.processBlockWhole (yR + start, n, k.grainDelay, k.grainFeedback, k.grainSpray, mixes + start, sprayR);
        }
        else
        {
            grainDelayL.processBlock (yL + start, n, k.grainDelay, k.grainFeedback, ratio, k.grainSpray, mixes + start, sprayL);
            grainDelayR.processBlock (yR + start, n, k.grainDelay, k.grainFeedback, ratio, k.grainSpray, mixes + start, sprayR);
        }
    }
    grainStage.stopIfFadedOut();
}

} // namespace korrin
