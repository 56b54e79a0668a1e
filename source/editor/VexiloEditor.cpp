/*
 * Builds the plug-in's window from the rows of korrin::window::controlTable() and keeps it in step
 * with the processor. The constructor makes one child per row, in table order, and wires the pad;
 * a 30 Hz timer then reads the processor's values back into the controls, labels and bars. User
 * edits go the other way, through control attachments, editSlot or editProject, with host gestures
 * around those made by the pad, the engine buttons and RANDOMIZE. Presets load, save and compare
 * as whole projects. Dialogs and menus answer later, so their callbacks hold a SafePointer to the
 * window and do nothing once it is gone.
 */
#include "VexiloEditor.h"

#include "VexiloProcessor.h"
#include "Theme.h"

using korrin::window::ControlKind;
using korrin::window::ControlRow;
using korrin::window::View;

// Has the plain function shape that createPluginFilter hands to the processor's constructor, so
// the processor can make its window without naming this class.
juce::AudioProcessorEditor* VexiloEditor::create (VexiloProcessor& processor)
{
    return new VexiloEditor (processor);
}

// The order matters here. The table's children must all exist before connectPad and timerCallback,
// which use the pad, the knobs and the bars without checking them, and the resize corner must
// exist before setSize, because resized() does nothing while it is null.
VexiloEditor::VexiloEditor (VexiloProcessor& p) : juce::AudioProcessorEditor (p), processor (p), undoKeys (p.getUndoManager())
{
    addKeyListener (&undoKeys);
    tooltips.setLookAndFeel (&look);
    showLoadError = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Load error", message); };

    // tableChildren gets one entry per row, in the table's order; layoutChildren relies on entry i
    // belonging to row i.
    for (const auto& row : korrin::window::controlTable())
        tableChildren.push_back (&makeChild (row));
    connectPad();
    // Called by hand, before startTimerHz.
    timerCallback(); // the controls show the processor's values from the first paint

    // Our own corner rather than the wrapper's, so that it keeps 16 x 16 pixels; it is the
    // topmost child, as the built-in one would be.
    setResizable (true, false);
    // The ratio agrees with the limits below it: 400 x 495 is half of 800 x 990 and 1600 x 1980 is
    // twice that, so both ends of the range can be reached without breaking the ratio.
    getConstrainer()->setFixedAspectRatio (800.0 / 990.0);
    setResizeLimits (400, 495, 1600, 1980);
    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, getConstrainer());
    addAndMakeVisible (*resizeCorner);
    setSize (800, 990);
    // Also sets which of the pad and the pattern editor is visible, so it has to follow the
    // creation of both.
    showPatternEditor (processor.patternEditorOpen.load()); // as the last window left it
    startTimerHz (30);
}

// The listener and the timer go first, so that no key or tick reaches a window that is being taken
// apart.
VexiloEditor::~VexiloEditor()
{
    removeKeyListener (&undoKeys);
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus(); // before the look they are drawn with goes
}

// Makes the child for one row and returns it; the child itself is owned by a member, and
// tableChildren holds only its address.
juce::Component& VexiloEditor::makeChild (const ControlRow& row)
{
    switch (row.kind)
    {
        case ControlKind::knob:
        case ControlKind::toggle:
        case ControlKind::choice: return makeControl (row);
        case ControlKind::readOut: return makeReadOut (row);
        case ControlKind::engineButton: return makeEngineButton (row);
        case ControlKind::randomize: return makeRandomizeButton (row);
        case ControlKind::view: return makeView (row.view);
    }
    // Reached only by a kind outside the cases above; a reference still has to be returned.
    jassertfalse;
    return makeView (row.view);
}

// Knobs, toggles and choices all come through here. Each attachment sits behind its own
// unique_ptr, so the raw pointers and references taken from it stay valid while the controls
// vector grows.
juce::Component& VexiloEditor::makeControl (const ControlRow& row)
{
    auto& control = *controls.emplace_back (std::make_unique<ControlAttachment> (processor, row));
    // The slot is copied into the lambda, because the row is only a parameter of this call.
    control.onEdit = [this, slot = row.slot] (float v) { controlEdited (slot, v); };
    using namespace korrin::slot;
    // Keeps direct pointers to the few controls that other code uses by name. showProcessorValues
    // uses amountKnob and rateKnob unchecked, so the table must give both slots a knob.
    switch (row.slot)
    {
        case amount: amountKnob = control.getKnob(); break;
        case rate: rateKnob = control.getKnob(); break;
        case filterOn: filterButton = control.getSwitch(); break;
        case freeze: latchButtons[0] = control.getSwitch(); break;
        case reverse: latchButtons[1] = control.getSwitch(); break;
        case autoTrigger: autoTriggerButton = control.getSwitch(); break;
        default: break;
    }
    addAndMakeVisible (control.getControl());
    return control.getControl();
}

