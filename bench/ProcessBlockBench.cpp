// Realtime factor of processBlock: seconds of audio processed per second of CPU time.
#include "PatternLine.h"
#include "VexiloProcessor.h"
#include "support/HostTimeline.h"
#include "support/PlainChain.h"

#include <benchmark/benchmark.h>

#include <functional>

#include <algorithm>
#include <chrono>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Setup
{
    std::unique_ptr<VexiloProcessor> processor = std::make_unique<VexiloProcessor>();
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    juce::MidiBuffer midi;

    Setup()
    {
        // CLASSIC, whose figures these are from before CLEAN; BM_CleanAgainstClassic times CLEAN.
        processor->setPluginParameter (korrin::slot::clean, 0.0f);
        processor->seedRandom (1);
        processor->prepareToPlay (sampleRate, blockSize);
        juce::Random r (2);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, r.nextFloat() - 0.5f);
    }

    void set (int slot, float value) { processor->setPluginParameter (slot, value); }

    /** SMOOTH 5 ms and GRID on a host playing at 120 BPM in sixteenths. */
    void tighten()
    {
        set (korrin::slot::smooth, 5.0f);
        set (korrin::slot::grid, 1.0f);
        processor->tempoSyncIndex = 3;
        processor->setPlayHead (&transport);
    }

    /** REPEAT on a host playing at 120 BPM: every draw keyed to the song's position. */
    void repeat()
    {
        set (korrin::slot::repeat, 1.0f);
        processor->setPlayHead (&transport);
    }

    /** PATTERN on a host playing at 120 BPM: sixteenth hits of every engine, a third of the time. */
    void playPattern()
    {
        processor->setPattern (0, *korrin::readPattern ("lane=S-..C...M...G-..T...X...").pattern);
        set (korrin::slot::pattern, 1.0f);
        processor->setPlayHead (&transport);
    }

    /** PATTERN on a host playing at 120 BPM, walking a pattern of /32 rests: its steps and
        nothing else. */
    void walkRests()
    {
        processor->setPattern (0, *korrin::readPattern ("size=/32 lane=................................").pattern);
        set (korrin::slot::pattern, 1.0f);
        processor->setPlayHead (&transport);
    }

    korrin::test::HostTimeline transport;     // playing at 120 BPM, a block further on each block
    std::function<void (Setup&)> beforeBlock; // what a host does between blocks (not timed)

    ~Setup() { processor->setPlayHead (nullptr); }

    void run (benchmark::State& state)
    {
        for (auto _ : state)
        {
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            transport.sample += blockSize;
        }
        state.counters["realtime"] =
            benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
    }
};

void allToneStages (Setup& s)
{
    s.set (3, 7.0f);  // pitch +7
    s.set (23, 0.5f); // grain mix
    s.set (27, 0.5f); // spray
    s.set (33, 1.0f); // filter on
    s.set (15, 0.5f); // LFO depth
    s.set (35, 0.5f); // envelope
    s.set (8, 0.8f);  // widths away from 0.5
    s.set (10, 0.2f);
    s.set (30, 0.7f); // auto-pan
    s.set (29, 3.0f);
}

void BM_DefaultSettings (benchmark::State& state)
{
    Setup s;
    s.run (state);
}

void BM_AllToneStages (benchmark::State& state)
{
    Setup s;
    allToneStages (s);
    s.run (state);
}

/** The two above with SMOOTH 5 ms and GRID on, the host playing. */
void BM_DefaultSettingsTight (benchmark::State& state)
{
    Setup s;
    s.tighten();
    s.run (state);
}

void BM_AllToneStagesTight (benchmark::State& state)
{
    Setup s;
    allToneStages (s);
    s.tighten();
    s.run (state);
}

/** The same with REPEAT: the grains' spray and the auto-pan keyed to the song's position. */
void BM_AllToneStagesRepeat (benchmark::State& state)
{
    Setup s;
    allToneStages (s);
    s.repeat();
    s.run (state);
}

/** Every tone stage on a host playing at 120 BPM, the filter LFO and the auto-pan in hertz
    and (1) on the beat, 1/4 and 1/8. */
