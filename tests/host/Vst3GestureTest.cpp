// Opens the built VST3's own window inside JUCE's VST3 hosting, moves the X server's pointer
// over each control as a musician's mouse would (drags, clicks, wheel turns), and checks what
// the host hears: every edit inside a begin/end gesture of its parameter, each gesture closed.
// Runs under Xvfb (tests/CMakeLists.txt starts it with a screen the window fits on).
#include "ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <iostream>
#include <map>
#include <set>

namespace
{
struct HostEvent
{
    enum Kind
    {
        begin,
        edit,
        end
    } kind;
    int index;
};

/** What the host's parameter listeners hear, in order. */
class HostEventLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEventLog (juce::AudioProcessor& p) : plugin (p)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->addListener (this);
    }
    ~HostEventLog() override
    {
        for (auto* parameter : plugin.getParameters())
            parameter->removeListener (this);
    }

    std::vector<HostEvent> events;

private:
    void parameterValueChanged (int index, float) override { events.push_back ({ HostEvent::edit, index }); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ starting ? HostEvent::begin : HostEvent::end, index });
    }

    juce::AudioProcessor& plugin;
};

/** The X server's pointer, moved through its test extension; the message loop runs between
    steps so that the plug-in's window (served through the host's run loop) sees each one. */
class Pointer
{
public:
    Pointer() : display (XOpenDisplay (nullptr)) {}
    ~Pointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    bool usable() const
    {
        int event, error, major, minor;
        return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
    }

