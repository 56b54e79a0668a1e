/*
 * Draws rendered audio as PNG pictures of fixed width. writePicture stacks the input waveform, the
 * output waveform, the output's spectrogram and a time axis; writeSheet gives each SheetRow a
 * strip with its text, waveform and spectrogram. Both use the same helpers, which spread time
 * evenly over the area they are given, so marks and axis line up with a waveform only when they
 * get the same left edge, width and duration. Each finishes in writePng, whose empty string means
 * success and whose other results are error lines.
 */
#include "RenderPicture.h"

#include "AnalysisTaps.h"

#include <juce_graphics/juce_graphics.h>

namespace korrin::render
{
namespace
{
const juce::Colour background (0xff101418), panel (0xff181e24), grid (0xff2a323a), text (0xffd8dee6);
const juce::Colour inputColour (0xff6fa8dc), outputColour (0xffffb74d);

/** Peak envelope per pixel column of the channels' mean. */
void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const juce::AudioBuffer<float>& audio, int length,
                   juce::Colour colour, const juce::String& label)
{
    g.setColour (panel);
    g.fillRect (area);
    g.setColour (grid);
    g.drawHorizontalLine ((int) area.getCentreY(), area.getX(), area.getRight());

    const auto columns = (int) area.getWidth();
    const auto channels = audio.getNumChannels();
    g.setColour (colour);
    for (int x = 0; x < columns; ++x)
    {
        // The product needs 64 bits: at 1360 columns it would pass the int range from about 1.58
        // million samples on, some 33 seconds at 48 kHz.
        const auto from = (int) ((juce::int64) x * length / columns);
        // Takes at least one sample, or short audio would leave columns empty: with 340 samples on
        // 1360 columns, column 1 runs from 0 to 0 and is widened to 0 to 1.
        const auto to = std::max (from + 1, (int) ((juce::int64) (x + 1) * length / columns));
        float lo = 0.0f, hi = 0.0f;
        // `length` sets the time scale and may exceed this buffer, as when the input is shorter
        // than the output; columns past its end stay at zero. Since lo and hi start at 0, each
        // line also touches the centre.
        for (int i = from; i < std::min (to, audio.getNumSamples()); ++i)
        {
            float v = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                v += audio.getSample (ch, i);
            v /= (float) std::max (1, channels);
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        const auto half = area.getHeight() * 0.5f;
        // y grows downwards, so the highest sample gives the top. In a 190-pixel area a peak of
        // 0.5 reaches 47.5 pixels above the centre, and anything beyond full scale is cut at the
        // edge.
        const auto top = area.getCentreY() - juce::jlimit (-1.0f, 1.0f, hi) * half;
        const auto bottom = area.getCentreY() - juce::jlimit (-1.0f, 1.0f, lo) * half;
        // At least one pixel tall, so silence shows as a line.
        g.drawVerticalLine ((int) area.getX() + x, top, std::max (bottom, top + 1.0f));
    }
    g.setColour (text);
    g.setFont (15.0f);
    g.drawText (label, area.reduced (8.0f, 4.0f), juce::Justification::topLeft);
}

juce::Colour heat (float v)
{
    // Dark blue through magenta and orange to pale yellow.
    const juce::Colour stops[] = { juce::Colour (0xff0b0d1a), juce::Colour (0xff3b0f70), juce::Colour (0xff8c2981),
                                   juce::Colour (0xffde4968), juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf) };
    // The limit just under 1 keeps i at 4 or less, so stops[i + 1] stays inside the six colours.
    // For v = 0.5 the position is 2.5, halfway between the third and fourth.
    const auto position = juce::jlimit (0.0f, 0.9999f, v) * 5.0f;
    const auto i = (int) position;
    return stops[i].interpolatedWith (stops[i + 1], position - (float) i);
}

void drawSpectrogram (juce::Graphics& g, juce::Rectangle<float> area, const juce::AudioBuffer<float>& audio, int length,
                      double rate, bool labelled = true)
{
    constexpr int fftSize = SpectrumFft::size;
    const auto columns = (int) area.getWidth();
    const auto rows = (int) area.getHeight();
    juce::Image image (juce::Image::RGB, columns, rows, true);
    SpectrumFft fft;
    std::vector<float> data (2 * fftSize);
    const auto lowest = 30.0, highest = rate * 0.5;

    for (int x = 0; x < columns; ++x)
    {
        const auto centre = (int) ((juce::int64) x * length / columns);
        for (int i = 0; i < fftSize; ++i)
        {
            // The window is centred on the column's time, so at both ends of the audio it reaches
            // outside the buffer; those samples count as zero.
            const auto n = centre - fftSize / 2 + i;
            float v = 0.0f;
            if (n >= 0 && n < audio.getNumSamples())
                for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                    v += audio.getSample (ch, n) / (float) audio.getNumChannels();
            // Hann window: 0 at both ends and 1 in the middle, which keeps the cut edges from
            // smearing energy over the other bins.
            data[(size_t) i] = v * 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (fftSize - 1)));
        }
        fft.magnitudes (data.data());
        for (int y = 0; y < rows; ++y)
        {
            // Logarithmic frequency axis, low at the bottom.
            const auto frequency = lowest * std::pow (highest / lowest, (double) (rows - 1 - y) / (rows - 1));
            // Nearest bin for the row's frequency. Low rows lie closer together than the bins and
            // may share one; the top row is half the sample rate, the last bin.
            const auto bin = juce::jlimit (0, fftSize / 2, (int) std::round (frequency / rate * fftSize));
            // A full-scale sine under a Hann window peaks at a quarter of the FFT size in an
            // unscaled transform, so the division puts it near 0 dB. The floor of 1e-9 avoids the
            // logarithm of zero and stands for -180 dB.
            const auto db = 20.0f * std::log10 (std::max (1.0e-9f, data[(size_t) bin] / (fftSize * 0.25f)));
            // Maps -90 to 0 dB onto 0 to 1, so -45 dB gives 0.5; heat() clamps what lies outside.
            image.setPixelAt (x, y, heat ((db + 90.0f) / 90.0f));
        }
    }
    g.drawImageAt (image, (int) area.getX(), (int) area.getY());
    if (!labelled)
        return;

    g.setFont (13.0f);
    for (double f : { 100.0, 1000.0, 10000.0 })
    {
        // At low sample rates a mark can lie above the axis: at 16 kHz it ends at 8 kHz and the 10
        // kHz line is left out.
        if (f >= highest)
            continue;
        // Inverse of the row formula above, and must change with it. At 48 kHz, 1000 Hz lies 0.525
        // of the way up.
        const auto y =
            area.getBottom() - (float) (std::log (f / lowest) / std::log (highest / lowest)) * (area.getHeight() - 1.0f);
        g.setColour (text.withAlpha (0.35f));
        g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
        g.setColour (text);
        g.drawText (f >= 1000.0 ? juce::String ((int) (f / 1000.0)) + " kHz" : juce::String ((int) f) + " Hz",
                    juce::Rectangle<float> (area.getX() + 6.0f, y - 16.0f, 80.0f, 15.0f), juce::Justification::left);
    }
    g.setColour (text);
    g.setFont (15.0f);
    g.drawText ("output spectrogram", area.reduced (8.0f, 4.0f), juce::Justification::topLeft);
}

void drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> area, double seconds)
{
    g.setColour (text);
    g.setFont (13.0f);
    // 3 seconds get a tick each 0.25 s, 10 seconds each second and 60 seconds each 5 s.
    const auto step = seconds > 20.0 ? 5.0 : (seconds > 4.0 ? 1.0 : 0.25);
    // The small slack keeps the final tick when the duration comes out a hair below a multiple of
    // the step.
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const auto x = area.getX() + (float) (t / seconds) * area.getWidth();
        g.drawVerticalLine ((int) x, area.getY(), area.getY() + 5.0f);
        g.drawText (juce::String (t, step < 1.0 ? 2 : 0) + " s",
                    juce::Rectangle<float> (x - 30.0f, area.getY() + 5.0f, 60.0f, 16.0f), juce::Justification::centred);
    }
}

juce::String writePng (const juce::File& file, const juce::Image& image)
{
    juce::TemporaryFile part (file); // renamed over the target only when complete
    {
        // The inner scope closes the stream before the rename, which would otherwise meet an open,
        // perhaps unflushed file. On an early return the TemporaryFile deletes its partial file.
        juce::FileOutputStream stream (part.getFile());
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, stream))
            return "Cannot write picture: " + file.getFullPathName();
    }
    if (!part.overwriteTargetFileWithTemporary())
        return "Cannot write picture: " + file.getFullPathName();
    return {};
}
} // namespace

namespace
{
/** The beats faint and the bars stronger over `area`, `seconds` long; with `hits`, a bright
    tick at the top where each hit starts. */
void drawMarks (juce::Graphics& g, juce::Rectangle<float> area, double seconds, const TimelineMarks& marks, bool hits)
{
    const auto x = [&] (double t) { return (int) (area.getX() + (float) (t / seconds) * area.getWidth()); };
    g.setColour (juce::Colour (0x3390caf9));
    for (const auto t : marks.beats)
        g.drawVerticalLine (x (t), area.getY(), area.getBottom());
    // Bars come after beats, so where both fall on one column the stronger line is on top: alpha
    // 0x99 is 60 percent against 20 for 0x33.
    g.setColour (juce::Colour (0x9990caf9));
    for (const auto t : marks.bars)
        g.drawVerticalLine (x (t), area.getY(), area.getBottom());
    if (!hits)
        return;
    g.setColour (juce::Colour (0xffff5370));
    for (const auto t : marks.hits)
        g.fillRect (juce::Rectangle<float> ((float) x (t) - 1.0f, area.getY(), 3.0f, 14.0f));
}
} // namespace

