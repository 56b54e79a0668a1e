/*
 * Renders the editor background into an image at device resolution and copies that until size,
 * scale or drop state changes.
 */
#include "BackgroundCache.h"

#include "Theme.h"

namespace korrin::theme
{

void BackgroundCache::paint (juce::Graphics& g, int width, int height, bool dragOver)
{
    if (width <= 0 || height <= 0)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Sized in physical pixels: 600 wide at scale 1.5 makes a 900-pixel image.
    const auto pixelWidth = juce::roundToInt ((float) width * scale);
    const auto pixelHeight = juce::roundToInt ((float) height * scale);
    if (image.isNull() || image.getWidth() != pixelWidth || image.getHeight() != pixelHeight || imageScale != scale ||
        imageDragOver != dragOver)
    {
        image = juce::Image (juce::Image::RGB, pixelWidth, pixelHeight, false, juce::SoftwareImageType());
        juce::Graphics target (image);
        target.addTransform (juce::AffineTransform::scale (scale));
        paintEditorBackground (target, (float) width, dragOver);
        imageScale = scale;
        imageDragOver = dragOver;
        ++renders;
    }

    // The inverse scale cancels the context's own, so image pixels land one to one on device
    // pixels.
    if (scale == 1.0f)
        g.drawImageAt (image, 0, 0);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

} // namespace korrin::theme
