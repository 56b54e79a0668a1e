// korrin-soak: hours of audio through one processor, offline, with everything a session
// throws at it: random automation of every parameter, notes and controllers, latches,
// freezes, tempo changes and sample loads. Fails (exit 1) when the output is not finite
// or exceeds what the gains allow, when a block costs more than ten times the median in
// two passes over the same session, or when memory grows from the first minute of audio
// to the last.
//   korrin-soak [--minutes M | --hours H] [--seed S] [--block N]
#include "VexiloProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
// Input peaks at 1 (noise 0.5 plus a 0.5 loop). The chain's largest gains: master +40 dB,
// resonance, grain feedback and the width bands; 1e6 leaves a wide margin, a runaway
// would pass it within seconds.
constexpr float kOutputBound = 1.0e6f;

struct Options
{
    double seconds = 600.0;
    juce::int64 seed = 1;
    int block = 512;
};

bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String flag (argv[i]), value (argv[i + 1]);
        if (flag == "--minutes")
            o.seconds = value.getDoubleValue() * 60.0;
        else if (flag == "--hours")
            o.seconds = value.getDoubleValue() * 3600.0;
        else if (flag == "--seed")
            o.seed = value.getLargeIntValue();
        else if (flag == "--block")
            o.block = value.getIntValue();
        else
            return false;
    }
    return argc % 2 == 1 && o.seconds > 0.0 && o.block > 0 && o.block <= 8192;
}

double threadCpuMicroseconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

/** Resident memory in kB, from /proc/self/statm. */
long residentKb()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * sysconf (_SC_PAGESIZE) / 1024;
}

struct Tempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
    double bpm = 120.0;
};

/** Loop files of different lengths and rates to load during the run. */
juce::Array<juce::File> writeLoops (const juce::File& folder)
{
    juce::Array<juce::File> files;
    for (int k = 0; k < 3; ++k)
    {
        const auto file = folder.getChildFile ("loop" + juce::String (k) + ".wav");
        juce::AudioBuffer<float> audio (2, 3000 * (k + 1));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, 0.5f * std::sin ((float) i * 0.02f * (float) (k + ch + 1)));
        juce::WavAudioFormat wav;
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 22050.0 * (k + 1), 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        files.add (file);
    }
    return files;
}

/** What the session does between blocks, at random. */
void changeSomething (VexiloProcessor& p, juce::Random& r, Tempo& tempo, const juce::Array<juce::File>& loops)
{
    auto& params = p.getParameters();
    switch (r.nextInt (10))
    {
        case 0:
        case 1:
        case 2:
        case 3: params[r.nextInt (params.size())]->setValueNotifyingHost (r.nextFloat()); break;
        case 4: p.engineLatched = r.nextInt (4) == 0; break;
        case 5: p.setPluginParameter (korrin::slot::filterOn, r.nextBool() ? 1.0f : 0.0f); break;
        case 6: p.tempoSyncIndex = r.nextInt (6) - 1; break;
        case 7: tempo.bpm = 60.0 + 120.0 * r.nextDouble(); break;
        case 8: p.setPluginParameter (korrin::slot::autoTrigger, r.nextBool() ? 1.0f : 0.0f); break;
        default:
            if (r.nextInt (50) == 0)
                p.loadSample (loops[r.nextInt (loops.size())]);
            break;
    }
}

void addMidi (juce::MidiBuffer& midi, juce::Random& r, int samples)
{
    if (r.nextInt (8) == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + r.nextInt (48), (juce::uint8) (1 + r.nextInt (127))),
                       r.nextInt (samples));
    if (r.nextInt (16) == 0)
    {
        const int controllers[] = { 1, 7, 74 };
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controllers[r.nextInt (3)], r.nextInt (128)), r.nextInt (samples));
    }
}
/** One pass over the whole session: every block's CPU time and what the output did. */
struct Pass
{
    std::vector<float> costs;
    float loudest = 0.0f;
    juce::int64 badBlock = -1;
    long firstMinuteKb = 0, lastKb = 0;

    float median() const
    {
        std::vector<float> sorted (costs);
        std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) sorted.size() / 2, sorted.end());
        return sorted.empty() ? 0.0f : sorted[sorted.size() / 2];
    }
};

