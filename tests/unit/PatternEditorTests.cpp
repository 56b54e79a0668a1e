// The pattern editor driven as a user drives it: mouse and key events on its grid, its
// steppers and its picker, its buttons' commands, the clipboard; what it shows against what
// the processor holds, undo and redo, the playhead against the host's position.
#include "PatternLine.h"
#include "VexiloEditor.h"
#include "VexiloProcessor.h"
#include "Theme.h"
#include "support/AllocationCounter.h"
#include "support/Gui.h"
#include "support/HostTimeline.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

namespace
{
struct PatternEditorTest : ::testing::Test
{
    std::unique_ptr<VexiloProcessor> processor = test::makePrepared();
    std::unique_ptr<VexiloEditor> window = std::make_unique<VexiloEditor> (*processor);
    PatternEditor& editor = window->getPatternEditor();
    PatternGrid& grid = editor.getGrid();
    juce::String clipboard;

    void SetUp() override
    {
        window->setSize (800, 990);
        window->showPatternEditor (true);
        editor.copyText = [this] (const juce::String& t) { clipboard = t; };
        editor.pasteText = [this] { return clipboard; };
    }
    void TearDown() override
    {
        processor->setPlayHead (nullptr);
        window.reset();
    }

    std::string text() const { return processor->getPattern (processor->getChosenPattern()).toText(); }
    juce::Point<float> centre (int step, int engine) const { return grid.cellBounds (step, engine).toFloat().getCentre(); }

    void press (int step, int engine, juce::ModifierKeys mods = {})
    {
        const auto at = centre (step, engine);
        grid.mouseDown (test::mouseAt (grid, at.x, at.y, mods));
    }
    void dragTo (juce::Point<float> at) { grid.mouseDrag (test::mouseAt (grid, at.x, at.y)); }
    void release() { grid.mouseUp (test::mouseAt (grid, 0.0f, 0.0f)); }
    void click (int step, int engine, juce::ModifierKeys mods = {})
    {
        press (step, engine, mods);
        release();
    }
    void key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0)
    {
        grid.keyPressed (juce::KeyPress (code, mods, character));
    }
    void wheel (int step, int engine, float deltaY)
    {
        const auto at = centre (step, engine);
        juce::MouseWheelDetails w{ 0.0f, deltaY, false, false, false };
        grid.mouseWheelMove (test::mouseAt (grid, at.x, at.y), w);
    }
    void stepper (ValueStepper& s, bool up) { s.mouseDown (test::mouseAt (s, up ? (float) s.getWidth() - 2.0f : 2.0f, 4.0f)); }
};

constexpr int S = 0, C = 1, G = 3, X = 5;
const std::string head = "steps=16 size=/16 swing=50 lane=";

/** The lane step of `p` sounding at song sample `sample` of a host at `bpm`: the last step
    starting at or before it, to the steps' own rounding. */
int stepSoundingAt (const GlitchPattern& p, double bpm, double rate, std::int64_t sample)
{
    auto k = (std::int64_t) std::floor ((double) sample * bpm / (60.0 * rate) / p.stepPpq()) + 1;
    while (std::llround (p.stepStartPpq (k) * 60.0 / bpm * rate) > sample)
        --k;
    return (int) floorMod (k, p.steps);
}
} // namespace

