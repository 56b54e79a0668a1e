#include "VexiloEditor.h"

#include "VexiloProcessor.h"
#include "Theme.h"

namespace
{
const auto& modeNames = korrin::engineNames;
const int latchParamIDs[2] = { korrin::slot::freeze, korrin::slot::reverse };

const juce::String& bandName (int i)
{
    static const juce::String bandNames[4] = { "LOW", "MID", "HIGH", "AIR" };
    return bandNames[i];
}

using R = juce::Rectangle<int>;

/** Design rectangles of the value read-outs, by label index. */
R readOutBounds (int index)
{
    if (index >= 4 && index < 12)
    {
        const auto band = (index - 4) / 2;
        return { 24 + 98 * band, index % 2 == 0 ? 425 : 547, 80, 14 };
    }
    switch (index)
    {
        case 0: return { 24, 282, 80, 14 };
        case 1: return { 122, 282, 80, 14 };
        case 2: return { 220, 282, 80, 14 };
        case 3: return { 318, 282, 80, 14 };
        case 12: return { 24, 695, 80, 14 };
        case 13: return { 122, 695, 80, 14 };
        case 14: return { 220, 695, 80, 14 };
        case 15: return { 24, 817, 80, 14 };
        case 16: return { 122, 817, 80, 14 };
        case 17: return { 619, 828, 80, 14 };
        default: return { 220, 817, 80, 14 };
    }
}

/** Frequency read-out: kilohertz with one decimal from 1000 up. */
juce::String frequencyText (float v)
{
    return v >= 1000.0f ? juce::String (v / 1000.0f, 1) + "k" : juce::String (v);
}
} // namespace

float VexiloEditor::positionToRate (float p)
{
    return 0.1f * std::pow (100.0f, p);
}

float VexiloEditor::rateToPosition (float rate)
{
    if (!(rate >= 0.1f))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, 0.5f * std::log10 (std::min (rate, 10.0f) / 0.1f));
}

juce::String VexiloEditor::rateText (float p)
{
    const auto x = positionToRate (p);
    const auto number = x < 1.0f ? juce::String (x, 2) : (x < 10.0f ? juce::String (x, 1) : juce::String ((int) x));
    return number + " Hz";
}

juce::String VexiloEditor::knobText (korrin::ValueText style, float v)
{
    using T = korrin::ValueText;
    const auto percent = [] (float x) { return juce::String (x * 100.0f) + "%"; };
    switch (style)
    {
        case T::Percent: return percent (v);
        case T::Hertz: return juce::String (v, 2) + " Hz";
        case T::Semitones: return juce::String (v, 1) + " st";
        case T::Decibels: return juce::String (v, 1) + " dB";
        case T::Milliseconds: return juce::String (v) + " ms";
        case T::Pan:
            if (std::abs (v) < 0.01f)
                return "C";
            return v < 0.0f ? "L" + juce::String (-100.0f * v) : "R" + juce::String (100.0f * v);
        case T::RatePosition: return rateText (v);
        case T::Plain: break;
    }
    return juce::String (v);
}

std::unique_ptr<RotaryKnob> VexiloEditor::makeKnob (int slot)
{
    const auto& entry = korrin::parameterTable()[(size_t) slot];
    // The RATE knob turns through the rate's logarithmic position, 0 to 1.
    const auto positional = entry.text == korrin::ValueText::RatePosition;
    auto knob = positional ? std::make_unique<RotaryKnob> (entry.knobLabel, 0.0f, 1.0f, rateToPosition (entry.defaultValue))
                           : std::make_unique<RotaryKnob> (entry.knobLabel, entry.minimum, entry.maximum, entry.defaultValue);
    knob->valueToText = [style = entry.text] (float v) { return knobText (style, v); };
    if (entry.tooltip != nullptr)
        knob->setTooltip (entry.tooltip);
    return knob;
}

juce::AudioProcessorEditor* VexiloEditor::create (VexiloProcessor& processor)
{
    return new VexiloEditor (processor);
}

