#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korrin::theme
{

/** Each engine's colour, STUTTER to SCATTER in the engine list's order: a pattern's hits. */
juce::Colour engineColour (int engine);

/** The editor's fixed design space; everything is drawn scaled by width / designWidth. */
inline constexpr float designWidth = 800.0f;
inline constexpr float designHeight = 990.0f;

/** Bold default sans-serif at a height; every widget text but the read-outs and the About body. */
juce::Font boldFont (float height);
juce::Font plainFont (float height);

/** Width of `text` in `font`, truncated to whole units, for text drawn in two coloured runs. */
int runWidth (const juce::Font& font, const juce::String& text);

/** A grid line one unit wide or high, drawn only when it has a length. */
void verticalGridLine (juce::Graphics& g, float x, float y1, float y2);
void horizontalGridLine (juce::Graphics& g, float y, float x1, float x2);

/** A display's rounded background: `top` at its top edge fading to `bottom` at its bottom. */
void fillDisplayBackground (juce::Graphics& g, float w, float h, juce::Colour top, juce::Colour bottom, float corner);

/** The editor background: gradient, scanlines, frames, header, panels, captions, and the
    drop highlight while a file drag hovers. `width` is the editor's width in pixels. */
void paintEditorBackground (juce::Graphics& g, float width, bool dragOver);

/** The header's "?" box that opens the About card, in design units. */
inline const juce::Rectangle<float> aboutBox{ 714.0f, 13.0f, 22.0f, 20.0f };

} // namespace korrin::theme