TEST_F (PatternEditorTest, EveryEditChangesThePatternAsItsTextSaysAndUndoTakesEachBack)
{
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier),
        right (juce::ModifierKeys::rightButtonModifier);
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        { [&] { click (0, S); }, head + "S..............." },
        { [&]
          {
              press (0, S); // its own hit: a drag holds it longer
              for (const int to : { 1, 2, 3, 2, 3 })
                  dragTo (centre (to, S));
              release();
          },
          head + "S---............" },
        { [&] { click (0, C); }, head + "C---............" }, // moved to CRUSH's row
        { [&]
          {
              press (2, C, shift); // a hold: the hit's chance, 10 % per 6 units down
              dragTo (centre (2, C).translated (0.0f, 24.0f));
              release();
          },
          head + "C---............ chance=6..............." },
        { [&] { wheel (1, C, 0.5f); }, head + "C---............ chance=7..............." },
        { [&] { click (6, X); }, head + "C---..X......... chance=7..............." },
        { [&] { click (2, G); }, head + "C-G...X......... chance=7..............." }, // cuts the hit short
        { [&] { click (6, X); }, head + "C-G............. chance=7..............." }, // a click on its own hit clears it
        { [&] { click (1, S, right); }, head + "..G............." },                  // a right click clears
        { [&] { stepper (editor.getStepsStepper(), true); }, "steps=17 size=/16 swing=50 lane=..G.............." },
        { [&] { stepper (editor.getSizeStepper(), false); }, "steps=17 size=1/8 swing=50 lane=..G.............." },
        { [&] { editor.getTripletButton().onClick(); }, "steps=17 size=1/8T swing=50 lane=..G.............." },
        { [&] { stepper (editor.getSwingStepper(), true); }, "steps=17 size=1/8T swing=51 lane=..G.............." },
    };
    std::vector<std::string> texts{ text() };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        steps[i].first();
        EXPECT_EQ (text(), steps[i].second) << "edit " << i;
        EXPECT_EQ (grid.getPattern().toText(), text()) << "edit " << i; // the view shows what the project holds
        texts.push_back (text());
    }
    auto& undo = processor->getUndoManager();
    for (size_t i = texts.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE (undo.undo()) << i;
        window->timerCallback();
        EXPECT_EQ (text(), texts[i - 1]) << "undo of edit " << i - 1;
        EXPECT_EQ (grid.getPattern().toText(), text());
    }
    for (size_t i = 1; i < texts.size(); ++i)
    {
        ASSERT_TRUE (undo.redo()) << i;
        EXPECT_EQ (text(), texts[i]) << "redo of edit " << i - 1;
    }
}

TEST_F (PatternEditorTest, TheKeysEditAtTheCursor)
{
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    using K = juce::KeyPress;
    key (K::rightKey);
    key (K::downKey); // step 2, CRUSH
    key (K::spaceKey);
    EXPECT_EQ (text(), head + ".C..............");
    key (K::rightKey, shift);
    key (K::rightKey, shift);
    EXPECT_EQ (text(), head + ".C--............");
    key ('-', {}, '-');
    key ('-', {}, '-');
    EXPECT_EQ (text(), head + ".C--............ chance=.8..............");
    key (K::leftKey, shift);
    EXPECT_EQ (text(), head + ".C-............. chance=.8..............");
    key (K::deleteKey);
    EXPECT_EQ (text(), head + "................");
    for (int i = 0; i < 40; ++i) // past the last step the cursor stays on it
        key (K::rightKey);
    key (K::returnKey);
    EXPECT_EQ (text(), head + "...............C");
    EXPECT_EQ (grid.getCursor(), (PatternGrid::Cell{ 15, C }));
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z'))); // the window's undo
}

