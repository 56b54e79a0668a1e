#pragma once

#include <cstdint>
#include <optional>

namespace korrin
{

/** The host's transport at a block's start, as the glitch core reads it: whether it plays,
    its tempo, and where it is in quarter notes and in samples of the song (only while it
    plays and that is known). */
struct HostTime
{
    bool playing = false;
    std::optional<double> bpm, ppq;
    std::optional<std::int64_t> sample = {};
};

} // namespace korrin
