#include "RenderOptions.h"

#include "ParameterTable.h"

namespace korrin::render
{
namespace
{
const char* const divisionNames[] = { "1/2", "1/4", "1/8", "/16", "/32" };

bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();
    if (t.isEmpty() || !t.containsOnly ("0123456789+-.eE"))
        return false;
    char* end = nullptr;
    value = std::strtod (t.toRawUTF8(), &end);
    return end != nullptr && *end == '\0' && std::isfinite (value);
}

/** "ID=VALUE" into a slot and value; "filter" and "autotrigger" name the two switches' slots. */
bool parseAssignment (const juce::String& assignment, int& slotIndex, float& value, juce::String& error)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    slotIndex = findSlotById (id.toRawUTF8());
    if (!assignment.contains ("=") || slotIndex < 0)
    {
        error = "Unknown parameter: " + id;
        return false;
    }
    double number = 0.0;
    if (slotIndex == slot::mode && engineFromText (text) >= 0)
        number = engineFromText (text);
    else if (!parseNumber (text, number))
    {
        error = "Not a number for " + id + ": " + text;
        return false;
    }
    value = (float) number;
    return true;
}

bool parseInteger (const juce::String& text, juce::int64& value)
{
    double d = 0.0;
    if (!parseNumber (text, d) || d != std::floor (d))
        return false;
    value = (juce::int64) d;
    return true;
}
} // namespace

int engineFromText (const juce::String& text)
{
    for (int i = 0; i < 6; ++i)
        if (text.equalsIgnoreCase (korrin::engineNames[(size_t) i]))
            return i;
    juce::int64 n = -1;
    if (parseInteger (text, n) && n >= 0 && n <= 5)
        return (int) n;
    return -1;
}

juce::String usage()
{
    return R"(korrin-render: runs audio through the Korrin Drift effect offline.

Usage:
  korrin-render IN.wav OUT.wav [options]
  korrin-render --demo OUT.wav [options]     built-in 120 BPM drum-and-bass loop as input

Options:
  --set ID=VALUE     set a parameter by its ID, e.g. --set amount=0.8 --set mode=GATER
                     (mode also takes STUTTER, CRUSH, MODULATOR, GATER, STRETCHER, SCATTER)
  --at T:ID=VALUE    set a parameter from T seconds on, e.g. --at 2:mode=GATER
                     ("filter=1" switches the FILTER button on, "autotrigger=1" lets
                     amount and rate start events on their own; in --set and --at)
  --preset NAME      start from a factory preset, e.g. --preset "Beat Loop"
                     (--set and --at apply on top of it)
  --list-presets     the factory presets, with what each does and sets
  --preset-demos DIR the demo loop through every preset: DIR/NAME.wav and DIR/presets.png
  --state FILE       apply a saved state blob, or its XML, e.g. --state preset.xml
  --notes T1,T2,...  note-ons at these times in seconds, e.g. --notes 0,0.5,1.25
  --midi FILE.mid    note-ons and controllers 1, 7 and 74 from a MIDI file
  --latch ENGINE     hold ENGINE's event as its lit button does, e.g. --latch STRETCHER
  --freeze           switch freeze on
  --tempo BPM        host tempo, e.g. --tempo 128
  --sync DIVISION    tempo-synced rate: 1/2, 1/4, 1/8, /16 or /32 (needs --tempo)
  --sample FILE      loop an audio file into the input, e.g. --sample loop.flac
  --block N          block size in samples (default 512), e.g. --block 64
  --tail SECONDS     silence appended so delays ring out, e.g. --tail 2
  --seed N           seed for the random draws, for reproducible renders
  --png FILE         picture of input and output waveforms and the output spectrogram
  --float            write 32-bit float WAV (default 24-bit)
  --quiet            no progress bar and no summary
  --help             this text

Example:
  korrin-render --demo out/demo.wav --tempo 120 --notes 0,0.5,1 --set gmix=0.3 --png out/demo.png
)";
}

