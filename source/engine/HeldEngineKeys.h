#pragma once

#include "GlitchEngineList.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korrin
{

/** The engine keys held down, most recent last: the last key pressed sounds, and releasing
    it returns to the most recent key still held. Plain value; what a note means is the
    caller's to say. */
class HeldEngineKeys
{
public:
    static constexpr int numKeys = numEngines;
    static constexpr int none = -1; // no key held

    /** The engine that sounds after key `key` (an engine number) goes down. */
    int press (int key) noexcept
    {
        remove (key);
        held[(std::size_t) count++] = (std::int8_t) key;
        return key;
    }

    /** The engine that sounds after key `key` comes up: `none` when none is held any more, or
        `unchanged` when the key was not the sounding one (or not held at all). */
    static constexpr int unchanged = -2;
    int release (int key) noexcept
    {
        const auto wasSounding = count > 0 && held[(std::size_t) count - 1] == key;
        if (!remove (key) || !wasSounding)
            return unchanged;
        return sounding();
    }

    /** Lets every key go; true when one was held. */
    bool releaseAll() noexcept
    {
        const auto any = count > 0;
        count = 0;
        return any;
    }

    /** The sounding key's engine, or `none`. */
    int sounding() const noexcept { return count > 0 ? held[(std::size_t) count - 1] : none; }

private:
    bool remove (int key) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (held[(std::size_t) i] == key)
            {
                for (int j = i + 1; j < count; ++j)
                    held[(std::size_t) j - 1] = held[(std::size_t) j];
                --count;
                return true;
            }
        return false;
    }

    std::array<std::int8_t, numKeys> held{};
    int count = 0;
};

} // namespace korrin
