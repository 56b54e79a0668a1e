#pragma once

#include <cmath>

namespace korrin
{

/** A value that moves to a new target over a given number of samples, starting from
    wherever it is, and lands on the target exactly: a straight line, or for a gain factor a
    constant ratio per sample (a straight line in decibels). Neither calls a transcendental
    function per sample. A target that changes mid-way starts a new ramp from the current
    value. */
struct ValueRamp
{
    enum class Shape
    {
        linear,
        multiplicative
    };

    ValueRamp() = default;
    ValueRamp (float value, Shape s = Shape::linear) noexcept : current (value), target (value), shape (s) {}

    /** Holds `value` at once, with no ramp. */
    void snapTo (float value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    /** Heads for `value` over `length` samples (at once for a length of 0 or less). */
    void setTarget (float value, int length) noexcept
    {
        if (value == target)
            return;
        if (length <= 0)
        {
            snapTo (value);
            return;
        }
        target = value;
        remaining = length;
        ratio = 0.0f; // a straight line unless a ratio applies
        if (shape == Shape::multiplicative && current > 0.0f && target > 0.0f)
            ratio = std::pow (target / current, 1.0f / (float) length);
        else
            step = (target - current) / (float) length;
    }

    bool isRamping() const noexcept { return remaining > 0; }
    /** Samples until it lands (0 when it stands). */
    int samplesLeft() const noexcept { return remaining; }

    /** The value one sample on. */
    float next() noexcept
    {
        if (remaining > 0)
            current = --remaining == 0 ? target : (ratio > 0.0f ? current * ratio : current + step);
        return current;
    }

    /** The value `count` samples on: one jump along a straight line (a ratio ramp steps
        sample by sample, as next() does). */
    float skip (int count) noexcept
    {
        if (count >= remaining)
        {
            current = target;
            remaining = 0;
        }
        else if (ratio > 0.0f)
        {
            while (count-- > 0)
                next();
        }
        else if (count > 0)
        {
            current += step * (float) count;
            remaining -= count;
        }
        return current;
    }

    float current = 0.0f;
    float target = 0.0f;

private:
    Shape shape = Shape::linear;
    float step = 0.0f;
    float ratio = 0.0f;
    int remaining = 0;
};

} // namespace korrin
