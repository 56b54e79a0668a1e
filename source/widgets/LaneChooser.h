#pragma once

#include "ValueStepper.h"

#include <vector>

/** Which value the lane under the pattern grid draws: a stepper through the choices whose
    arrows step, and whose middle opens the whole list (the locks a pattern has ticked), so
    that any of some thirty choices is one pick away. */
class LaneChooser : public ValueStepper
{
public:
    struct Choice
    {
        juce::String name;
        juce::String section; // a header the list puts before the first choice of it
        bool ticked = false;
    };

    LaneChooser();

    /** The list, in the stepper's order; the value kept where it is still in the list. */
    void setChoices (std::vector<Choice> choices);
    const std::vector<Choice>& getChoices() const noexcept { return choices; }

    /** The list as its middle opens it (for tests: the ids are each choice's index + 1). */
    juce::PopupMenu makeMenu() const;

    void mouseDown (const juce::MouseEvent&) override;

private:
    std::vector<Choice> choices;
};
