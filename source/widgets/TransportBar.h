#pragma once

#include "GlitchButtons.h"
#include "ValueStepper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The Standalone's transport in the window: PLAY (STOP while it plays), the tempo and the
    loop's length in bars, from the mouse and from keys the pattern grid leaves alone: P plays
    and stops, [ and ] step the tempo by 1 BPM (with Shift by 10), comma and full stop step the
    loop by a bar. The owner decides what a request does and shows the result with show(). */
class TransportBar : public juce::Component
{
public:
    /** Its tempos and loop lengths are the transport's own (the owner's to give). */
    TransportBar (int lowestTempo, int highestTempo, int longestLoop);

    std::function<void (bool)> onPlay; // play (true) or stop asked for
    std::function<void (int)> onTempo; // a tempo asked for, in BPM
    std::function<void (int)> onLoop;  // a loop's length asked for, in bars

    /** What the transport does now; repaints only what changed. */
    void show (bool playing, int tempo, int loopBars);

    /** A transport key: acted on (true) or not one of them. */
    bool handleKey (const juce::KeyPress& key);

    void resized() override;

    GlitchModeButton& getPlayButton() noexcept { return playButton; }
    ValueStepper& getTempo() noexcept { return tempo; }
    ValueStepper& getLoop() noexcept { return loop; }

private:
    const int lowestTempo, highestTempo, longestLoop;
    GlitchModeButton playButton;
    ValueStepper tempo, loop;
};
