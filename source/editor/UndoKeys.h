#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Ctrl+Z (Cmd+Z) and Ctrl+Shift+Z or Ctrl+Y in the window: undo and redo through the
    window's one history (every edit made in the window; not the host's automation, a state
    it loads or a controller). */
class UndoKeys : public juce::KeyListener
{
public:
    explicit UndoKeys (juce::UndoManager& manager) : undoManager (manager) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        const auto mods = key.getModifiers();
        if (!mods.isCommandDown())
            return false;
        const auto code = key.getKeyCode();
        if ((code == 'Z' || code == 'z') && mods.isShiftDown())
            return undoManager.redo();
        if (code == 'Z' || code == 'z')
            return undoManager.undo();
        if (code == 'Y' || code == 'y')
            return undoManager.redo();
        return false;
    }

private:
    juce::UndoManager& undoManager;
};
