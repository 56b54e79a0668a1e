#pragma once

#include "ValueRamp.h"

namespace korrin
{

/** How much of a stage that can be switched off is heard. Going on or off, and any change of
    the amount, is a straight-line glide from where it stands; the stage runs while any of it
    is heard, and stops once a glide to nothing has landed. */
struct StageSwitch
{
    /** The block's amount (0: off). Returns true when the stage comes back from off, so
        that it starts afresh rather than from what it held before. */
    bool set (float amount, int glideLength, bool snap) noexcept
    {
        share.setTarget (amount, snap ? 0 : glideLength);
        const auto starts = amount > 0.0f && !running;
        running = running || amount > 0.0f;
        stopIfFadedOut();
        return starts;
    }

    /** Off at once (preparation). */
    void reset() noexcept
    {
        share.snapTo (0.0f);
        running = false;
    }

    bool isRunning() const noexcept { return running; }
    bool isGliding() const noexcept { return share.isRamping(); }
    float amount() const noexcept { return share.current; }

    /** The amounts of the next `count` samples. */
    void next (float* amounts, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            amounts[i] = share.next();
    }

    /** After a stretch: a stage faded out stops. */
    void stopIfFadedOut() noexcept
    {
        if (!share.isRamping() && share.current == 0.0f)
            running = false;
    }

private:
    ValueRamp share{ 0.0f };
    bool running = false;
};

} // namespace korrin
