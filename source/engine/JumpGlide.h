#pragma once

#include "SCurve.h"

namespace korrin
{

/** SMOOTH's glide over a jump of the engine's output (a loop point, a restart, a change of
    engine): the step from the last output, faded to nothing. Plain value. */
class JumpGlide
{
public:
    /** The next output jumps, whatever the engine says (a restart, a change of engine). */
    void expectJump() noexcept { pending = true; }

    /** Drops any glide (SMOOTH went off). */
    void cancel() noexcept
    {
        pending = false;
        fade = {};
    }

    /** Whether a glide is under way or about to start. */
    bool isActive() const noexcept { return pending || fade.isActive(); }

    /** One output sample: a jump (`jumped`, or one expected) starts a glide of `length`
        samples from the last output. */
    void apply (bool jumped, int length, float& left, float& right) noexcept
    {
        if (jumped || pending)
        {
            offsetL = lastL - left;
            offsetR = lastR - right;
            fade.start (1.0f, 0.0f, length);
            pending = false;
        }
        if (fade.isActive())
        {
            const auto w = fade.next();
            left += offsetL * w;
            right += offsetR * w;
        }
        follow (left, right);
    }

    /** The last output, when it was made without apply(). */
    void follow (float left, float right) noexcept
    {
        lastL = left;
        lastR = right;
    }

private:
    bool pending = false;
    SFade fade;
    float offsetL = 0.0f, offsetR = 0.0f;
    float lastL = 0.0f, lastR = 0.0f;
};

} // namespace korrin
