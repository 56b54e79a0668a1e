#pragma once

namespace korrin
{

/** One channel of a state-variable filter in trapezoidal (topology-preserving) form, its two
    integrator states. With g = tan (pi f / sr) and k = 1 / Q the low-pass output is the
    bilinear low-pass of designMetaFilter, the band-pass output times k its band-pass, and
    x - k band - low its high-pass. Unlike a direct-form biquad's, these states are the
    integrators' own, so they stay meaningful when the coefficients move, even by octaves
    from one update to the next. */
struct SvfState
{
    float ic1 = 0.0f, ic2 = 0.0f;
};

/** The update ic1' = 2 v1 - ic1, ic2' = 2 v2 - ic2 written in fewer steps than the
    textbook's (the filter's cost is the length of its recursion), and with the low state's
    as an increment, since a coefficient of 1 minus something tiny would lose low cutoffs to
    rounding:
      ic1' = keep ic1 + band (x - ic2),   ic2' = ic2 + band ic1 + low (x - ic2),
    with a1 = 1 / (1 + g (g + k)): keep = 1 - 2 g (g + k) a1, band = 2 g a1, low = 2 g^2 a1. */
struct SvfCoefficients
{
    float keep = 1.0f, band = 0.0f, low = 0.0f;

    static SvfCoefficients make (float g, float k) noexcept
    {
        const auto a1 = 1.0f / (1.0f + g * (g + k));
        return { 1.0f - 2.0f * g * (g + k) * a1, 2.0f * g * a1, 2.0f * g * g * a1 };
    }
};

/** The output as a mix of the input and the two states before and after the sample
    (v1 = (ic1 + ic1') / 2 is the band-pass, v2 = (ic2 + ic2') / 2 the low-pass), each
    weight halved: low-pass (0, 0, 1/2), band-pass (0, k/2, 0), high-pass (1, -k/2, -1/2).
    A mix of mixes is a crossfade. */
struct SvfMix
{
    float x = 0.0f, band = 0.0f, low = 0.5f;
};

/** A stereo state-variable filter: its coefficients, its states and its output mix, which
    moves in straight lines from one target to the next. It knows no modes: a mode, and a
    crossfade between modes or to the dry input, is only a mix. Plain value. */
class StateVariableFilter
{
public:
    /** Silent states; the coefficients and the mix stay. */
    void clear() noexcept { stateL = stateR = {}; }

    void setCoefficients (const SvfCoefficients& c) noexcept { coefficients = c; }

    /** The mix where its last glide was heading, now. */
    void landMix() noexcept { mix = mixTarget; }
    /** The mix holds `m`, from now on. */
    void holdMix (const SvfMix& m) noexcept
    {
        mix = mixTarget = m;
        mixStep = { 0.0f, 0.0f, 0.0f };
    }
    /** The mix heads for `target` in a straight line over `length` samples (from `target`
        itself with `snap`). */
    void glideMixTo (const SvfMix& target, int length, bool snap) noexcept
    {
        mixTarget = target;
        if (snap)
            mix = target;
        const auto n = (float) length;
        mixStep = { (target.x - mix.x) / n, (target.band - mix.band) / n, (target.low - mix.low) / n };
    }
    const SvfMix& currentMix() const noexcept { return mix; }
    const SvfMix& targetMix() const noexcept { return mixTarget; }

    /** Both channels of a stretch of samples in place, the mix moving by its step each sample. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        // A still low-pass (the usual case) needs only the low-pass state: the other terms
        // are zero times something, which changes no sample.
        if (mix.x == 0.0f && mix.band == 0.0f && mixStep.x == 0.0f && mixStep.band == 0.0f && mixStep.low == 0.0f)
            processStretch<true> (left, right, numSamples);
        else
            processStretch<false> (left, right, numSamples);
    }

private:
    template <bool lowOnly> void processStretch (float* left, float* right, int numSamples) noexcept;

    SvfCoefficients coefficients;
    SvfState stateL, stateR;
    // The output mix now, where it lands at the end of its glide and its step per sample;
    // the input alone until told otherwise.
    SvfMix mix{ 1.0f, 0.0f, 0.0f }, mixTarget{ 1.0f, 0.0f, 0.0f }, mixStep{ 0.0f, 0.0f, 0.0f };
};

template <bool lowOnly> void StateVariableFilter::processStretch (float* left, float* right, int numSamples) noexcept
{
    const auto c = coefficients;
    const auto d = mixStep;
    auto m = mix;
    auto l = stateL, r = stateR;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto xl = left[i], xr = right[i];
        const auto dl = xl - l.ic2, dr = xr - r.ic2;
        const SvfState nl{ c.keep * l.ic1 + c.band * dl, (l.ic2 + c.band * l.ic1) + c.low * dl };
        const SvfState nr{ c.keep * r.ic1 + c.band * dr, (r.ic2 + c.band * r.ic1) + c.low * dr };
        if constexpr (lowOnly)
        {
            left[i] = m.low * (l.ic2 + nl.ic2);
            right[i] = m.low * (r.ic2 + nr.ic2);
        }
        else
        {
            m = { m.x + d.x, m.band + d.band, m.low + d.low };
            left[i] = m.x * xl + m.band * (l.ic1 + nl.ic1) + m.low * (l.ic2 + nl.ic2);
            right[i] = m.x * xr + m.band * (r.ic1 + nr.ic1) + m.low * (r.ic2 + nr.ic2);
        }
        l = nl;
        r = nr;
    }
    mix = m;
    stateL = l;
    stateR = r;
}

} // namespace korrin
