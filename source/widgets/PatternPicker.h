#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The twelve patterns to pick from, numbered 1 to 12: the chosen one lit, one a note has
    picked and that waits for its switch outlined, the ones with hits marked by a dot. A click
    or the Left and Right keys pick. */
class PatternPicker : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int numPatterns = 12;

    PatternPicker();

    /** What the picker shows: the chosen pattern, the waiting one (-1 for none) and a bit for
        each pattern that has hits. Repaints only on a change. */
    void show (int chosen, int waiting, unsigned withHits);
    int getChosen() const noexcept { return chosen; }
    int getWaiting() const noexcept { return waiting; }

    /** A pick by the user (the owner chooses it and shows the result). */
    std::function<void (int)> onPick;

    /** The number under a point, or -1. */
    int patternAt (juce::Point<float> position) const noexcept;
    juce::Rectangle<float> boxOf (int pattern) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void pick (int pattern);

    int chosen = 0, waiting = -1;
    unsigned hits = 0;
};