void BM_AllToneStagesPlaying (benchmark::State& state)
{
    Setup s;
    allToneStages (s);
    if (state.range (0) == 1)
    {
        s.set (44, 13.0f); // the filter LFO on 1/4
        s.set (45, 16.0f); // the auto-pan on 1/8
    }
    s.processor->setPlayHead (&s.transport);
    s.run (state);
}

/** The host playing without events (GRID on, nothing to play) and with a pattern's hits. */
void BM_DefaultSettingsPlaying (benchmark::State& state)
{
    Setup s;
    s.set (korrin::slot::grid, 1.0f);
    s.processor->setPlayHead (&s.transport);
    s.run (state);
}

/** PATTERN walking a pattern of rests on /32 steps: what the pattern itself costs. */
void BM_DefaultSettingsPatternOfRests (benchmark::State& state)
{
    Setup s;
    s.walkRests();
    s.run (state);
}

void BM_DefaultSettingsPattern (benchmark::State& state)
{
    Setup s;
    s.playPattern();
    s.run (state);
}

void BM_AllToneStagesPattern (benchmark::State& state)
{
    Setup s;
    allToneStages (s);
    s.playPattern();
    s.run (state);
}

/** Blocks of `a` and of `b` timed alternately within each iteration: a's cost against b's
    as a ratio from the same moments, whatever state the machine is in. Read slower_percent
    on the median row (the best row's is the worst). */
void timePair (benchmark::State& state, Setup& a, Setup& b, const std::string& aName, const std::string& bName)
{
    double aSeconds = 0.0, bSeconds = 0.0;
    const auto timeBlock = [] (Setup& s)
    {
        if (s.beforeBlock)
            s.beforeBlock (s);
        const auto start = std::chrono::steady_clock::now();
        s.processor->processBlock (s.buffer, s.midi);
        benchmark::DoNotOptimize (s.buffer.getReadPointer (0));
        s.transport.sample += blockSize;
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state)
    {
        bSeconds += timeBlock (b);
        aSeconds += timeBlock (a);
    }
    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters[aName + "_realtime"] = audioSeconds / aSeconds;
    state.counters[bName + "_realtime"] = audioSeconds / bSeconds;
    state.counters["slower_percent"] = 100.0 * (aSeconds / bSeconds - 1.0);
}

/** PATTERN walking a pattern of rests on /32 steps against PATTERN off, both on a playing
    host, with default settings (range 0) or every tone stage (1). */
void BM_PatternAgainstOff (benchmark::State& state)
{
    Setup on, off;
    for (auto* s : { &on, &off })
    {
        if (state.range (0) == 1)
            allToneStages (*s);
        s->set (korrin::slot::grid, 1.0f);
        s->processor->setPlayHead (&s->transport);
    }
    on.walkRests();
    state.SetLabel (state.range (0) == 1 ? "every tone stage" : "default settings");
    timePair (state, on, off, "pattern", "off");
}

/** CLEAN against CLASSIC (a new instance's quality against that of states saved before
    it), with every tone stage on: PITCH at +7 and GRAIN PITCH at +5 (range 0), or at -7 and
    -5 (1), and STRETCHER held at RATE 1 (2). */
void BM_CleanAgainstClassic (benchmark::State& state)
{
    Setup clean, classic;
    for (auto* s : { &clean, &classic })
    {
        allToneStages (*s);
        s->set (korrin::slot::gpitch, 5.0f);
        if (state.range (0) == 1)
        {
            s->set (korrin::slot::pitch, -7.0f);
            s->set (korrin::slot::gpitch, -5.0f);
        }
        if (state.range (0) == 2)
        {
            s->set (korrin::slot::mode, 4.0f);
            s->processor->engineLatched = true;
            s->processor->triggerRequest = true;
        }
    }
    clean.set (korrin::slot::clean, 1.0f);
    const char* labels[] = { "pitches up", "pitches down", "pitches up, STRETCHER held" };
    state.SetLabel (labels[state.range (0)]);
    timePair (state, clean, classic, "clean", "classic");
}