// Adds a label and its source together, so valueLabels[i] always belongs to readOutSources[i]. The
// source keeps the row's address, which means the table has to outlive the window.
juce::Component& VexiloEditor::makeReadOut (const ControlRow& row)
{
    auto& label = *valueLabels.emplace_back (std::make_unique<juce::Label>());
    label.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffcc99ff));
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false);
    const ControlAttachment* standIn = nullptr;
    // Looks for a choice that can take this knob's place in the read-out. Only controls made so
    // far are searched, so such a choice must come before the read-out in the table; if several
    // matched, the last would win.
    for (const auto& control : controls)
        if (control->getStandsIn() == row.slot)
            standIn = control.get();
    readOutSources.push_back ({ &row, findControl (row.slot), standIn });
    jassert (readOutSources.back().knob != nullptr); // a read-out comes after its knob
    addAndMakeVisible (label);
    return label;
}

// The click flips the toggle state before onClick runs, so engineClicked reads the state the user
// has just asked for.
juce::Component& VexiloEditor::makeEngineButton (const ControlRow& row)
{
    const auto i = row.index;
    auto& button = modeButtons[(size_t) i];
    button = std::make_unique<GlitchModeButton> (korrin::engineNames[(size_t) i], juce::Colour (row.accent));
    button->setClickingTogglesState (true);
    button->onClick = [this, i] { asGesture ({ korrin::slot::mode }, [this, i] { engineClicked (i); }); };
    addAndMakeVisible (*button);
    return *button;
}

juce::Component& VexiloEditor::makeRandomizeButton (const ControlRow& row)
{
    randomizeButton = std::make_unique<GlitchActionButton> (row.caption, juce::Colour (row.accent));
    randomizeButton->onClick = [this]
    {
        using namespace korrin::slot;
        // These five slots are the ones randomize() writes; a slot added there belongs in this
        // list too, so that the host sees its change inside a gesture.
        asGesture ({ amount, rate, crush, pitch, mode }, [this] { randomize(); });
    };
    addAndMakeVisible (*randomizeButton);
    return *randomizeButton;
}

juce::Component& VexiloEditor::makePatternEditor()
{
    patternEditor = std::make_unique<PatternEditor> (processor);
    addChildComponent (*patternEditor); // closed until its button opens it
    return *patternEditor;
}

juce::Component& VexiloEditor::makePatternButton()
{
    patternButton = std::make_unique<GlitchModeButton> ("PATTERNS", juce::Colour (0xffffcc55));
    patternButton->setClickingTogglesState (true);
    patternButton->setTooltip ("Open the pattern editor in the pad's place (click again to close it).");
    // The click has already flipped the button, so its state is the wish to open or close.
    // showPatternEditor sets the same state again without a notification, which keeps this from
    // calling itself.
    patternButton->onClick = [this] { showPatternEditor (patternButton->getToggleState()); };
    addAndMakeVisible (*patternButton);
    return *patternButton;
}

// Makes the bar and turns its three requests into calls on the processor's own transport.
juce::Component& VexiloEditor::makeTransportBar()
{
    using T = korrin::OwnTransport;
    transportBar = std::make_unique<TransportBar> ((int) T::lowestTempo, (int) T::highestTempo, T::longestLoop);
    // Each request goes to the transport the processor plays on, and the bar shows what it took.
    const auto toTransport = [this] (auto change)
    {
        // Copies the change and looks the transport up on each call, so nothing here refers to
        // this function's locals after it returns. The bar is refreshed even when there is no
        // transport, which hides it.
        return [this, change] (auto value)
        {
            if (auto* transport = processor.getOwnTransport())
                change (*transport, value);
            refreshTransportBar();
        };
    };
    transportBar->onPlay = toTransport ([] (T& t, bool play) { t.setPlaying (play); });
    transportBar->onTempo = toTransport ([] (T& t, int bpm) { t.setTempo (bpm); });
    transportBar->onLoop = toTransport ([] (T& t, int bars) { t.setLoopBars (bars); });
    addChildComponent (*transportBar); // shown once the processor plays on its own transport
    return *transportBar;
}

// Runs on every timer tick and after each request from the bar. Without a transport of the
// processor's own, the bar is hidden and the rest is skipped.
void VexiloEditor::refreshTransportBar()
{
    auto* transport = processor.getOwnTransport();
    if (transport == nullptr)
        return transportBar->setVisible (false);
    if (!transportBar->isVisible())
    {
        transportBar->setVisible (true);
        setWantsKeyboardFocus (true); // the transport's keys, with nothing else focused
    }
    // The first call comes from the constructor, when the window is normally not on screen yet;
    // the flag therefore stays false until a tick finds the window showing.
    if (!transportKeysTaken && isShowing())
    {
        transportKeysTaken = true; // once: the window's keys go to it from the start
        grabKeyboardFocus();
    }
    // The bar shows whole beats per minute: a tempo of 119.6 appears as 120.
    transportBar->show (transport->isPlaying(), (int) std::lround (transport->getTempo()), transport->getLoopBars());
}