    void moveTo (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        settle();
    }
    void button (unsigned int number, bool down)
    {
        XTestFakeButtonEvent (display, number, down ? True : False, CurrentTime);
        settle();
    }
    void settle (int ms = 25)
    {
        XSync (display, False);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

private:
    Display* display;
};

enum class Action
{
    drag,    // press, up 24 px, down 48 px, release
    padDrag, // press, a diagonal move, release
    click,
    wheel // two wheel steps up
};

struct Control
{
    std::string name;
    juce::Point<int> centre; // at the window's design size, 800 x 990
    Action action;
    std::set<juce::String> parameters; // host parameter IDs whose gestures it opens
};

std::vector<Control> controls()
{
    std::vector<Control> list{
        { "AMOUNT", { 64, 222 }, Action::drag, { "amount" } },
        { "RATE", { 162, 222 }, Action::drag, { "rate" } },
        { "CRUSH", { 260, 222 }, Action::drag, { "crush" } },
        { "PITCH", { 358, 222 }, Action::drag, { "pitch" } },
        { "CUTOFF", { 64, 635 }, Action::drag, { "mfreq" } },
        { "RESO", { 162, 635 }, Action::drag, { "mres" } },
        { "LFO", { 260, 635 }, Action::drag, { "mlfo" } },
        { "DEPTH", { 64, 757 }, Action::drag, { "mdepth" } },
        { "FILTER MODE", { 162, 757 }, Action::drag, { "mtype" } },
        { "ENV", { 260, 757 }, Action::drag, { "menv" } },
        { "DRY/WET", { 539, 788 }, Action::drag, { "drywet" } },
        { "MASTER", { 659, 788 }, Action::drag, { "gain" } },
        { "XY pad", { 599, 206 }, Action::padDrag, { "rate", "amount" } },
        { "AMOUNT wheel", { 64, 222 }, Action::wheel, { "amount" } },
        { "RANDOMIZE", { 599, 723 }, Action::click, { "amount", "rate", "crush", "pitch", "mode" } },
        { "FREEZE on", { 515, 681 }, Action::click, { "freeze" } },
        { "FREEZE off", { 515, 681 }, Action::click, { "freeze" } },
        { "REVERSE on", { 683, 681 }, Action::click, { "reverse" } },
        { "REVERSE off", { 683, 681 }, Action::click, { "reverse" } },
        // The filter and auto-trigger switches are not host parameters: the host hears nothing.
        { "FILTER switch", { 358, 645 }, Action::click, {} },
        { "AUTO switch", { 358, 172 }, Action::click, {} },
    };
    for (int band = 0; band < 4; ++band)
    {
        const auto n = juce::String (band + 1);
        list.push_back ({ "band " + n.toStdString() + " F", { 64 + 98 * band, 365 }, Action::drag, { "sfreq" + n } });
        list.push_back ({ "band " + n.toStdString() + " W", { 64 + 98 * band, 487 }, Action::drag, { "swid" + n } });
    }
    const char* const bottomIds[] = { "gmix", "gtime", "gfb", "gpitch", "gspray", "pan", "panrate", "pandep" };
    const int bottomX[] = { 60, 152, 244, 336, 428, 540, 632, 724 };
    for (size_t i = 0; i < 8; ++i)
        list.push_back ({ bottomIds[i], { bottomX[i], 912 }, Action::drag, { bottomIds[i] } });
    // The engine buttons come first (RANDOMIZE may choose any engine), the last one back to
    // the first engine, so that every click changes it.
    std::vector<Control> engines;
    for (int engine : { 1, 2, 3, 4, 5, 0 })
        engines.push_back ({ "engine " + std::to_string (engine), { 599, 363 + 27 * engine }, Action::click, { "mode" } });
    list.insert (list.begin(), engines.begin(), engines.end());
    return list;
}

void perform (Pointer& pointer, juce::Point<int> at, Action action)
{
    pointer.moveTo (at);
    if (action == Action::wheel)
    {
        for (int step = 0; step < 2; ++step)
        {
            pointer.button (4, true);
            pointer.button (4, false);
        }
        return;
    }
    pointer.button (1, true);
    if (action == Action::drag)
    {
        for (int dy : { -8, -8, -8, 16, 16, 16 })
            pointer.moveTo (at += juce::Point<int> (0, dy));
    }
    else if (action == Action::padDrag)
    {
        for (int d : { 10, 10, 10 })
            pointer.moveTo (at += juce::Point<int> (d, -d));
    }
    pointer.button (1, false);
}

struct GestureCheck
{
    std::set<juce::String> begun;
    int begins = 0, edits = 0, ends = 0;
    std::vector<std::string> faults;
};

/** Walks the events: an edit needs its parameter's gesture open, an end needs a begin, and
    nothing stays open. */
GestureCheck check (const std::vector<HostEvent>& events, const juce::StringArray& ids)
{
    GestureCheck result;
    std::map<int, int> open;
    for (const auto& e : events)
    {
        const auto id = ids[e.index];
        switch (e.kind)
        {
            case HostEvent::begin:
                ++result.begins;
                ++open[e.index];
                result.begun.insert (id);
                break;
            case HostEvent::edit:
                ++result.edits;
                if (open[e.index] == 0)
                    result.faults.push_back ("edit of " + id.toStdString() + " outside a gesture");
                break;
            case HostEvent::end:
                ++result.ends;
                if (open[e.index]-- == 0)
                    result.faults.push_back ("end of " + id.toStdString() + " without a begin");
                break;
        }
    }
    for (const auto& [index, count] : open)
        if (count > 0)
            result.faults.push_back ("gesture of " + ids[index].toStdString() + " left open");
    return result;
}

/** Runs the message loop until no event has arrived for a while: a loaded machine may take
    longer to deliver a move, and its events must not spill into the next control's. */
void waitUntilQuiet (Pointer& pointer, const HostEventLog& log)
{
    pointer.settle (100);
    for (int i = 0; i < 50; ++i)
    {
        const auto seen = log.events.size();
        pointer.settle (100);
        if (log.events.size() == seen)
            return;
    }
}

/** The built VST3 in JUCE's hosting, its window open at the screen's top left, and its
    parameters' IDs as the host numbers them. */
struct HostedWindow
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::StringArray ids;

    ~HostedWindow()
    {
        editor.reset();
        plugin.reset();
    }
};

void openHostedWindow (Pointer& pointer, HostedWindow& w)
{
    ASSERT_TRUE (pointer.usable()) << "needs an X server with the XTEST extension (run under xvfb-run)";
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, KORRIN_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);
    juce::String error;
    w.plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (w.plugin, nullptr) << error;

    // The plug-in's own parameters come first (VST3 numbers them; their names tell them
    // apart); JUCE's VST3 wrapper adds MIDI controller ones after them.
    const auto& parameters = w.plugin->getParameters();
    ASSERT_GE (parameters.size(), (int) korrin::expectedParameters.size());
    for (auto* parameter : parameters)
        w.ids.add (parameter->getName (100));
    for (size_t i = 0; i < korrin::expectedParameters.size(); ++i)
    {
        ASSERT_EQ (w.ids[(int) i], korrin::expectedParameters[i].name);
        w.ids.set ((int) i, korrin::expectedParameters[i].id);
    }

    w.editor.reset (w.plugin->createEditorIfNeeded());
    ASSERT_NE (w.editor, nullptr);
    // Two copies of JUCE share this process's Xlib; when one puts back the error handler it
    // found, Xlib's default one exits on the first error JUCE means to ignore (a property
    // of a window manager Xvfb does not run). Ignore them, as JUCE does.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    w.editor->addToDesktop (0);
    w.editor->setTopLeftPosition (0, 0);
    w.editor->setVisible (true);
    pointer.settle (500);
    ASSERT_EQ (w.editor->getWidth(), 800);
    ASSERT_EQ (w.editor->getHeight(), 990);
}

