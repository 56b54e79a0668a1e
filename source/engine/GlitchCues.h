#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korrin
{

/** One thing the notes of a block ask of the glitch core, at its own sample. */
struct GlitchCue
{
    enum class Kind : std::uint8_t
    {
        start,       // start (or restart) an event of the block's engine, with a drawn length
        startEngine, // start an event of `engine` that lasts until the next cue ends it
        end          // end the event a key holds
    };

    int sample = 0; // within the block
    Kind kind = Kind::start;
    int engine = 0;
};

/** The cues of one block in the order they happen, without allocating. A block with more
    cues than fit keeps the latest in the last place, so that what sounds at the block's end
    is still what the notes say. */
class GlitchCueList
{
public:
    static constexpr int capacity = 256;

    void clear() noexcept { count = 0; }

    void add (const GlitchCue& cue) noexcept
    {
        if (count < capacity)
            cues[(std::size_t) count++] = cue;
        else
            cues[(std::size_t) capacity - 1] = cue;
    }

    int size() const noexcept { return count; }
    const GlitchCue& operator[] (int i) const noexcept { return cues[(std::size_t) i]; }

private:
    std::array<GlitchCue, capacity> cues{};
    int count = 0;
};

/** The engine keys held down, most recent last: the last key pressed sounds, and releasing
    it returns to the most recent key still held. Plain value; what a note means is the
    caller's to say. */
class HeldEngineKeys
{
public:
    static constexpr int numKeys = 6;
    static constexpr int none = -1; // no key held

    /** The engine that sounds after key `key` (0 .. 5) goes down. */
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