// JUCE offers a key to the component's listeners before this method, so the undo keys are tried
// first. Returning false lets an unused key travel on.
bool VexiloEditor::keyPressed (const juce::KeyPress& key)
{
    return transportBar->isVisible() && transportBar->handleKey (key);
}

// Makes the button and the default file dialog behind it. The dialog sits in askForSampleFile, a
// replaceable function, and the click checks that it is set.
juce::Component& VexiloEditor::makeLoadSampleButton()
{
    loadSampleButton = std::make_unique<GlitchActionButton> ("LOAD SAMPLE", juce::Colour (0xff22aaff));
    juce::StringArray formats; // the sample slot's own, as its loader reads them
    // Cuts the ending from each format's name, so "WAV file" is listed as "WAV"; a name without "
    // file" is kept whole.
    for (int i = 0; i < processor.formatManager.getNumKnownFormats(); ++i)
        formats.add (processor.formatManager.getKnownFormat (i)->getFormatName().upToLastOccurrenceOf (" file", false, false));
    loadSampleButton->setTooltip ("Open a sound file (" + formats.joinIntoString (", ") +
                                  ") to loop into the input; or drop one on the window.");
    askForSampleFile = [this] (std::function<void (const juce::File&)> then)
    {
        // launchAsync returns at once, so the chooser is kept in a member; a local one would be
        // destroyed before the user could answer. A cancelled dialog gives an empty File, and then
        // is not called.
        sampleChooser = std::make_unique<juce::FileChooser> ("Load a sample", juce::File(),
                                                             processor.formatManager.getWildcardForAllFormats());
        sampleChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                    [then] (const juce::FileChooser& chooser)
                                    {
                                        if (const auto file = chooser.getResult(); file != juce::File())
                                            then (file);
                                    });
    };
    loadSampleButton->onClick = [this]
    {
        if (askForSampleFile)
            askForSampleFile (
                [safe = juce::Component::SafePointer<VexiloEditor> (this)] (const juce::File& file)
                {
                    if (safe != nullptr)
                        safe->loadSampleFile (file);
                });
    };
    addAndMakeVisible (*loadSampleButton);
    return *loadSampleButton;
}

// Both the button and a dropped file end here. An empty message means the processor took the file.
void VexiloEditor::loadSampleFile (const juce::File& file)
{
    const auto message = processor.loadSample (file);
    if (message.isNotEmpty() && showLoadError)
        showLoadError (message);
}

// Swaps the pad and engine buttons for the pattern editor, or back. The choice is stored in the
// processor, which outlives the window, so the next window opens the same way.
void VexiloEditor::showPatternEditor (bool open)
{
    processor.patternEditorOpen.store (open);
    patternButton->setToggleState (open, juce::dontSendNotification);
    xyPad->setVisible (!open);
    for (auto& b : modeButtons) // under the open editor: nothing to paint behind it
        b->setVisible (!open);
    patternEditor->setVisible (open);
    if (open)
    {
        // The timer refreshes the pattern editor only while it is visible, so what it holds may be
        // old; this brings it up to date before its first paint.
        patternEditor->refresh();
        // JUCE expects a component to be on screen when it takes the focus, and the constructor
        // calls this method earlier than that.
        if (isShowing())
            patternEditor->getGrid().grabKeyboardFocus();
    }
}

// Makes the view, stores it in its owning member and returns it. Views that start hidden have
// their own make methods, which use addChildComponent instead of the shown helper.
juce::Component& VexiloEditor::makeView (View view)
{
    const auto shown = [this] (juce::Component& child) -> juce::Component&
    {
        addAndMakeVisible (child);
        return child;
    };
    switch (view)
    {
        case View::spectrum: return shown (*(spectrum = std::make_unique<SpectrumAnalyzer> (processor.getTaps())));
        case View::xyPad: return shown (*(xyPad = std::make_unique<GlitchXYPad>()));
        case View::scope: return shown (*(scope = std::make_unique<GlitchOscilloscope> (processor.getTaps())));
        case View::tempoBar:
            tempoBar = std::make_unique<TempoSyncBar>();
            // A negative k means sync is off, and kLabels is indexed only when k is 0 or more. The
            // rate knob is dimmed here directly, because refreshTempoBar does so only when the
            // processor's division differs from the bar's.
            tempoBar->onSelect = [this] (int k)
            {
                processor.editProject (k < 0 ? juce::String ("Tempo sync off")
                                             : "Tempo sync " + juce::String (TempoSyncBar::kLabels[(size_t) k]),
                                       [k] (korrin::ProjectState& p) { p.tempoDivision = k; });
                rateKnob->setAlpha (k < 0 ? 1.0f : 0.45f);
            };
            return shown (*tempoBar);
        case View::settings: return shown (*(settingsPanel = std::make_unique<GlitchSettingsPanel> (processor)));
        case View::presetBar:
            presetBar = std::make_unique<PresetBar>();
            presetBar->onPrevious = [this] { stepPreset (-1); };
            presetBar->onNext = [this] { stepPreset (1); };
            presetBar->onMenu = [this] { showPresetMenu(); };
            return shown (*presetBar);
        case View::patternEditor: return makePatternEditor();
        case View::patternButton: return makePatternButton();
        case View::notice: return makeNoticeLabel();
        case View::about: return makeAboutOverlay();
        case View::transport: return makeTransportBar();
        case View::loadSample: return makeLoadSampleButton();
    }
    jassertfalse;
    return *this;
}