/** A pattern of every engine's hits held over four /16 steps, with an intensity and a repeat
    on every step (each hold a sweep's point):
    - range (0) 0: against the same hits without them, at default settings;
    - 1: every tone stage on, and eight of their parameters locked on every step, each hit's
      steps at one value of its own (the stages glide only where a hit starts and ends),
      against the same hits without values or locks;
    - 2: the locks swept, a value of its own on every step, against the same hits without
      values or locks and the host moving the same parameters along the same path every
      block: what the values, sweeps and locks cost over the motion they make. */
void BM_PatternValuesAgainstNone (benchmark::State& state)
{
    const std::string lane = "steps=24 size=/16 lane=S---C---M---G---T---X---";
    const auto mode = state.range (0);
    const struct
    {
        int slot;
        const char* id;
        float from, to;
    } locks[] = { { korrin::slot::pitch, "pitch", 3, 9 },       { korrin::slot::mfreq, "mfreq", 300, 6000 },
                  { korrin::slot::swid1, "swid1", 0.2f, 0.9f }, { korrin::slot::gtime, "gtime", 50, 600 },
                  { korrin::slot::gpitch, "gpitch", -5, 5 },    { korrin::slot::pan, "pan", -0.8f, 0.8f },
                  { korrin::slot::gain, "gain", -12, 0 },       { korrin::slot::mres, "mres", 0.5f, 4 } };
    // Lock l's value on step k: one per hit (mode 1) or one per step (mode 2).
    const auto valueAt = [&] (int l, int k)
    {
        const auto& lock = locks[(size_t) l];
        const auto place = mode == 1 ? (k / 4) * 4 : k;
        return lock.from + (lock.to - lock.from) * (float) ((place * 5) % 24) / 23.0f;
    };
    auto values = lane + " amount=135792468135792468135792 repeat=123456781234567812345678";
    if (mode > 0)
    {
        values += " lock=";
        for (int l = 0; l < 8; ++l)
            for (int step = 1; step <= 24; ++step)
                values += std::to_string (step) + ":" + locks[l].id + "=" + std::to_string (valueAt (l, step - 1)) + ",";
        values.pop_back();
    }
    Setup withValues, without;
    for (auto [s, line] : { std::pair{ &withValues, values }, std::pair{ &without, lane } })
    {
        if (mode > 0)
            allToneStages (*s);
        s->processor->setPattern (0, *korrin::readPatternLine (line).pattern);
        s->set (korrin::slot::pattern, 1.0f);
        s->processor->setPlayHead (&s->transport);
    }
    if (mode == 2)
        without.beforeBlock = [&valueAt, &locks] (Setup& s)
        {
            // The host's automation, a value a block, along the locks' path (/16 steps of 6000 samples).
            const auto t = (double) s.transport.sample / 6000.0;
            const auto k = (int) std::floor (t);
            const auto fraction = (float) (t - k);
            for (int l = 0; l < 8; ++l)
                s.set (locks[(size_t) l].slot,
                       valueAt (l, k % 24) + (valueAt (l, (k + 1) % 24) - valueAt (l, k % 24)) * fraction);
        };
    const char* labels[] = { "default settings", "locks that hold, every tone stage", "swept locks against automation" };
    state.SetLabel (labels[mode]);
    timePair (state, withValues, without, "values", "none");
}

/** Each engine with an event held by freeze; with range (1) 1, SMOOTH and GRID on; with 2,
    REPEAT on a playing host. */
void BM_FrozenEngine (benchmark::State& state)
{
    Setup s;
    if (state.range (1) == 1)
        s.tighten();
    if (state.range (1) == 2)
        s.repeat();
    s.set (18, (float) state.range (0));
    s.set (0, 0.7f);
    s.set (1, 4.0f);
    s.set (20, 1.0f);
    const auto* engine = korrin::engineNames[(size_t) state.range (0)];
    const char* settings[] = { "", ", SMOOTH and GRID", ", REPEAT" };
    state.SetLabel (std::string (engine) + settings[state.range (1)]);
    s.run (state);
}