std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = [&] (juce::String& value)
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        juce::String value;

        if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--demo")
            o.demo = true;
        else if (arg == "--freeze")
            o.freeze = true;
        else if (arg == "--quiet")
            o.quiet = true;
        else if (arg == "--float")
            o.floatOutput = true;
        else if (arg == "--list-presets")
            o.listPresets = true;
        else if (arg == "--preset-demos")
        {
            if (!needsValue (value))
                return {};
            o.presetDemos = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (arg == "--preset")
        {
            if (!needsValue (value))
                return {};
            o.preset = value;
        }
        else if (arg == "--set")
        {
            if (!needsValue (value))
                return {};
            int slotIndex = -1;
            float number = 0.0f;
            if (!parseAssignment (value, slotIndex, number, error))
                return {};
            o.parameters.emplace_back (slotIndex, number);
        }
        else if (arg == "--at")
        {
            if (!needsValue (value))
                return {};
            double seconds = 0.0;
            int slotIndex = -1;
            float number = 0.0f;
            if (!value.contains (":") || !parseNumber (value.upToFirstOccurrenceOf (":", false, false), seconds) || seconds < 0.0)
            {
                error = "Not a time for --at: " + value + " (use SECONDS:ID=VALUE)";
                return {};
            }
            if (!parseAssignment (value.fromFirstOccurrenceOf (":", false, false), slotIndex, number, error))
                return {};
            o.timedParameters.push_back ({ seconds, slotIndex, number });
        }
        else if (arg == "--state" || arg == "--midi" || arg == "--sample" || arg == "--png")
        {
            if (!needsValue (value))
                return {};
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            if (arg == "--state")
                o.stateFile = file;
            else if (arg == "--midi")
                o.midiFile = file;
            else if (arg == "--sample")
                o.sampleFile = file;
            else
                o.picture = file;
        }
        else if (arg == "--notes")
        {
            if (!needsValue (value))
                return {};
            for (const auto& t : juce::StringArray::fromTokens (value, ",", ""))
            {
                double seconds = 0.0;
                if (!parseNumber (t, seconds) || seconds < 0.0)
                {
                    error = "Not a note time: " + t;
                    return {};
                }
                o.noteTimes.push_back (seconds);
            }
        }
        else if (arg == "--latch")
        {
            if (!needsValue (value))
                return {};
            o.latchEngine = engineFromText (value);
            if (o.latchEngine < 0)
            {
                error = "Unknown engine: " + value;
                return {};
            }
        }
        else if (arg == "--tempo")
        {
            if (!needsValue (value))
                return {};
            if (!parseNumber (value, o.tempo) || o.tempo <= 0.0 || o.tempo > 999.0)
            {
                error = "Not a tempo: " + value;
                return {};
            }
        }
        else if (arg == "--sync")
        {
            if (!needsValue (value))
                return {};
            for (int d = 0; d < 5; ++d)
                if (value == divisionNames[d])
                    o.syncIndex = d;
            if (o.syncIndex < 0)
            {
                error = "Unknown division: " + value + " (use 1/2, 1/4, 1/8, /16 or /32)";
                return {};
            }
        }
        else if (arg == "--block" || arg == "--seed")
        {
            if (!needsValue (value))
                return {};
            juce::int64 n = 0;
            if (!parseInteger (value, n) || (arg == "--block" && (n < 1 || n > 65536)))
            {
                error = "Not a valid " + arg.substring (2) + ": " + value;
                return {};
            }
            if (arg == "--block")
                o.blockSize = (int) n;
            else
                o.seed = n;
        }
        else if (arg == "--tail")
        {
            if (!needsValue (value))
                return {};
            if (!parseNumber (value, o.tailSeconds) || o.tailSeconds < 0.0 || o.tailSeconds > 3600.0)
            {
                error = "Not a tail length: " + value;
                return {};
            }
        }
        else if (arg.startsWith ("--"))
        {
            error = "Unknown option: " + arg;
            return {};
        }
        else
            positional.add (arg);
    }

    if (o.help || o.listPresets || o.presetDemos)
        return o;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (positional.size() != (o.demo ? 1 : 2))
    {
        error = o.demo ? "Give one output file after --demo" : "Give an input and an output file (see --help)";
        return {};
    }
    if (!o.demo)
        o.input = cwd.getChildFile (positional[0]);
    o.output = cwd.getChildFile (positional[o.demo ? 0 : 1]);
    if (o.syncIndex >= 0 && o.tempo <= 0.0)
    {
        error = "--sync needs --tempo";
        return {};
    }
    return o;
}

} // namespace korrin::render
