#include "GlitchScheduler.h"

#include "TimeScale.h"

#include <algorithm>

namespace korrin
{

void GlitchScheduler::prepare (double sampleRate)
{
    history.allocate (sampleRate);
    stutter.allocate (sampleRate);
    stretcher.allocate (sampleRate);
    history.historyWritePos = 0;
    stutter.stutterCaptured = false;
    eventActive = false;
    eventSamplesLeft = 0.0f;
    keyHeld = false;
    releasing = false;
    cueWaits = false;
    settleFades();
}

void GlitchScheduler::beginBlock (const BlockValues& values, const GlitchCueList* blockCues) noexcept
{
    block = values;
    cues = blockCues;
    nextCue = 0;
    blockPosition = 0;
    const auto& grid = values.grid;
    if (grid.isActive())
    {
        nextLine = grid.firstLineIndex();
        lastLine = -grid.samplesSinceLine();
    }
    const auto sr = values.sampleRate;
    fadeLength = (int) (std::clamp (values.smoothMs, 0.0f, 20.0f) * 0.001f * sr + 0.5f);
    if (fadeLength == 0)
        settleFades();
    else if (eventActive && engine() != runningEngine)
        jumpsNext = true; // the engine changed during the event
    runningEngine = engine();
    const auto division = grid.isActive() ? grid.spacing() : 0.0;
    stutter.setBlock (sr, values.amount, values.rate, fadeLength, division);
    stretcher.setBlock (values.rate);
    if (mayRun (crushEngine)) // its table costs a hundred tanh calls
        crush.setBlock (values.amount);
    modulator.setBlock (sr, values.amount, values.rate);
    gater.setBlock (sr, values.amount, values.rate, (float) fadeLength, division);
    scatter.setBlock (values.amount, values.rate, timeScaleFor (sr));
    autoTriggerChance = values.amount * values.rate / sr;
}

bool GlitchScheduler::mayRun (int which) const noexcept
{
    if (block.engine == which || (keyHeld && keyEngine == which))
        return true;
    for (int i = 0; cues != nullptr && i < cues->size(); ++i)
        if ((*cues)[i].kind == GlitchCue::Kind::startEngine && (*cues)[i].engine == which)
            return true;
    return false;
}

float GlitchScheduler::eventLength (float sr, float rate, float u) noexcept
{
    const auto period = sr / std::max (rate, 0.1f);
    const auto length = period * (0.45f + 0.3f * u);
    if (length < 0.008f * sr)
        return 0.008f * sr;
    return std::min (length, 0.3f * sr);
}

void GlitchScheduler::startEvent (juce::Random& random) noexcept
{
    RandomStream stream (random);
    startEvent (stream);
    stream.giveBack (random);
}

void GlitchScheduler::startEvent (RandomStream& random) noexcept
{
    const auto sr = block.sampleRate;
    const auto length = eventLength (sr, block.rate, random.nextFloat());
    if (fadeLength > 0)
    {
        if (eventActive)
            jumpsNext = true; // a restart: the engine's output starts afresh
        eventFade.start (eventActive ? eventFade.value() : 0.0f, 1.0f, fadeLength);
        releasing = false;
    }
    eventActive = true;
    eventSamplesLeft = length;
    runningEngine = engine();

    switch (engine())
    {
        case stutterEngine: stutter.stutterCaptured = false; break;
        case modulatorEngine: modulator.modPhase = 0.0f; break;
        case gaterEngine: gater.gatePhase = 0.0f; break;
        case stretcherEngine: stretcher.start (sr); break;
        case scatterEngine: eventSamplesLeft = std::min (length, 0.04f * sr); break;
        default: break;
    }
}

void GlitchScheduler::endEvent() noexcept
{
    eventActive = false;
    keyHeld = false;
    releasing = false;
    stretcher.stretchCaptured = false;
}

void GlitchScheduler::settleFades() noexcept
{
    // SMOOTH went to 0 mid-fade: the fades land where they were heading, now.
    if (releasing)
        endEvent();
    eventFade = {};
    jumpFade = {};
    jumpsNext = false;
}

void GlitchScheduler::finishEvent() noexcept
{
    if (fadeLength == 0)
    {
        endEvent();
        return;
    }
    if (!releasing)
        eventFade.start (eventFade.value(), 0.0f, fadeLength);
    releasing = true;
}

void GlitchScheduler::applyFades (float inL, float inR, float& left, float& right) noexcept
{
    const auto jumped =
        jumpsNext || (engine() == stutterEngine && stutter.jumped) || (engine() == stretcherEngine && stretcher.jumped);
    jumpsNext = false;
    if (jumped)
    {
        jumpL = lastL - left;
        jumpR = lastR - right;
        jumpFade.start (1.0f, 0.0f, fadeLength);
    }
    if (jumpFade.isActive())
    {
        const auto w = jumpFade.next();
        left += jumpL * w;
        right += jumpR * w;
    }
    lastL = left;
    lastR = right;

    const auto g = eventFade.next();
    if (g < 1.0f)
    {
        left = inL + g * (left - inL);
        right = inR + g * (right - inR);
    }
    if (releasing && !eventFade.isActive())
        endEvent();
}

void GlitchScheduler::applyCue (const GlitchCue& cue, RandomStream& random) noexcept
{
    if (block.grid.isActive() && cue.kind != GlitchCue::Kind::end)
    {
        cueWaits = true; // the latest note's wish, on the next line
        waitingCue = cue;
        return;
    }
    if (cue.kind == GlitchCue::Kind::end && cueWaits && waitingCue.kind == GlitchCue::Kind::startEngine)
        cueWaits = false; // its key went up before its line came
    carryOut (cue, random);
}

void GlitchScheduler::carryOut (const GlitchCue& cue, RandomStream& random) noexcept
{
    switch (cue.kind)
    {
        case GlitchCue::Kind::start:
            keyHeld = false;
            startEvent (random);
            break;
        case GlitchCue::Kind::startEngine:
            keyHeld = true;
            keyEngine = std::clamp (cue.engine, 0, (int) scatterEngine);
            startEvent (random);
            break;
        case GlitchCue::Kind::end:
            if (keyHeld)
                finishEvent();
            break;
    }
}

void GlitchScheduler::onGridLine (std::int64_t line, RandomStream& random) noexcept
{
    lastLine = block.grid.offsetOf (line);
    if (cueWaits)
    {
        cueWaits = false;
        const auto keySoundsAlready = waitingCue.kind == GlitchCue::Kind::startEngine && keyHeld && eventActive && !releasing &&
                                      keyEngine == waitingCue.engine;
        if (keySoundsAlready)
            return;
        carryOut (waitingCue, random);
    }
    else if (!eventActive && !block.freeze && autoTriggerCanStart() && block.amount > random.nextFloat())
    {
        startEvent (random);
    }
    else
    {
        return;
    }
    if (!keyHeld && engine() != scatterEngine)
        eventSamplesLeft = divisionsFrom (line, eventSamplesLeft);
}

float GlitchScheduler::divisionsFrom (std::int64_t line, float length) const noexcept
{
    const auto& grid = block.grid;
    const auto divisions = std::max ((std::int64_t) 1, (std::int64_t) std::llround (length / grid.spacing()));
    return (float) (grid.lineSample (line + divisions) - grid.lineSample (line));
}

bool GlitchScheduler::autoTriggerCanStart() const noexcept
{
    return block.amount > 0.001f && block.autoTriggerEnabled && !block.autoTriggerSuppressed;
}

void GlitchScheduler::process (float& left, float& right, bool latched, juce::Random& random) noexcept
{
    RandomStream stream (random);
    processSample (left, right, latched, stream);
    stream.giveBack (random);
}

void GlitchScheduler::processSample (float& left, float& right, bool latched, RandomStream& random) noexcept
{
    const auto inL = left, inR = right;
    history.write (left, right);
    const auto sr = block.sampleRate;

    // A hold renewed by freeze or the latch ends as soon as both are off.
    if (eventActive && !block.freeze && !latched && eventSamplesLeft > sr)
    {
        finishEvent();
        eventSamplesLeft = 0.0f;
    }

    if (block.freeze && !eventActive)
    {
        startFrozenHold();
    }
    else if (!eventActive)
    {
        if (!drawsEverySample())
            return;
        if (!(autoTriggerChance > random.nextFloat()))
            return;
        startEvent (random);
    }

    runEngine (left, right, latched, random);
    if (fadeLength > 0)
        applyFades (inL, inR, left, right);
}

void GlitchScheduler::processBlock (float* left, float* right, int numSamples, const std::atomic<bool>* latch,
                                    juce::Random& random) noexcept
{
    RandomStream stream (random);
    const auto& grid = block.grid;
    if (cueWaits && !grid.isActive())
    {
        cueWaits = false; // the grid went away (a stop): what waited starts now
        carryOut (waitingCue, stream);
    }
    for (int done = 0; done < numSamples;)
    {
        const auto position = blockPosition + done;
        while (cues != nullptr && nextCue < cues->size() && (*cues)[nextCue].sample <= position)
            applyCue ((*cues)[nextCue++], stream);
        while (grid.isActive() && grid.offsetOf (nextLine) <= position)
            onGridLine (nextLine++, stream);
        auto until = numSamples;
        if (cues != nullptr && nextCue < cues->size())
            until = std::min (until, (*cues)[nextCue].sample - blockPosition);
        if (grid.isActive())
        {
            until = std::min (until, grid.offsetOf (nextLine) - blockPosition);
            gater.followLine (position - lastLine);
        }
        processPart (left + done, right + done, until - done, latch, stream);
        done = until;
    }
    blockPosition += numSamples;
    stream.giveBack (random);
}

void GlitchScheduler::processPart (float* left, float* right, int numSamples, const std::atomic<bool>* latch,
                                   RandomStream& random) noexcept
{
    // Block values hold for the whole part and events start only at its first sample, by a
    // cue, a grid line, freeze or the auto-trigger: without those, every sample would pass
    // unchanged.
    if (!eventActive && !block.freeze && !drawsEverySample())
    {
        history.writeBlock (left, right, numSamples);
        return;
    }
    if (block.freeze && fadeLength == 0)
        processFrozenBlock (left, right, numSamples, random);
    else
        for (int n = 0; n < numSamples; ++n)
            processSample (left[n], right[n], latch != nullptr && latch->load (std::memory_order_relaxed), random);
}

void GlitchScheduler::processFrozenBlock (float* left, float* right, int numSamples, RandomStream& random) noexcept
{
    // Freeze holds one event through the whole block, whatever the latch does: processSample's
    // steps without its per-sample decisions. Only STUTTER reads the history (when it
    // captures), so the others can take the block after all of it is recorded.
    if (!eventActive)
        startFrozenHold();

    if (engine() == stutterEngine)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            history.write (left[n], right[n]);
            stutter.process (history, true, block.reverse, left[n], right[n]);
        }
    }
    else
    {
        history.writeBlock (left, right, numSamples);
        switch (engine())
        {
            case crushEngine: crush.processBlock (left, right, numSamples); break;
            case modulatorEngine: modulator.processBlock (left, right, numSamples); break;
            case gaterEngine: gater.processBlock (left, right, numSamples); break;
            case stretcherEngine: stretcher.processBlock (left, right, numSamples); break;
            case scatterEngine: scatter.processBlock (left, right, numSamples, random); break;
            default: break;
        }
    }
    countDownFrozen (numSamples);
}

