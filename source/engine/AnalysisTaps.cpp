#include "AnalysisTaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{

SpectrumFft::SpectrumFft()
{
    for (int k = 0; k < half; ++k)
    {
        cosTable[(size_t) k] = (float) std::cos (2.0 * M_PI * k / size);
        sinTable[(size_t) k] = (float) -std::sin (2.0 * M_PI * k / size);
    }

    for (int span = 1, stride = half; span < half; span *= 2, stride /= 2)
        for (int k = 0; k < span; ++k)
        {
            stageCos[(size_t) (span - 1 + k)] = cosTable[(size_t) (k * stride)];
            stageSin[(size_t) (span - 1 + k)] = sinTable[(size_t) (k * stride)];
        }

    for (int i = 0; i < half; ++i)
    {
        int r = 0;
        for (int b = 0; b < order - 1; ++b)
            r |= ((i >> b) & 1) << (order - 2 - b);
        bitReversed[(size_t) i] = r;
    }
}

void SpectrumFft::complexTransform() noexcept
{
    // Radix-2 over `half` points in plain float arithmetic: std::complex multiplication
    // and abs go through slow NaN-safe library calls.
    for (int span = 1; span < half; span *= 2)
    {
        const auto* wr = stageCos.data() + span - 1;
        const auto* wi = stageSin.data() + span - 1;
        for (int start = 0; start < half; start += 2 * span)
        {
            auto* reA = re.data() + start;
            auto* imA = im.data() + start;
            auto* reB = reA + span;
            auto* imB = imA + span;
            for (int k = 0; k < span; ++k)
            {
                const auto tr = wr[k] * reB[k] - wi[k] * imB[k];
                const auto ti = wr[k] * imB[k] + wi[k] * reB[k];
                reB[k] = reA[k] - tr;
                imB[k] = imA[k] - ti;
                reA[k] += tr;
                imA[k] += ti;
            }
        }
    }
}

void SpectrumFft::magnitudes (float* data) noexcept
{
    // z[n] = x[2n] + i x[2n + 1]
    for (int n = 0; n < half; ++n)
    {
        const auto j = (size_t) bitReversed[(size_t) n];
        re[j] = data[2 * n];
        im[j] = data[2 * n + 1];
    }
    complexTransform();

    // X[k] = E[k] + w^k O[k], with E and O the spectra of the even and odd samples.
    const auto bin = [this] (size_t i, size_t m, float wr, float wi)
    {
        const auto er = 0.5f * (re[i] + re[m]), ei = 0.5f * (im[i] - im[m]);
        const auto orr = 0.5f * (im[i] + im[m]), oi = -0.5f * (re[i] - re[m]);
        const auto xr = er + wr * orr - wi * oi;
        const auto xi = ei + wr * oi + wi * orr;
        return std::sqrt (xr * xr + xi * xi);
    };
    data[0] = bin (0, 0, cosTable[0], sinTable[0]);
    data[half] = bin (0, 0, -1.0f, 0.0f);
    for (int k = 1; k < half; ++k)
    {
        const auto magnitude = bin ((size_t) k, (size_t) (half - k), cosTable[(size_t) k], sinTable[(size_t) k]);
        data[k] = magnitude;
        data[size - k] = magnitude; // real input: the upper half mirrors the lower
    }
    std::fill (data + size, data + 2 * size, 0.0f);
}

AnalysisTaps::AnalysisTaps()
{
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (2.0f * (float) M_PI * (float) i / (float) (fftSize - 1)));
}

void AnalysisTaps::prepare() noexcept
{
    std::memset (fftData, 0, sizeof (fftData));
    std::memset (fftFifo, 0, sizeof (fftFifo));
    fftFifoIndex = 0;
}

void AnalysisTaps::publishSpectrum() noexcept
{
    for (int i = 0; i < fftSize; ++i)
        fftData[i] = fftFifo[i] * window[(size_t) i];
    std::fill (fftData + fftSize, fftData + 2 * fftSize, 0.0f);

    fft.magnitudes (fftData);

    for (int k = 0; k < numBins; ++k)
    {
        const auto a = fftData[k] / (float) fftSize;
        auto v = 0.0f;
        if (a > 1.0e-4f) // -80 dB and below read 0 without the logarithm
            v = std::clamp ((std::max (20.0f * std::log10 (a), -80.0f) + 80.0f) / 80.0f, 0.0f, 1.0f);
        spectrumBins[(size_t) k].store (v, std::memory_order_relaxed);
    }
    spectrumReady.store (true, std::memory_order_release);
}

} // namespace korrin
