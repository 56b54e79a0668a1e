#pragma once

#include <cstddef>
#include <string_view>

namespace korrin
{

/** The denominator of a note length as people write it, "1/8" or "/8" alike (a whole number
    from 1 to 999, no leading zero); 0 for any other text. */
inline int noteDenominator (std::string_view text) noexcept
{
    if (text.size() >= 2 && text[0] == '1' && text[1] == '/')
        text.remove_prefix (1);
    if (text.size() < 2 || text.size() > 4 || text[0] != '/' || text[1] == '0')
        return 0;
    int denominator = 0;
    for (const auto c : text.substr (1))
    {
        if (c < '0' || c > '9')
            return 0;
        denominator = denominator * 10 + (c - '0');
    }
    return denominator;
}

/** Which of `count` names of note lengths ("1/N" or "/N") `text` names, in either form; -1
    when none does. */
inline int noteLengthIndex (std::string_view text, const char* const* names, std::size_t count) noexcept
{
    const auto denominator = noteDenominator (text);
    for (std::size_t i = 0; i < count && denominator > 0; ++i)
        if (noteDenominator (names[i]) == denominator)
            return (int) i;
    return -1;
}

} // namespace korrin