VexiloEditor::VexiloEditor (VexiloProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    using namespace korrin;
    tooltips.setLookAndFeel (&look);
    showLoadError = [] (const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Load error", message); };

    spectrum = std::make_unique<SpectrumAnalyzer> (processor.getTaps());
    addAndMakeVisible (*spectrum);

    amountKnob = makeKnob (slot::amount);
    rateKnob = makeKnob (slot::rate);
    crushKnob = makeKnob (slot::crush);
    pitchKnob = makeKnob (slot::pitch);
    for (auto* knob : { amountKnob.get(), rateKnob.get(), crushKnob.get(), pitchKnob.get() })
        addAndMakeVisible (*knob);

    for (int i = 0; i < 4; ++i)
    {
        bandFreqKnobs.push_back (makeKnob (slot::sfreq1 + i));
        bandWidthKnobs.push_back (makeKnob (slot::swid1 + i));
        addAndMakeVisible (*bandFreqKnobs.back());
        addAndMakeVisible (*bandWidthKnobs.back());
    }

    cutoffKnob = makeKnob (slot::mfreq);
    resonanceKnob = makeKnob (slot::mres);
    lfoKnob = makeKnob (slot::mlfo);
    depthKnob = makeKnob (slot::mdepth);
    filterModeKnob = makeKnob (slot::mtype);
    envKnob = makeKnob (slot::menv);
    for (auto* knob :
         { cutoffKnob.get(), resonanceKnob.get(), lfoKnob.get(), depthKnob.get(), filterModeKnob.get(), envKnob.get() })
        addAndMakeVisible (*knob);

    const auto filterOn = processor.getPluginParameter (slot::filterOn) > 0.5f;
    filterButton = std::make_unique<GlitchModeButton> (filterOn ? "FILTER ON" : "FILTER OFF", juce::Colour (0xff9933ff));
    filterButton->setClickingTogglesState (true);
    filterButton->setToggleState (filterOn, juce::dontSendNotification);
    addAndMakeVisible (*filterButton);
    filterButton->onClick = [this]
    {
        const auto on = filterButton->getToggleState();
        filterButton->setButtonText (on ? "FILTER ON" : "FILTER OFF");
        processor.setPluginParameter (korrin::slot::filterOn, on ? 1.0f : 0.0f);
    };

    masterKnob = makeKnob (slot::gain);
    addAndMakeVisible (*masterKnob);

    for (int i = 0; i < 19; ++i)
    {
        auto label = std::make_unique<juce::Label>();
        label->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colour (0xffcc99ff));
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false);
        addAndMakeVisible (*label);
        valueLabels.push_back (std::move (label));
    }

    xyPad = std::make_unique<GlitchXYPad>();
    addAndMakeVisible (*xyPad);
    xyPad->onChange = [this] (float x, float y)
    {
        processor.setPluginParameter (korrin::slot::rate, positionToRate (x));
        processor.setPluginParameter (korrin::slot::amount, y);
        moveKnobNotifying (*rateKnob, x);
        moveKnobNotifying (*amountKnob, y);
        updateValueLabels();
    };
    // One gesture per drag, for both of the pad's parameters.
    xyPad->onDragStart = [this] { beginGestures ({ korrin::slot::rate, korrin::slot::amount }); };
    xyPad->onDragEnd = [this] { endGestures ({ korrin::slot::rate, korrin::slot::amount }); };

    for (int i = 0; i < korrin::numEngines; ++i)
    {
        modeButtons[(size_t) i] = std::make_unique<GlitchModeButton> (modeNames[(size_t) i], juce::Colour (0xff9933ff));
        modeButtons[(size_t) i]->setClickingTogglesState (true);
        modeButtons[(size_t) i]->onClick = [this, i] { asGesture ({ korrin::slot::mode }, [this, i] { engineClicked (i); }); };
        addAndMakeVisible (*modeButtons[(size_t) i]);
    }

    scope = std::make_unique<GlitchOscilloscope> (processor.getTaps());
    addAndMakeVisible (*scope);

    const std::pair<const char*, juce::uint32> latches[2] = { { "FREEZE", 0xff22aaff }, { "REVERSE", 0xff22ff88 } };
    for (int i = 0; i < 2; ++i)
    {
        auto& button = latchButtons[(size_t) i];
        button = std::make_unique<GlitchModeButton> (latches[i].first, juce::Colour (latches[i].second));
        button->setClickingTogglesState (true);
        button->onClick = [this, i]
        {
            const auto slot = latchParamIDs[i];
            const auto on = latchButtons[(size_t) i]->getToggleState();
            asGesture ({ slot }, [this, slot, on] { processor.setPluginParameter (slot, on ? 1.0f : 0.0f); });
        };
        addAndMakeVisible (*button);
    }

    randomizeButton = std::make_unique<GlitchActionButton> ("RANDOMIZE", juce::Colour (0xffbb44ff));
    addAndMakeVisible (*randomizeButton);
    randomizeButton->onClick = [this]
    {
        using namespace korrin::slot;
        asGesture ({ amount, rate, crush, pitch, mode }, [this] { randomize(); });
    };

    dryWetKnob = makeKnob (slot::drywet);
    addAndMakeVisible (*dryWetKnob);

    connectKnob (*amountKnob, slot::amount, true);
    connectKnob (*rateKnob, slot::rate, true);
    connectKnob (*crushKnob, slot::crush, true);
    connectKnob (*pitchKnob, slot::pitch, true);
    for (int i = 0; i < 4; ++i)
    {
        connectKnob (*bandFreqKnobs[(size_t) i], slot::sfreq1 + i, true);
        connectKnob (*bandWidthKnobs[(size_t) i], slot::swid1 + i, true);
    }
    connectKnob (*cutoffKnob, slot::mfreq, true);
    connectKnob (*resonanceKnob, slot::mres, true);
    connectKnob (*lfoKnob, slot::mlfo, true);
    connectKnob (*depthKnob, slot::mdepth, true);
    connectKnob (*filterModeKnob, slot::mtype, true);
    connectKnob (*envKnob, slot::menv, true);
    connectKnob (*masterKnob, slot::gain, true);
    connectKnob (*dryWetKnob, slot::drywet, false);

    tempoBar = std::make_unique<TempoSyncBar>();
    addAndMakeVisible (*tempoBar);
    tempoBar->onSelect = [this] (int k)
    {
        processor.tempoSyncIndex.store (k);
        rateKnob->setAlpha (k < 0 ? 1.0f : 0.45f);
    };

    grainMixKnob = makeKnob (slot::gmix);
    grainTimeKnob = makeKnob (slot::gtime);
    grainFeedbackKnob = makeKnob (slot::gfb);
    grainPitchKnob = makeKnob (slot::gpitch);
    grainSprayKnob = makeKnob (slot::gspray);
    panKnob = makeKnob (slot::pan);
    autoPanRateKnob = makeKnob (slot::panrate);
    autoPanDepthKnob = makeKnob (slot::pandep);
    const std::pair<RotaryKnob*, int> bottom[] = {
        { grainMixKnob.get(), slot::gmix },       { grainTimeKnob.get(), slot::gtime },    { grainFeedbackKnob.get(), slot::gfb },
        { grainPitchKnob.get(), slot::gpitch },   { grainSprayKnob.get(), slot::gspray },  { panKnob.get(), slot::pan },
        { autoPanRateKnob.get(), slot::panrate }, { autoPanDepthKnob.get(), slot::pandep }
    };
    for (auto [knob, index] : bottom)
        addAndMakeVisible (*knob);
    for (auto [knob, index] : bottom)
        connectKnob (*knob, index, false);

    updateValueLabels();

    autoTriggerButton = std::make_unique<GlitchModeButton> ("AUTO", juce::Colour (0xffff44aa));
    autoTriggerButton->setClickingTogglesState (true);
    autoTriggerButton->setToggleState (processor.getPluginParameter (slot::autoTrigger) > 0.5f, juce::dontSendNotification);
    autoTriggerButton->setTooltip ("Auto-trigger: glitch events also start at random, about as often as RATE says.");
    autoTriggerButton->onClick = [this]
    { processor.setPluginParameter (korrin::slot::autoTrigger, autoTriggerButton->getToggleState() ? 1.0f : 0.0f); };
    addAndMakeVisible (*autoTriggerButton);

    settingsPanel = std::make_unique<GlitchSettingsPanel> (processor, makeKnob (slot::smooth));
    addAndMakeVisible (*settingsPanel);

    presetBar = std::make_unique<PresetBar>();
    presetBar->onPrevious = [this] { stepPreset (-1); };
    presetBar->onNext = [this] { stepPreset (1); };
    presetBar->onMenu = [this] { showPresetMenu(); };
    addAndMakeVisible (*presetBar);
    for (const auto& entry : korrin::parameterTable())
        presetValues[(size_t) entry.slot] = entry.defaultValue;

    // A recall that failed while a project loaded: a line in the header, never a modal box.
    noticeLabel = std::make_unique<juce::Label>();
    noticeLabel->setFont (korrin::theme::boldFont (10.0f));
    noticeLabel->setColour (juce::Label::textColourId, juce::Colour (0xffff44aa));
    noticeLabel->setJustificationType (juce::Justification::centredRight);
    addChildComponent (*noticeLabel);

    aboutOverlay = std::make_unique<AboutOverlay>();
    for (int i = 0; i < HeldEngineKeys::numKeys; ++i)
        aboutOverlay->keyMap.add (juce::String (kFirstEngineKey + i) + " " +
                                  juce::MidiMessage::getMidiNoteName (kFirstEngineKey + i, true, true, 3) + "  " +
                                  engineNames[(size_t) i]);
    addChildComponent (*aboutOverlay);

    // Our own corner rather than the wrapper's, so that it keeps 16 x 16 pixels; it is the
    // topmost child, as the built-in one would be.
    setResizable (true, false);
    getConstrainer()->setFixedAspectRatio (800.0 / 990.0);
    setResizeLimits (400, 495, 1600, 1980);
    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, getConstrainer());
    addAndMakeVisible (*resizeCorner);
    setSize (800, 990);
    startTimerHz (30);
}

