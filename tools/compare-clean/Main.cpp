// Tones through CLASSIC, CLEAN and the pitch shifters a user might pick instead (Rubber Band's
// two engines and sox's pitch): the largest alias or image each leaves, and the CPU time each
// takes for 60 s of stereo; then every stage on, CLEAN against CLASSIC; and a picture of a
// sine sweep shifted up a fifth both ways. Run by scripts/compare-clean.sh, by hand:
//   korrin-compare-clean RENDERER WORKDIR README.md PICTURE.png
#include "support/Spectrum.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// Two rates, because the highest tones treat them differently: 15 kHz up 7 semitones is 22475 Hz,
// above Nyquist at 44.1 kHz (22050) and below it at 48 kHz (24000).
const std::vector<double> rates{ 44100.0, 48000.0 };
const std::vector<double> tones{ 1000.0, 5000.0, 9000.0, 15000.0 };
// In the order of the columns of the table in main, whose header is written out by hand: change
// both together.
const std::vector<int> pitches{ -12, -7, -5, 5, 7, 12 };

/** The CPU time (user and system) of a command run to its end, or a negative time when it
    fails: measured by the kernel for that child alone. */
double cpuSecondsOf (const std::vector<std::string>& command)
{
    // Points into the strings of command without copying them, so command must stay alive until
    // the child has started. The null pointer below ends the list for execvp.
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    const auto child = fork();
    if (child == 0)
    {
        // Runs in the child alone and silences the tool. _exit ends it without running the exit
        // handlers and static destructors copied from the parent.
        if (freopen ("/dev/null", "w", stdout) == nullptr || freopen ("/dev/null", "w", stderr) == nullptr)
            _exit (126);
        // Looks up a bare name such as sox in PATH. It returns only on failure, so 127 tells the
        // parent that the command couldn't be started.
        execvp (argv[0], argv.data());
        _exit (127);
    }
    int status = 0;
    rusage usage{};
    // The order matters: after a failed fork, wait4 on -1 would wait for whichever child there is.
    // A child ended by a signal or with a code other than 0 counts as failed too.
    if (child < 0 || wait4 (child, &status, 0, &usage) != child || !WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** The best of `runs` timings (the least disturbed by whatever else the machine does). */
double bestCpuSecondsOf (const std::vector<std::string>& command, int runs)
{
    auto best = 1.0e9;
    for (int i = 0; i < runs; ++i)
    {
        const auto t = cpuSecondsOf (command);
        if (t < 0.0)
            return -1.0;
        best = std::min (best, t);
    }
    return best;
}

// Writes stereo with 32 bits a sample. The number of samples comes from left, so right must be at
// least as long.
void writeWav (const juce::File& file, const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    // A FileOutputStream on an existing file carries on at its end, so the old file has to go
    // first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream, and its destructor completes the header and closes the file. So
    // the file is whole once this function returns, before a child process opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    const float* channels[] = { left.data(), right.data() };
    writer->writeFromFloatArrays (channels, 2, (int) left.size());
}

// Empty when the file can't be opened as audio; worstSpur and paintSpectrogram both meet that case
// with their length checks.
std::vector<float> readLeft (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

std::vector<float> sine (double hz, double rate, double seconds)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = (float) (0.5 * std::sin (2.0 * pi * hz * (double) n / rate));
    return x;
}

/** A pitch shifter under test: the command that shifts IN to OUT by `semitones`. */
struct Shifter
{
    std::string name;
    // Builds the argument list and runs nothing; the caller passes it to cpuSecondsOf for the
    // spurs or to bestCpuSecondsOf for the timings.
    std::function<std::vector<std::string> (const std::string& in, const std::string& out, int semitones)> command;
};

std::vector<Shifter> shifters (const std::string& renderer)
{
    // renderer is captured by copy because the functions made here outlive this call. clean stays
    // a bare pointer, which suits the literals passed below but not a temporary string.
    const auto korrin = [renderer] (const char* clean)
    {
        return [renderer, clean] (const std::string& in, const std::string& out, int semitones)
        {
            return std::vector<std::string>{
                renderer,  in,       out, "--set", "pitch=" + std::to_string (semitones), "--set", std::string ("clean=") + clean,
                "--float", "--quiet"
            };
        };
    };
    return {
        { "CLASSIC", korrin ("0") },
        { "CLEAN", korrin ("1") },
        { "Rubber Band (default engine)", [] (const std::string& in, const std::string& out, int s)
          { return std::vector<std::string>{ "rubberband", "-q", "-p", std::to_string (s), in, out }; } },
        { "Rubber Band (--fine)", [] (const std::string& in, const std::string& out, int s)
          { return std::vector<std::string>{ "rubberband", "-q", "--fine", "-p", std::to_string (s), in, out }; } },
        { "sox pitch",
          [] (const std::string& in, const std::string& out, int s) {
              // sox takes its pitch in cents: 7 semitones are 700.
              return std::vector<std::string>{ "sox", in, out, "pitch", std::to_string (s * 100) };
          } },
    };
}

/** The largest alias or image in `out` (from 2 s to 8 s) of `tone` shifted by `semitones`:
    more than 500 Hz from the wanted tone, against it, or against the input tone where the
    wanted one lies above Nyquist. */
double worstSpur (const std::vector<float>& out, double rate, double tone, int semitones, double inputPower)
{
    // Too short or unreadable: 0 dBc, a spur as strong as the tone, so that such a run shows as a
    // bad figure and not a good one.
    if (out.size() < (size_t) (8.0 * rate))
        return 0.0;
    // The first 2 s and whatever follows 8 s are left out, so that the start and end of the sound,
    // which aren't steady, don't count as spurs.
    const std::vector<float> steady (out.begin() + (std::ptrdiff_t) (2.0 * rate), out.begin() + (std::ptrdiff_t) (8.0 * rate));
    const auto s = korrin::test::Spectrum::welch (steady, rate, 15);
    return korrin::test::worstSpurDbc (s, rate, tone * std::exp2 (semitones / 12.0), inputPower, nullptr, 60.0);
}

struct Row
{
    std::map<int, double> worstByPitch;
    double cpuLeast = 1.0e9, cpuMost = 0.0;
};

std::string figure (double v, const char* format)
{
    char text[32];
    std::snprintf (text, sizeof text, format, v);
    return text;
}

/** Every stage on (PITCH +7, the grain delay, the filter with its LFO and envelope, the
    widths, the auto-pan, STRETCHER held) through the renderer, CLEAN against CLASSIC. */
std::string everyStageOn (const std::string& renderer, const std::string& in, const std::string& out)
{
    std::string text;
    for (const auto* grainPitch : { "0", "5" })
    {
        std::vector<std::string> base{ renderer,     in,           out,
                                       "--set",      "pitch=7",    "--set",
                                       "gmix=0.5",   "--set",      std::string ("gpitch=") + grainPitch,
                                       "--set",      "gspray=0.5", "--set",
                                       "filter=1",   "--set",      "mdepth=0.5",
                                       "--set",      "menv=0.5",   "--set",
                                       "pandep=0.7", "--set",      "panrate=3",
                                       "--latch",    "STRETCHER",  "--quiet" };
        auto classic = base, clean = base;
        classic.insert (classic.end(), { "--set", "clean=0" });
        clean.insert (clean.end(), { "--set", "clean=1" });
        // Alternately, so that a change in the machine's load falls on both.
        auto bestClassic = 1.0e9, bestClean = 1.0e9;
        for (int i = 0; i < 7; ++i)
        {
            bestClassic = std::min (bestClassic, cpuSecondsOf (classic));
            bestClean = std::min (bestClean, cpuSecondsOf (clean));
        }
        text += "| every stage on, GRAIN PITCH " + std::string (grainPitch) + " | " + figure (bestClassic, "%.3f") + " s | " +
                figure (bestClean, "%.3f") + " s | " + figure (bestClean / bestClassic, "%.2f") + " |\n";
        std::printf ("every stage on, GRAIN PITCH %s: CLASSIC %.3f s, CLEAN %.3f s (%.2f times)\n", grainPitch, bestClassic,
                     bestClean, bestClean / bestClassic);
    }
    return text;
}

/** A spectrogram of `x` into `area` of `g`: 4096-sample frames, dB from -140 to 0 against
    `reference`, frequency up the side. */
void paintSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& x, double rate, double reference)
{
    const auto frames = area.getWidth();
    // Spreads one frame per pixel column over x: 480000 samples across 600 columns give a hop of
    // 793, so neighbouring frames overlap by about four fifths.
    const auto hop = std::max<size_t> (1, (x.size() - 4096) / (size_t) frames);
    juce::Image column (juce::Image::RGB, 1, area.getHeight(), false);
    for (int f = 0; f < frames; ++f)
    {
        const auto start = (size_t) f * hop;
        // An x shorter than one frame, an empty one included, stops here at the first column and
        // leaves the area as it was.
        if (start + 4096 > x.size())
            break;
        const auto s = korrin::test::Spectrum::welch (
            { x.begin() + (std::ptrdiff_t) start, x.begin() + (std::ptrdiff_t) (start + 4096) }, rate, 12);
        for (int y = 0; y < area.getHeight(); ++y)
        {
            // The middle of the row, with row 0 at the top: 300 rows at 48 kHz are 80 Hz each,
            // from 23960 Hz down to 40 Hz. The search below is given that width too, so that a
            // narrow line between centres shows.
            const auto hz = (rate / 2.0) * (1.0 - (y + 0.5) / area.getHeight());
            const auto power = s.peakNear (hz, rate / 2.0 / area.getHeight());
            // The floor keeps a power of zero out of the logarithm: it gives -300 dB, which the
            // next line limits to the bottom of the scale.
            const auto db = 10.0 * std::log10 (std::max (power / reference, 1.0e-30));
            const auto level = (float) juce::jlimit (0.0, 1.0, (db + 140.0) / 140.0);
            // Hue runs from 0.7, blue, down to 0, red. The square root lifts the faint levels:
            // -105 dB is level 0.25 but gets half the brightness.
            column.setPixelAt (0, y, juce::Colour::fromHSV (0.7f - 0.7f * level, 0.9f, std::sqrt (level), 1.0f));
        }
        g.drawImageAt (column, area.getX() + f, area.getY());
    }
}

void writeSweepPicture (const std::string& renderer, const juce::File& work, const juce::File& picture)
{
    constexpr double rate = 48000.0, seconds = 10.0;
    std::vector<float> sweep ((size_t) (rate * seconds));
    // 20 Hz to 22 kHz in a straight line: an alias runs the other way.
    auto phase = 0.0;
    // The phase is summed step by step because the frequency moves: sin (2 pi hz t) with this hz
    // would climb twice as fast as meant.
    for (size_t n = 0; n < sweep.size(); ++n)
    {
        const auto hz = 20.0 + (22000.0 - 20.0) * (double) n / (double) sweep.size();
        phase += 2.0 * pi * hz / rate;
        sweep[n] = (float) (0.5 * std::sin (phase));
    }
    const auto in = work.getChildFile ("sweep.wav");
    writeWav (in, sweep, sweep, rate);
    // 0 dB is the sweep's own level in a frame as long as the spectrogram's, so both smear it
    // alike. In the middle of the frame, sample 2048 of 480000, the sweep is at 20 + 93.8 = 113.8
    // Hz.
    const auto inputSpectrum = korrin::test::Spectrum::welch (std::vector<float> (sweep.begin(), sweep.begin() + 4096), rate, 12);
    const auto reference = inputSpectrum.peakNear (20.0 + 21980.0 * 2048.0 / (double) sweep.size(), 200.0);

    constexpr int panelWidth = 600, panelHeight = 300, margin = 40;
    juce::Image image (juce::Image::RGB, 2 * panelWidth + 3 * margin, panelHeight + 2 * margin, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1a1d24));
    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    int column = 0;
    for (const auto* clean : { "0", "1" })
    {
        const auto out = work.getChildFile (std::string ("sweep-") + clean + ".wav");
        cpuSecondsOf ({ renderer, in.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "--set", "pitch=7",
                        "--set", std::string ("clean=") + clean, "--float", "--quiet" });
        const juce::Rectangle<int> area (margin + column * (panelWidth + margin), margin, panelWidth, panelHeight);
        paintSpectrogram (g, area, readLeft (out), rate, reference);
        g.setColour (juce::Colours::white);
        g.drawText (juce::String (column == 0 ? "CLASSIC" : "CLEAN") + ": a sweep from 20 Hz to 22 kHz, PITCH +7",
                    area.withY (8).withHeight (24), juce::Justification::centredLeft);
        // The 24 in the positions is Nyquist in kHz, so the labels hold for a rate of 48000 alone:
        // 12k sits 150 pixels up, half the panel.
        for (const auto khz : { 0, 6, 12, 18, 24 })
            g.drawText (juce::String (khz) + "k", area.getX() - margin, area.getBottom() - khz * panelHeight / 24 - 8, margin - 4,
                        16, juce::Justification::centredRight);
        ++column;
    }
    g.drawText ("level against the input: -140 dB (dark blue) to 0 dB (red); time across, 10 s",
                juce::Rectangle<int> (margin, panelHeight + margin + 8, 2 * panelWidth, 24), juce::Justification::centredLeft);
    picture.deleteFile();
    juce::FileOutputStream stream (picture);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    std::printf ("wrote %s\n", picture.getFullPathName().toRawUTF8());
}

