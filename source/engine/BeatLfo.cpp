#include "BeatLfo.h"

#include "NoteLengthText.h"

#include <cctype>
#include <cmath>

namespace korrin
{

double BeatLfo::quartersOf (int choice) noexcept
{
    if (choice < 1 || choice >= numChoices)
        return 0.0;
    // 4/1 is 16 quarter notes, each length after it half the one before.
    const auto length = (choice - 1) / 3, kind = (choice - 1) % 3;
    const auto quarters = 16.0 / (double) (1 << length);
    return quarters * (kind == 1 ? 2.0 / 3.0 : (kind == 2 ? 1.5 : 1.0));
}

int BeatLfo::choiceFromText (std::string_view text) noexcept
{
    const auto lower = [] (char c) { return (char) std::tolower ((unsigned char) c); };
    if (text.size() == 3 && lower (text[0]) == 'o' && lower (text[1]) == 'f' && lower (text[2]) == 'f')
        return 0;
    if (text.empty())
        return -1;
    const auto last = lower (text.back());
    const auto kind = last == 't' ? 1 : (last == 'd' ? 2 : 0);
    if (kind != 0)
        text.remove_suffix (1);
    // Whole notes and longer as N/1; the rest as 1/N or /N.
    auto quarters = 0.0;
    if (text.size() == 3 && text[1] == '/' && text[2] == '1' && (text[0] == '1' || text[0] == '2' || text[0] == '4'))
        quarters = 4.0 * (text[0] - '0');
    else if (const auto d = noteDenominator (text); d > 0)
        quarters = 4.0 / d;
    // The plain lengths come first in each three, their triplet and dotted ones after them.
    for (int plain = 1; plain < numChoices && quarters > 0.0; plain += 3)
        if (quartersOf (plain) == quarters)
            return plain + kind;
    return -1;
}

LfoClock BeatLfo::beginBlock (int choice, const HostTime& time, double sampleRate, int numSamples) noexcept
{
    const auto quarters = quartersOf (choice);
    if (!(quarters > 0.0 && sampleRate > 0.0 && std::isfinite (sampleRate)))
        return { freePhase, 0.0 };
    if (time.bpm && std::isfinite (*time.bpm) && *time.bpm > 0.0)
        lastBpm = *time.bpm;
    const auto hz = lastBpm / 60.0 / quarters;
    LfoClock clock;
    // Far past any song (2^40 quarter notes), a position is not one to follow.
    if (time.playing && time.ppq && std::isfinite (*time.ppq) && std::abs (*time.ppq) < 1099511627776.0 && hz <= maxHz)
    {
        const auto cycles = *time.ppq / quarters;
        const auto phase = cycles - std::floor (cycles); // 1 for a position a trace before a cycle's start
        clock = { phase < 1.0 ? phase : 0.0, hz / sampleRate };
    }
    else
        clock = { freePhase, std::min (hz, maxHz) / sampleRate };
    freePhase = clock.phaseAt (std::max (numSamples, 0));
    return clock;
}

} // namespace korrin
