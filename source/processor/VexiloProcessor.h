#pragma once

#include "DesignMailbox.h"
#include "EffectChain.h"
#include "GlitchActions.h"
#include "HostClock.h"
#include "OwnTransport.h"
#include "ControllerMoves.h"
#include "ParameterTable.h"
#include "ProjectState.h"
#include "StateFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

/** The effect the host talks to: parameters, saved state, preparation and the audio path.
    Every sample buffer is a fixed-size member, so constructing the processor allocates all
    sample memory at once; preparation only clears and processing never allocates. */
class VexiloProcessor : public juce::AudioProcessor, private juce::AsyncUpdater, private juce::Timer
{
public:
    /** Makes the plug-in's window; the window's layer passes it in, as this one sits below. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (VexiloProcessor&);

    /** Without a factory, its editor is JUCE's generic one (the tools run it so). */
    explicit VexiloProcessor (EditorFactory makeEditor = nullptr);
    ~VexiloProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The editor's way to change a slot: mirror, host parameter, filter design. */
    void setPluginParameter (int index, float value);

    /** Mirror value of a slot (0 for an index outside the slots). */
    float getPluginParameter (int index) const noexcept;

    /** Computes the four side-EQ bands from the mirror; installed at the next block start,
        or at once from preparation. Does nothing unless prepared. (The meta filter needs no
        such hand-over: the audio thread designs it from the mirror on its own grid.) */
    void updateSideEQ();

    /** Decodes a file into the sample slot. Returns the message for the user, or an empty
        string on success; a refused file leaves the slot as it was. */
    juce::String loadSample (const juce::File& file);

    /** A restored state's sample is loaded on the message thread after the restore; this
        does it at once (tools and tests without a message loop). */
    void recallSampleNow() { handleUpdateNowIfNeeded(); }

    /** The latest message for the window about a recall that failed, once; empty if none. */
    juce::String takeNotice();
    /** Leaves a message for the window. */
    void addNotice (const juce::String& text);

    /** What an engine button does: selects the engine; lit, it holds the engine's event and
        asks for one to start at the next block; unlit, it lets the event go. */
    void pressEngineButton (int engine, bool lit);

    /** Reseeds the shared generator (random at construction) for reproducible renders. */
    void seedRandom (juce::int64 seed) noexcept { chain.seedRandom (seed); }

    /** The instance's seed, which REPEAT's draws are keyed from: random when the instance is
        made, kept in the state. */
    std::uint64_t getSeed() const noexcept { return instanceSeed.load (std::memory_order_relaxed); }
    void setSeed (std::uint64_t newSeed) noexcept { instanceSeed.store (newSeed, std::memory_order_relaxed); }
    /** A fresh random seed, as one edit that the undo manager can take back. */
    void rerollSeed();
    /** PATTERN's patterns (0 .. 11) and the chosen one; message thread. Each change reaches
        the audio thread whole, at its next block. */
    void setPattern (int index, const korrin::GlitchPattern& pattern);
    korrin::GlitchPattern getPattern (int index) const;
    void choosePattern (int index);
    /** The chosen pattern: the window's or a state's, or the one a note picked since. */
    int getChosenPattern() const;

    /** The patterns and the switch rule, as the window edits them. */
    korrin::PatternBank getPatterns() const;
    /** Pattern `index` becomes `after`, as one edit the undo manager can take back. With
        `continuesEdit` the change joins the edit before it (the moves of one drag). */
    void editPattern (int index, const korrin::GlitchPattern& after, const juce::String& name, bool continuesEdit = false);
    /** Whether a picked pattern waits for the playing one's end (otherwise the next bar), as
        an edit the undo manager can take back. */
    void editSwitchRule (bool atPatternEnd);
    /** The playing pattern's step at the last block's end (0 .. steps - 1), -1 when none plays. */
    int getPatternStep() const noexcept { return patternStep.load (std::memory_order_relaxed); }
    /** The pattern a note picked, waiting for the next bar or the pattern's end; -1 if none. */
    int getWaitingPattern() const noexcept { return patternWaiting.load (std::memory_order_relaxed); }

    /** Tells the host the project has changed where no parameter shows it (the window's
        edits of the seed and the patterns, and their undo). */
    void markProjectChanged();

    /** The window's one history: every edit made there is a step of it. */
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    /** Everything the project is as the musician set it (slots as set, not as a block or a
        controller last used them). Any thread but the audio thread. */
    korrin::ProjectState currentProject() const;
    /** Makes `project` the project, telling the host of every parameter it moves, as a
        host's restore does; with `recallSample` its sample is loaded (on the message
        thread). Any thread but the audio thread. */
    void applyProject (const korrin::ProjectState& project, bool recallSample);

