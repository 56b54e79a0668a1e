#include "AnalysisTaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korrin
{

SpectrumFft::SpectrumFft()
{
    for (int k = 0; k < size / 2; ++k)
        twiddles[(size_t) k] = std::polar (1.0f, (float) (-2.0 * M_PI * k / size));

    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int b = 0; b < order; ++b)
            r |= ((i >> b) & 1) << (order - 1 - b);
        bitReversed[(size_t) i] = r;
    }
}

void SpectrumFft::magnitudes (float* data) noexcept
{
    for (int i = 0; i < size; ++i)
        work[(size_t) bitReversed[(size_t) i]] = { data[i], 0.0f };

    for (int half = 1, stride = size / 2; half < size; half *= 2, stride /= 2)
        for (int start = 0; start < size; start += 2 * half)
            for (int k = 0; k < half; ++k)
            {
                auto& a = work[(size_t) (start + k)];
                auto& b = work[(size_t) (start + k + half)];
                const auto t = twiddles[(size_t) (k * stride)] * b;
                b = a - t;
                a += t;
            }

    for (int i = 0; i < size; ++i)
        data[i] = std::abs (work[(size_t) i]);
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

void AnalysisTaps::push (float mono) noexcept
{
    scopeBuffer[(size_t) scopeWritePos].store (mono, std::memory_order_relaxed);
    scopeWritePos = (scopeWritePos + 1) % scopeSize;

    fftFifo[fftFifoIndex] = mono;
    if (++fftFifoIndex == fftSize)
    {
        publishSpectrum();
        fftFifoIndex = 0;
    }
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
        if (a > 0.0f)
            v = std::clamp ((std::max (20.0f * std::log10 (a), -80.0f) + 80.0f) / 80.0f, 0.0f, 1.0f);
        spectrumBins[(size_t) k].store (v, std::memory_order_relaxed);
    }
    spectrumReady.store (true, std::memory_order_release);
}

} // namespace korrin