VexiloEditor::~VexiloEditor()
{
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus(); // before the look they are drawn with goes
}

void VexiloEditor::connectKnob (RotaryKnob& knob, int slot, bool updatesReadOuts)
{
    // A press opens the host's gesture for the knob's parameter, the release closes it.
    knob.onGestureStart = [this, slot] { beginGestures ({ slot }); };
    knob.onGestureEnd = [this, slot] { endGestures ({ slot }); };
    knob.onValueChange = [this, slot, updatesReadOuts] (float v)
    {
        processor.setPluginParameter (slot, slot == korrin::slot::rate ? positionToRate (v) : v);
        if (slot == korrin::slot::amount)
            xyPad->setPosition (xyPad->getX01(), v);
        else if (slot == korrin::slot::rate)
            xyPad->setPosition (v, xyPad->getY01());
        if (updatesReadOuts)
            updateValueLabels();
    };
}

void VexiloEditor::beginGestures (std::initializer_list<int> slots)
{
    for (int slot : slots)
        if (auto* parameter = processor.getHostParameter (slot))
            parameter->beginChangeGesture();
}

void VexiloEditor::endGestures (std::initializer_list<int> slots)
{
    for (int slot : slots)
        if (auto* parameter = processor.getHostParameter (slot))
            parameter->endChangeGesture();
}

