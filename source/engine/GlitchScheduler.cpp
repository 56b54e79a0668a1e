#include "GlitchScheduler.h"

#include "TimeScale.h"

#include <algorithm>
#include <type_traits>

namespace korrin
{

void GlitchScheduler::prepare (double sampleRate)
{
    history.allocate (sampleRate);
    history.rewind();
    engines.forEach ([sampleRate] (auto& e) { e.prepare (sampleRate); });
    current = {};
    glide.cancel();
    walk = GlitchActions::Walk();
}

void GlitchScheduler::beginBlock (const BlockValues& values, const GlitchActions* actions, const KeyedDraws* keyedDraws,
                                  std::int64_t firstKey, const KeyedDraws* chances) noexcept
{
    block = values;
    keyed = keyedDraws;
    keyOffset = firstKey - history.samplesWritten();
    stepChances = chances;
    plan = actions != nullptr ? actions->patternPlan() : PatternPlan();
    if (plan.playing == nullptr)
        endHit(); // PATTERN went off, or the host stopped or lost its time
    locksInPlay = (plan.playing != nullptr && plan.playing->hasLocks()) || (plan.next != nullptr && plan.next->hasLocks());
    block.engine = std::clamp (values.engine, 0, numEngines - 1);
    walk = GlitchActions::Walk (actions);
    blockPosition = 0;
    grid = actions != nullptr ? actions->grid() : BeatGrid();
    if (grid.isActive())
        lastLine = -grid.samplesSinceLine();

    const auto sr = values.sampleRate;
    fadeLength = (int) (std::clamp (values.smoothMs, 0.0f, 20.0f) * 0.001f * sr + 0.5f);
    if (fadeLength == 0)
    {
        if (current.landFade()) // SMOOTH went to 0 mid-fade: the fades land where they were heading
            ended();
        glide.cancel();
    }
    else if (current.isRunning() && engine() != runningEngine)
    {
        glide.expectJump(); // the engine changed during the event
    }
    runningEngine = engine();

    setup = { sr,   values.amount, values.rate, fadeLength, grid.isActive() ? grid.spacing() : 0.0, timeScaleFor (sr),
              true, values.clean };
    const auto mayRun = enginesThatMayRun (actions);
    engines.forEach (
        [this, mayRun] (auto& e)
        {
            constexpr auto index = engineIndex<std::decay_t<decltype (e)>>;
            auto own = hit.engine == index ? hitSetup() : setup; // a hit's intensity stands in for AMOUNT
            own.mayRun = (mayRun >> index) & 1u;
            e.setBlock (own);
        });
    autoTriggerChance = values.amount * values.rate / sr;
    if (keyed != nullptr)
        cells.setChance ((double) autoTriggerChance);
    holdPeriod = 10.0f * sr;
}

unsigned GlitchScheduler::enginesThatMayRun (const GlitchActions* actions) const noexcept
{
    auto mask = 1u << block.engine;
    if (current.keyEngine() >= 0)
        mask |= 1u << current.keyEngine();
    // A hit sounding is the keys' engine above; only the steps in this block start one.
    const auto stepEngines = [&mask] (const GlitchPattern* p, PatternSteps s, int from, int until)
    {
        for (; p != nullptr && s.nextOffset() < until; s.advance())
            if (const auto& step = p->at (s.nextStep()); step.startsHit() && s.nextOffset() >= from)
                mask |= 1u << step.engine;
    };
    stepEngines (plan.playing, plan.steps, 0, plan.switchAt);
    if (plan.switchAt != PatternSteps::none)
        stepEngines (plan.next, plan.nextSteps, plan.switchAt, PatternSteps::none);
    for (int i = 0; actions != nullptr && i < actions->size(); ++i) // key starts are all stored
        if (const auto& action = (*actions)[i]; action.kind == GlitchAction::Kind::keyStart)
            mask |= 1u << std::clamp ((int) action.engine, 0, numEngines - 1);
    return mask;
}

float GlitchScheduler::eventLength (float sr, float rate, float u) noexcept
{
    // Rate 4 at 48 kHz gives a period of 12000 samples, and u = 0.5 takes 0.6 of it, 7200. The
    // result stays within 8 to 300 ms, and the floor on rate keeps the division away from zero.
    const auto period = sr / std::max (rate, 0.1f);
    const auto length = period * (0.45f + 0.3f * u);
    if (length < 0.008f * sr)
        return 0.008f * sr;
    return std::min (length, 0.3f * sr);
}

void GlitchScheduler::begin (int key, RandomStream& random, std::int64_t at, std::int64_t line, bool restartsHit) noexcept
{
    if (!restartsHit)
        hit = {}; // whatever starts now is not the pattern's hit (beginHit says when it is)
    const auto length = eventLength (block.sampleRate, block.rate, draw (DrawStream::eventLength, at, random));
    if (fadeLength > 0 && current.isRunning())
        glide.expectJump(); // a restart: the engine's output starts afresh
    if (key >= 0)
        current.startKey (key, length, fadeLength);
    else
        current.startTimed (length, fadeLength);
    runningEngine = engine();

    engines.visit (engine(),
                   [this, key, line, length] (auto& e)
                   {
                       using Engine = std::decay_t<decltype (e)>;
                       e.start (setup);
                       if constexpr (Engine::longestEvent > 0.0f)
                           current.setLength (std::min (length, Engine::longestEvent * block.sampleRate));
                       else if (key < 0 && line >= 0)
                           current.setLength (divisionsFrom (line, length));
                   });
}

void GlitchScheduler::startFrozenHold() noexcept
{
    current.startFrozen (fadeLength);
    runningEngine = engine();
    // Goes through the engines that want a fresh start, not just the one that sounds: a frozen
    // hold has no key, so it follows the block's engine if that changes later.
    engines.forEach (
        [this] (auto& e)
        {
            if constexpr (std::decay_t<decltype (e)>::freshOnFreeze)
                e.start (setup);
        });
}

void GlitchScheduler::ended() noexcept
{
    engines.forEach ([] (auto& e) { e.eventEnded(); });
    hit = {};
}

float GlitchScheduler::divisionsFrom (std::int64_t line, float length) const noexcept
{
    // With a spacing of 6000 samples, a length of 7200 rounds to one division and 9000 to two;
    // 2000 would round to none and is raised to one.
    const auto divisions = std::max ((std::int64_t) 1, (std::int64_t) std::llround (length / grid.spacing()));
    return (float) (grid.lineSample (line + divisions) - grid.lineSample (line));
}

void GlitchScheduler::carryOut (const GlitchAction& action, RandomStream& random, bool latched) noexcept
{
    using Kind = GlitchAction::Kind;
    const auto at = nextKey();
    switch (action.kind)
    {
        case Kind::passStart:
            // What began while the host stood still does not reach into the pass; what the
            // musician holds (a key, freeze, a lit engine button) goes on.
            if (current.phase() == GlitchEvent::Phase::timed && !latched && current.finish (fadeLength))
                ended();
            break;
        case Kind::requestedStart:
            // A held key's event restarts as the key's; a hit's still ends on its step.
            begin (current.keyEngine(), random, at, -1, hit.sounds());
            break;
        case Kind::start: begin (-1, random, at, action.line); break;
        case Kind::keyStart:
        {
            const auto key = std::clamp ((int) action.engine, 0, numEngines - 1);
            const auto soundsAlready = current.phase() == GlitchEvent::Phase::keyHeld && current.keyEngine() == key;
            if (!(action.line >= 0 && soundsAlready)) // on a line, a key that sounds goes on
                begin (key, random, at);
            break;
        }
        case Kind::end:
            if (current.keyEngine() >= 0 && !hit.sounds() && current.finish (fadeLength)) // the keys' own, not a hit's
                ended();
            break;
        case Kind::line: lastLine = action.sample; break;
        case Kind::draw:
            if (!current.isRunning() && !block.freeze && autoTriggerCanStart() &&
                block.amount > draw (DrawStream::lineDraw, action.line, random))
                begin (-1, random, at, action.line);
            break;
    }
}

void GlitchScheduler::endHit() noexcept
{
    if (!hit.sounds())
        return;
    hit.pastItsSteps = true;
    if (current.keyEngine() >= 0 && current.finish (fadeLength))
        ended();
}

void GlitchScheduler::beginHit (std::int64_t k, const PatternStep& step, RandomStream& random) noexcept
{
    const auto until = k + plan.playing->hitLengthAt (k);
    const auto intensity = step.amount == PatternStep::none ? 1.0f : (float) step.amount / 100.0f;
    const auto start = plan.steps.sampleOf (k);
    const auto samplesTo = [&] (std::int64_t j)
    { return (int) std::min<std::int64_t> (plan.steps.sampleOf (j) - start, 1 << 30); };
    HitShape shape;
    shape.stepSamples = samplesTo (k + 1);
    shape.hitSamples = samplesTo (until);
    // The values' points: the first step's (or the defaults), then each hold's that has one.
    Sweep intensities;
    shape.repeat.points[0] = { 0, step.repeat == PatternStep::none ? 1.0f : (float) step.repeat };
    intensities.points[0] = { 0, intensity };
    for (auto j = k + 1; j < until; ++j)
    {
        const auto& hold = plan.playing->at (j);
        if (hold.repeat != PatternStep::none)
            shape.repeat.points[(size_t) shape.repeat.count++] = { samplesTo (j), (float) hold.repeat };
        if (hold.amount != PatternStep::none)
            intensities.points[(size_t) intensities.count++] = { samplesTo (j), (float) hold.amount / 100.0f };
    }
    begin (step.engine, random, nextKey());
    hit = {
        k, until, (int) step.engine, intensity, 0.0f, false, intensities, history.samplesWritten(), PatternHit::sweepGrid, {}
    };
    ++hitCount;
    gatherLocks (k, until);
    const auto own = hitSetup();
    engines.visit (step.engine,
                   [this, &own, &shape] (auto& e)
                   {
                       e.setBlock (own);
                       if constexpr (std::decay_t<decltype (e)>::playsSteps)
                           e.startHit (own, shape, history);
                   });
}

int GlitchScheduler::followIntensitySweep() noexcept
{
    if (!hit.sweepsIntensity() || hit.nextMove == PatternSteps::none)
        return PatternSteps::none;
    const auto t = (int) std::min<std::int64_t> (history.samplesWritten() - hit.startWritten, 1 << 30);
    if (t < hit.nextMove)
        return hit.nextMove - t;
    // On the grid from the hit's start, whatever the blocks: the same at every block size;
    // in whole percent, as the intensity is written, and the engine hears only a change.
    const auto inPercent = [this] (int at) { return std::round (hit.intensitySweep.at (at) * 100.0f) / 100.0f; };
    hit.intensity = inPercent (hit.nextMove);
    engines.visit (hit.engine, [own = hitSetup()] (auto& e) { e.setBlock (own); });
    // The next grid point where it is another percent, if any: past the last point it holds.
    const auto last = hit.intensitySweep.points[(size_t) hit.intensitySweep.count - 1].at;
    do
        hit.nextMove += PatternHit::sweepGrid;
    while (hit.nextMove <= last + PatternHit::sweepGrid && inPercent (hit.nextMove) == hit.intensity);
    if (hit.nextMove > last + PatternHit::sweepGrid)
        hit.nextMove = PatternSteps::none;
    return hit.nextMove == PatternSteps::none ? PatternSteps::none : hit.nextMove - t;
}

void GlitchScheduler::gatherLocks (std::int64_t k, std::int64_t until) noexcept
{
    hit.locks.count = 0;
    hit.locks.lastPoint = -1;
    const auto& pattern = *plan.playing;
    if (!pattern.hasLocks())
        return;
    const auto start = plan.steps.sampleOf (k);
    for (const auto& lock : pattern.locks)
    {
        if (lock.slot < 0)
            continue;
        auto& mine = hit.locks.locks[(size_t) hit.locks.count];
        mine = { lock.slot, {} };
        // The first step's value, or NaN (the parameter's own), then each hold's as a point.
        const auto first = (size_t) floorMod (k, pattern.steps);
        mine.points.points[0] = { 0, lock.values[first] };
        auto anyValue = lock.has ((int) first);
        for (auto j = k + 1; j < until; ++j)
            if (const auto i = (int) floorMod (j, pattern.steps); lock.has (i))
            {
                const auto at = (int) std::min<std::int64_t> (plan.steps.sampleOf (j) - start, 1 << 30);
                mine.points.points[(size_t) mine.points.count++] = { at, lock.values[(size_t) i] };
                anyValue = true;
            }
        if (!anyValue)
            continue;
        // The sweep moves up to its last point that differs from the one before (a lock whose
        // points all hold one value never moves, and the chain need not look at it again).
        for (auto i = mine.points.count - 1; i > 0; --i)
            if (const auto& [at, value] = mine.points.points[(size_t) i]; value != mine.points.points[(size_t) i - 1].value)
            {
                hit.locks.lastPoint = std::max (hit.locks.lastPoint, at);
                break;
            }
        ++hit.locks.count;
    }
}

int GlitchScheduler::lockEventIn() const noexcept
{
    if (!(locksInPlay || locksSound()))
        return PatternSteps::none;
    const auto action = walk.isDone() ? PatternSteps::none : walk.nextSample();
    const auto next = std::min ({ plan.steps.nextOffset(), plan.switchAt, action });
    return next == PatternSteps::none ? next : next - blockPosition;
}

int GlitchScheduler::sweepMoveIn (int from) const noexcept
{
    if (!locksSound() || hit.locks.lastPoint < 0)
        return PatternSteps::none;
    // On the timeline's grid, whatever the blocks: the same at every block size and from any
    // start, and where blocks of a power of two fall, no chunk more.
    const auto in = from + (int) floorMod (-(nextKey() + from), lockGrid);
    return hitTime() + in <= hit.locks.lastPoint + lockGrid ? in : PatternSteps::none;
}

int GlitchScheduler::samplesUntilLocksMove() const noexcept
{
    return std::min (lockEventIn(), sweepMoveIn (1));
}

bool GlitchScheduler::locksMayMoveAtNextSample() const noexcept
{
    return lockEventIn() <= 0 || sweepMoveIn (0) == 0;
}

void GlitchScheduler::actOnNextSample (const std::atomic<bool>* latch, juce::Random& random) noexcept
{
    RandomStream stream (random);
    while (!walk.isDone() && walk.nextSample() <= blockPosition)
        carryOut (walk.next(), stream, latch != nullptr && latch->load (std::memory_order_relaxed));
    playStepsUntil (blockPosition, stream);
    stream.giveBack (random);
}

void GlitchScheduler::lockRate (float rate) noexcept
{
    if (!hit.sounds() || rate == hitSetup().rate)
        return;
    hit.rate = rate;
    engines.visit (hit.engine, [own = hitSetup()] (auto& e) { e.setBlock (own); });
}

void GlitchScheduler::playStep (std::int64_t k, RandomStream& random) noexcept
{
    if (hit.sounds() && (k >= hit.until || k < hit.from)) // its end, or the host jumped back before it
        endHit();
    const auto& step = plan.playing->at (k);
    if (!step.startsHit())
        return;
    if (step.chance < 100 && stepChances != nullptr && !(stepChances->uniform (DrawStream::stepChance, k) * 100.0f < step.chance))
        return;
    beginHit (k, step, random);
}

int GlitchScheduler::playStepsUntil (int position, RandomStream& random) noexcept
{
    for (;;)
    {
        if (plan.switchAt <= position && plan.steps.nextOffset() >= plan.switchAt) // the old steps before it are played
        {
            plan.playing = plan.next;
            plan.steps = plan.nextSteps;
            plan.switchAt = PatternSteps::none;
        }
        if (plan.steps.nextOffset() > position)
            return std::min (plan.steps.nextOffset(), plan.switchAt);
        playStep (plan.steps.nextStep(), random);
        plan.steps.advance();
    }
}

void GlitchScheduler::process (float& left, float& right, bool latched, juce::Random& random) noexcept
{
    RandomStream stream (random);
    EngineContext context{ history, block.freeze, block.reverse, stream, keyed, keyOffset };
    const std::atomic<bool> latch{ latched };
    processPart (&left, &right, 1, &latch, context);
    stream.giveBack (random);
}

void GlitchScheduler::processBlock (float* left, float* right, int numSamples, const std::atomic<bool>* latch,
                                    juce::Random& random) noexcept
{
    if (!current.isRunning() && !block.freeze && !drawsEverySample() && walk.isDone() && !stepWithin (numSamples))
    {
        history.writeBlock (left, right, numSamples); // nothing can start an event
        blockPosition += numSamples;
        return;
    }
    RandomStream stream (random);
    EngineContext context{ history, block.freeze, block.reverse, stream, keyed, keyOffset };
    auto done = 0;
    do // an empty block still carries out what it asks for at its first sample
    {
        const auto position = blockPosition + done;
        while (!walk.isDone() && walk.nextSample() <= position)
            carryOut (walk.next(), stream, latch != nullptr && latch->load (std::memory_order_relaxed));
        // At one sample, the pattern's step comes after the block's actions.
        const auto nextStep = playStepsUntil (position, stream);
        auto until = walk.isDone() ? numSamples : std::min (numSamples, walk.nextSample() - blockPosition);
        if (nextStep != PatternSteps::none)
            until = std::min (until, nextStep - blockPosition);
        if (const auto toMove = followIntensitySweep(); toMove != PatternSteps::none)
            until = std::min (until, done + toMove);
        if (grid.isActive())
            engines.forEach ([since = position - lastLine] (auto& e) { e.followLine (since); });
        processPart (left + done, right + done, until - done, latch, context);
        done = until;
    } while (done < numSamples);
    blockPosition += numSamples;
    stream.giveBack (random);
}

void GlitchScheduler::processPart (float* left, float* right, int numSamples, const std::atomic<bool>* latch,
                                   EngineContext& context) noexcept
{
    // Block values hold for the whole part, and actions come only at its first sample.
    for (int done = 0; done < numSamples;)
    {
        auto* l = left + done;
        auto* r = right + done;
        const auto count = numSamples - done;
        if (!current.isRunning())
        {
            if (block.freeze)
            {
                // Uses up no sample: control drops through to the engine below, which plays the
                // hold from this sample on.
                startFrozenHold();
            }
            else if (drawsEverySample())
            {
                done += idleSamples (l, r, count, latch, context);
                continue;
            }
            else
            {
                history.writeBlock (l, r, count); // nothing can start an event in this part
                return;
            }
        }
        // The engine is looked up anew on each pass, because the paths return early when the event
        // ends, the engine changes or a fade lands.
        engines.visit (engine(),
                       [&] (auto& e) {
                           done += block.freeze && !fadeInFlight() ? runFrozen (e, l, r, count, context)
                                                                   : runSamples (e, l, r, count, latch, context);
                       });
    }
}

int GlitchScheduler::idleSamples (float* left, float* right, int numSamples, const std::atomic<bool>* latch,
                                  EngineContext& context) noexcept
{
    const auto startAt = [&] (int n)
    {
        const auto inL = left[n], inR = right[n];
        history.write (inL, inR);
        begin (-1, context.random, context.thisKey());
        const auto latched = latch != nullptr && latch->load (std::memory_order_relaxed);
        engines.visit (engine(), [&] (auto& e) { step (e, left[n], right[n], inL, inR, latched, context); });
        return n + 1;
    };
    if (keyed != nullptr)
    {
        // Keyed: the cells say where the chance comes true, so the samples before go as a block.
        const auto first = nextKey();
        const auto n = (int) (cells.firstHit (*keyed, first, first + numSamples) - first);
        history.writeBlock (left, right, n);
        return n < numSamples ? startAt (n) : numSamples;
    }
    for (int n = 0; n < numSamples; ++n)
    {
        if (autoTriggerChance > context.random.nextFloat())
            return startAt (n);
        history.write (left[n], right[n]);
    }
    return numSamples;
}

template <typename Engine>
int GlitchScheduler::runSamples (Engine& e, float* left, float* right, int numSamples, const std::atomic<bool>* latch,
                                 EngineContext& context) noexcept
{
    constexpr auto which = engineIndex<Engine>;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto inL = left[n], inR = right[n];
        history.write (inL, inR);
        const auto latched = latch != nullptr && latch->load (std::memory_order_relaxed);
        // A hold goes on while freeze or the latch is on, and ends as soon as both are off.
        if (current.isHold() && current.hold (block.freeze, latched, holdPeriod, fadeLength))
            ended();
        if (!current.isRunning())
        {
            if (!(drawsEverySample() && freeChanceAt (context.thisKey(), context.random)))
                return n + 1;
            begin (-1, context.random, context.thisKey());
            if (engine() != which)
            {
                engines.visit (engine(), [&] (auto& other) { step (other, left[n], right[n], inL, inR, latched, context); });
                return n + 1;
            }
        }
        step (e, left[n], right[n], inL, inR, latched, context);
        if (!current.isRunning() || engine() != which || (block.freeze && !fadeInFlight()))
            return n + 1;
    }
    return numSamples;
}

