#pragma once

#include "AboutOverlay.h"
#include "ControlAttachment.h"
#include "GlitchSettingsPanel.h"
#include "PatternEditor.h"
#include "UndoKeys.h"
#include "BackgroundCache.h"
#include "GlitchButtons.h"
#include "GlitchOscilloscope.h"
#include "GlitchXYPad.h"
#include "PresetBar.h"
#include "RotaryKnob.h"
#include "SpectrumAnalyzer.h"
#include "TempoSyncBar.h"
#include "TransportBar.h"
#include "ThemeLook.h"

#include "ParameterTable.h"
#include "PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class VexiloProcessor;

/** The plug-in window: every control on an 800 x 990 design grid, scaled uniformly with
    the window. Controls write through setPluginParameter; a 30 Hz refresh copies the
    processor's values back into them. */
class VexiloEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget, private juce::Timer
{
public:
    explicit VexiloEditor (VexiloProcessor&);
    ~VexiloEditor() override;

    /** The processor's editor factory: a new window on `processor`. */
    static juce::AudioProcessorEditor* create (VexiloProcessor& processor);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    /** Rewrites the read-outs from their knobs' current values. */
    void updateValueLabels();

    /** The refresh the timer runs 30 times a second. */
    void timerCallback() override;

    /** Shows a load failure; replaceable so tests can see the message instead of a window. */
    std::function<void (const juce::String&)> showLoadError;
    /** Asks for a sample file and hands it on (nothing when none is chosen): a file chooser of
        the formats the sample slot reads; replaceable so tests can answer it. */
    std::function<void (std::function<void (const juce::File&)>)> askForSampleFile;

    bool keyPressed (const juce::KeyPress& key) override;

    /** Loads `file` into the sample slot, as a drop of it on the window does. */
    void loadSampleFile (const juce::File& file);

    // Children, readable by tests and tools.
    bool isDragOver() const noexcept { return dragOver; }
    std::vector<RotaryKnob*> getKnobs() const;
    /** The knob or switch of a slot; null when the window has none. */
    ControlAttachment* findControl (int slot) const noexcept;
    const std::vector<std::unique_ptr<juce::Label>>& getValueLabels() const noexcept { return valueLabels; }
    GlitchXYPad& getXYPad() const noexcept { return *xyPad; }
    GlitchModeButton& getModeButton (int i) const noexcept { return *modeButtons[(size_t) i]; }
    GlitchModeButton& getLatchButton (int i) const noexcept { return *latchButtons[(size_t) i]; }
    GlitchModeButton& getFilterButton() const noexcept { return *filterButton; }
    GlitchActionButton& getRandomizeButton() const noexcept { return *randomizeButton; }
    TempoSyncBar& getTempoBar() const noexcept { return *tempoBar; }
    GlitchModeButton& getAutoTriggerButton() const noexcept { return *autoTriggerButton; }
    GlitchSettingsPanel& getSettingsPanel() const noexcept { return *settingsPanel; }
    /** The window's undo and redo keys (a key listener of the window). */
    juce::KeyListener& getUndoKeys() noexcept { return undoKeys; }
    juce::Label& getNoticeLabel() const noexcept { return *noticeLabel; }
    PresetBar& getPresetBar() const noexcept { return *presetBar; }