Pass run (const Options& o, const juce::Array<juce::File>& loops)
{
    auto p = std::make_unique<VexiloProcessor>();
    p->seedRandom (o.seed);
    Tempo tempo;
    p->setPlayHead (&tempo);
    p->prepareToPlay (kRate, o.block);

    juce::Random r (o.seed + 1);
    juce::AudioBuffer<float> buffer (2, o.block);
    const auto totalBlocks = (juce::int64) (o.seconds * kRate / o.block);
    const auto blocksPerMinute = (juce::int64) (60.0 * kRate / o.block);
    Pass pass;
    // 4 bytes a block (24 hours of 512 are 16 MB), written now so that their pages do not
    // count as growth later.
    pass.costs.assign ((size_t) totalBlocks, 0.0f);

    for (juce::int64 b = 0; b < totalBlocks && pass.badBlock < 0; ++b)
    {
        changeSomething (*p, r, tempo, loops);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < o.block; ++i)
                data[i] = r.nextFloat() - 0.5f;
        }
        juce::MidiBuffer midi;
        addMidi (midi, r, o.block);

        const auto start = threadCpuMicroseconds();
        p->processBlock (buffer, midi);
        pass.costs[(size_t) b] = (float) (threadCpuMicroseconds() - start);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto range = buffer.findMinMax (ch, 0, o.block);
            const auto peak = std::max (-range.getStart(), range.getEnd());
            const auto* data = buffer.getReadPointer (ch);
            for (int i = 0; i < o.block; ++i)
                if (!std::isfinite (data[i]))
                    pass.badBlock = b;
            if (!(peak <= kOutputBound))
                pass.badBlock = b;
            pass.loudest = std::max (pass.loudest, peak);
        }
        if (b == blocksPerMinute)
            pass.firstMinuteKb = residentKb();
    }
    pass.lastKb = residentKb();
    if (pass.firstMinuteKb == 0)
        pass.firstMinuteKb = pass.lastKb;
    p->setPlayHead (nullptr);
    return pass;
}

std::vector<juce::int64> slowBlocks (const Pass& pass)
{
    const auto limit = 10.0f * pass.median();
    std::vector<juce::int64> slow;
    for (size_t b = 0; b < pass.costs.size(); ++b)
        if (pass.costs[b] > limit)
            slow.push_back ((juce::int64) b);
    return slow;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;
    if (!parse (argc, argv, o))
    {
        std::fprintf (stderr, "usage: korrin-soak [--minutes M | --hours H] [--seed S] [--block N]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto loops = writeLoops (folder.getFile());

    const auto first = run (o, loops);
    const auto median = first.median();
    const auto worst = std::max_element (first.costs.begin(), first.costs.end());
    std::printf ("audio %.3f h in %zu blocks of %d; output peak %.3g (bound %.3g)\n",
                 (double) first.costs.size() * o.block / kRate / 3600.0, first.costs.size(), o.block, (double) first.loudest,
                 (double) kOutputBound);
    std::printf ("block CPU time: median %.1f us, worst %.1f us (block %lld, %.1fx the median)\n", (double) median,
                 (double) *worst, (long long) (worst - first.costs.begin()), median > 0.0f ? (double) (*worst / median) : 0.0);
    std::printf ("resident memory: %ld kB after the first minute, %ld kB at the end\n", first.firstMinuteKb, first.lastKb);

    bool ok = true;
    if (first.badBlock >= 0)
    {
        std::printf ("FAIL: block %lld gave non-finite output or exceeded the bound\n", (long long) first.badBlock);
        ok = false;
    }
    if (first.lastKb - first.firstMinuteKb > 2048)
    {
        std::printf ("FAIL: memory grew by %ld kB\n", first.lastKb - first.firstMinuteKb);
        ok = false;
    }

    // The session is deterministic: a block slow because of its work (denormals, growing
    // work) is slow again in a second pass; one slowed by this shared machine (another
    // guest holding the core, an interrupt) is not.
    auto slow = slowBlocks (first);
    std::printf ("blocks over ten times the median: %zu\n", slow.size());
    if (!slow.empty() && ok)
    {
        const auto second = slowBlocks (run (o, loops));
        std::vector<juce::int64> both;
        std::set_intersection (slow.begin(), slow.end(), second.begin(), second.end(), std::back_inserter (both));
        std::printf ("of those, slow again in a second pass: %zu\n", both.size());
        for (size_t k = 0; k < std::min<size_t> (both.size(), 5); ++k)
            std::printf ("  block %lld\n", (long long) both[k]);
        if (!both.empty())
        {
            std::printf ("FAIL: blocks cost more than ten times the median\n");
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