juce::Component& VexiloEditor::makeNoticeLabel()
{
    // A recall that failed while a project loaded: a line in the header, never a modal box.
    noticeLabel = std::make_unique<juce::Label>();
    noticeLabel->setFont (korrin::theme::boldFont (10.0f));
    noticeLabel->setColour (juce::Label::textColourId, juce::Colour (0xffff44aa));
    noticeLabel->setJustificationType (juce::Justification::centredRight);
    addChildComponent (*noticeLabel);
    return *noticeLabel;
}

// Lists one line per engine key: note number, note name, engine name. The last argument of
// getMidiNoteName sets the octave of middle C, so note 60 reads C3. engineNames must have at least
// numKeys entries.
juce::Component& VexiloEditor::makeAboutOverlay()
{
    using korrin::kFirstEngineKey;
    aboutOverlay = std::make_unique<AboutOverlay>();
    for (int i = 0; i < korrin::HeldEngineKeys::numKeys; ++i)
        aboutOverlay->keyMap.add (juce::String (kFirstEngineKey + i) + " " +
                                  juce::MidiMessage::getMidiNoteName (kFirstEngineKey + i, true, true, 3) + "  " +
                                  korrin::engineNames[(size_t) i]);
    addChildComponent (*aboutOverlay);
    return *aboutOverlay;
}

// The pad's x is the rate and its y the amount. padStepStarted carries over from one edit to the
// next, so that all the edits of a drag join the undo step opened by the first.
void VexiloEditor::connectPad()
{
    xyPad->onChange = [this] (float x, float y)
    {
        // Each edit moves the pad and the read-outs (controlEdited); a drag is one step.
        padStepStarted = findControl (korrin::slot::rate)->edit (x, padStepStarted) || padStepStarted;
        // edit() must stay on the left of the ||: with the flag first, the short circuit would
        // skip the edit once the step had started. The amount is handed the flag as the rate's
        // edit has just left it, so both share one step.
        padStepStarted = findControl (korrin::slot::amount)->edit (y, padStepStarted) || padStepStarted;
    };
    // One gesture per drag, for both of the pad's parameters.
    xyPad->onDragStart = [this]
    {
        beginGestures ({ korrin::slot::rate, korrin::slot::amount });
        // Without this reset, a second drag would be joined to the step of the one before.
        padStepStarted = false;
    };
    xyPad->onDragEnd = [this] { endGestures ({ korrin::slot::rate, korrin::slot::amount }); };
}

// A negative getStandsIn() means the control replaces no knob. A value above 0.5 counts as chosen,
// so choice 0 leaves the knob at full strength and choice 1 or higher dims it to 0.45.
void VexiloEditor::showChoicesStandingIn()
{
    // A knob a choice stands in for (the LFO's hertz while its note length is chosen) dims.
    for (const auto& control : controls)
        if (const auto knobSlot = control->getStandsIn(); knobSlot >= 0)
            findControl (knobSlot)->getControl().setAlpha (control->controlValue() > 0.5f ? 0.45f : 1.0f);
}

// Runs on an edit of any control from the table. A rate or amount edit moves the pad along one
// axis and keeps the other, so the pad follows at once instead of at the next tick.
void VexiloEditor::controlEdited (int slot, float v)
{
    if (slot == korrin::slot::amount)
        xyPad->setPosition (xyPad->getX01(), v);
    else if (slot == korrin::slot::rate)
        xyPad->setPosition (v, xyPad->getY01());
    showChoicesStandingIn();
    updateValueLabels();
}

// Returns null for a slot with no control. connectPad, randomize and showChoicesStandingIn use the
// result unchecked, so each slot they ask for needs a row in the table.
ControlAttachment* VexiloEditor::findControl (int slot) const noexcept
{
    for (const auto& control : controls)
        if (control->getSlot() == slot)
            return control.get();
    return nullptr;
}

