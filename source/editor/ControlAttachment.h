#pragma once

#include "ControlTable.h"
#include "GlitchButtons.h"
#include "RotaryKnob.h"
#include "ValueStepper.h"

#include <functional>
#include <memory>

class VexiloProcessor;

/** One knob, switch or choice of the window attached to one slot of the processor. It makes the
    control with the slot's range, text and tooltip, writes the control's edits to the slot
    (inside the host's gesture when the slot has a host parameter), and moves the control to
    the slot's value when the window refreshes, without writing back. */
class ControlAttachment
{
public:
    /** A knob, a toggle or a choice row of the control table. */
    ControlAttachment (VexiloProcessor& processor, const korrin::window::ControlRow& row);

    juce::Component& getControl() const noexcept;
    /** The control as a knob or as a switch; null when it is the other. */
    RotaryKnob* getKnob() const noexcept { return knob.get(); }
    GlitchModeButton* getSwitch() const noexcept { return button.get(); }
    ValueStepper* getChoice() const noexcept { return stepper.get(); }
    int getSlot() const noexcept { return slot; }
    /** A choice's knob it stands in for while not at its first step; -1 for none. */
    int getStandsIn() const noexcept { return standsIn; }
    /** The name of a choice's step, as the table gives it. */
    juce::String choiceName() const;

    /** The control's value: a knob's position, 1 or 0 for a switch, a choice's step. */
    float controlValue() const noexcept;

    /** Moves the control to the slot's value. */
    void refresh();

    /** Moves a knob to `value` (limited to its range) and writes the slot, as a turn of the
        knob would, as a step of the window's history (with `continuesEdit`, joining the step
        before: the pad's drag); nothing when the knob is there already. Returns whether it
        made or joined a step. */
    bool edit (float value, bool continuesEdit = false);

    /** After each edit of the control, with its new value (the window keeps its pad and
        read-outs in step). */
    std::function<void (float)> onEdit;

    /** The slot's value for a control value, and back: the RATE knob turns through the
        rate's logarithmic position, a switch is on above 0.5, every other control shows
        its slot's value as it is. */
    float toSlot (float controlValue) const noexcept;
    float toControl (float slotValue) const noexcept;

    static void beginGesture (VexiloProcessor& processor, int slot);
    static void endGesture (VexiloProcessor& processor, int slot);

private:
    bool write (float value, bool continuesEdit);
    void showState();

    VexiloProcessor& processor;
    int slot;
    int standsIn = -1;
    bool positional = false; // the RATE knob
    juce::String caption, editName;
    bool showsState = false;
    bool inDrag = false, dragStepStarted = false; // a knob's press to its release: one step
    std::unique_ptr<RotaryKnob> knob;
    std::unique_ptr<GlitchModeButton> button;
    std::unique_ptr<ValueStepper> stepper;
};
