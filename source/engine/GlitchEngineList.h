#pragma once

#include <array>

/** The glitch engines, one line each: the engine's type, its name and the letter a pattern's
    text writes its hits with. Their order is the order of the `mode` parameter's values, of
    the engine keys (from note 36 up) and of the editor's buttons; the engine set, the
    parameter table, the renderer's words, the patterns and the editor all read this list.
    Plain C++, so that tools without JUCE can read the names. */
#define KORRIN_GLITCH_ENGINES(engine)                                                                                            \
    engine (StutterEngine, "STUTTER", 'S') engine (CrushEngine, "CRUSH", 'C') engine (ModulatorEngine, "MODULATOR", 'M')         \
        engine (GaterEngine, "GATER", 'G') engine (StretcherEngine, "STRETCHER", 'T') engine (ScatterEngine, "SCATTER", 'X')

namespace korrin
{

#define KORRIN_ENGINE_COUNTED(type, name, letter) +1
/** How many engines there are: the `mode` parameter's values, the engine keys, the buttons. */
inline constexpr int numEngines = 0 KORRIN_GLITCH_ENGINES (KORRIN_ENGINE_COUNTED);
#undef KORRIN_ENGINE_COUNTED

#define KORRIN_ENGINE_NAME(type, name, letter) name,
/** Engine names by the value of the `mode` parameter, as the editor's buttons show them. */
inline constexpr std::array<const char*, numEngines> engineNames{ { KORRIN_GLITCH_ENGINES (KORRIN_ENGINE_NAME) } };
#undef KORRIN_ENGINE_NAME

#define KORRIN_ENGINE_LETTER(type, name, letter) letter,
/** The letter of each engine's hits in a pattern's text. */
inline constexpr std::array<char, numEngines> engineLetters{ { KORRIN_GLITCH_ENGINES (KORRIN_ENGINE_LETTER) } };
#undef KORRIN_ENGINE_LETTER

/** The note of the first engine's key while KEYS is on; the others follow in the list's order. */
inline constexpr int kFirstEngineKey = 36;

} // namespace korrin