    /** One edit of the window's, as a step of the undo history: `change` applied to the
        project as it stands. With `continuesEdit` it joins the step before (a drag's moves). */
    /** Returns whether it made or joined a step (false when the change changes nothing). */
    bool editProject (const juce::String& name, const std::function<void (korrin::ProjectState&)>& change,
                      bool continuesEdit = false);
    /** A slot's new value as such a step. */
    bool editSlot (int slot, float value, const juce::String& name, bool continuesEdit = false);
    /** Brings the project's parts that differ between `from` and `to` from `from`'s values
        to `to`'s: what a step of the history does, each host parameter in a gesture of its own
        with `inGestures` (an undo or redo, which no control's gesture surrounds). Where one
        of them no longer has `from`'s value (automation, a state, a controller moved it
        since), nothing changes, a notice says so, and false is returned. */
    bool changeParts (const korrin::ProjectState& from, const korrin::ProjectState& to, const juce::String& name,
                      bool inGestures);

    /** The next block goes straight to the slots' values instead of ramping there (a new
        part: a host's restore, a preset). */
    void snapRamps() noexcept { snapRampsRequest.store (true); }

    /** Pushes the values controllers set to their host parameters, inside a gesture, as the
        processor's timer does on the message thread (tools and tests call it directly). */
    void pushControllerMoves();

    bool isPreparedToPlay() const noexcept { return isPrepared.load(); }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

    // Shared with the editor (message thread) as single atomic values.
    std::atomic<bool> triggerRequest{ false };
    std::atomic<bool> engineLatched{ false };
    std::atomic<float> hostBpm{ 0.0f }; // the host's tempo tempo sync follows, 0 for none (audio thread)
    std::atomic<int> tempoSyncIndex{ -1 };
    /** RATE as the block uses it: the tempo-synced rate while a division is chosen and the
        host gives a tempo, else the slot's own. */
    float blockRate() const noexcept;
    std::atomic<int> soundingKeyEngine{ -1 };     // the engine a held key plays, or -1
    std::atomic<bool> patternEditorOpen{ false }; // the window's: a window made again opens it as it was

    /** Plays on `transport` (null: the host's play head again) as a host's play head, with
        its loop's ends exact to the sample and the loaded sample restarting where it starts
        and goes round: the Standalone's. Message thread; the transport outlives its use. */
    void useOwnTransport (korrin::OwnTransport* transport);
    korrin::OwnTransport* getOwnTransport() const noexcept { return ownTransport.load(); }
    /** What stands in the way of hearing anything, as the window should say it ("" for
        nothing): a hook the Standalone sets, as only it knows its audio device. */
    std::function<juce::String()> playbackProblem;

    static constexpr std::array<float, 5> kMult{ { 0.5f, 1.0f, 2.0f, 4.0f, 8.0f } };

    juce::AudioFormatManager formatManager;
    juce::String apiKey;

    // Audio-side state, read by the displays and by tests.
    const korrin::AnalysisTaps& getTaps() const noexcept { return chain.getTaps(); }
    korrin::AnalysisTaps& getTaps() noexcept { return chain.getTaps(); }
    const korrin::GlitchScheduler& getScheduler() const noexcept { return chain.getScheduler(); }
    const korrin::SampleSlot& getSampleSlot() const noexcept { return chain.getSampleSlot(); }
    korrin::SampleSlot& getSampleSlot() noexcept { return chain.getSampleSlot(); }
    const korrin::PitchShifter& getPitchShifter (int channel) const noexcept { return chain.getPitchShifter (channel); }
    const korrin::GrainDelay& getGrainDelay (int channel) const noexcept { return chain.getGrainDelay (channel); }
    /** The meta filter's still design (no LFO or envelope) where its controls stand. */
    korrin::BiquadCoefficients getMetaFilterDesign() const noexcept { return chain.getMetaFilter().targetDesign(); }
    korrin::BiquadCoefficients getSideEQCoefficients (int band) const noexcept;
    bool sideEQDesignPending() const noexcept { return sideEQMailbox.hasPending(); }
    float getEnvelope() const noexcept { return chain.getEnvelopeFollower().envelope; }
    float getFilterLfoPhase() const noexcept { return chain.getMetaFilter().filterLfoPhase; }
    float getAutoPanPhase() const noexcept { return chain.getPanner().autoPanPhase; }

    juce::RangedAudioParameter* getHostParameter (int slot) const noexcept;

    /** GRID's line spacing in quarter notes: the tempo bar's division, a quarter note when
        none is chosen. */
    double gridSpacingPpq() const noexcept;