void VexiloEditor::asGesture (std::initializer_list<int> slots, const std::function<void()>& edit)
{
    beginGestures (slots);
    edit();
    endGestures (slots);
}

void VexiloEditor::moveKnobNotifying (RotaryKnob& knob, float v)
{
    const auto limited = juce::jlimit (knob.getMinimum(), knob.getMaximum(), v);
    if (limited == knob.getValue())
        return;
    knob.setValue (limited);
    if (knob.onValueChange)
        knob.onValueChange (limited);
}

void VexiloEditor::engineClicked (int index)
{
    const auto on = modeButtons[(size_t) index]->getToggleState();
    if (on)
        for (int j = 0; j < korrin::numEngines; ++j)
            if (j != index)
                modeButtons[(size_t) j]->setToggleState (false, juce::dontSendNotification);
    processor.pressEngineButton (index, on);
}

void VexiloEditor::randomize()
{
    juce::Random random;
    random.setSeedRandomly();
    const auto u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat(), u4 = random.nextFloat(),
               u5 = random.nextFloat();
    const auto crush = 0.7f * u3, pitch = 24.0f * u4 - 12.0f;
    const auto engine = (int) (6.0f * u5);

    processor.setPluginParameter (korrin::slot::amount, u1);
    processor.setPluginParameter (korrin::slot::rate, positionToRate (u2));
    processor.setPluginParameter (korrin::slot::crush, crush);
    processor.setPluginParameter (korrin::slot::pitch, pitch);
    processor.setPluginParameter (korrin::slot::mode, (float) engine);

    moveKnobNotifying (*amountKnob, u1);
    moveKnobNotifying (*rateKnob, u2);
    moveKnobNotifying (*crushKnob, crush);
    moveKnobNotifying (*pitchKnob, pitch);
    xyPad->setPosition (u2, u1);
    for (auto& button : modeButtons)
        button->setToggleState (false, juce::dontSendNotification);
    modeButtons[(size_t) engine]->setToggleState (true, juce::dontSendNotification);
    updateValueLabels();
}