// Each call needs an endGestures with the same slots.
void VexiloEditor::beginGestures (std::initializer_list<int> slots)
{
    for (int slot : slots)
        ControlAttachment::beginGesture (processor, slot);
}

void VexiloEditor::endGestures (std::initializer_list<int> slots)
{
    for (int slot : slots)
        ControlAttachment::endGesture (processor, slot);
}

// The edit has to be finished when it returns, as the gestures end straight after it.
void VexiloEditor::asGesture (std::initializer_list<int> slots, const std::function<void()>& edit)
{
    beginGestures (slots);
    edit();
    endGestures (slots);
}

// Works as a radio group that can also be switched off. Clicking engine 3 while 1 is lit clears 1,
// writes 3 to the mode slot and presses 3 on; clicking 3 again leaves the mode at 3 and presses it
// off.
void VexiloEditor::engineClicked (int index)
{
    const auto on = modeButtons[(size_t) index]->getToggleState();
    if (on)
        for (int j = 0; j < korrin::numEngines; ++j)
            if (j != index)
                modeButtons[(size_t) j]->setToggleState (false, juce::dontSendNotification);
    processor.editSlot (korrin::slot::mode, (float) index, korrin::engineNames[(size_t) index]);
    processor.pressEngineButton (index, on);
}

// Draws all five values first and writes them in one editProject call, so a single undo takes the
// whole roll back.
void VexiloEditor::randomize()
{
    juce::Random random;
    random.setSeedRandomly();
    const auto u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat(), u4 = random.nextFloat(),
               u5 = random.nextFloat();
    // The min keeps the index inside the engine list however the float product rounds.
    const auto engine = std::min ((int) ((float) korrin::numEngines * u5), korrin::numEngines - 1);

    using namespace korrin::slot;
    // The rate is drawn as a knob position and converted to the slot's own value; the other values
    // are computed directly in slot terms.
    const auto rateValue = findControl (rate)->toSlot (u2);
    processor.editProject ("RANDOMIZE",
                           [&] (korrin::ProjectState& p)
                           {
                               // Crush stays between 0 and 0.7, and pitch runs from -12 to 12: a
                               // draw of 0.75 gives 24 x 0.75 - 12 = 6.
                               for (auto [slot, value] : { std::pair{ amount, u1 },
                                                           { rate, rateValue },
                                                           { crush, 0.7f * u3 },
                                                           { pitch, 24.0f * u4 - 12.0f },
                                                           { mode, (float) engine } })
                                   p.slots[(size_t) slot] = value;
                           });
    // Lights the drawn engine at once; on the next tick refreshEngineButtons decides again from
    // the processor's state.
    for (int j = 0; j < korrin::numEngines; ++j)
        modeButtons[(size_t) j]->setToggleState (j == engine, juce::dontSendNotification);
    showProcessorValues();
}

// The controls are refreshed first, because the pad's position and the labels are then read from
// them, not from the processor.
void VexiloEditor::showProcessorValues()
{
    for (const auto& control : controls)
        control->refresh();
    showChoicesStandingIn();
    xyPad->setPosition (rateKnob->getValue(), amountKnob->getValue());
    updateValueLabels();
}

// Also polls for changes the window did not make, such as host automation, a restored project or
// an undo, so those need no notification of their own.
void VexiloEditor::timerCallback()
{
    showProcessorValues();
    refreshEngineButtons();
    refreshTempoBar();
    refreshTransportBar();
    showNotice (processor.takeNotice());
    // Each tick with a standing problem restarts the notice's 12 seconds and replaces any other
    // text, so it cannot expire before the problem ends.
    if (processor.playbackProblem) // held for as long as it stands
        showNotice (processor.playbackProblem());
    refreshPresetBar();
    if (patternEditor->isVisible())
        patternEditor->refresh();
}

// A held key takes precedence over the latched engine. With engine 5 latched and the key for 2
// held, only 2 is lit; when no key sounds, the index is negative and 5 lights again.
void VexiloEditor::refreshEngineButtons()
{
    const auto engine = (int) processor.getPluginParameter (korrin::slot::mode);
    const auto latched = processor.engineLatched.load();
    const auto keyEngine = processor.soundingKeyEngine.load(); // a held key lights its engine
    for (int j = 0; j < korrin::numEngines; ++j)
        modeButtons[(size_t) j]->setToggleState (keyEngine >= 0 ? j == keyEngine : j == engine && latched,
                                                 juce::dontSendNotification);
}