juce::String writePicture (const juce::File& file, const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                           double rate, const juce::String& title, const TimelineMarks& marks)
{
    constexpr int width = 1400, height = 900;
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (text);
        g.setFont (20.0f);
        g.drawText (title, 20, 10, width - 40, 30, juce::Justification::left);

        // The output's length scales both waveforms, the marks and the axis, so one x position is
        // the same moment in all of them.
        const auto length = output.getNumSamples();
        const juce::Rectangle<float> inputArea (20.0f, 50.0f, width - 40.0f, 190.0f);
        const juce::Rectangle<float> outputArea (20.0f, 250.0f, width - 40.0f, 190.0f);
        const juce::Rectangle<float> spectrumArea (20.0f, 450.0f, width - 40.0f, 400.0f);
        drawWaveform (g, inputArea, input, length, inputColour, "input");
        drawWaveform (g, outputArea, output, length, outputColour, "output");
        // Marks must follow the waveforms, because drawWaveform fills its whole panel first and
        // would cover them.
        drawMarks (g, inputArea, length / rate, marks, false);
        drawMarks (g, outputArea, length / rate, marks, true);
        drawSpectrogram (g, spectrumArea, output, length, rate);
        drawTimeAxis (g, { 20.0f, 855.0f, width - 40.0f, 30.0f }, length / rate);
    }
    return writePng (file, image);
}

namespace
{
/** `lines` faint and `ticks` bright over a waveform `seconds` long. */
void drawTimes (juce::Graphics& g, juce::Rectangle<float> area, double seconds, const SheetRow& row)
{
    const auto x = [&] (double t) { return area.getX() + (float) (t / seconds) * area.getWidth(); };
    g.setColour (juce::Colour (0x5590caf9));
    for (const auto t : row.lines)
        g.drawVerticalLine ((int) x (t), area.getY(), area.getBottom());
    g.setColour (juce::Colour (0xffff5370));
    for (const auto t : row.ticks)
        g.fillRect (juce::Rectangle<float> (x (t) - 1.0f, area.getY(), 3.0f, 12.0f));
}
} // namespace

juce::String writeSheet (const juce::File& file, const juce::String& title, const std::vector<SheetRow>& rows, double rate)
{
    constexpr int width = 1400, rowHeight = 84, top = 50, textWidth = 330, waveWidth = 480;
    // Grows with the rows: ten need 50 + 840 + 40 = 930 pixels. The last 40 hold the time axis.
    const auto height = top + rowHeight * (int) rows.size() + 40;
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (text);
        g.setFont (20.0f);
        g.drawText (title, 20, 10, width - 40, 30, juce::Justification::left);
        auto y = (float) top;
        for (const auto& row : rows)
        {
            const auto length = row.output.getNumSamples();
            g.setColour (text);
            g.setFont (juce::Font (16.0f, juce::Font::bold));
            g.drawText (row.name, juce::Rectangle<float> (20.0f, y + 4.0f, textWidth - 30.0f, 20.0f), juce::Justification::left);
            g.setFont (13.0f);
            g.setColour (text.withAlpha (0.75f));
            // At most three lines, and a minimum scale of 1.0 so the letters are not squeezed to
            // fit.
            g.drawFittedText (row.description, juce::Rectangle<int> (20, (int) y + 26, textWidth - 30, rowHeight - 32),
                              juce::Justification::topLeft, 3, 1.0f);
            const juce::Rectangle<float> waveArea{ 20.0f + textWidth, y, (float) waveWidth, rowHeight - 6.0f };
            drawWaveform (g, waveArea, row.output, length, outputColour, {});
            drawTimes (g, waveArea, length / rate, row);
            // The waveform covers x 350 to 830, so the spectrogram starts at 840 and is 540 wide,
            // up to the right margin of 20.
            const auto spectrumX = 30.0f + textWidth + waveWidth;
            drawSpectrogram (g, { spectrumX, y, width - 20.0f - spectrumX, rowHeight - 6.0f }, row.output, length, rate, false);
            y += rowHeight;
        }
        // One axis serves all rows and takes its duration from the first, so it is right for the
        // others only if they are equally long. Without rows, front() would be invalid.
        if (!rows.empty())
            drawTimeAxis (g, { 20.0f + textWidth, y, (float) waveWidth, 30.0f }, rows.front().output.getNumSamples() / rate);
    }
    return writePng (file, image);
}

} // namespace korrin::render
