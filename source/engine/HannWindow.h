#pragma once

#include <algorithm>
#include <vector>
#include <cmath>

namespace korrin
{

/** 0.5 * (1 - cos (2 pi * position / length)), the raised-cosine grain gain. The cosine is
    taken in double and rounded once to float: C libraries' float cosines differ in the last
    place (glibc's and Windows' do), their double ones almost never survive that rounding, so
    every build gets the same gains. */
inline float hannGain (float position, int length) noexcept
{
    constexpr float twoPi = 6.283185307179586f;
    const auto cosine = (float) std::cos ((double) (twoPi * position / (float) length));
    return 0.5f * (1.0f - cosine);
}

/** CLEAN's grain gains, `length` steps: a smoothstep of the Hann gain, which two grains half
    a grain apart still sum to one, but whose comb of lines falls away from the tone far
    faster (below -100 dB 500 Hz out for a 40 ms grain, where Hann's is near -86 dB).
    Allocates when the length changes (preparation only). */
inline void buildSmoothGrainGains (std::vector<float>& gains, int length)
{
    if ((int) gains.size() == length)
        return;
    gains.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        const auto h = hannGain ((float) i, length);
        gains[(size_t) i] = h * h * (3.0f - 2.0f * h);
    }
}

/** The Hann gains of a grain of `length` samples at integer ages, built once per length
    with hannGain itself, so a lookup gives exactly the value the formula gives. */
class HannTable
{
public:
    /** Allocates when the length grows (preparation only). */
    void build (int newLength)
    {
        if (newLength == length)
            return; // prepared again at the same rate: the table already holds these gains
        length = std::max (newLength, 1);
        gains.resize ((size_t) length);
        // Through the raw pointer: every rate change rebuilds the tables, and the fuzzing
        // build left operator[] an instrumented call of its own per entry.
        auto* gain = gains.data();
        for (int i = 0; i < length; ++i)
            gain[i] = hannGain ((float) i, length);
    }

    /** Gain at `age` samples into a grain. Ages count whole samples from 0 and a grain ends
        before its age reaches the length, so every age is a table entry. */
    float operator() (float age) const noexcept
    {
        const auto index = (unsigned int) (int) age;
        return gains[std::min (index, (unsigned int) length - 1u)];
    }

    /** The gains from `age` on, for ages known to lie inside the grain. */
    const float* from (int age) const noexcept { return gains.data() + age; }

private:
    std::vector<float> gains;
    int length = 0;
};

} // namespace korrin