TEST_F (PatternEditorTest, CopyPasteClearShiftAndRandomizeAreEachOneEdit)
{
    processor->setPattern (0, *readPattern ("steps=8 size=/16T swing=66 lane=S-..C.G. chance=....5...").pattern);
    window->timerCallback();
    editor.copy();
    EXPECT_EQ (clipboard.toStdString(), text());
    editor.getPicker().mouseDown (test::mouseAt (editor.getPicker(), editor.getPicker().boxOf (4).getCentreX(), 5.0f));
    EXPECT_EQ (processor->getChosenPattern(), 4);
    editor.paste();
    EXPECT_EQ (processor->getPattern (4), processor->getPattern (0));
    EXPECT_EQ (editor.getMessage(), "Pasted");

    const auto before = text();
    for (const auto& [wrong, why] :
         std::vector<std::pair<juce::String, juce::String>>{ { "lane=-S", "a '-' holds the hit before it" },
                                                             { juce::String::repeatedString ("S", 100000), "at most 8192" },
                                                             { "lane=S-.. repeat=9...", "repeat: step 1 is '9'" },
                                                             { "", "the line is empty" },
                                                             { "steps=33 lane=S", "steps" },
                                                             { "lane=SQ", "step 2 is 'Q'" } })
    {
        clipboard = wrong;
        editor.paste();
        EXPECT_EQ (text(), before) << wrong.substring (0, 20);
        EXPECT_TRUE (editor.getMessage().startsWith ("Not pasted: ")) << editor.getMessage();
        EXPECT_TRUE (editor.getMessage().contains (why)) << editor.getMessage();
    }

    // A line with its hits' values pastes whole, and copies back as it was.
    const juce::String withValues = "steps=4 size=/16 swing=50 lane=S-G. amount=2.7. repeat=.8.. lock=2:pitch=7";
    clipboard = withValues;
    editor.paste();
    EXPECT_EQ (editor.getMessage(), "Pasted");
    EXPECT_EQ (processor->getPattern (4), *readPatternLine (withValues.toStdString()).pattern);
    clipboard = {};
    editor.copy();
    EXPECT_EQ (clipboard, withValues);
    processor->getUndoManager().undo();
    EXPECT_EQ (text(), before);

    editor.shift (1);
    EXPECT_EQ (text(), "steps=8 size=/16T swing=66 lane=.S-..C.G chance=.....5..");
    editor.shift (-1);
    EXPECT_EQ (text(), before);
    editor.getRandomLimits() = { 1u << G, 100, 30, 30 };
    editor.randomize();
    const auto drawn = processor->getPattern (4);
    EXPECT_FALSE (drawn.isEmpty());
    for (int i = 0; i < drawn.steps; ++i)
        if (drawn.lane[(size_t) i].startsHit())
        {
            EXPECT_EQ (drawn.lane[(size_t) i].engine, G);
            EXPECT_EQ (drawn.lane[(size_t) i].chance, 30);
        }
    editor.clear();
    EXPECT_TRUE (processor->getPattern (4).isEmpty());
    EXPECT_EQ (processor->getPattern (4).swing, 66);
    auto& undo = processor->getUndoManager();
    ASSERT_TRUE (undo.undo()); // the clear
    EXPECT_EQ (text(), drawn.toText());
    ASSERT_TRUE (undo.undo()); // the randomize
    EXPECT_EQ (text(), before);
}

TEST_F (PatternEditorTest, ThePlayheadFollowsTheHostAndThePickWaitsForItsSwitch)
{
    // A swung triplet pattern of 5 steps at 97 BPM: at the end of each block the lit step is
    // the one the host's position is in; a note's pick is outlined until the next bar.
    processor->setPattern (0, *readPattern ("steps=5 size=/16T swing=66 lane=S.C.G").pattern);
    processor->setPattern (2, *readPattern ("lane=X...").pattern);
    processor->setPluginParameter (slot::pattern, 1.0f);
    test::HostTimeline host;
    host.bpm = 97.0;
    processor->setPlayHead (&host);
    juce::AudioBuffer<float> buffer (2, 333);
    juce::MidiBuffer midi, pick;
    pick.addEvent (juce::MidiMessage::noteOn (1, kFirstPatternNote + 2, (juce::uint8) 100), 10);
    int checked = 0;
    for (host.sample = 48000 * 3; host.sample < 48000 * 5; host.sample += 333)
    {
        const auto picking = host.sample == 48000 * 3 + 333 * 100;
        buffer.clear();
        processor->processBlock (buffer, picking ? pick : midi);
        window->timerCallback();
        const auto switched = processor->getChosenPattern() == 2;
        const auto& playing = processor->getPattern (switched ? 2 : 0);
        EXPECT_EQ (grid.getPlayingStep(), stepSoundingAt (playing, 97.0, 48000.0, host.sample + 332)) << host.sample;
        EXPECT_EQ (grid.getPattern(), playing);
        if (!switched && host.sample >= 48000 * 3 + 333 * 100)
        {
            EXPECT_EQ (editor.getPicker().getWaiting(), 2) << host.sample;
        }
        ++checked;
    }
    EXPECT_EQ (processor->getChosenPattern(), 2);
    EXPECT_EQ (editor.getPicker().getChosen(), 2);
    EXPECT_EQ (editor.getPicker().getWaiting(), -1);
    EXPECT_GT (checked, 250);
}

