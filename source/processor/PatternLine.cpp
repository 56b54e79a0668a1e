/*
 * Reads a pattern and its hits' values from one line of text, and writes them back.
 * readPatternLine parts the line's words in two: readPattern builds the lane from the pattern's
 * own, and only then does readPatternValues put amounts, repeats and locks on it, because each of
 * those readers asks inHit whether a step belongs to a hit. Reading ends with a message about the
 * first thing refused. patternLine goes the other way, and writes a value only where the readers
 * would take it, on a hit's step.
 */
#include "PatternLine.h"

#include "ParameterTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace korrin
{
namespace
{
// A line with every value on every step of eight locks is about 4,700 characters.
constexpr std::size_t maxLineLength = 8192;

bool isValueKey (std::string_view key)
{
    return key == "amount" || key == "repeat" || key == "lock";
}

std::string quoted (std::string_view s)
{
    // Cut to 40 characters so that a message stays short whatever was typed.
    return "\"" + std::string (s.substr (0, 40)) + (s.size() > 40 ? "..." : "") + "\"";
}

/** Whether lane step i belongs to a hit (its start or a hold of it). */
bool inHit (const GlitchPattern& p, int i)
{
    return p.lane[(std::size_t) i].engine != PatternStep::rest;
}

// Takes the text only if the whole of it is one finite number: "2x" stops short of the end, and
// "1e999" overflows to infinity, so both give none.
std::optional<double> strictNumber (std::string_view text)
{
    if (text.empty() || text.size() > 32)
        return {};
    // strtod needs a terminating zero, which a view into a longer line does not have.
    const std::string s (text);
    char* end = nullptr;
    const auto value = std::strtod (s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite (value))
        return {};
    return value;
}

/** The shortest plain decimal text (no exponent) that reads back as `value`. */
std::string shortest (float value)
{
    char text[64];
    // Adds decimals until the text reads back as the same float: 0.1f fails as "0" and is returned
    // as "0.1".
    for (int decimals = 0; decimals <= 9; ++decimals)
    {
        std::snprintf (text, sizeof text, "%.*f", decimals, (double) value);
        if (std::strtof (text, nullptr) == value)
            return text;
    }
    // For values that nine decimals cannot hold, nine significant digits are enough to tell any
    // float from its neighbours.
    std::snprintf (text, sizeof text, "%.9g", (double) value);
    return text;
}

/** One character a step: `digit (c)` gives the step's point or none, or refuses. */
template <typename Digit>
bool readDigits (std::string_view key, std::string_view value, GlitchPattern& p, std::string& error, Digit&& digit)
{
    // Checked before any character is read, since the loop indexes `value` by the lane's steps.
    if ((int) value.size() != p.steps)
    {
        error = std::string (key) + " has " + std::to_string (value.size()) + " characters; the lane has " +
                std::to_string (p.steps) + " steps";
        return false;
    }
    // A `digit` that returns false has to set `error` itself; nothing is added here.
    for (int i = 0; i < p.steps; ++i)
        if (!digit (value[(std::size_t) i], i))
            return false;
    return true;
}

/** The lock's row for `slot` (a new one if it has none), or null when all eight are taken. */
PatternLock* lockFor (GlitchPattern& p, int slot)
{
    // Looks for the slot's own row before a free one (slot below 0), so that one parameter never
    // takes up two of the rows.
    for (auto& lock : p.locks)
        if (lock.slot == slot)
            return &lock;
    for (auto& lock : p.locks)
        if (lock.slot < 0)
        {
            lock.slot = slot;
            return &lock;
        }
    return nullptr;
}

/** "STEP:ID=VALUE": why it does not read, or "". */
std::string readLock (std::string_view item, GlitchPattern& p)
{
    const auto colon = item.find (':'), equals = item.find ('=');
    // Both marks are the first of their kind in the item, and an "=" before the ":" is refused,
    // which keeps the length taken for the ID below from wrapping round.
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon)
        return quoted (item) + " is not STEP:ID=VALUE";
    const auto stepText = item.substr (0, colon);
    const auto id = std::string (item.substr (colon + 1, equals - colon - 1));
    const auto valueText = item.substr (equals + 1);
    const auto step = strictNumber (stepText);
    // The range is tested on the double, before the cast to int, so a huge number is refused here
    // and never converted. "2.5" fails the whole-number test.
    if (!step || *step != std::floor (*step) || *step < 1 || *step > p.steps)
        return "step " + quoted (stepText) + " is not a step of the pattern's " + std::to_string (p.steps);
    const auto i = (int) *step - 1;
    if (!inHit (p, i))
        return "step " + std::to_string (i + 1) + " is a rest; a lock is on a hit's steps";
    const auto slot = findSlotById (id.c_str());
    // Settings words such as "smooth" do find a slot, but their host position is -1, so they are
    // refused like an unknown ID.
    if (slot < 0 || parameterTable()[(std::size_t) slot].hostPosition < 0)
        return quoted (id) + " is not a host parameter's ID";
    // The variable `slot` does not hide the namespace here: a name before "::" is looked up only
    // among namespaces and types. AMOUNT is tested ahead of isLockable, which would refuse it too,
    // to give a message that points to amount=.
    if (slot == slot::amount)
        return quoted (id) + " cannot be locked: a hit's intensity is its AMOUNT (amount=)";
    if (!isLockable (slot))
        return quoted (id) + " cannot be locked (MODE, FREEZE, REVERSE, PATTERN and its choice are the pattern's own)";
    if (valueText.empty())
        return quoted (id) + " on step " + std::to_string (i + 1) + " has no value";
    const auto value = strictNumber (valueText);
    const auto& entry = parameterTable()[(std::size_t) slot];
    if (!value)
        return quoted (valueText) + " is not a number for " + id;
    // Compared as the float it is kept as: "0.1" is RATE's lowest, though the double is below 0.1f.
    if (const auto kept = (float) *value; kept < entry.minimum || kept > entry.maximum)
        return id + " = " + std::string (valueText) + " is outside " + shortest (entry.minimum) + " to " +
               shortest (entry.maximum);
    if (entry.kind != ParamKind::Float && *value != std::floor (*value))
        return id + " = " + std::string (valueText) + " is not a whole number";
    // Asked for only after the step, ID and value have passed, because lockFor may claim a free
    // row for good.
    auto* lock = lockFor (p, slot);
    if (lock == nullptr)
        return id + " would be a ninth locked parameter; a pattern locks at most eight";
    if (lock->has (i))
        return id + " on step " + std::to_string (i + 1) + " is given twice";
    lock->values[(std::size_t) i] = (float) *value;
    return {};
}

bool readAmounts (std::string_view value, GlitchPattern& p, std::string& error)
{
    return readDigits ("amount", value, p, error,
                       [&p] (char c, int i)
                       {
                           // '7' on a hit's step is stored as 70. Other characters, and digits on
                           // a rest, leave the step as it was.
                           if (c >= '0' && c <= '9' && inHit (p, i))
                               p.lane[(std::size_t) i].amount = (std::int8_t) ((c - '0') * 10);
                           return true;
                       });
}

bool readRepeats (std::string_view value, GlitchPattern& p, std::string& error)
{
    return readDigits ("repeat", value, p, error,
                       [&p, &error] (char c, int i)
                       {
                           // Comes before the test for a hit, so a 0 or 9 is refused even on a
                           // rest, where 1 to 8 would be passed over.
                           if (c == '0' || c == '9')
                           {
                               error = "repeat: step " + std::to_string (i + 1) + " is '" + std::string (1, c) +
                                       "'; a repeat is a digit from 1 to 8";
                               return false;
                           }
                           if (c >= '1' && c <= '8' && inHit (p, i))
                               p.lane[(std::size_t) i].repeat = (std::int8_t) (c - '0');
                           return true;
                       });
}

bool readLocks (std::string_view value, GlitchPattern& p, std::string& error)
{
    // Runs while `at` is no greater than the size, so an empty value or a trailing comma still
    // yields one empty item, which readLock refuses. In "1:rate=2,3:pan=0" the items start at 0
    // and 9; after the second, `at` is 17, past the size of 16, and the loop ends.
    for (std::size_t at = 0; at <= value.size();)
    {
        const auto end = std::min (value.find (',', at), value.size());
        if (const auto why = readLock (value.substr (at, end - at), p); !why.empty())
        {
            error = "lock: " + why;
            return false;
        }
        at = end + 1;
    }
    return true;
}
} // namespace

