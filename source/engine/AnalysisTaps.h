#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>

namespace korrin
{

/** Magnitude spectrum of a fixed-size real signal, for the audio thread: no allocation,
    no lock. The real input is packed into a half-size complex FFT and unpacked. */
class SpectrumFft
{
public:
    static constexpr int order = 10;
    static constexpr int size = 1 << order;
    static constexpr int half = size / 2;

    SpectrumFft();

    /** data holds `size` real samples on entry and their bin magnitudes on exit (bins
        0..size-1); entries size..2*size-1 are set to 0. */
    void magnitudes (float* data) noexcept;

    /** Transforms `size` real samples and writes the squared magnitudes of bins
        0..numBins-1 (at most half + 1): no square roots, for callers that want decibels. */
    void powers (const float* input, float* out, int numBins) noexcept;

private:
    void transform (const float* input) noexcept;
    void complexTransform() noexcept;

    std::array<float, half> re{}, im{};
    std::array<float, half> cosTable{}, sinTable{}; // e^(-2 pi i k / size)
    // The same twiddles laid out stage by stage (span s at s - 1 .. 2 s - 2), so that each
    // butterfly loop reads them in order and vectorises.
    std::array<float, half> stageCos{}, stageSin{};
    std::array<int, half> bitReversed{};
};

/** What the audio thread leaves for the displays: a 512-sample ring of the mono output
    and a 512-bin spectrum of each 1024-sample stretch. Every shared entry is a relaxed
    atomic float, so a reader sees old or new values, never torn ones. */
class AnalysisTaps
{
public:
    static constexpr int scopeSize = 512;
    static constexpr int fftSize = SpectrumFft::size;
    static constexpr int numBins = 512;

    AnalysisTaps();

    /** Clears the collection and the FFT work buffer; the scope and bins stay. */
    void prepare (double sampleRate) noexcept;
    /** Nothing: the displays keep their last frames when the host stops. */
    void clear() noexcept {}

    /** Audio thread: one mono output sample. */
    void push (float mono) noexcept
    {
        scopeBuffer[(std::size_t) scopeWritePos].store (mono, std::memory_order_relaxed);
        scopeWritePos = (scopeWritePos + 1) & (scopeSize - 1);

        fftFifo[fftFifoIndex] = mono;
        if (++fftFifoIndex == fftSize)
        {
            publishSpectrum();
            fftFifoIndex = 0;
        }
    }

    /** push() of (left + right) / 2 for each pair of a block. */
    void pushBlock (const float* left, const float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            scopeBuffer[(std::size_t) scopeWritePos].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
            scopeWritePos = (scopeWritePos + 1) & (scopeSize - 1);
        }
        for (int i = 0; i < numSamples;)
        {
            const auto count = std::min (numSamples - i, fftSize - fftFifoIndex);
            for (int j = 0; j < count; ++j)
                fftFifo[fftFifoIndex + j] = (left[i + j] + right[i + j]) * 0.5f;
            fftFifoIndex += count;
            i += count;
            if (fftFifoIndex == fftSize)
            {
                publishSpectrum();
                fftFifoIndex = 0;
            }
        }
    }

    /** Display side: whether a new spectrum has come since the last call. */
    bool takeSpectrum() const noexcept { return spectrumReady.exchange (false); }

    std::array<std::atomic<float>, numBins> spectrumBins{};
    // The hand-over flag: set by the audio thread, taken by a display that only reads.
    mutable std::atomic<bool> spectrumReady{ false };
    std::array<std::atomic<float>, scopeSize> scopeBuffer{};
    int scopeWritePos = 0;

    float fftFifo[fftSize]{};
    int fftFifoIndex = 0;
    float fftData[2 * fftSize]{};

private:
    void publishSpectrum() noexcept;

    SpectrumFft fft;
    std::array<float, fftSize> window{};
    alignas (16) std::array<float, numBins> levels{};
};

} // namespace korrin