TEST_F (PatternEditorTest, ThePlayheadFollowsTheHostAtEveryTempoBlockSizeAndThroughALoop)
{
    // From 3 s into the song for a second, then back to 0.5 s (a loop) for another: after
    // every block the lit step is the one the host is in at the block's end.
    const struct
    {
        double bpm, rate;
        int block;
        const char* text;
    } cases[] = {
        { 40.0, 44100.0, 2048, "size=1/8 swing=75 lane=S.C." },
        { 174.0, 48000.0, 64, "size=/32 swing=50 lane=S...C..." },
        { 300.0, 96000.0, 500, "size=/16T swing=58 lane=X.X" },
        { 120.0, 44100.0, 1, "steps=32 size=/32T swing=66 lane=S..............................G" },
    };
    for (const auto& c : cases)
    {
        processor->prepareToPlay (c.rate, c.block);
        processor->setPattern (0, *readPattern (c.text).pattern);
        processor->setPluginParameter (slot::pattern, 1.0f);
        test::HostTimeline host;
        host.bpm = c.bpm;
        host.rate = c.rate;
        processor->setPlayHead (&host);
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        const auto second = (std::int64_t) c.rate;
        for (const auto from : { 3 * second, second / 2 })
            for (host.sample = from; host.sample < from + second; host.sample += c.block)
            {
                buffer.clear();
                processor->processBlock (buffer, midi);
                window->timerCallback();
                ASSERT_EQ (grid.getPlayingStep(),
                           stepSoundingAt (processor->getPattern (0), c.bpm, c.rate, host.sample + c.block - 1))
                    << c.text << " at " << c.bpm << " BPM in blocks of " << c.block << ", sample " << host.sample;
            }
        processor->setPlayHead (nullptr);
    }
}

TEST_F (PatternEditorTest, ClicksAndDragsOutsideTheGridAndAStateLoadedUnderADragLoseNothing)
{
    // Outside the grid: nothing. A drag far past either end stops at the pattern's ends.
    for (const auto& at : { juce::Point<float> (-5.0f, 10.0f), { 10.0f, -3.0f }, { 5000.0f, 10.0f }, { 10.0f, 5000.0f } })
    {
        grid.mouseDown (test::mouseAt (grid, at.x, at.y));
        release();
    }
    EXPECT_EQ (text(), head + "................");
    press (14, G);
    dragTo ({ 100000.0f, centre (0, G).y });
    release();
    EXPECT_EQ (text(), head + "..............G-");
    press (14, G);
    dragTo ({ -100000.0f, centre (0, G).y });
    release();
    EXPECT_EQ (text(), head + "..............G.");

    // A state loaded in the middle of a drag stands: the drag's further moves edit nothing,
    // and what the grid shows is the state's pattern.
    press (2, S);
    dragTo (centre (4, S));
    auto loaded = test::makePrepared();
    loaded->setPattern (0, *readPattern ("lane=C.C.").pattern);
    juce::MemoryBlock state;
    loaded->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    dragTo (centre (6, S));
    dragTo (centre (1, S));
    release();
    window->timerCallback();
    EXPECT_EQ (text(), "steps=4 size=/16 swing=50 lane=C.C.");
    EXPECT_EQ (grid.getPattern().toText(), text());

    // A note's pick while a drag is under way: the drag stops, the view follows the pick.
    processor->setPattern (3, *readPattern ("lane=X.X.X.X.").pattern);
    processor->setPluginParameter (slot::pattern, 1.0f);
    test::HostTimeline host;
    processor->setPlayHead (&host);
    press (1, S);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer pick;
    pick.addEvent (juce::MidiMessage::noteOn (1, kFirstPatternNote + 3, (juce::uint8) 100), 0);
    for (host.sample = 0; host.sample < 48000 * 3; host.sample += 512)
    {
        processor->processBlock (buffer, pick);
        pick.clear();
    }
    dragTo (centre (3, S));
    release();
    window->timerCallback();
    EXPECT_EQ (processor->getChosenPattern(), 3);
    EXPECT_EQ (processor->getPattern (3).toText(), "steps=8 size=/16 swing=50 lane=X.X.X.X.");
    EXPECT_EQ (processor->getPattern (0).toText(), "steps=4 size=/16 swing=50 lane=CSC."); // the press before the pick
    EXPECT_EQ (grid.getPattern(), processor->getPattern (3));
}