void VexiloEditor::refreshTempoBar()
{
    // Acts only on a difference, which spares a repaint on most ticks.
    if (const auto division = processor.tempoSyncIndex.load(); division != tempoBar->selectedIndex)
    {
        tempoBar->selectedIndex = division; // a restored project's division
        tempoBar->repaint();
        rateKnob->setAlpha (division < 0 ? 1.0f : 0.45f);
    }
}

// The old index pointed into the old folder's list, so it is dropped. The preset's name and
// project stay as they were.
void VexiloEditor::usePresetFolder (const juce::File& folder)
{
    presets = korrin::PresetLibrary (folder);
    currentPreset = -1;
}

// Returns false and leaves the project alone when the index is out of range or the preset cannot
// be read; the second case also shows why. presetProject is read back from the processor after the
// edit, so that refreshPresetBar compares two projects that have both been through the slots.
bool VexiloEditor::loadPreset (int index)
{
    const auto& entries = presets.entries();
    if (index < 0 || index >= (int) entries.size())
        return false;
    juce::String error;
    const auto& entry = entries[(size_t) index];
    const auto project = presets.projectFor (entry, processor.currentProject(), error);
    if (!project)
    {
        showNotice (error);
        return false;
    }
    // One step of the history; every parameter that changes reaches the host.
    processor.editProject ("preset " + entry.name, [&] (korrin::ProjectState& p) { p = *project; });
    processor.snapRamps(); // a new part is heard at once, as a host's restore is
    currentPreset = index;
    presetName = entry.name;
    presetProject = processor.currentProject(); // as the slots hold it
    showProcessorValues();
    refreshPresetBar();
    return true;
}

void VexiloEditor::stepPreset (int direction)
{
    const auto count = (int) presets.entries().size();
    if (count == 0)
        return;
    // With no preset loaded, next starts from -1 and previous from 0. In a list of five, next then
    // gives 0 and previous gives (-1 % 5 + 5) % 5 = 4; adding count is needed because % keeps the
    // minus sign in C++.
    const auto from = currentPreset < 0 ? (direction > 0 ? -1 : 0) : currentPreset;
    loadPreset (((from + direction) % count + count) % count);
}

// Returns an empty string on success, else the reason. It replaces a preset of the same name
// without asking; confirmAndSave does the asking.
juce::String VexiloEditor::savePresetNow (const juce::String& name)
{
    const auto project = processor.currentProject();
    if (const auto error = presets.save (name, project); error.isNotEmpty())
        return error;
    // Reading the folder again can move every entry, so the index is looked up by name afterwards.
    // The false asks for the user's preset, not a factory one of the same name.
    presets.refresh();
    currentPreset = presets.indexOf (name, false);
    presetName = name;
    presetProject = project;
    refreshPresetBar();
    return {};
}

// Only the name and the index change. presetProject is left alone, so edits made since loading
// still show as changes after a rename.
juce::String VexiloEditor::renamePresetNow (const juce::String& name)
{
    const auto& entries = presets.entries();
    if (currentPreset < 0 || entries[(size_t) currentPreset].isFactory)
        return "Only your own presets can be renamed.";
    if (const auto error = presets.rename (entries[(size_t) currentPreset], name); error.isNotEmpty())
        return error;
    presets.refresh();
    currentPreset = presets.indexOf (name, false);
    presetName = name;
    refreshPresetBar();
    return {};
}

juce::String VexiloEditor::deletePresetNow()
{
    const auto& entries = presets.entries();
    if (currentPreset < 0 || entries[(size_t) currentPreset].isFactory)
        return "Only your own presets can be deleted.";
    if (const auto error = presets.remove (entries[(size_t) currentPreset]); error.isNotEmpty())
        return error;
    presets.refresh();
    currentPreset = -1; // the part stays as it is, no longer named
    presetName = "Default";
    // With no preset project, refreshPresetBar compares against a fresh instance instead.
    presetProject.reset();
    refreshPresetBar();
    return {};
}

void VexiloEditor::refreshPresetBar()
{
    // The part the preset set, against the project now (the sample and apiKey are no
    // preset's); before any preset, a fresh instance's part.
    const auto current = processor.currentProject();
    auto preset = presetProject.value_or (korrin::ProjectState::freshInstance());
    preset.sample = current.sample;
    preset.apiKey = current.apiKey;
    // Before any preset is loaded the seed is taken from the current project, so that it cannot
    // count as a change by itself.
    if (!presetProject)
        preset.seed = current.seed;
    presetBar->setPresetName (presetName, !preset.sameAs (current));
}

