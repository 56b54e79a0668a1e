/*
 * Turns a glitch pattern into one line of text and back, and holds the pattern's comparisons and
 * queries. Reading first splits the line into key=value words, refusing unknown and repeated keys,
 * and only then interprets them. The lane is read first because it sets the step count that the
 * steps and chance words are checked against. The first problem found ends the reading with a
 * message, so a result holds either a pattern or an error.
 */
#include "GlitchPattern.h"

#include "NoteLengthText.h"

#include <algorithm>
#include <cctype>

namespace korrin
{
namespace
{
// A letter's position here is its engine's number, which lets the reader search it and the writer
// index it. The size is passed because the array has no terminating null.
constexpr std::string_view letters (engineLetters.data(), engineLetters.size());

/** "S, C, M, G, T or X": the engines' letters, as a message lists them. */
std::string letterList()
{
    std::string list;
    for (std::size_t i = 0; i < letters.size(); ++i)
        list += std::string (i == 0 ? "" : (i + 1 == letters.size() ? " or " : ", ")) + letters[i];
    return list;
}

// Cuts what a message quotes to 40 characters, so that a long bad word can't swell the error text.
std::string quoted (std::string_view s)
{
    return "\"" + std::string (s.substr (0, 40)) + (s.size() > 40 ? "..." : "") + "\"";
}

// Takes digits only, so a sign, a space or a decimal point gives no number. At most four digits
// are read, which keeps the sum far from overflowing an int; "0016" still reads as 16.
std::optional<int> wholeNumber (std::string_view s)
{
    if (s.empty() || s.size() > 4 || !std::all_of (s.begin(), s.end(), [] (char c) { return c >= '0' && c <= '9'; }))
        return {};
    auto n = 0;
    for (const auto c : s)
        n = n * 10 + (c - '0');
    return n;
}

/** The words of a line and where each starts (1-based, for the messages). */
struct Word
{
    std::string_view key, value;
    std::size_t column;
};

// Fills one step per character. Since a '-' is refused after a rest, every hold leads back to a
// hit: "S--." reads, "S.-" does not. A '-' on the first step is refused too, although hitLength()
// would wrap around the lane's end.
bool readLane (std::string_view lane, GlitchPattern& p, std::string& error)
{
    if (lane.empty() || lane.size() > (size_t) GlitchPattern::maxSteps)
    {
        error = "lane: " + std::to_string (lane.size()) + " steps; a pattern has 1 to 32";
        return false;
    }
    for (std::size_t i = 0; i < lane.size(); ++i)
    {
        const auto c = lane[i];
        auto& step = p.lane[i];
        // A letter of either case (what is written back is the upper one).
        if (const auto e = letters.find ((char) std::toupper ((unsigned char) c)); e != std::string_view::npos)
            step.engine = (std::int8_t) e;
        else if (c == '.')
            step.engine = PatternStep::rest;
        else if (c == '-' && i > 0 && p.lane[i - 1].engine != PatternStep::rest)
            step.engine = PatternStep::hold;
        else
        {
            error = "lane: step " + std::to_string (i + 1) + " is '" + std::string (1, c) + "'; " +
                    (c == '-' ? "a '-' holds the hit before it, and there is none"
                              : "a step is " + letterList() + " (an engine's hit), '-' (held) or '.' (a rest)");
            return false;
        }
    }
    return true;
}

// A trailing T or t is taken off before the name is looked up: "1/8T" becomes the triplet flag and
// "1/8", index 3, a step of a third of a quarter note.
bool readSize (std::string_view value, GlitchPattern& p, std::string& error)
{
    p.triplet = !value.empty() && (value.back() == 'T' || value.back() == 't');
    const auto name = p.triplet ? value.substr (0, value.size() - 1) : value;
    p.size = noteLengthIndex (name, patternSizeNames.data(), patternSizeNames.size());
    if (p.size >= 0)
        return true;
    // Puts back the default index, since a negative size must not reach the name table or the
    // shift in stepPpq().
    p.size = 4;
    error = "size: " + quoted (value) + " is not 1/1, 1/2, 1/4, 1/8, /16 or /32 (with a T for triplets; /8 and 1/16 read too)";
    return false;
}
} // namespace

bool GlitchPattern::isEmpty() const noexcept
{
    return std::none_of (lane.begin(), lane.begin() + steps, [] (const PatternStep& s) { return s.startsHit(); });
}

// NaN marks a step without a value and never equals itself, so comparing the arrays directly would
// make a lock with any empty step differ from its own copy. Presence is compared first, then the
// values where both have one.
bool PatternLock::operator== (const PatternLock& o) const noexcept
{
    if (slot != o.slot)
        return false;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (has ((int) i) != o.has ((int) i) || (has ((int) i) && values[i] != o.values[i]))
            return false;
    return true;
}

bool GlitchPattern::hasValues() const noexcept
{
    return std::any_of (lane.begin(), lane.begin() + steps,
                        [] (const PatternStep& s) { return s.amount != PatternStep::none || s.repeat != PatternStep::none; }) ||
           hasLocks();
}

bool GlitchPattern::hasLocks() const noexcept
{
    return std::any_of (locks.begin(), locks.end(), [] (const PatternLock& l) { return l.slot >= 0; });
}

// Lane steps past the pattern's length are left out, as they are never played; the locks are
// compared over all their steps.
bool GlitchPattern::operator== (const GlitchPattern& o) const noexcept
{
    return steps == o.steps && size == o.size && triplet == o.triplet && swing == o.swing &&
           std::equal (lane.begin(), lane.begin() + steps, o.lane.begin()) && locks == o.locks;
}

// Writes only what readPattern() takes: intensity points, repeat points and locks are not in the
// text. Chances are cut to whole tenths, so 70 is written as '7', and the chance word is left out
// when every hit is at 100 %.
std::string GlitchPattern::toText() const
{
    std::string lanes, chances;
    auto anyChance = false;
    for (int i = 0; i < steps; ++i)
    {
        const auto& s = lane[(size_t) i];
        lanes += s.startsHit() ? letters[(size_t) s.engine] : (s.engine == PatternStep::hold ? '-' : '.');
        const auto partial = s.startsHit() && s.chance < 100;
        chances += partial ? (char) ('0' + s.chance / 10) : '.';
        anyChance = anyChance || partial;
    }
    auto text = "steps=" + std::to_string (steps) + " size=" + patternSizeNames[(size_t) size] + (triplet ? "T" : "") +
                " swing=" + std::to_string (swing) + " lane=" + lanes;
    return anyChance ? text + " chance=" + chances : text;
}

PatternReading readPattern (std::string_view text, std::size_t maxLength)
{
    PatternReading r;
    const auto fail = [&r] (std::string why)
    {
        r.error = std::move (why);
        return r;
    };
    if (text.size() > maxLength)
        return fail ("the line has " + std::to_string (text.size()) + " characters; a pattern's has at most " +
                     std::to_string (maxLength));

    // One place for each known key. Unknown and repeated keys are refused before a word is stored,
    // so the count can't pass five. The words are views into the caller's text.
    std::array<Word, 5> words{};
    std::size_t count = 0;
    std::string why;
    forEachWord (text,
                 [&] (std::string_view word, std::size_t at)
                 {
                     const auto equals = word.find ('=');
                     if (equals == std::string_view::npos)
                     {
                         why = "at character " + std::to_string (at + 1) + ": " + quoted (word) + " is not key=value";
                         return false;
                     }
                     const Word w{ word.substr (0, equals), word.substr (equals + 1), at + 1 };
                     constexpr std::string_view keys[] = { "steps", "size", "swing", "lane", "chance" };
                     if (std::find (std::begin (keys), std::end (keys), w.key) == std::end (keys))
                     {
                         why = "at character " + std::to_string (w.column) + ": unknown key " + quoted (w.key) +
                               " (the keys are steps, size, swing, lane and chance)";
                         return false;
                     }
                     // Runs before the word is stored, which also keeps the index below in range.
                     for (std::size_t i = 0; i < count; ++i)
                         if (words[i].key == w.key)
                         {
                             why = "at character " + std::to_string (w.column) + ": " + std::string (w.key) + " is given twice";
                             return false;
                         }
                     words[count++] = w;
                     return true;
                 });
    if (!why.empty())
        return fail (why);
    if (count == 0)
        return fail ("the line is empty; a pattern needs at least lane=...");

    GlitchPattern p;
    const auto find = [&] (std::string_view key) -> const Word*
    {
        for (std::size_t i = 0; i < count; ++i)
            if (words[i].key == key)
                return &words[i];
        return nullptr;
    };
    const auto* lane = find ("lane");
    if (lane == nullptr)
        return fail ("there is no lane=...: one character a step (" + letterList() + ", - or .)");
    if (!readLane (lane->value, p, r.error))
        return r;
    p.steps = (int) lane->value.size();
    if (const auto* steps = find ("steps"))
    {
        const auto n = wholeNumber (steps->value);
        if (!n || *n < 1 || *n > GlitchPattern::maxSteps)
            return fail ("steps: " + quoted (steps->value) + " is not a number of steps from 1 to 32");
        // The steps word is only a cross-check: the lane's length decides, and a different number
        // is an error, not a cut or a padding.
        if (*n != p.steps)
            return fail ("steps=" + std::to_string (*n) + " but the lane has " + std::to_string (p.steps) + " steps");
    }
    if (const auto* size = find ("size"); size != nullptr && !readSize (size->value, p, r.error))
        return r;
    if (const auto* swing = find ("swing"))
    {
        const auto n = wholeNumber (swing->value);
        if (!n || *n < GlitchPattern::minSwing || *n > GlitchPattern::maxSwing)
            return fail ("swing: " + quoted (swing->value) + " is not a percentage from 50 (straight) to 75");
        p.swing = *n;
    }
    if (const auto* chance = find ("chance"))
    {
        if ((int) chance->value.size() != p.steps)
            return fail ("chance has " + std::to_string (chance->value.size()) + " characters; the lane has " +
                         std::to_string (p.steps) + " steps");
        // A digit counts only on a step that starts a hit: '7' gives 70 %, '0' gives 0 %. Any
        // other character, or a digit on a rest or hold, is passed over and leaves the default of
        // 100 %.
        for (int i = 0; i < p.steps; ++i)
            if (const auto c = chance->value[(size_t) i]; c >= '0' && c <= '9' && p.lane[(size_t) i].startsHit())
                p.lane[(size_t) i].chance = (std::uint8_t) ((c - '0') * 10);
    }
    // Set only once every word has been accepted, so a failed reading never hands out a
    // half-filled pattern.
    r.pattern = p;
    return r;
}

} // namespace korrin
