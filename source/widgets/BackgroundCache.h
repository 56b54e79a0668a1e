#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korrin::theme
{

/** The editor background, painted once per size, device scale and drop state into an
    opaque image and then copied: every widget repaint (the scope 30 times a second, the
    spectrum 20) would otherwise paint the gradient, 330 scanlines and the panels again
    under its area. The copy has the same pixels as painting directly. */
class BackgroundCache
{
public:
    void paint (juce::Graphics& g, int width, int height, bool dragOver);

    /** Drops the image; the next paint renders it again. */
    void clear() noexcept { image = {}; }

    /** How many times the image has been rendered: once per change, not once per paint. */
    int renderCount() const noexcept { return renders; }

private:
    juce::Image image;
    float imageScale = 0.0f;
    bool imageDragOver = false;
    int renders = 0;
};

} // namespace korrin::theme