void VexiloEditor::timerCallback()
{
    using namespace korrin;
    const auto mirror = [this] (int index) { return processor.getPluginParameter (index); };
    const auto position = rateToPosition (mirror (slot::rate));

    amountKnob->setValue (mirror (slot::amount));
    rateKnob->setValue (position);
    crushKnob->setValue (mirror (slot::crush));
    pitchKnob->setValue (mirror (slot::pitch));
    for (size_t i = 0; i < 4; ++i)
    {
        bandFreqKnobs[i]->setValue (mirror (slot::sfreq1 + (int) i));
        bandWidthKnobs[i]->setValue (mirror (slot::swid1 + (int) i));
    }
    const std::pair<RotaryKnob*, int> rest[] = {
        { cutoffKnob.get(), slot::mfreq },
        { resonanceKnob.get(), slot::mres },
        { lfoKnob.get(), slot::mlfo },
        { depthKnob.get(), slot::mdepth },
        { filterModeKnob.get(), slot::mtype },
        { envKnob.get(), slot::menv },
        { masterKnob.get(), slot::gain },
        { dryWetKnob.get(), slot::drywet },
        { grainMixKnob.get(), slot::gmix },
        { grainTimeKnob.get(), slot::gtime },
        { grainFeedbackKnob.get(), slot::gfb },
        { grainPitchKnob.get(), slot::gpitch },
        { grainSprayKnob.get(), slot::gspray },
        { panKnob.get(), slot::pan },
        { autoPanRateKnob.get(), slot::panrate },
        { autoPanDepthKnob.get(), slot::pandep },
    };
    for (auto [knob, index] : rest)
        knob->setValue (mirror (index));

    const auto engine = (int) mirror (slot::mode);
    const auto latched = processor.engineLatched.load();
    const auto keyEngine = processor.soundingKeyEngine.load(); // a held key lights its engine
    for (int j = 0; j < korrin::numEngines; ++j)
        modeButtons[(size_t) j]->setToggleState (keyEngine >= 0 ? j == keyEngine : j == engine && latched,
                                                 juce::dontSendNotification);
    latchButtons[0]->setToggleState (mirror (slot::freeze) > 0.5f, juce::dontSendNotification);
    latchButtons[1]->setToggleState (mirror (slot::reverse) > 0.5f, juce::dontSendNotification);
    autoTriggerButton->setToggleState (mirror (slot::autoTrigger) > 0.5f, juce::dontSendNotification);
    if (const auto division = processor.tempoSyncIndex.load(); division != tempoBar->selectedIndex)
    {
        tempoBar->selectedIndex = division; // a restored project's division
        tempoBar->repaint();
        rateKnob->setAlpha (division < 0 ? 1.0f : 0.45f);
    }
    showNotice (processor.takeNotice());
    refreshPresetBar();

    xyPad->setPosition (position, mirror (slot::amount));
    updateValueLabels();
}

void VexiloEditor::usePresetFolder (const juce::File& folder)
{
    presets = korrin::PresetLibrary (folder);
    currentPreset = -1;
}

bool VexiloEditor::loadPreset (int index)
{
    const auto& entries = presets.entries();
    if (index < 0 || index >= (int) entries.size())
        return false;
    juce::String error;
    const auto state = presets.stateFor (entries[(size_t) index], error);
    if (state.isEmpty())
    {
        showNotice (error.isNotEmpty() ? error : "The preset does not read.");
        return false;
    }
    // The same path as a host's restore: every parameter that changes reaches the host.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    currentPreset = index;
    presetName = entries[(size_t) index].name;
    rememberPresetValues();
    refreshPresetBar();
    return true;
}

void VexiloEditor::stepPreset (int direction)
{
    const auto count = (int) presets.entries().size();
    if (count == 0)
        return;
    const auto from = currentPreset < 0 ? (direction > 0 ? -1 : 0) : currentPreset;
    loadPreset (((from + direction) % count + count) % count);
}

juce::String VexiloEditor::savePresetNow (const juce::String& name)
{
    if (const auto error = presets.save (name, processor); error.isNotEmpty())
        return error;
    presets.refresh();
    for (size_t i = 0; i < presets.entries().size(); ++i)
        if (!presets.entries()[i].isFactory && presets.entries()[i].name == name)
            currentPreset = (int) i;
    presetName = name;
    rememberPresetValues();
    refreshPresetBar();
    return {};
}