template <typename Engine>
int GlitchScheduler::runFrozen (Engine& e, float* left, float* right, int numSamples, EngineContext& context) noexcept
{
    // Freeze holds the event through the block whatever the latch does, and no fade is
    // under way: the engine's own block path, unless it may jump and SMOOTH glides jumps.
    auto done = numSamples;
    // An engine that reads the history needs it to grow one sample at a time; written as a block,
    // it would already hold samples still to come.
    if (Engine::readsHistory || (Engine::jumps && fadeLength > 0))
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const auto inL = left[n], inR = right[n];
            history.write (inL, inR);
            e.process (left[n], right[n], context);
            // Starting the glide puts a fade in flight, so the block path stops after this sample
            // and processPart() goes on with runSamples().
            if (fadeLength > 0 && e.jumped())
            {
                applyFades (true, inL, inR, left[n], right[n]);
                done = n + 1;
                break;
            }
        }
    }
    else if constexpr (!Engine::readsHistory)
    {
        // The dry input has to be stored first, as the engine then overwrites it in place.
        history.writeBlock (left, right, numSamples);
        e.processBlock (left, right, numSamples, context);
    }
    // applyFades() is skipped on this path, so the glide gets the last output here. done is at
    // least 1, because processPart() calls with samples left to do.
    if (fadeLength > 0)
        glide.follow (left[done - 1], right[done - 1]);
    current.countFrozen (done);
    return done;
}

template <typename Engine>
void GlitchScheduler::step (Engine& e, float& left, float& right, float inL, float inR, bool latched,
                            EngineContext& context) noexcept
{
    e.process (left, right, context);
    // Counted after the engine has run, so a length of 3 sounds for exactly three samples.
    switch (current.count (block.freeze, latched, holdPeriod, fadeLength))
    {
        case GlitchEvent::Count::renewed: e.renewHold(); break;
        case GlitchEvent::Count::ended: ended(); break;
        case GlitchEvent::Count::goesOn: break;
    }
    if (fadeLength > 0)
        applyFades (e.jumped(), inL, inR, left, right);
}

void GlitchScheduler::applyFades (bool jumped, float inL, float inR, float& left, float& right) noexcept
{
    // The glide works on the engine's output alone, before the dry input is mixed in.
    glide.apply (jumped, fadeLength, left, right);
    auto endedNow = false;
    const auto g = current.nextGain (endedNow);
    if (g < 1.0f)
    {
        // With input 0.8, engine output 0.4 and g = 0.25 this gives 0.7; at g = 1 the output is
        // left untouched.
        left = inL + g * (left - inL);
        right = inR + g * (right - inR);
    }
    if (endedNow)
        ended();
}

} // namespace korrin