bool isLockable (int slot) noexcept
{
    // The range test has to come first, as it guards the table lookup after it.
    return slot >= 0 && slot < kNumSlots && parameterTable()[(std::size_t) slot].hostPosition >= 0 && slot != slot::mode &&
           slot != slot::freeze && slot != slot::reverse && slot != slot::amount && slot != slot::pattern &&
           slot != slot::patternChoice;
}

// The three words may come in any order, each at most once. On failure `p` can already hold values
// read before the fault, so a caller should drop it, as readPatternLine does.
bool readPatternValues (std::string_view words, GlitchPattern& p, std::string& error)
{
    bool seen[3]{};
    return forEachWord (words,
                        [&] (std::string_view word, std::size_t)
                        {
                            const auto equals = word.find ('=');
                            const auto key = word.substr (0, equals);
                            const auto which = key == "amount" ? 0 : key == "repeat" ? 1 : key == "lock" ? 2 : -1;
                            // A bare "amount" has a known key but no "=", so the second test is
                            // needed; without it, `equals + 1` below would wrap to 0 and take the
                            // key as its value.
                            if (which < 0 || equals == std::string_view::npos)
                            {
                                error = quoted (word) + " is not amount=, repeat= or lock=";
                                return false;
                            }
                            if (std::exchange (seen[which], true))
                            {
                                error = std::string (key) + " is given twice";
                                return false;
                            }
                            const auto value = word.substr (equals + 1);
                            return which == 0   ? readAmounts (value, p, error)
                                   : which == 1 ? readRepeats (value, p, error)
                                                : readLocks (value, p, error);
                        });
}