void VexiloEditor::rememberPresetValues()
{
    for (int slot = 0; slot < korrin::kNumSlots; ++slot)
        presetValues[(size_t) slot] = processor.getPluginParameter (slot);
}

void VexiloEditor::refreshPresetBar()
{
    auto edited = false;
    for (int slot = 0; slot < korrin::kNumSlots; ++slot)
        edited = edited || processor.getPluginParameter (slot) != presetValues[(size_t) slot];
    presetBar->setPresetName (presetName, edited);
}

void VexiloEditor::showPresetMenu()
{
    presets.refresh();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    const auto& entries = presets.entries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i == 0 || entries[i].isFactory != entries[i - 1].isFactory)
            menu.addSectionHeader (entries[i].isFactory ? "Factory presets" : "Your presets");
        menu.addItem ((int) i + 1, entries[i].name, true, (int) i == currentPreset);
    }
    menu.addSeparator();
    constexpr int saveItem = 100000;
    menu.addItem (saveItem, juce::String::fromUTF8 ("Save preset\xe2\x80\xa6"));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (presetBar.get()),
                        [safe = juce::Component::SafePointer<VexiloEditor> (this)] (int chosen)
                        {
                            if (safe == nullptr || chosen == 0)
                                return;
                            if (chosen == saveItem)
                                safe->askToSavePreset();
                            else
                                safe->loadPreset (chosen - 1);
                        });
}

void VexiloEditor::askToSavePreset()
{
    auto* window = new juce::AlertWindow ("Save preset", "A name for the preset:", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", presetName);
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = juce::Component::SafePointer<VexiloEditor> (this), window] (int result)
                                 {
                                     if (safe != nullptr && result == 1)
                                         safe->confirmAndSave (window->getTextEditorContents ("name"));
                                 }),
                             true);
}

void VexiloEditor::confirmAndSave (const juce::String& name)
{
    const auto refuse = [] (const juce::String& why)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save preset", why); };
    if (const auto why = korrin::PresetLibrary::checkName (name); why.isNotEmpty())
        return refuse (why);

    const auto save = [safe = juce::Component::SafePointer<VexiloEditor> (this), name, refuse]
    {
        if (safe != nullptr)
            if (const auto error = safe->savePresetNow (name); error.isNotEmpty())
                refuse (error);
    };
    if (!presets.userFile (name).existsAsFile())
        return save();
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save preset",
                                        "A preset named \"" + name + "\" exists. Replace it?", "Replace", "Cancel", this,
                                        juce::ModalCallbackFunction::create (
                                            [save] (int result)
                                            {
                                                if (result == 1)
                                                    save();
                                            }));
}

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

void VexiloEditor::updateValueLabels()
{
    const auto percent = [] (float v) { return juce::String (v * 100.0f) + "%"; };
    const auto set = [this] (int index, const juce::String& text)
    { valueLabels[(size_t) index]->setText (text, juce::dontSendNotification); };

    set (0, "Intensity: " + percent (amountKnob->getValue()));
    set (1, "Speed: " + rateText (rateKnob->getValue()));
    set (2, "Crush: " + percent (crushKnob->getValue()));
    set (3, "Pitch: " + juce::String (pitchKnob->getValue(), 1) + " st");
    for (int i = 0; i < 4; ++i)
    {
        set (4 + 2 * i, bandName (i) + " F: " + frequencyText (bandFreqKnobs[(size_t) i]->getValue()));
        set (5 + 2 * i, bandName (i) + " W: " + juce::String (bandWidthKnobs[(size_t) i]->getValue(), 2));
    }
    set (12, "Cutoff: " + frequencyText (cutoffKnob->getValue()));
    set (13, "Res: " + juce::String (resonanceKnob->getValue(), 2));
    set (14, "LFO: " + juce::String (lfoKnob->getValue(), 2) + " Hz");
    set (15, "Depth: " + percent (depthKnob->getValue()));
    const auto t = filterModeKnob->getValue();
    set (16, juce::String ("Mode: ") + (t < 0.33f ? "LPF" : (t < 0.66f ? "HPF" : "BPF")));
    set (17, "Master: " + juce::String (masterKnob->getValue(), 1) + " dB");
    set (18, "Env: " + percent (envKnob->getValue()));
}

