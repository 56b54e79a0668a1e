// Paints the editor and each widget in a few states into PNG files, so anyone can look.
#include "VexiloEditor.h"
#include "VexiloProcessor.h"
#include "Theme.h"

#include <juce_events/juce_events.h>

namespace
{
void save (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so without this a rerun would leave the old
    // picture at the front.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    std::printf ("%s\n", file.getFullPathName().toRawUTF8());
}

// The scale multiplies the pixels, not the layout: a 330 by 23 button becomes a 660 by 46 image at
// the default 2.
void snapshot (juce::Component& c, const juce::File& file, float scale = 2.0f)
{
    save (c.createComponentSnapshot (c.getLocalBounds(), true, scale), file);
}

/** A processor that has run a second of a tone burst, so the displays have something to show. */
std::unique_ptr<VexiloProcessor> makeBusyProcessor()
{
    auto p = std::make_unique<VexiloProcessor>();
    p->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // 86 blocks of 512 are 44032 samples, just under a second at 44100 Hz.
    for (int block = 0; block < 86; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // Time runs on across blocks, so the sines have no jump at block borders. The buffer
            // is refilled each time because processBlock works in place.
            const auto t = (float) (block * 512 + i) / 44100.0f;
            const auto v = 0.6f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t) +
                           0.2f * std::sin (2.0f * juce::MathConstants<float>::pi * 3300.0f * t);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        p->processBlock (buffer, midi);
    }
    return p;
}
} // namespace

int main (int argc, char* argv[])
{
    // Declared first so that it outlives every component and image below.
    const juce::ScopedJuceInitialiser_GUI juce;
    // An absolute path in the argument replaces the working directory; a relative one is resolved
    // against it.
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");
    dir.createDirectory();

    auto processor = makeBusyProcessor();
    {
        // The editor refers to the processor, and this inner scope destroys it first.
        VexiloEditor editor (*processor);
        // No message loop runs in this program, so no timer fires and the displays are updated by
        // hand.
        editor.getSpectrum().updateSpectrum();
        editor.getScope().refresh();
        // All three sizes share one aspect ratio, and scale 1 makes the PNG exactly as large as
        // the editor.
        for (auto [w, h] : { std::pair{ 400, 495 }, { 800, 990 }, { 1600, 1980 } })
        {
            editor.setSize (w, h);
            snapshot (editor, dir.getChildFile ("editor-" + juce::String (w) + ".png"), 1.0f);
        }
        // The header with a preset loaded and then edited: the preset bar as the README shows it.
        editor.setSize (1600, 1980);
        editor.usePresetFolder (dir.getChildFile ("no-user-presets"));
        editor.loadPreset (0);
        // The change must follow the load to count as an edit; the timer callback is then called
        // directly, for want of a message loop.
        processor->setPluginParameter (korrin::slot::crush, 0.5f);
        editor.timerCallback();
        save (editor.createComponentSnapshot ({ 0, 0, 1600, 100 }, true, 1.0f), dir.getChildFile ("preset-bar.png"));
        editor.setSize (800, 990);
        editor.fileDragEnter ({}, 0, 0);
        snapshot (editor, dir.getChildFile ("editor-drop.png"), 1.0f);
        // Ends the pretended drag before the next picture is taken.
        editor.fileDragExit ({});
        editor.getAboutOverlay().setVisible (true);
        snapshot (editor, dir.getChildFile ("editor-about.png"), 1.0f);
    }

    // The background alone at the three scales, with and without the drop highlight.
    for (auto scale : { 0.5f, 1.0f, 2.0f })
        for (auto drop : { false, true })
        {
            // The image starts out transparent and grows with the scale: 0.5 gives 400 by 495
            // pixels.
            juce::Image image (juce::Image::ARGB, (int) (800 * scale), (int) (990 * scale), true);
            juce::Graphics g (image);
            korrin::theme::paintEditorBackground (g, 800.0f * scale, drop);
            save (image, dir.getChildFile ("background-" + juce::String (scale) + (drop ? "-drop" : "") + ".png"));
        }

    // Not sized here, so the picture takes the bounds the knob's constructor leaves.
    RotaryKnob knob ("CUTOFF", 20, 20000, 1000);
    snapshot (knob, dir.getChildFile ("knob.png"), 3.0f);
    GlitchModeButton lit ("STUTTER", juce::Colour (0xff9933ff));
    lit.setSize (330, 23);
    lit.setToggleState (true, juce::dontSendNotification);
    snapshot (lit, dir.getChildFile ("button-on.png"));
    TempoSyncBar bar;
    bar.setSize (80, 14);
    bar.selectedIndex = 2;
    snapshot (bar, dir.getChildFile ("tempo-bar.png"), 4.0f);

    // The preset menu's look, item by item as a menu window draws them.
    {
        ThemeLook look;
        juce::Image image (juce::Image::ARGB, 220, 130, true);
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 220, 130);
        look.drawPopupMenuSectionHeader (g, { 0, 4, 220, 22 }, "Factory presets");
        const char* const names[] = { "Beat Loop", "Smooth Gate", "Grid Sixteenths", "Key Player" };
        // Rows start at y = 28, 52, 76 and 100, the last ending at 124 of 130. "Smooth Gate" is
        // drawn ticked and "Grid Sixteenths" highlighted.
        for (int i = 0; i < 4; ++i)
            look.drawPopupMenuItem (g, { 0, 28 + 24 * i, 220, 24 }, false, true, i == 2, i == 1, false, names[i], {}, nullptr,
                                    nullptr);
        // Enlarges the finished pixels to double size, unlike the component snapshots, which are
        // painted at their scale.
        save (image.rescaled (440, 260), dir.getChildFile ("menu.png"));
    }
    return 0;
}
