#pragma once

#include "GlitchPattern.h"

#include <string>
#include <string_view>

namespace korrin
{

/** A pattern's whole line, as `korrin-render --pattern` and the editor's copy and paste take
    it: the pattern's own words (see readPattern) and its hits' values:
    - `amount=`: one character a step, a digit d an intensity of d x 10 %, any other none
      (a hit's first step without one plays at 100 %);
    - `repeat=`: one character a step, a digit 1 to 8 (slices or gate cycles a step), any
      non-digit none (a first step without one: 1); 0 and 9 are refused;
    - `lock=STEP:ID=VALUE,...`: a host parameter's value on a hit's step (STEP from 1, ID as
      `--set` takes it, VALUE in its units), up to eight parameters; MODE, FREEZE, REVERSE,
      PATTERN and PATTERN CHOICE cannot be locked, nor AMOUNT (a hit's intensity is its AMOUNT).
    A value on a hold step is a point of a sweep. A digit on a rest is not read. */
PatternReading readPatternLine (std::string_view text);

/** The whole line of `pattern`: its own words, then its values (only those on its hits'
    steps), so that it reads back as the same pattern. */
std::string patternLine (const GlitchPattern& pattern);

/** Only the values' words ("amount=... repeat=... lock=..."), empty when there are none:
    what the saved state keeps beside the pattern's own text. */
std::string patternValuesText (const GlitchPattern& pattern);

/** Reads values' words into `pattern` (its lane already read); false with `error` saying
    what and where when they do not read. */
bool readPatternValues (std::string_view words, GlitchPattern& pattern, std::string& error);

/** Whether a host parameter's slot may be locked by a pattern (not MODE, FREEZE, REVERSE,
    AMOUNT, PATTERN or PATTERN CHOICE). */
bool isLockable (int slot) noexcept;

} // namespace korrin
