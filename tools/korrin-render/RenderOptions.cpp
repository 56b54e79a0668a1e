/*
 * Turns the argument list into a filled RenderOptions or a one-line error. One table holds each
 * option's name, value word, help and reader; parseOptions looks an argument up in it, fetches the
 * next argument when the entry names a value, and calls the reader, which stores the result or
 * sets the error. Checks that involve several options wait until all arguments are read, so the
 * options may come in any order. usage() prints the same table, so a new entry is parsed and
 * documented at once. No file is opened here: paths are only resolved.
 */
#include "RenderOptions.h"

#include "BeatLfo.h"
#include "NoteLengthText.h"
#include "ParameterTable.h"
#include "PatternLine.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace korrin::render
{
namespace
{
// readSync matches a division against this list and takes its length from std::size, but its error
// text and the --sync help spell the names out themselves and have to be kept in step.
const char* const divisionNames[] = { "1/2", "1/4", "1/8", "/16", "/32" };

bool parseNumber (const juce::String& text, double& value)
{
    // The character filter keeps out words and forms strtod would otherwise accept, such as "inf",
    // "nan" and "0x10".
    const auto t = text.trim();
    if (t.isEmpty() || !t.containsOnly ("0123456789+-.eE"))
        return false;
    char* end = nullptr;
    // The end pointer must reach the terminator, so leftovers fail: "1.5e" stops at the "e" and
    // "1-2" at the minus. "1e999" uses up its text but overflows to infinity, which isfinite turns
    // down. `value` is written even when the result is false, so callers must not use it then.
    value = std::strtod (t.toRawUTF8(), &end);
    return end != nullptr && *end == '\0' && std::isfinite (value);
}

/** "ID=VALUE" into a slot and value; "filter" and "autotrigger" name the two switches' slots. */
bool parseAssignment (const juce::String& assignment, int& slotIndex, float& value, juce::String& error)
{
    // Without a "=" this yields the whole text, so a bare "amount" would still find its slot; the
    // contains check below is what rejects it.
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    slotIndex = findSlotById (id.toRawUTF8());
    if (!assignment.contains ("=") || slotIndex < 0)
    {
        error = "Unknown parameter: " + id;
        return false;
    }
    double number = 0.0;
    const auto noteLength = slotIndex == slot::lfoSync || slotIndex == slot::panSync;
    // Words are tried before numbers: "mode=GATER" becomes the engine's index, while a mode text
    // engineFromText does not know goes on to the plain number branch. The two note-length slots
    // never reach that branch, since whatever choiceFromText refuses is an error.
    if (slotIndex == slot::mode && engineFromText (text) >= 0)
        number = engineFromText (text);
    else if (noteLength && korrin::BeatLfo::choiceFromText (text.toStdString()) >= 0)
        number = korrin::BeatLfo::choiceFromText (text.toStdString());
    else if (noteLength)
    {
        error = "Not a note length for " + id + ": " + text +
                " (use off, or 4/1, 2/1, 1/1, 1/2, 1/4, 1/8, /16 or /32, "
                "each also with T or D)";
        return false;
    }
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
    // Works on the value and not on the spelling: "64.0" and "1e3" pass as 64 and 1000, while
    // "64.5" differs from its floor and fails.
    if (!parseNumber (text, d) || d != std::floor (d))
        return false;
    value = (juce::int64) d;
    return true;
}
} // namespace

int engineFromText (const juce::String& text)
{
    // Names go first and are compared without trimming; the number form below is trimmed by
    // parseNumber.
    for (int i = 0; i < korrin::numEngines; ++i)
        if (text.equalsIgnoreCase (korrin::engineNames[(size_t) i]))
            return i;
    juce::int64 n = -1;
    // The upper limit is a literal apart from numEngines, so a change in the number of engines has
    // to reach this line too. The text is judged by its value, so "3.0" gives 3 as "3" does.
    if (parseInteger (text, n) && n >= 0 && n <= 5)
        return (int) n;
    return -1;
}

namespace
{
// Takes a pointer to the member so that one function serves every switch in the table. It returns
// true because a switch has no value that could be wrong, which lets each entry be a single return
// expression.
bool setFlag (bool RenderOptions::*flag, RenderOptions& o)
{
    o.*flag = true;
    return true;
}

juce::File fromWorkingDirectory (const juce::String& path)
{
    // getChildFile returns an absolute path as it is and resolves only a relative one, so both
    // kinds may be given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Parses into locals first, so nothing is appended on failure. Repeats of one ID are all kept, in
// the order given.
bool readSet (RenderOptions& o, const juce::String& value, juce::String& error)
{
    int slotIndex = -1;
    float number = 0.0f;
    if (!parseAssignment (value, slotIndex, number, error))
        return false;
    o.parameters.emplace_back (slotIndex, number);
    return true;
}

bool readAt (RenderOptions& o, const juce::String& value, juce::String& error)
{
    double seconds = 0.0;
    int slotIndex = -1;
    float number = 0.0f;
    // The colon has to be checked by itself: without one, upToFirstOccurrenceOf returns the whole
    // text and "2" would pass as a time. "2:mode=GATER" splits into 2.0 seconds and the assignment
    // "mode=GATER". Entries are stored in command-line order, not sorted by time.
    if (!value.contains (":") || !parseNumber (value.upToFirstOccurrenceOf (":", false, false), seconds) || seconds < 0.0)
    {
        error = "Not a time for --at: " + value + " (use SECONDS:ID=VALUE)";
        return false;
    }
    if (!parseAssignment (value.fromFirstOccurrenceOf (":", false, false), slotIndex, number, error))
        return false;
    o.timedParameters.push_back ({ seconds, slotIndex, number });
    return true;
}

bool readNotes (RenderOptions& o, const juce::String& value, juce::String& error)
{
    // An empty token, as in "0,,1", fails in parseNumber, but an entirely empty value has no
    // tokens and adds no notes. A second --notes adds to the first, and the times are not sorted
    // here.
    for (const auto& t : juce::StringArray::fromTokens (value, ",", ""))
    {
        double seconds = 0.0;
        if (!parseNumber (t, seconds) || seconds < 0.0)
        {
            error = "Not a note time: " + t;
            return false;
        }
        o.noteTimes.push_back (seconds);
    }
    return true;
}

bool readLatch (RenderOptions& o, const juce::String& value, juce::String& error)
{
    // -1 is both the field's default for no latch and engineFromText's answer for an unknown name,
    // so a failed lookup leaves nothing that could pass for an engine.
    o.latchEngine = engineFromText (value);
    if (o.latchEngine < 0)
        error = "Unknown engine: " + value;
    return o.latchEngine >= 0;
}

bool readTempo (RenderOptions& o, const juce::String& value, juce::String& error)
{
    // Zero is refused because parseOptions reads a tempo of 0 as "not given". The number goes
    // straight into the field, even one out of range; that does no harm, as parseOptions drops the
    // whole RenderOptions when a reader fails.
    if (parseNumber (value, o.tempo) && o.tempo > 0.0 && o.tempo <= 999.0)
        return true;
    error = "Not a tempo: " + value;
    return false;
}

bool readStart (RenderOptions& o, const juce::String& value, juce::String& error)
{
    // 0 is accepted and equals the default, so "--start 0" also works without --tempo; only a
    // later start needs one.
    if (parseNumber (value, o.startSeconds) && o.startSeconds >= 0.0 && o.startSeconds <= 86400.0)
        return true;
    error = "Not a start time (0 to 86400 seconds): " + value;
    return false;
}

bool readSync (RenderOptions& o, const juce::String& value, juce::String& error)
{
    // A negative index means no match, and it is also the field's default, by which parseOptions
    // tells whether --sync was given.
    o.syncIndex = korrin::noteLengthIndex (value.toStdString(), divisionNames, std::size (divisionNames));
    if (o.syncIndex < 0)
        error = "Unknown division: " + value + " (use 1/2, 1/4, 1/8, /16 or /32; /8 and 1/16 read too)";
    return o.syncIndex >= 0;
}

// Range check shared by the whole-number options. Both limits are inclusive, and `name` serves
// only the error text.
bool readWhole (const juce::String& name, const juce::String& value, juce::int64 low, juce::int64 high, juce::int64& n,
                juce::String& error)
{
    if (parseInteger (value, n) && n >= low && n <= high)
        return true;
    error = "Not a valid " + name + ": " + value;
    return false;
}

bool readBlock (RenderOptions& o, const juce::String& value, juce::String& error)
{
    juce::int64 n = 0;
    if (!readWhole ("block", value, 1, 65536, n, error))
        return false;
    // The range check above has limited n to 65536, so the narrowing to int loses nothing.
    o.blockSize = (int) n;
    return true;
}

bool readSeed (RenderOptions& o, const juce::String& value, juce::String& error)
{
    juce::int64 n = 0;
    if (!readWhole ("seed", value, std::numeric_limits<juce::int64>::min(), std::numeric_limits<juce::int64>::max(), n, error))
        return false;
    // The field is an optional, so a seed of 0 stays distinct from no seed at all.
    o.seed = n;
    return true;
}

bool readPatternText (RenderOptions& o, const juce::String& value, juce::String& error)
{
    const auto reading = korrin::readPatternLine (value.toStdString());
    // The reading holds either a pattern or the reason there is none; its error is used only in
    // the second case.
    if (!reading.pattern)
    {
        error = "Not a pattern: " + juce::String (reading.error);
        return false;
    }
    o.pattern = reading.pattern;
    return true;
}

bool readTail (RenderOptions& o, const juce::String& value, juce::String& error)
{
    // 0 is allowed and means no tail; the upper limit is one hour.
    if (parseNumber (value, o.tailSeconds) && o.tailSeconds >= 0.0 && o.tailSeconds <= 3600.0)
        return true;
    error = "Not a tail length: " + value;
    return false;
}

/** One command-line option: its name, the word its value goes by (none for a switch), its
    help (a line, or lines split by '\n') and what it does with the value. */
struct Option
{
    const char* name;
    // More than help text: parseOptions takes the next argument as the value exactly when this is
    // not null.
    const char* value;
    const char* help;
    // Returns false after setting the error string. It is a plain function pointer, so a lambda in
    // the table must not capture anything.
    bool (*read) (RenderOptions&, const juce::String&, juce::String&);
};

// clang-format off
const Option options[] = {
    { "--demo", nullptr, "the built-in 120 BPM drum-and-bass loop as the input (then give only OUT.wav)",
      [] (RenderOptions& o, const juce::String&, juce::String&) { return setFlag (&RenderOptions::demo, o); } },
    { "--set", "ID=VALUE", "set a parameter by its ID, e.g. --set amount=0.8 --set mode=GATER\n"
                           "(mode also takes STUTTER, CRUSH, MODULATOR, GATER, STRETCHER, SCATTER;\n"
                           "\"filter=1\" switches the FILTER button on, \"autotrigger=1\" lets amount and\n"
                           "rate start events on their own; smooth=MS (0 to 20), exact=1, keys=1,\n"
                           "grid=1 and repeat=1 are the tight-glitch settings; clean=0 plays CLASSIC,\n"
                           "as states saved before CLEAN do, clean=1 CLEAN, as a new instance does;\n"
                           "lfosync=1/4 and pansync=1/8T put the filter LFO and the auto-pan on the\n"
                           "song's beat in note lengths from 4/1 to /32, each also T or D, off for hertz)",
      readSet },
    { "--at", "T:ID=VALUE", "set a parameter from T seconds on, e.g. --at 2:mode=GATER", readAt },
    { "--preset", "NAME", "start from a factory preset, e.g. --preset \"Beat Loop\"\n"
                          "(--set and --at apply on top of it)",
      [] (RenderOptions& o, const juce::String& v, juce::String&) { o.preset = v; return true; } },
    { "--list-presets", nullptr, "the factory presets, with what each does and sets",
      [] (RenderOptions& o, const juce::String&, juce::String&) { return setFlag (&RenderOptions::listPresets, o); } },
    { "--preset-demos", "DIR", "the demo loop through every preset: DIR/NAME.wav and DIR/presets.png",
      [] (RenderOptions& o, const juce::String& v, juce::String&) { o.presetDemos = fromWorkingDirectory (v); return true; } },
    { "--figures", "DIR", "the README's picture of SMOOTH and GRID: DIR/glitch-timing.png",
      [] (RenderOptions& o, const juce::String& v, juce::String&) { o.figures = fromWorkingDirectory (v); return true; } },
    { "--state", "FILE", "apply a saved state blob, or its XML, e.g. --state preset.xml",
      [] (RenderOptions& o, const juce::String& v, juce::String&) { o.stateFile = fromWorkingDirectory (v); return true; } },
    { "--notes", "T1,T2,...", "note-ons (note 60) at these times in seconds, e.g. --notes 0,0.5,1.25", readNotes },
    { "--midi", "FILE.mid", "the notes (on and off, each its own number; with keys=1, notes 36 to 41\n"
                            "play the engines while held), controllers 1, 7 and 74, all notes off\n"
                            "(120, 123) and program changes (0 to 11 pick patterns 1 to 12) of a\n"
                            "MIDI file",
      [] (RenderOptions& o, const juce::String& v, juce::String&) { o.midiFile = fromWorkingDirectory (v); return true; } },
    { "--latch", "ENGINE", "hold ENGINE's event as its lit button does, e.g. --latch STRETCHER", readLatch },
    { "--freeze", nullptr, "switch freeze on",
      [] (RenderOptions& o, const juce::String&, juce::String&) { return setFlag (&RenderOptions::freeze, o); } },
    { "--tempo", "BPM", "a host playing at this tempo from bar 1 (position 0), e.g. --tempo 128", readTempo },
    { "--start", "SECONDS", "the transport starts at this song position and the input is read from it,\n"
                            "as a DAW plays a project from bar 17 (needs --tempo; notes before it are\n"
                            "skipped, --at times are the song's), e.g. --start 32", readStart },
    { "--sync", "DIVISION", "tempo-synced rate and grid: 1/2, 1/4, 1/8, /16 or /32 (also as /8, 1/16, ...; needs --tempo)",
      readSync },
    { "--sample", "FILE", "loop an audio file into the input, e.g. --sample loop.flac",
      [] (RenderOptions& o, const juce::String& v, juce::String&) { o.sampleFile = fromWorkingDirectory (v); return true; } },
    { "--pattern", "TEXT", "play this pattern on the host's steps (needs --tempo): it becomes pattern 1,\n"
                           "chosen, with PATTERN on, e.g. --pattern \"steps=8 size=/16 lane=S-..C.G.\"", readPatternText },
    { "--block", "N", "block size in samples (default 512), e.g. --block 64", readBlock },
    { "--tail", "SECONDS", "silence appended so delays ring out, e.g. --tail 2", readTail },
    { "--seed", "N", "seed for the random draws, for reproducible renders (with repeat=1, the\n"
                     "project's seed that every draw is keyed from)", readSeed },
    { "--png", "FILE", "picture of input and output waveforms and the output spectrogram",
      [] (RenderOptions& o, const juce::String& v, juce::String&) { o.picture = fromWorkingDirectory (v); return true; } },
    { "--float", nullptr, "write 32-bit float WAV (default 24-bit)",
      [] (RenderOptions& o, const juce::String&, juce::String&) { return setFlag (&RenderOptions::floatOutput, o); } },
    { "--quiet", nullptr, "no progress bar and no summary",
      [] (RenderOptions& o, const juce::String&, juce::String&) { return setFlag (&RenderOptions::quiet, o); } },
    { "--help", nullptr, "this text",
      [] (RenderOptions& o, const juce::String&, juce::String&) { return setFlag (&RenderOptions::help, o); } },
};
// clang-format on

const Option* findOption (const juce::String& arg)
{
    // The match is exact and case-sensitive, with no abbreviations and no "--name=value" form.
    for (const auto& option : options)
        if (arg == option.name)
            return &option;
    // The second call finds "--help" in the table. It could not recurse further even without that
    // entry, because "--help" is not "-h".
    return arg == "-h" ? findOption ("--help") : nullptr;
}
} // namespace

juce::String usage()
{
    juce::String text = "korrin-render: runs audio through the Korrin Drift effect offline.\n\n"
                        "Usage:\n"
                        "  korrin-render IN.wav OUT.wav [options]\n"
                        "  korrin-render --demo OUT.wav [options]     built-in 120 BPM drum-and-bass loop as input\n\n"
                        "Options:\n";
    // Width of the left column. The widest entry, "  --preset-demos DIR", has 20 characters and so
    // keeps one space before its help.
    constexpr int column = 21;
    for (const auto& option : options)
    {
        auto left = "  " + juce::String (option.name) + (option.value != nullptr ? " " + juce::String (option.value) : "");
        const auto lines = juce::StringArray::fromLines (option.help);
        for (int i = 0; i < lines.size(); ++i)
        {
            // Only the first help line carries the option's name; the following ones get an empty
            // head, padded to the same column.
            const auto head = i == 0 ? left : juce::String();
            // paddedRight never shortens, so a head of 21 characters or more gets one extra space
            // to keep it apart from its help.
            text << head.paddedRight (' ', column) << (head.length() >= column ? " " : "") << lines[i] << "\n";
        }
    }
    return text + "\nExamples:\n"
                  "  korrin-render --demo out/demo.wav --tempo 120 --notes 0,0.5,1 --set gmix=0.3 --png out/demo.png\n"
                  "  korrin-render --demo out/grid.wav --tempo 120 --sync /16 --set grid=1 --set autotrigger=1 "
                  "--set amount=0.6\n";
}

std::optional<RenderOptions> parseOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto* option = findOption (arg);
        // Only a double dash marks an unknown option; any other argument the table lacks is taken
        // as a file name.
        if (option == nullptr && arg.startsWith ("--"))
        {
            error = "Unknown option: " + arg;
            return {};
        }
        if (option == nullptr)
        {
            positional.add (arg);
            continue;
        }
        juce::String value;
        if (option->value != nullptr)
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return {};
            }
            // Taken without looking at it, so a value may begin with a dash, as in "--seed -5".
            // The increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        // The reader has already set the error. A repeated option overwrites its field, except
        // --set, --at and --notes, which append.
        if (!option->read (o, value, error))
            return {};
    }

    // These modes take no input and output files, so they return before the files are counted,
    // with `input` and `output` unset. The loop has run by then, so a bad argument next to --help
    // is still an error.
    if (o.help || o.listPresets || o.presetDemos || o.figures)
        return o;

    // --demo supplies the input, so the only file left is the output, at index 0 instead of 1.
    if (positional.size() != (o.demo ? 1 : 2))
    {
        error = o.demo ? "Give one output file after --demo" : "Give an input and an output file (see --help)";
        return {};
    }
    if (!o.demo)
        o.input = fromWorkingDirectory (positional[0]);
    o.output = fromWorkingDirectory (positional[o.demo ? 0 : 1]);
    // Has to come after the loop, since --tempo may follow --sync on the command line. A tempo of
    // 0 means none was given.
    if (o.syncIndex >= 0 && o.tempo <= 0.0)
    {
        error = "--sync needs --tempo";
        return {};
    }
    if (o.pattern && o.tempo <= 0.0)
    {
        error = "--pattern needs --tempo";
        return {};
    }
    if (o.startSeconds > 0.0 && o.tempo <= 0.0)
    {
        error = "--start needs --tempo";
        return {};
    }
    return o;
}

} // namespace korrin::render
