#pragma once

#include "ParameterTable.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace korrin
{

/** What MIDI sets as a setting change: controllers 1, 7 and 74 (AMOUNT, DRY/WET, RATE), and
    the PATTERN CHOICE a note or a program change picks. The audio thread posts each move
    without a lock, the slot holds the move's value until the host's parameter moves (the
    message thread pushing the move to it, automation or the window), and the message thread
    takes each new move once to push it to the host. */
class ControllerMoves
{
public:
    static constexpr std::array<int, 4> slots{ { slot::amount, slot::drywet, slot::rate, slot::patternChoice } };

    /** The controller number's slot, or -1 for the others. */
    static constexpr int slotOfController (int controller) noexcept
    {
        return controller == 1 ? slot::amount : controller == 7 ? slot::drywet : controller == 74 ? slot::rate : -1;
    }

    /** Audio thread: a controller set `slotIndex` to `value` while its host parameter read
        `hostValue`. */
    void post (int slotIndex, float value, float hostValue) noexcept
    {
        if (auto* move = find (slotIndex))
        {
            move->hostAtMove.store (hostValue, std::memory_order_relaxed);
            move->value.store (value, std::memory_order_relaxed);
            move->serial.fetch_add (1, std::memory_order_release);
        }
    }

    /** Audio thread: the value a controller holds the slot at while its host parameter reads
        `hostValue`, or nothing (no move, or the host's parameter has moved since, which
        ends the hold). */
    std::optional<float> held (int slotIndex, float hostValue) noexcept
    {
        auto* move = find (slotIndex);
        if (move == nullptr)
            return {};
        const auto value = move->value.load (std::memory_order_relaxed);
        if (std::isnan (value))
            return {};
        if (hostValue != move->hostAtMove.load (std::memory_order_relaxed))
        {
            move->value.store (none, std::memory_order_relaxed);
            return {};
        }
        return value;
    }

    /** Message thread: calls `push (slot, value)` for each move not pushed yet. */
    template <typename Push> void takeNew (Push&& push)
    {
        for (auto& move : moves)
        {
            const auto serial = move.serial.load (std::memory_order_acquire);
            if (serial == move.pushed)
                continue;
            move.pushed = serial;
            if (const auto value = move.value.load (std::memory_order_relaxed); !std::isnan (value))
                push (slots[(size_t) (&move - moves.data())], value);
        }
    }

private:
    static constexpr float none = std::numeric_limits<float>::quiet_NaN();

    struct Move
    {
        std::atomic<float> value{ none }, hostAtMove{ none };
        std::atomic<std::uint32_t> serial{ 0 };
        std::uint32_t pushed = 0; // the message thread's
    };

    Move* find (int slotIndex) noexcept
    {
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == slotIndex)
                return &moves[i];
        return nullptr;
    }

    std::array<Move, slots.size()> moves;
};

} // namespace korrin