TEST_F (PatternEditorTest, OneAndThirtyTwoStepsReadAtHalfSizeAPageOfSixteenAtATime)
{
    // At 0.5x each step of a page is a column of its own in the window's pixels, in its hit's
    // colour where there is one; one step fills the grid; 32 steps show as two pages, turned
    // by the page buttons.
    for (const auto* lane : { "lane=SCMGTXSCMGTXSCMGTXSCMGTXSCMGTX", "lane=......X.......G.......C......S", "lane=T" })
    {
        processor->setPattern (0, *readPattern (lane).pattern);
        window->setSize (400, 495);
        window->timerCallback();
        const auto p = processor->getPattern (0);
        EXPECT_EQ (editor.getPageButton (1).isVisible(), p.steps > 16) << lane;
        for (int engine = 0; engine < numEngines; ++engine) // every row's tooltip names its engine
        {
            const auto at = centre (0, engine);
            grid.mouseMove (test::mouseAt (grid, at.x, at.y));
            EXPECT_TRUE (grid.getTooltip().startsWith (juce::String (engineNames[(size_t) engine]) + " row.")) << engine;
        }
        for (int page = 0; page * 16 < p.steps; ++page)
        {
            editor.getPageButton (page).onClick();
            ASSERT_EQ (grid.getPages().page, page);
            const auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
            for (int step = page * 16; step < std::min (p.steps, page * 16 + 16); ++step)
                for (int engine = 0; engine < numEngines; ++engine)
                {
                    const auto centreInWindow = window->getLocalPoint (&grid, centre (step, engine)).roundToInt();
                    const auto pixel = picture.getPixelAt (centreInWindow.x, centreInWindow.y);
                    const auto hit = p.lane[(size_t) step].startsHit() && p.lane[(size_t) step].engine == engine;
                    EXPECT_EQ (test::near (pixel, theme::engineColour (engine), 40), hit)
                        << lane << ": step " << step << ", row " << engine << ": " << pixel.toString();
                    EXPECT_GE (grid.cellBounds (step, engine).getWidth(), 8); // 16 at 1x
                }
        }
        editor.getPageButton (0).onClick();
    }
}

TEST_F (PatternEditorTest, EditsTellTheHostAndAStepPaintsWithoutAllocating)
{
    struct Listener : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            changes += details.nonParameterStateChanged ? 1 : 0;
        }
    } listener;
    processor->addListener (&listener);
    click (3, C);
    editor.getSwitchRuleButton().onClick();
    EXPECT_TRUE (processor->getPatterns().switchesAtPatternEnd);
    processor->getUndoManager().undo();
    EXPECT_FALSE (processor->getPatterns().switchesAtPatternEnd);
    window->getSettingsPanel().getNewSeedButton().onClick(); // the seed, too
    processor->removeListener (&listener);
    EXPECT_EQ (listener.changes, 4);

    // The playhead moving repaints a column; painting one allocates nothing.
    juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.reduceClipRegion (grid.cellBounds (3, 0).withHeight (grid.getHeight()));
    grid.setPlayingStep (3);
    test::ScopedAllocationCounter counter;
    grid.paint (g);
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.frees(), 0u);
}

TEST_F (PatternEditorTest, AWindowMadeAgainHasTheEditorAsTheLastOneLeftIt)
{
    window.reset();
    window = std::make_unique<VexiloEditor> (*processor);
    EXPECT_TRUE (window->getPatternEditor().isVisible());
    EXPECT_FALSE (window->getXYPad().isVisible());
    EXPECT_TRUE (window->getPatternButton().getToggleState());
    window->showPatternEditor (false);
    window = std::make_unique<VexiloEditor> (*processor);
    EXPECT_FALSE (window->getPatternEditor().isVisible());
    EXPECT_TRUE (window->getXYPad().isVisible());
}

TEST (PatternGridShading, EveryOtherBeatIsShadedAndEveryBarLinedWhateverTheStepSize)
{
    // Eighths (two steps a beat), triplet sixteenths (six a beat) and quarters (one): a step's
    // background is the same as its beat's, the next beat's differs, and a bar's first step
    // has the brighter line.
    const struct
    {
        const char* line;
        int stepsPerBeat;
    } cases[] = { { "steps=16 size=1/8 lane=................", 2 },
                  { "steps=24 size=/16T lane=........................", 6 },
                  { "steps=8 size=1/4 lane=........", 1 } };
    for (const auto& c : cases)
    {
        PatternGrid grid;
        const auto pattern = *readPattern (c.line).pattern;
        grid.setPattern (pattern);
        grid.setSize (std::min (pattern.steps, 16) * 16, 6 * 20);
        std::vector<juce::Image> pages; // past 16 steps, a page of 16 at a time
        for (int page = 0; page * 16 < pattern.steps; ++page)
        {
            grid.setPage (page);
            pages.push_back (grid.createComponentSnapshot (grid.getLocalBounds(), true, 1.0f));
        }
        const auto shade = [&] (int step) { return pages[(size_t) step / 16].getPixelAt (step % 16 * 16 + 8, 10); };
        const auto line = [&] (int step) { return pages[(size_t) step / 16].getPixelAt (step % 16 * 16, 10); };
        for (int step = 0; step < pattern.steps; ++step)
        {
            const auto beat = step / c.stepsPerBeat;
            EXPECT_EQ (shade (step), shade ((beat % 2) * c.stepsPerBeat)) << c.line << ", step " << step;
            EXPECT_EQ (step % (4 * c.stepsPerBeat) == 0, line (step) != line (1)) << c.line << ", step " << step;
        }
        EXPECT_NE (shade (0), shade (c.stepsPerBeat)) << c.line;
    }
}

