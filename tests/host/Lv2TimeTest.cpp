// The built LV2 as an LV2 host drives it, without a host library: positions sent the way
// Ardour and jalv send them (time:bar and time:barBeat with the meter, no time:beat; only
// when the transport or the tempo changes), on the port that takes time alone. GRID events
// follow the lines of the time they describe. Then in jalv itself, on JACK's dummy driver.
#include "PatternLine.h"
#include "VexiloProcessor.h"
#include "support/GridRecording.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{
constexpr double defaultRate = 48000.0;
constexpr int maxBlock = 4096;
namespace grid = korrin::test::gridRecording;

/** The URID map a host gives. */
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature{ this, [] (LV2_URID_Map_Handle h, const char* uri)
                          {
                              auto& known = static_cast<UridMap*> (h)->ids;
                              return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
                          } };
    LV2_URID operator() (const char* uri) { return feature.map (feature.handle, uri); }
};

/** What a time:Position says; a field left out is not sent. */
struct Position
{
    std::uint32_t frame = 0; // where in the block it is sent
    std::optional<std::int64_t> sample;
    std::optional<float> speed, bpm, barBeat, beatsPerBar;
    std::optional<std::int64_t> bar;
    std::optional<std::int32_t> beatUnit;
};

/** One instance of the built plug-in, run block by block. */
class Lv2Instance
{
public:
    Lv2Instance (const juce::MemoryBlock& state, double rate)
    {
        const auto bundle = juce::File (KORRIN_LV2_BUNDLE);
        library = dlopen (bundle.getChildFile ("libKorrin Drift.so").getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE (library, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
        descriptor = entry (0);

        readPorts (bundle.getChildFile ("dsp.ttl").loadFileAsString().toStdString());
        options = { LV2_Options_Option{ LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
                                        map (LV2_ATOM__Int), &maxBlockLength },
                    LV2_Options_Option{ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        mapFeature = { LV2_URID__map, &map.feature };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] = { &mapFeature, &boundedFeature, &optionsFeature, nullptr };
        handle = descriptor->instantiate (descriptor, rate, bundle.getFullPathName().toRawUTF8(), features);

        for (auto& b : audio)
            b.resize (maxBlock);
        for (int ch = 0; ch < 2; ++ch)
        {
            descriptor->connect_port (handle, port ("audio_in_" + std::to_string (ch + 1)), audio[(size_t) ch].data());
            descriptor->connect_port (handle, port ("audio_out_" + std::to_string (ch + 1)), audio[(size_t) ch + 2].data());
        }
        for (auto* name : { "in", "time", "out" })
            descriptor->connect_port (handle, port (name), sequences[name].data());
        descriptor->connect_port (handle, port ("latency"), &latency);
        descriptor->connect_port (handle, port ("freeWheeling"), &freeWheeling);
        descriptor->connect_port (handle, port ("enabled"), &enabled);
        restore (state);
        descriptor->activate (handle);
    }

    ~Lv2Instance()
    {
        descriptor->deactivate (handle);
        descriptor->cleanup (handle);
        dlclose (library);
    }

    /** One block of the constant input with the positions sent on the "time" port and
        `midi` (each at its frame) on the "in" port; the left output. */
    std::vector<float> run (int n, const std::vector<Position>& positions,
                            const std::vector<std::pair<std::uint32_t, juce::MidiMessage>>& midi = {})
    {
        beginSequence ("in");
        for (const auto& [frame, message] : midi)
        {
            lv2_atom_forge_frame_time (&forge, frame);
            lv2_atom_forge_atom (&forge, (std::uint32_t) message.getRawDataSize(), map (LV2_MIDI__MidiEvent));
            lv2_atom_forge_write (&forge, message.getRawData(), (std::uint32_t) message.getRawDataSize());
        }
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        beginSequence ("time");
        for (const auto& p : positions)
            writePosition (p);
        lv2_atom_forge_pop (&forge, &sequenceFrame);
        auto& out = sequences["out"];
        reinterpret_cast<LV2_Atom*> (out.data())->size = (std::uint32_t) (out.size() * sizeof (out[0]) - sizeof (LV2_Atom));
        std::fill (audio[0].begin(), audio[0].begin() + n, grid::level);
        std::fill (audio[1].begin(), audio[1].begin() + n, grid::level);
        descriptor->run (handle, (std::uint32_t) n);
        return { audio[2].begin(), audio[2].begin() + n };
    }

private:
    /** The ports' indices by symbol, from each bracketed port description of the TTL. */
    void readPorts (const std::string& ttl)
    {
        const std::regex index (R"(lv2:index (\d+))"), symbol (R"re(lv2:symbol "(\w+)")re");
        for (size_t open = ttl.find ('['); open != std::string::npos; open = ttl.find ('[', open + 1))
        {
            const auto block = ttl.substr (open, ttl.find (']', open) - open);
            std::smatch i, s;
            if (std::regex_search (block, i, index) && std::regex_search (block, s, symbol))
                ports[s[1]] = (std::uint32_t) std::stoul (i[1]);
        }
    }
    std::uint32_t port (const std::string& symbol)
    {
        EXPECT_TRUE (ports.count (symbol)) << "no port " << symbol;
        return ports[symbol];
    }

    void restore (const juce::MemoryBlock& state)
    {
        const auto* interface = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        stateText = state.toBase64Encoding().toStdString();
        stateKey = map ((std::string (KORRIN_LV2_URI) + ":StateString").c_str());
        const auto retrieve = [] (LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                  std::uint32_t* flags) -> const void*
        {
            auto& self = *static_cast<Lv2Instance*> (h);
            if (key != self.stateKey)
                return nullptr;
            *size = self.stateText.size();
            *type = self.map (LV2_ATOM__String);
            *flags = 0;
            return self.stateText.c_str();
        };
        const LV2_Feature* none[] = { nullptr };
        EXPECT_EQ (interface->restore (handle, retrieve, this, 0, none), LV2_STATE_SUCCESS);
    }

    void beginSequence (const char* name)
    {
        auto& buffer = sequences[name];
        lv2_atom_forge_init (&forge, &map.feature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (buffer.data()), buffer.size() * sizeof (buffer[0]));
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    }

    /** Appends a position to the sequence begun last. */
    void writePosition (const Position& p)
    {
        lv2_atom_forge_frame_time (&forge, p.frame);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object (&forge, &frame, 0, map (LV2_TIME__Position));
        const auto key = [&] (const char* uri) { lv2_atom_forge_key (&forge, map (uri)); };
        if (p.sample)
            key (LV2_TIME__frame), lv2_atom_forge_long (&forge, *p.sample);
        if (p.speed)
            key (LV2_TIME__speed), lv2_atom_forge_float (&forge, *p.speed);
        if (p.bar)
            key (LV2_TIME__bar), lv2_atom_forge_long (&forge, *p.bar);
        if (p.barBeat)
            key (LV2_TIME__barBeat), lv2_atom_forge_float (&forge, *p.barBeat);
        if (p.beatUnit)
            key (LV2_TIME__beatUnit), lv2_atom_forge_int (&forge, *p.beatUnit);
        if (p.beatsPerBar)
            key (LV2_TIME__beatsPerBar), lv2_atom_forge_float (&forge, *p.beatsPerBar);
        if (p.bpm)
            key (LV2_TIME__beatsPerMinute), lv2_atom_forge_float (&forge, *p.bpm);
        lv2_atom_forge_pop (&forge, &frame);
    }

    UridMap map;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::map<std::string, std::uint32_t> ports;
    std::int32_t maxBlockLength = maxBlock;
    std::array<LV2_Options_Option, 2> options{};
    LV2_Feature mapFeature{}, boundedFeature{}, optionsFeature{};
    std::array<std::vector<float>, 4> audio;
    std::map<std::string, std::vector<std::uint64_t>> sequences{ { "in", std::vector<std::uint64_t> (1024) },
                                                                 { "time", std::vector<std::uint64_t> (1024) },
                                                                 { "out", std::vector<std::uint64_t> (4096) } };
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame sequenceFrame{};
    std::string stateText;
    LV2_URID stateKey = 0;
};

/** A transport's blocks: each block's length and the positions it sends. */
struct Transport
{
    std::vector<int> blocks;
    std::map<int, std::vector<Position>> sent; // by block
    double rate = defaultRate;
};

/** The samples where the plug-in's events start and end: where its output leaves and
    rejoins that of an instance without events. */
std::vector<std::int64_t> eventEdges (const Transport& t)
{
    Lv2Instance wet (grid::state (0.6f, {}), t.rate), dry (grid::state (0.0f, {}), t.rate);
    std::vector<float> wetOut, dryOut;
    for (size_t b = 0; b < t.blocks.size(); ++b)
    {
        const auto it = t.sent.find ((int) b);
        const auto& positions = it != t.sent.end() ? it->second : std::vector<Position>{};
        const auto w = wet.run (t.blocks[b], positions), d = dry.run (t.blocks[b], positions);
        for (const auto x : w)
            EXPECT_TRUE (std::isfinite (x));
        wetOut.insert (wetOut.end(), w.begin(), w.end());
        dryOut.insert (dryOut.end(), d.begin(), d.end());
    }
    return grid::eventEdges (wetOut, dryOut);
}

Position ardourStart (std::int64_t sample, double bpm, std::int64_t bar, float barBeat, int beatsPerBar = 4, int beatUnit = 4)
{
    Position p;
    p.sample = sample;
    p.speed = 1.0f;
    p.bpm = (float) bpm;
    p.bar = bar;
    p.barBeat = barBeat;
    p.beatsPerBar = (float) beatsPerBar;
    p.beatUnit = beatUnit;
    return p;
}

/** The edges not on a line `spacing` samples apart, counted from `origin`. */
int offTheLines (const std::vector<std::int64_t>& edges, double origin, double spacing)
{
    int off = 0;
    for (const auto e : edges)
    {
        const auto k = std::round (((double) e - origin) / spacing);
        off += std::abs ((double) e - (origin + k * spacing)) > 0.5;
    }
    return off;
}
} // namespace

TEST (Lv2Time, AProgramChangePicksAPatternAtTheNextBar)
{
    // Pattern 1 hits every fourth sixteenth, pattern 2 every second (CRUSH); program 1 in
    // bar 1 picks pattern 2, which plays from bar 2, to the sample.
    constexpr int sixteenth = 6000, block = 512, length = 32 * sixteenth;
    const auto stateWith = [] (bool pattern)
    {
        const auto p = std::make_unique<VexiloProcessor>();
        p->setPluginParameter (korrin::slot::amount, 0.5f);
        p->setPattern (0, *korrin::readPattern ("lane=C...").pattern);
        p->setPattern (1, *korrin::readPattern ("lane=C.C.").pattern);
        p->choosePattern (0);
        p->setPluginParameter (korrin::slot::pattern, pattern ? 1.0f : 0.0f);
        juce::MemoryBlock blob;
        p->getStateInformation (blob);
        return blob;
    };
    Lv2Instance wet (stateWith (true), defaultRate), dry (stateWith (false), defaultRate);
    const auto pickAt = 11 * sixteenth + 100;
    std::vector<float> wetOut, dryOut;
    for (int start = 0; start < length; start += block)
    {
        const auto positions = start == 0 ? std::vector<Position>{ ardourStart (0, 120.0, 0, 0.0f) } : std::vector<Position>{};
        std::vector<std::pair<std::uint32_t, juce::MidiMessage>> midi;
        if (pickAt >= start && pickAt < start + block)
            midi.push_back ({ (std::uint32_t) (pickAt - start), juce::MidiMessage::programChange (1, 1) });
        const auto w = wet.run (block, positions, midi), d = dry.run (block, positions, midi);
        wetOut.insert (wetOut.end(), w.begin(), w.end());
        dryOut.insert (dryOut.end(), d.begin(), d.end());
    }
    std::vector<std::int64_t> expected;
    for (int k = 0; k < 32; ++k)
        if (k % (k < 16 ? 4 : 2) == 0)
            expected.insert (expected.end(), { (std::int64_t) k * sixteenth, (std::int64_t) (k + 1) * sixteenth });
    EXPECT_EQ (grid::eventEdges (wetOut, dryOut), expected);
}

TEST (Lv2Time, PositionsFromTheBarAndBeatSentOnlyOnChangesPlaceEventsOnTheLines)
{
    const struct
    {
        const char* what;
        std::vector<int> blocks;
        std::vector<Position> first; // sent in the first block
        double origin, spacing;      // where the host's lines fall in the test's samples
    } cases[] = {
        // 120 BPM in 4/4 from bar 3, beat 1.5 (quarter 9.5, on a line): lines every 6000
        // samples.
        { "4/4", std::vector<int> (1200, 512), { ardourStart (456000, 120.0, 2, 1.5f) }, 0.0, 6000.0 },
        // Blocks of odd sizes, 100 BPM, from quarter 2.1: the next line, quarter 2.25, is
        // 0.15 × 28800 samples on.
        { "odd blocks", std::vector<int> (1000, 777), { ardourStart (0, 100.0, 0, 2.1f) }, 4320.0, 7200.0 },
        // 7/8: a bar is 3.5 quarter notes; bar 1, eighth 1 is quarter 4.
        { "7/8", std::vector<int> (1200, 512), { ardourStart (0, 120.0, 1, 1.0f, 7, 8) }, 0.0, 6000.0 },
        // The position sent 100 samples into the block: it is the position of that sample.
        { "sent within the block",
          std::vector<int> (1200, 512),
          { []
            {
                auto p = ardourStart (100, 120.0, 0, 0.0f);
                p.frame = 100;
                return p;
            }() },
          100.0,
          6000.0 },
        // Two positions in the first block: the later one holds.
        { "two in a block",
          std::vector<int> (1200, 512),
          { ardourStart (0, 90.0, 5, 0.3f),
            []
            {
                auto p = ardourStart (200, 120.0, 0, 0.0f);
                p.frame = 200;
                return p;
            }() },
          200.0,
          6000.0 },
    };
    for (const auto& c : cases)
    {
        Transport t{ c.blocks, { { 0, c.first } } };
        const auto edges = eventEdges (t);
        // About a hundred lines, each with a chance of AMOUNT: the instances draw from seeds
        // of their own, so the count varies, but never this far.
        EXPECT_GE (edges.size(), 10u) << c.what;
        EXPECT_EQ (offTheLines (edges, c.origin, c.spacing), 0) << c.what << ": " << edges.size() << " edges";
    }
}

// The same at the tempos, rates and block sizes musicians use: a position sent once, 17
// samples into the first block (the wrapper moves it back to the block's start with the
// tempo and the rate), says quarter note 0 is there; the lines follow at
// round (k × 15 / BPM × rate) from it, however the sixteenths fall across the blocks.
TEST (Lv2Time, TheLinesHoldAtEveryTempoRateAndBlockSize)
{
    const int blockSizes[] = { 64, 777, 4096 };
    int cell = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const double bpm : { 40.0, 90.0, 174.0, 300.0 })
        {
            // Single samples once per rate (at 300 BPM, the shortest run), the others in turn.
            const auto block = bpm == 300.0 ? 1 : blockSizes[cell++ % 3];
            const auto spacing = 15.0 / bpm * rate;
            const auto length = (int) (32.0 * spacing);
            const auto sentAt = block > 17 ? 17 : 0;
            auto start = ardourStart (sentAt, bpm, 0, 0.0f);
            start.frame = (std::uint32_t) sentAt;
            Transport t{ std::vector<int> ((size_t) (length / block), block), { { 0, { start } } }, rate };
            const auto edges = eventEdges (t);
            const auto what = testing::Message() << rate << " Hz, " << bpm << " BPM, blocks of " << block;
            EXPECT_GE (edges.size(), 4u) << what;
            EXPECT_EQ (offTheLines (edges, sentAt, spacing), 0) << what << ": " << edges.size() << " edges";
        }
}

TEST (Lv2Time, PositionsWithoutSoundTimeLeaveFreeTimingAndFiniteOutput)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Position> bad;
    auto p = ardourStart (0, 120.0, 0, 0.0f);
    p.beatsPerBar.reset(); // a bar and beat without a meter
    p.beatUnit.reset();
    bad.push_back (p);
    p = ardourStart (0, 120.0, 0, 0.0f, 0, 0); // a meter of 0/0
    bad.push_back (p);
    for (auto tempo : { 0.0f, 1e-3f, 1e9f, nan })
        bad.push_back (ardourStart (0, tempo, 0, 0.0f));
    p = ardourStart (0, 120.0, 0, nan);
    bad.push_back (p);
    p = ardourStart (0, 120.0, 0, 0.0f);
    p.speed = nan;
    bad.push_back (p);