    /** The settings the block's glitch actions are planned with, from the slots. */
    korrin::GlitchTiming timingSettings() const noexcept;

private:
    void createParameters();
    void snapshotParameters() noexcept;
    /** Controllers 1, 7 and 74: AMOUNT, DRY/WET and RATE. */
    void readControllers (const juce::MidiBuffer& midi) noexcept;
    /** The block's glitch actions from its notes, the host's time and the settings. */
    void planActions (const juce::MidiBuffer& midi, int numSamples, const korrin::HostTime& time) noexcept;
    /** A choice that came with the patterns (the window's, a state's, an undo's) plays at once. */
    void takeChoice (int chosen) noexcept;
    /** PATTERN CHOICE is `picked` (0 .. 11) from now on, and the host's parameter follows. */
    void postChoiceMove (int picked) noexcept;
    /** The block's time from what the host reports (the host clock keeps its tempo for
        tempo sync, and its position between reports). */
    korrin::HostTime readHostTime (int numSamples) noexcept;
    /** The block's work, or a stretch of it; `sampleFromTop` restarts the loaded sample. */
    void processStretch (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool sampleFromTop);
    /** The tempo bar's divisions per quarter note, or 0 when none is chosen. */
    float divisionsPerQuarter() const noexcept;
    void pushToHost (int index, float value);
    void installPendingDesigns() noexcept;
    std::array<korrin::BiquadCoefficients, 4> sideEQDesigns() const noexcept;
    korrin::ChainValues chainValues() const noexcept;
    korrin::MetaFilterSettings metaFilterSettings() const noexcept;
    float slotValue (int index) const noexcept { return paramValues[(size_t) index].load (std::memory_order_relaxed); }
    void setSlot (int index, float value) noexcept { paramValues[(size_t) index].store (value, std::memory_order_relaxed); }

    void handleAsyncUpdate() override;
    void timerCallback() override { pushControllerMoves(); }
    void recall (const korrin::state::SampleIdentity& sample);
    /** The parts of a step that no host parameter shows (patterns, division, seed); under
        projectLock. */
    void changeUnseenParts (const korrin::ProjectState& from, const korrin::ProjectState& to);
    /** `value` as slot `slot` holds it after the next block (a host parameter's legal value). */
    float heldValue (int slot, float value) const noexcept;
    juce::String recallSample (const korrin::state::SampleIdentity& sample);
    void clearSample();

    korrin::EffectChain chain;
    korrin::DesignMailbox<4> sideEQMailbox;
    // Between the threads that are not the audio thread: a host's restore or save on its own
    // thread, the window's edits and reads on the message thread.
    mutable juce::CriticalSection projectLock;
    korrin::PatternBank patterns; // under projectLock
    /** The patterns as the audio thread takes them, with the number of choices made so far
        (the window's, a state's): an edit hands them over with the count as it was, so the
        pattern a note picked, and a pick waiting for its switch, stand. */
    struct PatternHandOver
    {
        korrin::PatternBank bank;
        std::uint32_t choices = 0;
    };
    /** Hands the patterns to the audio thread; `chosen`: as a new choice. */
    void postPatterns (bool chosen) noexcept;
    std::uint32_t patternChoices = 0;                         // the message thread's count
    korrin::Mailbox<PatternHandOver> patternMailbox;          // its changes, to the audio thread
    std::atomic<int> patternPlaying{ -1 };                    // the audio thread's: the pattern a note picked, or -1
    std::atomic<int> patternStep{ -1 }, patternWaiting{ -1 }; // the audio thread's, for the window's playhead
    std::atomic<std::uint64_t> instanceSeed{ freshSeed() };
    juce::UndoManager undoManager;
    static std::uint64_t freshSeed();

    EditorFactory editorFactory = nullptr;

    // The host's parameters by slot (null for a slot the host does not see), owned by the
    // base class; each block reads them by the kind their table row gives.
    std::array<juce::RangedAudioParameter*, korrin::kNumSlots> hostParams{};

    // Cache-line aligned, as are the audio thread's own members below, so that a member
    // growing or going elsewhere in the class does not move what every block reads.
    alignas (64) std::array<std::atomic<float>, korrin::kNumSlots> paramValues{};
    std::atomic<bool> isPrepared{ false };
    std::atomic<korrin::OwnTransport*> ownTransport{ nullptr };
    juce::MidiBuffer stretchMidi; // a block's events in one of the own transport's stretches
    std::atomic<bool> snapRampsRequest{ false };

    // The loaded sample, a restored state's sample waiting for the message thread, and the
    // message a failed recall leaves for the window.
    mutable juce::CriticalSection sampleStateLock;
    korrin::state::SampleIdentity loadedSample;
    std::optional<korrin::state::SampleIdentity> pendingRecall;
    juce::String notice;
    double currentSampleRate = 44100.0;

    // The audio thread's own: the host's time, the block's glitch actions, and what one
    // block's timing leaves to the next (the engine keys held, whether the host played, a
    // note waiting for a line).
    alignas (64) korrin::HostClock hostClock;
    korrin::GlitchActions actions;
    korrin::GlitchTimingCarry timingCarry;
    PatternHandOver playingPatterns; // the audio thread's copy
    std::uint32_t choicesTaken = 0;  // the choices it has followed
    korrin::ControllerMoves controllerMoves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexiloProcessor)
};