// Builds the menu and also updates currentPreset to match the list just read, so the ids in the
// menu fit the entries that choosePresetMenuItem will use.
juce::PopupMenu VexiloEditor::makePresetMenu()
{
    // The list is read again (the folder may have changed): the loaded preset by its name.
    const auto loaded = currentPreset >= 0;
    // Asked before the refresh, while currentPreset still fits the old list.
    const auto factoryLoaded = isFactoryLoaded();
    presets.refresh();
    currentPreset = loaded ? presets.indexOf (presetName, factoryLoaded) : -1;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    const auto& entries = presets.entries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // A heading goes in wherever the kind changes, so each kind gets a single heading only if
        // the list keeps its kinds together.
        if (i == 0 || entries[i].isFactory != entries[i - 1].isFactory)
            menu.addSectionHeader (entries[i].isFactory ? "Factory presets" : "Your presets");
        // Ids start at 1 because JUCE reports a dismissed menu as 0. The fixed ids such as
        // saveItem share this range and must stay clear of the preset numbers.
        menu.addItem ((int) i + 1, entries[i].name, true, (int) i == currentPreset);
    }
    menu.addSeparator();
    const auto ownLoaded = currentPreset >= 0 && !isFactoryLoaded();
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    menu.addItem (saveItem, "Save preset" + ellipsis);
    menu.addItem (renameItem, "Rename preset" + ellipsis, ownLoaded);
    menu.addItem (deleteItem, "Delete preset", ownLoaded);
    menu.addSeparator();
    // Where a host keeps the keys for itself, the history is here too.
    auto& history = processor.getUndoManager();
    menu.addItem (undoItem, history.canUndo() ? "Undo " + history.getUndoDescription() : juce::String ("Undo"),
                  history.canUndo());
    menu.addItem (redoItem, history.canRedo() ? "Redo " + history.getRedoDescription() : juce::String ("Redo"),
                  history.canRedo());
    return menu;
}

void VexiloEditor::showPresetMenu()
{
    makePresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (presetBar.get()),
                                    [safe = juce::Component::SafePointer<VexiloEditor> (this)] (int chosen)
                                    {
                                        if (safe != nullptr)
                                            safe->choosePresetMenuItem (chosen);
                                    });
}

void VexiloEditor::choosePresetMenuItem (int item)
{
    // Takes the window as an argument instead of capturing this, because it runs only after the
    // name dialog closes; askForPresetName checks that the window still exists.
    const auto renamed = [] (VexiloEditor& e, const juce::String& name)
    {
        if (const auto why = e.renamePresetNow (name); why.isNotEmpty())
            e.refuse ("Rename preset", why);
    };
    switch (item)
    {
        case 0: return; // dismissed
        case saveItem: return askToSavePreset();
        case renameItem: return askForPresetName ("Rename preset", presetName, renamed);
        case deleteItem:
            if (const auto why = deletePresetNow(); why.isNotEmpty())
                refuse ("Delete preset", why);
            return;
        // Undo and redo update nothing on screen here; the next timer tick shows the result.
        case undoItem: processor.getUndoManager().undo(); return;
        case redoItem: processor.getUndoManager().redo(); return;
        // Undoes the + 1 of makePresetMenu: item 1 loads entry 0.
        default: loadPreset (item - 1); return;
    }
}

bool VexiloEditor::isFactoryLoaded() const
{
    return currentPreset >= 0 && currentPreset < (int) presets.entries().size() &&
           presets.entries()[(size_t) currentPreset].isFactory;
}

// Opens the dialog and returns at once; then runs only if OK was pressed and the window is still
// there.
void VexiloEditor::askForPresetName (const juce::String& title, const juce::String& shown,
                                     std::function<void (VexiloEditor&, const juce::String&)> then)
{
    auto* window = new juce::AlertWindow (title, "A name for the preset:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", shown);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The last argument makes JUCE delete the dialog when it closes, which is why nothing owns it.
    // The callback runs before that, so reading the text through the raw pointer is valid.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = juce::Component::SafePointer<VexiloEditor> (this), window, then] (int result)
                                 {
                                     if (safe != nullptr && result == 1)
                                         then (*safe, window->getTextEditorContents ("name"));
                                 }),
                             true);
}

// The box needs an answer, while the notice leaves the reason in the header for a while after it
// is closed.
void VexiloEditor::refuse (const juce::String& title, const juce::String& why)
{
    showNotice (why);
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, why);
}

void VexiloEditor::askToSavePreset()
{
    askForPresetName ("Save preset", presetName, [] (VexiloEditor& e, const juce::String& name) { e.confirmAndSave (name); });
}

