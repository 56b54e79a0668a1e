/*
 * Turns a list of named choices into a stepper: setChoices sets the range of indices that textOf
 * turns into names. A press near either end goes to the base stepper, while one in the middle
 * opens the list as a menu whose pick reaches onChange.
 */
#include "LaneChooser.h"

namespace
{
constexpr float arrowWidth = 12.0f; // each end steps, as a stepper's halves do
}

LaneChooser::LaneChooser() : ValueStepper ("VALUES", 0, 0)
{
    textOf = [this] (int i) { return i >= 0 && i < (int) choices.size() ? choices[(size_t) i].name : juce::String(); };
}

void LaneChooser::setChoices (std::vector<Choice> c)
{
    choices = std::move (c);
    setRange (0, std::max (0, (int) choices.size() - 1));
    repaint();
}

juce::PopupMenu LaneChooser::makeMenu() const
{
    juce::PopupMenu menu;
    juce::String section;
    for (size_t i = 0; i < choices.size(); ++i)
    {
        // The condition also stores the new section, even an empty one, so a header appears only
        // where a named section begins.
        if (choices[i].section != section && (section = choices[i].section).isNotEmpty())
            menu.addSectionHeader (section);
        menu.addItem ((int) i + 1, choices[i].name, true, choices[i].ticked);
    }
    return menu;
}

void LaneChooser::mouseDown (const juce::MouseEvent& e)
{
    if (e.position.x < arrowWidth || e.position.x > (float) getWidth() - arrowWidth)
    {
        ValueStepper::mouseDown (e);
        return;
    }
    makeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                              [safe = juce::Component::SafePointer<LaneChooser> (this)] (int id)
                              {
                                  // Id 0 means the menu closed without a pick, and the chooser may
                                  // be gone by then.
                                  if (safe != nullptr && id > 0 && safe->onChange != nullptr)
                                      safe->onChange (id - 1);
                              });
}