/** Worst single block when STUTTER captures a full 32768-sample slice in every block. */
void BM_StutterCaptureWorstBlock (benchmark::State& state)
{
    Setup s;
    s.set (18, 0.0f);
    s.set (1, 0.1f); // S = 32768
    double worst = 0.0;
    for (auto _ : state)
    {
        s.processor->triggerRequest = true; // restart: a fresh capture at the first sample
        const auto start = std::chrono::steady_clock::now();
        s.processor->processBlock (s.buffer, s.midi);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, seconds);
    }
    state.counters["worst_block_us"] = worst * 1e6;
    state.counters["block_budget_us"] = blockSize / sampleRate * 1e6;
    state.counters["realtime"] =
        benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
/** The engine's chain beside the plain per-sample path on the same blocks, every tone stage
    on, timed alternately within each iteration: the speed-up is a ratio from the same
    moments, whatever state the machine is in. */
void BM_ChainAgainstPlainPath (benchmark::State& state)
{
    using namespace korrin;
    ChainValues v;
    v.glitch.sampleRate = (float) sampleRate;
    v.pitch = 7.0f;
    v.grainMix = 0.5f;
    v.grainSpray = 0.5f;
    v.filterOn = true;
    v.filter = { 1000.0f, 0.707f, 2.0f, 0.5f, 0.0f, 0.5f };
    v.widths = { 0.8f, 0.5f, 0.2f, 0.5f };
    for (size_t band = 0; band < 4; ++band)
        v.sideEQ[band] = designSidePeak ((float) sampleRate, 200.0f * std::pow (4.0f, (float) band), v.widths[band]);
    v.panRate = 3.0f;
    v.panDepth = 0.7f;

    auto chain = std::make_unique<EffectChain>();
    test::PlainChain plain;
    chain->prepare (sampleRate);
    plain.prepare (sampleRate);
    Setup input;
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    const auto load = [&]
    {
        std::copy (input.buffer.getReadPointer (0), input.buffer.getReadPointer (0) + blockSize, l.begin());
        std::copy (input.buffer.getReadPointer (1), input.buffer.getReadPointer (1) + blockSize, r.begin());
    };

    double chainSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state)
    {
        load();
        auto start = std::chrono::steady_clock::now();
        chain->process (l.data(), r.data(), blockSize, 2, v);
        chainSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (l.data());
        load();
        start = std::chrono::steady_clock::now();
        plain.process (l.data(), r.data(), blockSize, 2, v);
        plainSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (l.data());
    }
    const auto audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["chain_realtime"] = audioSeconds / chainSeconds;
    state.counters["plain_realtime"] = audioSeconds / plainSeconds;
    state.counters["speedup"] = plainSeconds / chainSeconds;
}
} // namespace

// This machine shares its cores: the best of five runs (the "best" row, where realtime is
// the highest) is the steadiest figure; the median shows the typical one.
double best (const std::vector<double>& v)
{
    return *std::max_element (v.begin(), v.end());
}

#define KORRIN_BENCH(fn) BENCHMARK (fn)->Repetitions (5)->ReportAggregatesOnly (true)->ComputeStatistics ("best", best)
KORRIN_BENCH (BM_DefaultSettings);
KORRIN_BENCH (BM_AllToneStages);
KORRIN_BENCH (BM_DefaultSettingsTight);
KORRIN_BENCH (BM_AllToneStagesTight);
KORRIN_BENCH (BM_AllToneStagesRepeat);
KORRIN_BENCH (BM_DefaultSettingsPlaying);
KORRIN_BENCH (BM_AllToneStagesPlaying)->DenseRange (0, 1);
KORRIN_BENCH (BM_DefaultSettingsPatternOfRests);
KORRIN_BENCH (BM_DefaultSettingsPattern);
KORRIN_BENCH (BM_AllToneStagesPattern);
KORRIN_BENCH (BM_PatternAgainstOff)->DenseRange (0, 1);
KORRIN_BENCH (BM_CleanAgainstClassic)->DenseRange (0, 2);
KORRIN_BENCH (BM_PatternValuesAgainstNone)->DenseRange (0, 2);
KORRIN_BENCH (BM_FrozenEngine)->ArgsProduct ({ benchmark::CreateDenseRange (0, korrin::numEngines - 1, 1), { 0, 1, 2 } });
KORRIN_BENCH (BM_StutterCaptureWorstBlock);
KORRIN_BENCH (BM_ChainAgainstPlainPath);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