/** The hosted window, embedded and answering: a wheel step on a knob has reached the host
    (the log is cleared after it). */
struct Vst3Window : ::testing::Test
{
    Pointer pointer;
    HostedWindow hosted;
    std::unique_ptr<HostEventLog> hostLog;

    void SetUp() override
    {
        openHostedWindow (pointer, hosted);
        if (HasFatalFailure())
            return;
        hostLog = std::make_unique<HostEventLog> (*hosted.plugin);
        const auto amount = hosted.editor->getScreenPosition() + juce::Point<int> (64, 222);
        for (int attempt = 0; attempt < 40 && hostLog->events.empty(); ++attempt)
        {
            perform (pointer, amount, Action::wheel);
            pointer.settle (250);
        }
        ASSERT_FALSE (hostLog->events.empty()) << "the plug-in's window never answered";
        waitUntilQuiet (pointer, *hostLog);
        hostLog->events.clear();
    }
    void TearDown() override { hostLog.reset(); }
};

TEST_F (Vst3Window, EveryControlEditsInsideItsGestures)
{
    auto& editor = hosted.editor;
    const auto& ids = hosted.ids;
    auto& log = *hostLog;

    int total = 0;
    for (const auto& control : controls())
    {
        SCOPED_TRACE (control.name);
        log.events.clear();
        perform (pointer, editor->getScreenPosition() + control.centre, control.action);
        waitUntilQuiet (pointer, log);

        const auto result = check (log.events, ids);
        for (const auto& fault : result.faults)
            ADD_FAILURE() << fault;
        EXPECT_EQ (result.begun, control.parameters);
        if (control.parameters.empty())
            EXPECT_TRUE (log.events.empty());
        else
            EXPECT_GT (result.edits, 0) << "the control moved nothing";
        // One gesture per parameter per move; the wheel opens one per step.
        const auto gestures = (int) control.parameters.size() * (control.action == Action::wheel ? 2 : 1);
        EXPECT_EQ (result.begins, gestures);
        EXPECT_EQ (result.ends, gestures);
        std::cout << control.name << ": " << result.begins << " begin, " << result.edits << " edits, " << result.ends << " end\n";
        total += result.edits;
    }
    std::cout << "controls: " << controls().size() << ", edits heard: " << total << "\n";
}

/** What the host hears of changes that are no parameter's. */
struct ProjectChanges : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changes += details.nonParameterStateChanged ? 1 : 0;
    }
};

TEST_F (Vst3Window, PatternEditsMarkTheProjectChangedAndTouchNoParameter)
{
    // PATTERNS opens the editor in the pad's place; a click on the grid's step 3 in CRUSH's
    // row sets a hit: the host is told the project has changed, and no parameter moves.
    auto& log = *hostLog;
    const auto origin = hosted.editor->getScreenPosition();
    ProjectChanges changes;
    hosted.plugin->addListener (&changes);
    perform (pointer, origin + juce::Point<int> (723, 61), Action::click); // PATTERNS
    waitUntilQuiet (pointer, log);
    // The grid: its third step (16 units a step from x 504), CRUSH's row (28 units a row from y 132).
    perform (pointer, origin + juce::Point<int> (504 + 2 * 16 + 8, 132 + 28 + 14), Action::click);
    waitUntilQuiet (pointer, log);
    hosted.plugin->removeListener (&changes);
    EXPECT_GT (changes.changes, 0) << "the host heard of no change";
    EXPECT_TRUE (log.events.empty()) << log.events.size() << " parameter events";
    // JUCE's hosting keeps a VST3's state as its component's bytes in base64.
    juce::MemoryBlock state, component;
    hosted.plugin->getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* bytes64 = xml->getChildByName ("IComponent");
    ASSERT_NE (bytes64, nullptr);
    ASSERT_TRUE (component.fromBase64Encoding (bytes64->getAllSubText()));
    const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
    EXPECT_NE (bytes.find ("lane=..C"), std::string::npos) << "the hit is not in the project's state";
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