namespace
{
/** The editor's value lane driven by the mouse: a point at a step's centre and a height. */
struct ValueLaneTest : PatternEditorTest
{
    PatternValueLane& lane = editor.getLane();

    std::string line() const { return patternLine (processor->getPattern (processor->getChosenPattern())); }
    juce::Point<float> at (int step, float height) const
    {
        const auto column = lane.columnBounds (step).toFloat();
        return { column.getCentreX(), (float) lane.getHeight() - 3.0f - height * (float) (lane.getHeight() - 6) };
    }
    void pressLane (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        lane.mouseDown (test::mouseAt (lane, p.x, p.y, mods));
    }
    void dragLane (juce::Point<float> p) { lane.mouseDrag (test::mouseAt (lane, p.x, p.y)); }
    void releaseLane() { lane.mouseUp (test::mouseAt (lane, 0.0f, 0.0f)); }
    void drawLane (int step, float height, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        pressLane (at (step, height), mods);
        releaseLane();
    }
    /** The lane's choice as its list offers it: the menu item's id, as a pick of it returns. */
    void chooseLane (const juce::String& name)
    {
        auto& chooser = editor.getLaneChooser();
        const auto menu = chooser.makeMenu(); // the iterator keeps a reference to it
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name)
            {
                chooser.onChange (it.getItem().itemID - 1);
                return;
            }
        FAIL() << "no choice " << name;
    }
    bool ticked (const juce::String& name)
    {
        const auto menu = editor.getLaneChooser().makeMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().isTicked;
        return false;
    }
};

const std::string laneHead = "steps=8 size=/16 swing=50 lane=S---..C-";
} // namespace

TEST_F (ValueLaneTest, IntensityRepeatAndALockDrawnWithTheMouseAreEachOneUndoStepInTheTextForm)
{
    processor->setPattern (0, *readPattern ("lane=S---..C-").pattern);
    window->timerCallback();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        { [&] { drawLane (0, 0.6f); }, laneHead + " amount=6......." },
        { [&] // one drag across the holds: each step it crosses at the pointer's height then
          {
              pressLane (at (1, 0.3f));
              dragLane (at (3, 0.5f));
              dragLane (at (3, 1.0f)); // a hold's highest point is 90 %
              releaseLane();
          },
          laneHead + " amount=6559...." },
        { [&] { drawLane (2, 0.5f, right); }, laneHead + " amount=65.9...." }, // a right click clears a point
        { [&] { drawLane (0, 1.0f); }, laneHead + " amount=.5.9...." },        // 100 % is a first step's default
        { [&]
          {
              auto& chooser = editor.getLaneChooser(); // its right arrow: the next choice
              chooser.mouseDown (test::mouseAt (chooser, (float) chooser.getWidth() - 2.0f, 4.0f));
              drawLane (6, 1.0f);
          },
          laneHead + " amount=.5.9.... repeat=......8." },
        { [&] { drawLane (7, 0.0f); }, laneHead + " amount=.5.9.... repeat=......81" },
        { [&]
          {
              chooseLane ("Pitch");
              drawLane (0, 1.0f);
          },
          laneHead + " amount=.5.9.... repeat=......81 lock=1:pitch=12" },
        { [&] { drawLane (3, 0.25f); }, laneHead + " amount=.5.9.... repeat=......81 lock=1:pitch=12,4:pitch=-6" },
        { [&]
          {
              chooseLane ("Filter Cutoff");
              drawLane (6, 0.5f);
          },
          laneHead + " amount=.5.9.... repeat=......81 lock=1:pitch=12,4:pitch=-6,7:mfreq=10000" },
        { [&]
          {
              chooseLane ("Rate");
              drawLane (6, 0.5f); // halfway along its knob's turn
          },
          laneHead + " amount=.5.9.... repeat=......81 lock=1:pitch=12,4:pitch=-6,7:mfreq=10000,7:rate=1" },
    };
    std::vector<std::string> lines{ line() };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        steps[i].first();
        window->timerCallback();
        EXPECT_EQ (line(), steps[i].second) << "edit " << i;
        EXPECT_EQ (lane.getValue().pointOf != nullptr, true);
        lines.push_back (line());
    }
    EXPECT_TRUE (ticked ("Pitch"));
    EXPECT_FALSE (ticked ("Gain"));
    auto& undo = processor->getUndoManager();
    for (size_t i = lines.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE (undo.undo()) << i;
        window->timerCallback();
        EXPECT_EQ (line(), lines[i - 1]) << "undo of edit " << i - 1;
    }
    EXPECT_FALSE (ticked ("Pitch"));
    for (size_t i = 1; i < lines.size(); ++i)
    {
        ASSERT_TRUE (undo.redo()) << i;
        EXPECT_EQ (line(), lines[i]) << "redo of edit " << i - 1;
    }
}