PatternReading readPatternLine (std::string_view text)
{
    PatternReading r;
    if (text.size() > maxLineLength)
    {
        r.error = "the line has " + std::to_string (text.size()) + " characters; a pattern's has at most " +
                  std::to_string (maxLineLength);
        return r;
    }
    // The pattern's own words where they stand (so that its messages name the right place),
    // the values' words apart.
    std::string own (text), values;
    forEachWord (text,
                 [&] (std::string_view word, std::size_t at)
                 {
                     if (isValueKey (word.substr (0, std::min (word.find ('='), word.size()))))
                     {
                         values += std::string (word) + " ";
                         // Blanks of the same length take the word's place, so the words after it
                         // keep their offsets in the line.
                         std::fill_n (own.begin() + (std::ptrdiff_t) at, word.size(), ' ');
                     }
                     return true;
                 });
    // When nothing but blanks is left, the search gives npos, and npos + 1 wraps to 0: the text
    // becomes empty.
    const auto trimmed = own.substr (0, own.find_last_not_of (' ') + 1);
    r = readPattern (trimmed, trimmed.size());
    // Values are read only once there is a lane to put them on. If they fail, the pattern is
    // dropped and the error kept, so a caller never gets a half-read one.
    if (r.pattern && !readPatternValues (values, *r.pattern, r.error))
        r.pattern.reset();
    return r;
}

std::string patternValuesText (const GlitchPattern& p)
{
    std::string amounts, repeats, locks;
    auto anyAmount = false, anyRepeat = false;
    for (int i = 0; i < p.steps; ++i)
    {
        const auto& s = p.lane[(std::size_t) i];
        const auto hit = inHit (p, i);
        // A point left on a rest is not written, just as the readers would not take it.
        const auto amount = hit && s.amount != PatternStep::none, repeat = hit && s.repeat != PatternStep::none;
        // An amount of 70 becomes '7'. The clamps hold each step to a single digit, since
        // readDigits wants exactly one character a step; '.' is a step without a point.
        amounts += amount ? (char) ('0' + std::clamp (s.amount / 10, 0, 9)) : '.';
        repeats += repeat ? (char) ('0' + std::clamp ((int) s.repeat, 1, PatternStep::maxRepeat)) : '.';
        anyAmount = anyAmount || amount;
        anyRepeat = anyRepeat || repeat;
    }
    // Applies readLock's own conditions (a lockable slot, a hit's step, steps counted from 1), so
    // that what is written here is not refused there.
    for (const auto& lock : p.locks)
        for (int i = 0; lock.slot >= 0 && isLockable (lock.slot) && i < p.steps; ++i)
            if (lock.has (i) && inHit (p, i))
                locks += (locks.empty() ? "" : ",") + std::to_string (i + 1) + ":" +
                         parameterTable()[(std::size_t) lock.slot].id + "=" + shortest (lock.values[(std::size_t) i]);
    std::string words;
    const auto add = [&words] (const std::string& word) { words += (words.empty() ? "" : " ") + word; };
    // A word without a single point is left out, so a pattern with no values gives an empty text.
    if (anyAmount)
        add ("amount=" + amounts);
    if (anyRepeat)
        add ("repeat=" + repeats);
    if (!locks.empty())
        add ("lock=" + locks);
    return words;
}

std::string patternLine (const GlitchPattern& p)
{
    const auto values = patternValuesText (p);
    // The space is added only when values follow, so a plain pattern's line is exactly its own
    // text.
    return values.empty() ? p.toText() : p.toText() + " " + values;
}

} // namespace korrin