    for (size_t i = 0; i < bad.size(); ++i)
    {
        // The auto-trigger runs free: events still come, at its own rate, off the grid. Its
        // draws follow a generator seeded afresh with each instance: 26 s of it (about 15
        // events expected at each position) leave one without any in about a million runs;
        // 8.5 s left one in about twenty.
        Transport t{ std::vector<int> (2400, 512), { { 0, { bad[i] } } } };
        EXPECT_GE (eventEdges (t).size(), 2u) << "position " << i;
    }

    // A stop between two positions, and a jump of an hour.
    auto start = ardourStart (0, 120.0, 0, 0.0f);
    auto stop = start;
    stop.speed = 0.0f;
    auto hour = ardourStart (172800000, 120.0, 1800, 0.0f);
    Transport t{ std::vector<int> (300, 512), { { 0, { start } }, { 100, { stop } }, { 150, { hour } } } };
    const auto edges = eventEdges (t);
    EXPECT_GE (edges.size(), 4u);
}

// jalv, the LV2 reference host, on JACK's dummy driver with JACK's transport at a tempo: the
// recording starts anywhere on the timeline, so every event edge must fall on one grid of the
// tempo's sixteenths, wherever that grid starts.
TEST (Lv2Time, InJalvEventsFallOnOneGridOfTheTransportsTempo)
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korrin-jalv-test");
    work.deleteRecursively();
    ASSERT_TRUE (work.createDirectory());
    for (const double bpm : { 120.0, 100.0 })
    {
        const auto constant = grid::writeConstant (work, defaultRate);
        const auto state = work.getChildFile ("state");
        state.createDirectory();
        const juce::String uri (KORRIN_LV2_URI);
        state.getChildFile ("manifest.ttl")
            .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "<state.ttl> a pset:Preset ; lv2:appliesTo <" +
                              uri + "> ; rdfs:seeAlso <state.ttl> .\n");
        state.getChildFile ("state.ttl")
            .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "<> a pset:Preset ; lv2:appliesTo <" +
                              uri +
                              "> ;\n"
                              "  state:state [ <" +
                              uri + ":StateString> \"" + grid::state (0.6f, constant).toBase64Encoding() + "\" ] .\n");

        const auto recording = work.getChildFile ("jalv.f32");
        recording.deleteFile();
        const auto seconds = 8;
        const auto command = juce::String ("'") + KORRIN_JALV_SCRIPT + "' '" + KORRIN_JACK_TAKE + "' '" + KORRIN_LV2_BUNDLE +
                             "' '" + state.getFullPathName() + "' " + juce::String (bpm) + " " + juce::String (seconds) + " '" +
                             recording.getFullPathName() + "'";
        ASSERT_EQ (std::system (command.toRawUTF8()), 0) << work.getChildFile ("jalv-run.log").loadFileAsString();

        juce::MemoryBlock floats;
        ASSERT_TRUE (recording.loadFileAsData (floats));
        ASSERT_EQ (floats.getSize(), (size_t) seconds * 48000 * sizeof (float));
        juce::AudioBuffer<float> audio (1, seconds * 48000);
        floats.copyTo (audio.getWritePointer (0), 0, floats.getSize());
        auto edges = grid::eventEdges (audio, grid::quietOutput (defaultRate, constant), 1e-4f);
        if (!edges.empty() && edges.front() == 0)
            edges.erase (edges.begin()); // the recording began during an event
        const auto spacing = (std::int64_t) std::llround (15.0 / bpm * defaultRate);
        int off = 0;
        for (const auto e : edges)
            off += (e - edges.front()) % spacing != 0;
        EXPECT_GE (edges.size(), 10u) << bpm << " BPM";
        EXPECT_EQ (off, 0) << bpm << " BPM: " << edges.size() << " edges";
    }
}
