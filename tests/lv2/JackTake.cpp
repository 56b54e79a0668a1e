// Rolls JACK's transport at a tempo, as its timebase master, and records one output port, all
// while the server freewheels: the server then waits for every client in every cycle, so however
// busy the machine, no client misses one and the recording is one timeline. The transport only
// rolls while the server freewheels, so what happens before (a client late in real time) does
// not reach the recording. Writes the samples as raw 32-bit floats. With a BPM of 0 it leaves
// JACK's transport alone and records from the first freewheeling cycle (a client that keeps
// time of its own, as the Standalone does).
//   korrin_jack_take PORT BPM SECONDS OUT.f32
#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int beatsPerBar = 4;
constexpr double ticksPerBeat = 1920.0;

struct Take
{
    jack_client_t* client = nullptr;
    jack_port_t* input = nullptr;
    double bpm = 120.0;
    jack_nframes_t settle = 0; // frames the transport rolls before the recording starts
    std::vector<float> samples;
    std::size_t taken = 0;
    std::atomic<bool> freewheeling{ false }, rolling{ false }, done{ false };
    std::atomic<int> xruns{ 0 };
};

int process (jack_nframes_t numFrames, void* arg)
{
    auto& take = *static_cast<Take*> (arg);
    jack_position_t position;
    const auto rolling = jack_transport_query (take.client, &position) == JackTransportRolling;
    if (!take.freewheeling || (take.bpm > 0.0 && !rolling))
        return 0;
    take.rolling = true;
    const auto* in = static_cast<const float*> (jack_port_get_buffer (take.input, numFrames));
    for (jack_nframes_t i = 0; i < numFrames && take.taken < take.samples.size(); ++i)
        if (position.frame + i >= take.settle)
            take.samples[take.taken++] = in[i];
    take.done = take.taken == take.samples.size();
    return 0;
}

// Bars, beats and ticks of the frame, as a timebase master gives them (LV2 hosts send them on).
void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* arg)
{
    const auto bpm = static_cast<Take*> (arg)->bpm;
    const auto ticks = (std::int64_t) ((double) position->frame / position->frame_rate * bpm / 60.0 * ticksPerBeat);
    const auto beats = ticks / (std::int64_t) ticksPerBeat;
    position->valid = JackPositionBBT;
    position->bar = (int32_t) (beats / beatsPerBar) + 1;
    position->beat = (int32_t) (beats % beatsPerBar) + 1;
    position->tick = (int32_t) (ticks % (std::int64_t) ticksPerBeat);
    position->bar_start_tick = (double) (position->bar - 1) * beatsPerBar * ticksPerBeat;
    position->beats_per_bar = beatsPerBar;
    position->beat_type = 4;
    position->ticks_per_beat = ticksPerBeat;
    position->beats_per_minute = bpm;
}

void freewheel (int starting, void* arg)
{
    static_cast<Take*> (arg)->freewheeling = starting != 0;
}

int xrun (void* arg)
{
    auto& take = *static_cast<Take*> (arg);
    if (take.rolling)
        ++take.xruns;
    return 0;
}

template <typename Ready> bool waitFor (Ready ready, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return true;
}

int fail (const char* what)
{
    std::fprintf (stderr, "korrin_jack_take: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
        return fail ("usage: korrin_jack_take PORT BPM SECONDS OUT.f32");
    Take take;
    take.bpm = std::atof (argv[2]);
    const auto seconds = std::atof (argv[3]);
    if (!(take.bpm >= 0.0) || !(seconds > 0.0))
        return fail ("the tempo must be positive or 0, the length positive");

    take.client = jack_client_open ("korrin-take", JackNoStartServer, nullptr);
    if (take.client == nullptr)
        return fail ("no JACK server");
    const auto rate = jack_get_sample_rate (take.client);
    const auto ownTime = take.bpm == 0.0;
    take.settle = ownTime ? 0 : rate;
    take.samples.resize ((std::size_t) (seconds * rate));
    take.input = jack_port_register (take.client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (take.client, process, &take);
    jack_set_freewheel_callback (take.client, freewheel, &take);
    jack_set_xrun_callback (take.client, xrun, &take);
    if (take.input == nullptr)
        return fail ("cannot register a port");
    if (!ownTime && jack_set_timebase_callback (take.client, 0, timebase, &take) != 0)
        return fail ("cannot become the timebase master");
    if (jack_activate (take.client) != 0)
        return fail ("cannot start the client");
    if (!ownTime)
    {
        jack_transport_stop (take.client);
        jack_transport_locate (take.client, 0);
    }
    // A client registers its ports before it is active, and one that is still starting would
    // stall the freewheeling server; the server connects only active clients' ports.
    if (!waitFor ([&] { return jack_connect (take.client, argv[1], jack_port_name (take.input)) == 0; },
                  std::chrono::seconds (20)))
        return fail ("cannot connect the port");

    jack_set_freewheel (take.client, 1);
    if (!waitFor ([&] { return take.freewheeling.load(); }, std::chrono::seconds (10)))
        return fail ("the server does not freewheel");
    if (!ownTime)
        jack_transport_start (take.client);
    const auto recorded = waitFor ([&] { return take.done.load(); }, std::chrono::seconds (120));
    jack_set_freewheel (take.client, 0);
    jack_client_close (take.client);
    if (!recorded)
        return fail ("the recording did not finish");
    if (take.xruns > 0)
        return fail ("a client missed a cycle while the transport rolled");

    std::ofstream out (argv[4], std::ios::binary);
    out.write (reinterpret_cast<const char*> (take.samples.data()), (std::streamsize) (take.samples.size() * sizeof (float)));
    return out ? 0 : fail ("cannot write the recording");
}