    // The preset bar's work, callable without its menus and dialogs.
    korrin::PresetLibrary& getPresets() noexcept { return presets; }
    /** Reads presets from `folder` instead of the user's preset folder (tests). */
    void usePresetFolder (const juce::File& folder);
    /** Loads entry `index` through the processor's state restore; false (and a notice) when
        it does not read, changing nothing. */
    bool loadPreset (int index);
    /** The previous or next preset, round the list. */
    void stepPreset (int direction);
    /** Writes the current part as the user preset `name`; the error, or "". */
    juce::String savePresetNow (const juce::String& name);
    /** The preset bar's menu: the presets, save, rename, delete, and undo and redo of the
        window's history by name. */
    juce::PopupMenu makePresetMenu();
    /** What choosing one of its items does (0: nothing). */
    void choosePresetMenuItem (int item);
    enum PresetMenuItem
    {
        saveItem = 100000,
        renameItem,
        deleteItem,
        undoItem,
        redoItem
    };
    /** Renames or deletes the loaded user preset; the error, or "". */
    juce::String renamePresetNow (const juce::String& name);
    juce::String deletePresetNow();
    AboutOverlay& getAboutOverlay() const noexcept { return *aboutOverlay; }
    GlitchOscilloscope& getScope() const noexcept { return *scope; }
    SpectrumAnalyzer& getSpectrum() const noexcept { return *spectrum; }
    PatternEditor& getPatternEditor() const noexcept { return *patternEditor; }
    GlitchModeButton& getPatternButton() const noexcept { return *patternButton; }
    TransportBar& getTransportBar() const noexcept { return *transportBar; }
    GlitchActionButton& getLoadSampleButton() const noexcept { return *loadSampleButton; }
    /** Opens the pattern editor in the pad's place, or closes it and gives the pad back. */
    void showPatternEditor (bool open);

private:
    juce::Component& makeChild (const korrin::window::ControlRow& row);
    juce::Component& makeControl (const korrin::window::ControlRow& row);
    juce::Component& makeReadOut (const korrin::window::ControlRow& row);
    juce::Component& makeEngineButton (const korrin::window::ControlRow& row);
    juce::Component& makeRandomizeButton (const korrin::window::ControlRow& row);
    juce::Component& makeView (korrin::window::View view);
    juce::Component& makePatternEditor();
    juce::Component& makePatternButton();
    juce::Component& makeNoticeLabel();
    juce::Component& makeAboutOverlay();
    juce::Component& makeTransportBar();
    juce::Component& makeLoadSampleButton();
    /** The Standalone's transport shown (and keys to the window) once the processor plays on it. */
    void refreshTransportBar();
    void connectPad();
    /** What an edit of a knob or switch also moves: the pad and the read-outs. */
    void controlEdited (int slot, float controlValue);
    void showChoicesStandingIn();
    // Host gestures around the edits a control makes (slots without a host parameter are skipped).
    void beginGestures (std::initializer_list<int> slots);
    void endGestures (std::initializer_list<int> slots);
    void asGesture (std::initializer_list<int> slots, const std::function<void()>& edit);
    void engineClicked (int index);
    void randomize();
    void refreshEngineButtons();
    void refreshTempoBar();
    void layoutChildren();
    void showNotice (const juce::String& text);

    bool dragOver = false;
    ThemeLook look; // the menus' and tooltips'
    juce::TooltipWindow tooltips{ nullptr, 700 };
    korrin::theme::BackgroundCache background;
    VexiloProcessor& processor;
    UndoKeys undoKeys;

    // The children, made from the control table in its order; `tableChildren` holds each
    // row's component, for the layout.
    std::vector<std::unique_ptr<ControlAttachment>> controls; // every knob and switch
    std::vector<std::unique_ptr<juce::Label>> valueLabels;
    struct ReadOutSource
    {
        const korrin::window::ControlRow* row;
        const ControlAttachment* knob;
        const ControlAttachment* standIn; // a choice that, when chosen, the read-out names instead
    };
    std::vector<ReadOutSource> readOutSources; // each read-out's row and knob, as valueLabels
    std::vector<juce::Component*> tableChildren;
    std::unique_ptr<SpectrumAnalyzer> spectrum;
    std::unique_ptr<GlitchXYPad> xyPad;
    std::array<std::unique_ptr<GlitchModeButton>, korrin::numEngines> modeButtons;
    std::unique_ptr<GlitchOscilloscope> scope;
    std::unique_ptr<GlitchActionButton> randomizeButton;
    std::unique_ptr<GlitchSettingsPanel> settingsPanel;
    std::unique_ptr<PatternEditor> patternEditor;
    std::unique_ptr<GlitchModeButton> patternButton;
    // The controls the window's own wiring reaches by name (owned by `controls`).
    RotaryKnob* amountKnob = nullptr;
    RotaryKnob* rateKnob = nullptr;
    GlitchModeButton* filterButton = nullptr;
    std::array<GlitchModeButton*, 2> latchButtons{}; // FREEZE, REVERSE
    GlitchModeButton* autoTriggerButton = nullptr;

    void showPresetMenu();
    void askToSavePreset();
    void confirmAndSave (const juce::String& name);
    void refreshPresetBar();
    /** The controls, the pad and the read-outs moved to the processor's values. */
    void showProcessorValues();
    void askForPresetName (const juce::String& title, const juce::String& shown,
                           std::function<void (VexiloEditor&, const juce::String&)> then);
    void refuse (const juce::String& title, const juce::String& why);
    bool isFactoryLoaded() const;

    korrin::PresetLibrary presets{ korrin::PresetLibrary::defaultUserFolder() };
    std::unique_ptr<PresetBar> presetBar;
    int currentPreset = -1;
    juce::String presetName{ "Default" };
    std::optional<korrin::ProjectState> presetProject; // the part the loaded or saved preset set
    bool padStepStarted = false;                       // the pad's drag has made its step
    std::unique_ptr<juce::Label> noticeLabel;
    juce::uint32 noticeShownAt = 0;
    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::unique_ptr<TempoSyncBar> tempoBar;
    std::unique_ptr<TransportBar> transportBar;
    bool transportKeysTaken = false;
    std::unique_ptr<GlitchActionButton> loadSampleButton;
    std::unique_ptr<juce::FileChooser> sampleChooser;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexiloEditor)
};
