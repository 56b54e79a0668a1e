/*
 * Ties one control to one processor slot in both directions. Turns and clicks, and the pad through
 * edit(), go through write(), which converts the control's value to the slot's, hands it to the
 * processor as a history step and then calls onEdit. The other way, refresh() reads the slot,
 * converts it with toControl() and sets the control. The constructor makes exactly one of knob,
 * stepper and button, and the other methods pick their branch by which pointer is set.
 */
#include "ControlAttachment.h"

#include "VexiloProcessor.h"

#include <cmath>

ControlAttachment::ControlAttachment (VexiloProcessor& p, const korrin::window::ControlRow& row)
    : processor (p), slot (row.slot), standsIn (row.standsIn), showsState (row.showsState)
{
    const auto& entry = korrin::parameterTable()[(size_t) slot];
    // A positional knob runs from 0 to 1, so its text function, edit() and onEdit deal in
    // positions; only toSlot() turns one into a rate.
    positional = entry.text == korrin::ValueText::RatePosition;
    caption = row.caption != nullptr ? row.caption : entry.knobLabel;
    // A choice's step in the history names the knob it stands in for: "LFO FREQ SYNC".
    editName = standsIn < 0 ? caption : juce::String (korrin::parameterTable()[(size_t) standsIn].knobLabel) + " " + caption;
    if (row.kind == korrin::window::ControlKind::knob)
    {
        knob = positional ? std::make_unique<RotaryKnob> (caption, 0.0f, 1.0f, toControl (entry.defaultValue))
                          : std::make_unique<RotaryKnob> (caption, entry.minimum, entry.maximum, entry.defaultValue);
        knob->valueToText = [style = entry.text] (float v) { return korrin::window::knobText (style, v); };
        // A press opens the host's gesture for the knob's parameter, the release closes it.
        // A press opens the host's gesture for the knob's parameter and a step of the
        // window's history that the drag's moves join; the release closes both.
        knob->onGestureStart = [this]
        {
            beginGesture (processor, slot);
            inDrag = true;
            dragStepStarted = false;
        };
        knob->onGestureEnd = [this]
        {
            endGesture (processor, slot);
            inDrag = false;
        };
        knob->onValueChange = [this] (float v)
        {
            // The first move of a drag passes false and starts a step; once a write reports one,
            // later moves pass true and join it. If the first move made no step, the flag stays
            // false and the next move tries again. Changes outside a drag each pass false.
            const auto stepped = write (v, inDrag && dragStepStarted);
            dragStepStarted = inDrag && (dragStepStarted || stepped);
        };
    }
    else if (row.kind == korrin::window::ControlKind::choice)
    {
        jassert (entry.stepNames != nullptr);
        stepper = std::make_unique<ValueStepper> (caption, (int) entry.minimum, (int) entry.maximum);
        // The names start at the slot's minimum: with a lowest step of 2, value 2 reads names[0].
        stepper->textOf = [names = entry.stepNames, lowest = (int) entry.minimum] (int v) { return names[v - lowest]; };
        stepper->onChange = [this] (int v)
        {
            // Set before the write, so that controlValue() and choiceName() already give the new
            // step when onEdit runs.
            stepper->setValue (v);
            write ((float) v, false);
        };
        refresh();
    }
    else
    {
        jassert (row.kind == korrin::window::ControlKind::toggle);
        button = std::make_unique<GlitchModeButton> (caption, juce::Colour (row.accent));
        button->setClickingTogglesState (true);
        button->onClick = [this]
        {
            // A click has no drag, so the gesture opens and closes around its single write.
            beginGesture (processor, slot);
            write (button->getToggleState() ? 1.0f : 0.0f, false);
            endGesture (processor, slot);
        };
        refresh();
    }
    // Has to follow the branches above, since getControl() dereferences whichever control they
    // made.
    if (entry.tooltip != nullptr)
        dynamic_cast<juce::SettableTooltipClient&> (getControl()).setTooltip (entry.tooltip);
}

juce::Component& ControlAttachment::getControl() const noexcept
{
    if (knob != nullptr)
        return *knob;
    if (stepper != nullptr)
        return *stepper;
    return *button;
}

juce::String ControlAttachment::choiceName() const
{
    jassert (stepper != nullptr);
    return stepper->textOf (stepper->getValue());
}

float ControlAttachment::controlValue() const noexcept
{
    if (knob != nullptr)
        return knob->getValue();
    if (stepper != nullptr)
        return (float) stepper->getValue();
    return button->getToggleState() ? 1.0f : 0.0f;
}

float ControlAttachment::toSlot (float v) const noexcept
{
    if (positional)
        return korrin::rateForPosition (v);
    return v;
}

float ControlAttachment::toControl (float value) const noexcept
{
    if (positional)
        return korrin::positionForRate (value);
    if (button != nullptr)
        return value > 0.5f ? 1.0f : 0.0f;
    // Rounded because refresh() casts to int, which would cut 2.9999 to 2 instead of 3.
    if (stepper != nullptr)
        return std::round (value);
    return value;
}

void ControlAttachment::refresh()
{
    const auto value = toControl (processor.getPluginParameter (slot));
    if (knob != nullptr)
        return knob->setValue (value);
    if (stepper != nullptr)
        return stepper->setValue ((int) value);
    button->setToggleState (value > 0.5f, juce::dontSendNotification);
    showState();
}

bool ControlAttachment::edit (float value, bool continuesEdit)
{
    jassert (knob != nullptr); // the pad moves knobs; switches are only clicked
    // Limiting comes before the comparison, so pushing a knob past its end writes nothing: at 1.0
    // in a range of 0 to 1, a request for 1.3 becomes 1.0 and returns false.
    const auto limited = juce::jlimit (knob->getMinimum(), knob->getMaximum(), value);
    if (limited == knob->getValue())
        return false;
    knob->setValue (limited);
    return write (limited, continuesEdit);
}

bool ControlAttachment::write (float value, bool continuesEdit)
{
    const auto stepped = processor.editSlot (slot, toSlot (value), editName, continuesEdit);
    showState();
    if (onEdit)
        onEdit (value);
    return stepped;
}

void ControlAttachment::showState()
{
    // Built from the stored caption each time, so the suffix replaces the old one rather than
    // adding to it.
    if (showsState && button != nullptr)
        button->setButtonText (caption + (button->getToggleState() ? " ON" : " OFF"));
}

void ControlAttachment::beginGesture (VexiloProcessor& processor, int slot)
{
    // A slot may have no host parameter; its edits then go without a gesture.
    if (auto* parameter = processor.getHostParameter (slot))
        parameter->beginChangeGesture();
}

void ControlAttachment::endGesture (VexiloProcessor& processor, int slot)
{
    if (auto* parameter = processor.getHostParameter (slot))
        parameter->endChangeGesture();
}