void GlitchScheduler::countDownFrozen (int numSamples) noexcept
{
    // runEngine's countdown under freeze: 1 per sample, and 9999 s again when it runs out.
    // From 2^25 on, x - 1 rounds back to x, so a countdown that far up stands still.
    constexpr float standsStill = 33554432.0f;
    for (int n = 0; n < numSamples && eventSamplesLeft < standsStill; ++n)
    {
        eventSamplesLeft -= 1.0f;
        if (!(eventSamplesLeft > 0.0f))
            eventSamplesLeft = frozenHoldSamples();
    }
}

void GlitchScheduler::startFrozenHold() noexcept
{
    if (fadeLength > 0)
    {
        eventFade.start (0.0f, 1.0f, fadeLength);
        releasing = false;
    }
    runningEngine = engine();
    eventActive = true;
    stutter.stutterCaptured = false;
    eventSamplesLeft = frozenHoldSamples();
}

void GlitchScheduler::runEngine (float& left, float& right, bool latched, RandomStream& random) noexcept
{
    switch (engine())
    {
        case stutterEngine: stutter.process (history, block.freeze, block.reverse, left, right); break;
        case crushEngine: crush.process (left, right); break;
        case modulatorEngine: modulator.process (left, right); break;
        case gaterEngine: gater.process (left, right); break;
        case stretcherEngine: stretcher.process (left, right); break;
        case scatterEngine: scatter.process (left, right, random); break;
        default: break;
    }
    if (keyHeld || releasing)
        return; // the key's note-off ends it, or the fade out

    eventSamplesLeft -= 1.0f;
    if (eventSamplesLeft > 0.0f)
        return;

    const auto sr = block.sampleRate;
    if (block.freeze)
    {
        eventSamplesLeft = frozenHoldSamples();
    }
    else if (latched)
    {
        eventSamplesLeft = 10.0f * sr;
        if (engine() == stretcherEngine)
        {
            stretcher.stretchReadPos = 0.0f; // the stretch restarts from its capture every 10 s
        }
    }
    else
    {
        finishEvent();
    }
}

} // namespace korrin