// Checks the name before anything is looked up with it, then saves at once if no such file exists,
// or asks first if one does.
void VexiloEditor::confirmAndSave (const juce::String& name)
{
    if (const auto why = korrin::PresetLibrary::checkName (name); why.isNotEmpty())
        return refuse ("Save preset", why);

    // Holds its own copy of the name and a SafePointer, because it may run long after this method
    // has returned.
    const auto save = [safe = juce::Component::SafePointer<VexiloEditor> (this), name]
    {
        if (safe != nullptr)
            if (const auto error = safe->savePresetNow (name); error.isNotEmpty())
                safe->refuse ("Save preset", error);
    };
    if (!presets.userFile (name).existsAsFile())
        return save();
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save preset",
                                        "A preset named \"" + name + "\" exists. Replace it?", "Replace", "Cancel", this,
                                        juce::ModalCallbackFunction::create (
                                            [save] (int result)
                                            {
                                                // Any answer other than 1 leaves the existing preset
                                                // untouched.
                                                if (result == 1)
                                                    save();
                                            }));
}

// A text replaces the current notice and restarts its time. An empty text, which is what most
// ticks pass, only lets the old one run out: shown at 5000 ms, it is hidden by the first call
// after 17000 ms.
void VexiloEditor::showNotice (const juce::String& text)
{
    const auto now = juce::Time::getMillisecondCounter();
    if (text.isNotEmpty())
    {
        noticeLabel->setText (text, juce::dontSendNotification);
        noticeLabel->setTooltip (text);
        noticeLabel->setVisible (true);
        noticeShownAt = now;
    }
    else if (noticeLabel->isVisible() && now - noticeShownAt > 12000)
    {
        noticeLabel->setVisible (false);
    }
}

// While a standing-in choice is active, the label shows the caption and the choice's name;
// otherwise it shows the knob's value as the row formats it.
void VexiloEditor::updateValueLabels()
{
    for (size_t i = 0; i < valueLabels.size(); ++i)
    {
        const auto& source = readOutSources[i];
        const auto synced = source.standIn != nullptr && source.standIn->controlValue() > 0.5f;
        valueLabels[i]->setText (synced ? juce::String (source.row->caption) + ": " + source.standIn->choiceName()
                                        : korrin::window::readOutText (*source.row, source.knob->controlValue()),
                                 juce::dontSendNotification);
    }
}

// Draws at the window's real size, unlike the children, which are laid out in design units and
// scaled.
void VexiloEditor::paint (juce::Graphics& g)
{
    background.paint (g, getWidth(), getHeight(), dragOver);
}

// Uses the table's bounds as they are, in design units; resized() adds the scale.
void VexiloEditor::layoutChildren()
{
    const auto& rows = korrin::window::controlTable();
    for (size_t i = 0; i < rows.size(); ++i)
        tableChildren[i]->setBounds (rows[i].bounds);
}

void VexiloEditor::resized()
{
    if (resizeCorner == nullptr)
        return; // JUCE may resize during construction, before the children exist
    layoutChildren();

    // One factor serves both directions because the constrainer fixes the ratio. Children are
    // scaled by a transform, so their own layout never sees the window's size.
    const auto s = (float) getWidth() / korrin::theme::designWidth;
    for (auto* child : getChildren())
    {
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
        {
            // The corner gets no transform and is placed in real pixels, which keeps it 16 x 16 at
            // every window size.
            child->setTransform ({});
            child->setBounds (getWidth() - 16, getHeight() - 16, 16, 16);
        }
        else
        {
            child->setTransform (juce::AffineTransform::scale (s, s));
        }
    }
}

void VexiloEditor::mouseDown (const juce::MouseEvent& e)
{
    // Converts the click to design units, in which aboutBox is given: in a window at half the
    // design width, a click at x = 100 becomes 200.
    const auto x = e.position.x * korrin::theme::designWidth / (float) getWidth();
    const auto y = e.position.y * korrin::theme::designHeight / (float) getHeight();
    const auto& box = korrin::theme::aboutBox;
    if (x >= box.getX() && x <= box.getRight() && y >= box.getY() && y <= box.getBottom())
    {
        aboutOverlay->setVisible (true);
        aboutOverlay->toFront (true);
    }
}

void VexiloEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void VexiloEditor::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void VexiloEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag as well, so the highlight is cleared here before the files are looked
    // at.
    dragOver = false;
    repaint();
    if (files.isEmpty())
        return;

    // Only the first of several dropped files is loaded.
    const auto& path = files[0];
    if (path.isEmpty())
    {
        if (showLoadError)
            showLoadError ("File not found: ");
        return;
    }
    // A relative path is resolved against the working directory first, since juce::File expects an
    // absolute one.
    loadSampleFile (juce::File::isAbsolutePath (path) ? juce::File (path)
                                                      : juce::File::getCurrentWorkingDirectory().getChildFile (path));
}

// Toggles and choices have no knob and are left out. The pointers belong to the attachments, so
// they are valid only while the window exists.
std::vector<RotaryKnob*> VexiloEditor::getKnobs() const
{
    std::vector<RotaryKnob*> knobs;
    for (const auto& control : controls)
        if (auto* knob = control->getKnob())
            knobs.push_back (knob);
    return knobs;
}