void VexiloEditor::paint (juce::Graphics& g)
{
    background.paint (g, getWidth(), getHeight(), dragOver);
}

void VexiloEditor::layoutChildren()
{
    aboutOverlay->setBounds (0, 0, 800, 990);
    spectrum->setBounds (24, 72, 384, 78);
    amountKnob->setBounds (24, 182, 80, 100);
    rateKnob->setBounds (122, 182, 80, 100);
    crushKnob->setBounds (220, 182, 80, 100);
    pitchKnob->setBounds (318, 182, 80, 100);
    for (int i = 0; i < 4; ++i)
    {
        bandFreqKnobs[(size_t) i]->setBounds (24 + 98 * i, 325, 80, 100);
        bandWidthKnobs[(size_t) i]->setBounds (24 + 98 * i, 447, 80, 100);
    }
    cutoffKnob->setBounds (24, 595, 80, 100);
    resonanceKnob->setBounds (122, 595, 80, 100);
    lfoKnob->setBounds (220, 595, 80, 100);
    depthKnob->setBounds (24, 717, 80, 100);
    filterModeKnob->setBounds (122, 717, 80, 100);
    envKnob->setBounds (220, 717, 80, 100);
    filterButton->setBounds (318, 631, 80, 28);
    masterKnob->setBounds (619, 748, 80, 80);
    for (int i = 0; i < 19; ++i)
        valueLabels[(size_t) i]->setBounds (readOutBounds (i));
    xyPad->setBounds (434, 68, 330, 276);
    for (int i = 0; i < korrin::numEngines; ++i)
        modeButtons[(size_t) i]->setBounds (434, 352 + 27 * i, 330, 23);
    scope->setBounds (434, 530, 330, 114);
    latchButtons[0]->setBounds (434, 664, 162, 34);
    latchButtons[1]->setBounds (602, 664, 162, 34);
    randomizeButton->setBounds (434, 706, 330, 34);
    dryWetKnob->setBounds (499, 748, 80, 80);
    tempoBar->setBounds (122, 298, 80, 14);
    autoTriggerButton->setBounds (318, 164, 80, 16);
    settingsPanel->setBounds (318, 668, 80, 162);
    noticeLabel->setBounds (330, 34, 370, 12);
    presetBar->setBounds (340, 12, 300, 21);
    RotaryKnob* const bottom[] = { grainMixKnob.get(),   grainTimeKnob.get(), grainFeedbackKnob.get(), grainPitchKnob.get(),
                                   grainSprayKnob.get(), panKnob.get(),       autoPanRateKnob.get(),   autoPanDepthKnob.get() };
    const int bottomX[] = { 20, 112, 204, 296, 388, 500, 592, 684 };
    for (size_t i = 0; i < 8; ++i)
        bottom[i]->setBounds (bottomX[i], 872, 80, 100);
}

void VexiloEditor::resized()
{
    if (resizeCorner == nullptr)
        return; // JUCE may resize during construction, before the children exist
    layoutChildren();

    const auto s = (float) getWidth() / korrin::theme::designWidth;
    for (auto* child : getChildren())
    {
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
        {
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
    dragOver = false;
    repaint();
    if (files.isEmpty())
        return;

    const auto& path = files[0];
    const auto file =
        juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto message = path.isEmpty() ? "File not found: " : processor.loadSample (file);
    if (message.isNotEmpty() && showLoadError)
        showLoadError (message);
}

std::vector<RotaryKnob*> VexiloEditor::getKnobs() const
{
    std::vector<RotaryKnob*> knobs{ amountKnob.get(), rateKnob.get(), crushKnob.get(), pitchKnob.get() };
    for (size_t i = 0; i < 4; ++i)
    {
        knobs.push_back (bandFreqKnobs[i].get());
        knobs.push_back (bandWidthKnobs[i].get());
    }
    for (auto* k : { cutoffKnob.get(), resonanceKnob.get(), lfoKnob.get(), depthKnob.get(), filterModeKnob.get(), envKnob.get(),
                     masterKnob.get(), dryWetKnob.get(), grainMixKnob.get(), grainTimeKnob.get(), grainFeedbackKnob.get(),
                     grainPitchKnob.get(), grainSprayKnob.get(), panKnob.get(), autoPanRateKnob.get(), autoPanDepthKnob.get() })
        knobs.push_back (k);
    return knobs;
}