TEST_F (ValueLaneTest, ASweepShowsAsARampFromThePointBefore)
{
    // A STUTTER hit of eight steps from 20 % to 80 % at step 5: the lane's line climbs from
    // the first step's top to step 5's, then stays level.
    processor->setPattern (0, *readPatternLine ("lane=S------- amount=2...8...").pattern);
    window->timerCallback();
    const auto picture = test::paintOf (lane);
    const auto colour = theme::engineColour (S).brighter (0.4f);
    const auto lineAt = [&] (int x)
    {
        for (int y = 0; y < picture.getHeight(); ++y)
            if (test::near (picture.getPixelAt (x, y), colour, 30))
                return y;
        return -1;
    };
    const auto y20 = juce::roundToInt (at (0, 0.2f).y), y80 = juce::roundToInt (at (0, 0.8f).y);
    const auto x = [&] (int step) { return lane.columnBounds (step).getX(); };
    EXPECT_NEAR (lineAt (x (2)), (y20 + y80) / 2, 3); // halfway up at step 3 of the ramp's five
    EXPECT_NEAR (lineAt (x (6) + 5), y80, 2);         // level after the last point
    EXPECT_GT (lineAt (x (1)), lineAt (x (3)));       // climbing
}

TEST_F (ValueLaneTest, DragsOutsideOrPastTheStepsAPageAwayAndALockRemovedUnderItsLaneLoseNothing)
{
    processor->setPattern (0, *readPattern ("lane=S---..C-").pattern);
    window->timerCallback();
    // A press outside the lane draws nothing; a drag past the last step draws up to it.
    pressLane ({ -20.0f, 10.0f });
    dragLane (at (2, 0.5f));
    releaseLane();
    EXPECT_EQ (line(), laneHead);
    pressLane (at (6, 0.5f));
    dragLane ({ 100000.0f, -50.0f }); // above the top: the highest value, on both steps crossed
    releaseLane();
    EXPECT_EQ (line(), laneHead + " amount=.......9");

    // 32 steps: the lane's page is the grid's, and its first column is step 17.
    processor->setPattern (0, *readPattern ("lane=................S-..............").pattern);
    window->timerCallback();
    editor.getPageButton (1).onClick();
    EXPECT_EQ (lane.getPages().page, 1);
    drawLane (16, 0.3f);
    EXPECT_EQ (lane.stepAt (1.0f), 16);
    EXPECT_EQ (processor->getPattern (0).lane[16].amount, 30);

    // A lock pasted away while its lane is shown: the lane shows none, its tick goes, and a
    // draw makes the lock again.
    processor->setPattern (0, *readPatternLine ("lane=S-.. lock=1:gain=6,2:gain=-6").pattern);
    window->timerCallback();
    chooseLane ("Gain");
    EXPECT_TRUE (ticked ("Gain"));
    clipboard = "lane=S-..";
    editor.paste();
    window->timerCallback();
    EXPECT_FALSE (ticked ("Gain"));
    EXPECT_TRUE (std::isnan (lane.getValue().pointOf (processor->getPattern (0), 0)));
    drawLane (1, 0.75f);
    EXPECT_EQ (line(), "steps=4 size=/16 swing=50 lane=S-.. lock=2:gain=20");

    // A ninth parameter draws nothing and says why.
    std::string eight = "lane=S... lock=";
    for (const auto* id : { "gain", "pitch", "crush", "gpitch", "gspray", "drywet", "pan", "gmix" })
        eight += std::string (eight.back() == '=' ? "" : ",") + "1:" + id + "=0";
    ASSERT_TRUE (readPatternLine (eight).pattern) << readPatternLine (eight).error;
    processor->setPattern (0, *readPatternLine (eight).pattern);
    window->timerCallback();
    const auto before = line();
    chooseLane ("Grain Time");
    drawLane (0, 0.5f);
    EXPECT_EQ (line(), before);
    EXPECT_TRUE (editor.getMessage().contains ("at most 8")) << editor.getMessage();
}