/** The README's text between its two markers, replaced by `table`. */
bool writeIntoReadme (const juce::File& readme, const std::string& table)
{
    const auto begin = juce::String ("<!-- clean-comparison:begin -->"), end = juce::String ("<!-- clean-comparison:end -->");
    auto text = readme.loadFileAsString();
    const auto from = text.indexOf (begin), to = text.indexOf (end);
    // A missing end marker gives to = -1, which is less than from, so this refuses a file with one
    // marker as well as one with the two the wrong way round.
    if (from < 0 || to < from)
        return false;
    // Both markers stay, so the next run finds them again. The table ends with a line break, which
    // puts the end marker on its own line.
    text = text.substring (0, from + begin.length()) + "\n" + juce::String (table) + text.substring (to);
    return readme.replaceWithText (text, false, false, "\n"); // the README keeps its own line ends
}
} // namespace

// Measures the spurs, then the CPU times, then draws the picture, and changes the README last, so
// a tool that fails among the spurs leaves the README as it was. Returns 2 for a wrong number of
// arguments.
int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s RENDERER WORKDIR README.md PICTURE.png\n", argv[0]);
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    // A full path, because execvp would look for a bare name in PATH and not in the current
    // directory.
    const std::string renderer = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName().toStdString();
    const auto work = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    work.createDirectory();
    const auto tools = shifters (renderer);
    std::vector<Row> rows (tools.size());

    for (const auto rate : rates)
        for (const auto tone : tones)
        {
            const auto x = sine (tone, rate, 10.0);
            const auto in = work.getChildFile ("tone.wav");
            writeWav (in, x, x, rate);
            const auto inputPower =
                korrin::test::Spectrum::welch ({ x.begin(), x.begin() + (1 << 17) }, rate, 15).peakNear (tone);
            for (size_t t = 0; t < tools.size(); ++t)
                for (const auto p : pitches)
                {
                    const auto out = work.getChildFile ("shifted.wav");
                    // The same name serves each run, so the output of the run before must go: a
                    // tool that wrote nothing would otherwise be measured on it.
                    out.deleteFile();
                    if (cpuSecondsOf (
                            tools[t].command (in.getFullPathName().toStdString(), out.getFullPathName().toStdString(), p)) < 0.0)
                    {
                        std::fprintf (stderr, "%s failed at %d semitones\n", tools[t].name.c_str(), p);
                        return 1;
                    }
                    const auto dbc = worstSpur (readLeft (out), rate, tone, p, inputPower);
                    // Inserts -400, far below real figures, the first time a pitch is seen and
                    // finds the kept value after that. The cell ends as the worst of two rates
                    // times four tones, eight runs.
                    auto& worst = rows[t].worstByPitch.try_emplace (p, -400.0).first->second;
                    worst = std::max (worst, dbc);
                }
            std::printf ("%.1f kHz, %.0f Hz: measured\n", rate / 1000.0, tone);
        }

    // CPU time for 60 s of stereo at 48 kHz, at each pitch (best of three).
    std::vector<float> left ((size_t) (60 * 48000)), right (left.size());
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = (float) (0.3 * std::sin (2.0 * pi * 440.0 * (double) n / 48000.0) +
                           0.2 * std::sin (2.0 * pi * 5100.0 * (double) n / 48000.0));
        right[n] = (float) (0.3 * std::sin (2.0 * pi * 660.0 * (double) n / 48000.0) +
                            0.2 * std::sin (2.0 * pi * 9300.0 * (double) n / 48000.0));
    }
    const auto long60 = work.getChildFile ("sixty.wav"), out60 = work.getChildFile ("sixty-out.wav");
    writeWav (long60, left, right, 48000.0);
    for (size_t t = 0; t < tools.size(); ++t)
        for (const auto p : pitches)
        {
            const auto cpu = bestCpuSecondsOf (
                tools[t].command (long60.getFullPathName().toStdString(), out60.getFullPathName().toStdString(), p), 3);
            rows[t].cpuLeast = std::min (rows[t].cpuLeast, cpu);
            rows[t].cpuMost = std::max (rows[t].cpuMost, cpu);
        }

    std::string table = "| | -12 | -7 | -5 | +5 | +7 | +12 | CPU for 60 s of stereo |\n|---|---|---|---|---|---|---|---|\n";
    for (size_t t = 0; t < tools.size(); ++t)
    {
        table += "| " + tools[t].name + " |";
        for (const auto p : pitches)
            table += " " + figure (rows[t].worstByPitch[p], "%.1f") + " |";
        table += " " + figure (rows[t].cpuLeast, "%.3f") + " to " + figure (rows[t].cpuMost, "%.3f") + " s |\n";
    }
    // The blank line ends the first table in Markdown; without it these lines would become more
    // rows of it.
    table += "\n| 60 s of stereo at 48 kHz through `korrin-render` | CLASSIC | CLEAN | CLEAN / CLASSIC |\n|---|---|---|---|\n";
    table += everyStageOn (renderer, long60.getFullPathName().toStdString(), out60.getFullPathName().toStdString());
    std::printf ("%s", table.c_str());

    writeSweepPicture (renderer, work, juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]));
    if (!writeIntoReadme (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]), table))
    {
        std::fprintf (stderr, "the README has no <!-- clean-comparison:begin --> ... end markers\n");
        return 1;
    }
    return 0;
}