TEST_F (PatternEditorTest, PastSixteenStepsThePageFollowsTheCursorAndThePlayheadAndStaysWherePicked)
{
    // 32 sixteenths at 120 BPM: each page lasts a bar (2 s).
    processor->setPattern (0, *readPattern ("lane=S...............C...............").pattern);
    processor->setPluginParameter (slot::pattern, 1.0f);
    window->timerCallback();
    using K = juce::KeyPress;
    for (int i = 0; i < 16; ++i)
        key (K::rightKey);
    EXPECT_EQ (grid.getCursor().step, 16);
    EXPECT_EQ (grid.getPages().page, 1); // the cursor turned it
    EXPECT_EQ (editor.getLane().getPages().page, 1);
    key (K::leftKey);
    EXPECT_EQ (grid.getPages().page, 0);

    test::HostTimeline host;
    processor->setPlayHead (&host);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (host.sample = 0; host.sample < 48000 * 7; host.sample += 480)
    {
        processor->processBlock (buffer, midi);
        window->timerCallback();
        const auto t = host.sample;
        if (t == 48000 * 5 / 2)
            editor.getPageButton (0).onClick(); // picked by hand: it stays until the playhead turns the page
        const auto expected = t < 96000 ? 0 : t < 48000 * 5 / 2 ? 1 : t < 48000 * 6 ? 0 : 1;
        ASSERT_EQ (grid.getPages().page, expected) << t;
        ASSERT_EQ (editor.getLane().getPages().page, expected) << t;
        EXPECT_EQ (editor.getPageButton (1).getToggleState(), expected == 1) << t;
    }
}

TEST_F (PatternEditorTest, RandomDrawsWithinTheLimitsSetInTheWindow)
{
    // Intensities from 30 to 50 % and repeats of 3 to 5, set with the steppers' own clicks.
    for (int i = 0; i < 2; ++i)
        stepper (editor.getRandomLimit (3), false); // INTENSITY 50 -> 30
    for (int i = 0; i < 5; ++i)
        stepper (editor.getRandomLimit (4), false); // TO 100 -> 50
    for (int i = 0; i < 2; ++i)
        stepper (editor.getRandomLimit (5), true); // REPEAT 1 -> 3
    stepper (editor.getRandomLimit (6), true);     // TO 4 -> 5
    EXPECT_EQ (editor.getRandomLimits().minIntensity, 30);
    EXPECT_EQ (editor.getRandomLimits().maxIntensity, 50);
    EXPECT_EQ (editor.getRandomLimits().minRepeat, 3);
    EXPECT_EQ (editor.getRandomLimits().maxRepeat, 5);
    int hits = 0;
    for (int round = 0; round < 20; ++round)
    {
        editor.randomize();
        const auto p = processor->getPattern (0);
        EXPECT_FALSE (p.hasLocks());
        for (int i = 0; i < p.steps; ++i)
            if (const auto& s = p.lane[(size_t) i]; s.startsHit())
            {
                ++hits;
                EXPECT_GE (s.amount, 30);
                EXPECT_LE (s.amount, 50);
                EXPECT_GE (s.repeat, 3);
                EXPECT_LE (s.repeat, 5);
            }
    }
    EXPECT_GT (hits, 50);
}
