// A project saved with a tempo division and a loaded sample reopens with both; a sample
// that is gone or changed leaves the slot empty with a message for the window; states
// without these attributes restore as they always have.
#include "StateFormat.h"
#include "support/AudioFiles.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

using namespace korrin;

namespace
{
// Round trips of a processor's state against a real WAV file on disk. Each test saves or builds a
// state, hands it to a prepared processor with setStateInformation, then calls recallSampleNow,
// because the restore call alone leaves the sample slot as it was. The outcome is read from the
// slot's loaded flag, the tempo division, the crush parameter and the notice. The fixture gives
// each test its own directory, so deleting or rewriting the loop in one cannot affect another.
struct ProjectRecall : ::testing::Test
{
    // Used only for its unique path: SetUp makes a directory there, and TearDown must delete it
    // recursively because it holds the loop.
    juce::TemporaryFile folder;
    juce::File loop;

    void SetUp() override
    {
        ASSERT_TRUE (folder.getFile().createDirectory());
        loop = writeLoop (1000);
    }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    // Writes a mono 16-bit sine of `length` samples at 44.1 kHz. The name is fixed, so a second
    // call targets the path a saved state already refers to.
    juce::File writeLoop (int length)
    {
        juce::WavAudioFormat wav;
        return test::writeAudio (wav, folder.getFile().getChildFile ("loop.wav"), { test::sine (300.0, 44100.0, length) },
                                 44100.0, 16);
    }

    /** The state of a processor with the loop loaded and sync at 1/16. */
    juce::MemoryBlock savedProject()
    {
        auto p = test::makePrepared();
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ (p->loadSample (loop), "");
        p->tempoSyncIndex = 3;
        p->setPluginParameter (slot::crush, 0.25f);
        juce::MemoryBlock state;
        p->getStateInformation (state);
        return state;
    }

    // The result has already attempted its recall, so callers can check the slot and the notice at
    // once.
    static std::unique_ptr<VexiloProcessor> reopen (const juce::MemoryBlock& state)
    {
        auto p = test::makePrepared();
        p->setStateInformation (state.getData(), (int) state.getSize());
        p->recallSampleNow();
        return p;
    }
};
} // namespace

TEST_F (ProjectRecall, DivisionAndSampleComeBack)
{
    const auto state = savedProject();
    const auto xml = state::unwrap (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute (state::sampleFileAttribute), loop.getFullPathName());
    EXPECT_EQ (xml->getStringAttribute (state::sampleLengthAttribute), "1000");
    EXPECT_EQ (xml->getDoubleAttribute (state::sampleRateAttribute), 44100.0);

    const auto p = reopen (state);
    EXPECT_EQ (p->tempoSyncIndex.load(), 3);
    EXPECT_TRUE (p->getSampleSlot().sampleLoaded.load());
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::crush), 0.25f);
    EXPECT_EQ (p->takeNotice(), "");

    // Saved again, it names the same file.
    juce::MemoryBlock again;
    p->getStateInformation (again);
    // Compares the whole blob, so a recall that altered the path, length, rate, division or any
    // slot value on the way through would show here.
    EXPECT_EQ (again, state);
}

TEST_F (ProjectRecall, MissingOrChangedFileLeavesTheSlotEmptyWithANotice)
{
    const auto state = savedProject();
    struct Case
    {
        const char* what;
        // Runs after the state is saved and the sample loaded, so only the recall meets the
        // altered disk.
        std::function<void()> change;
        const char* notice;
    };
    // One sample less is enough to count as changed: the state says 1000 and the file then holds
    // 999.
    const Case cases[] = {
        { "missing", [this] { loop.deleteFile(); }, "missing" },
        { "shorter", [this] { writeLoop (999); }, "changed" },
    };
    for (const auto& c : cases)
    {
        // Puts the original back first, as the previous case deleted or replaced it.
        loop = writeLoop (1000);
        auto p = test::makePrepared();
        ASSERT_EQ (p->loadSample (loop), ""); // a sample it had before the restore
        c.change();
        p->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (p->getSampleSlot().sampleLoaded.load()) << c.what; // nothing decoded in the restore call
        p->recallSampleNow();
        EXPECT_FALSE (p->getSampleSlot().sampleLoaded.load()) << c.what;
        EXPECT_TRUE (p->takeNotice().contains (c.notice)) << c.what;
        EXPECT_EQ (p->takeNotice(), "") << c.what;                              // told once
        EXPECT_FLOAT_EQ (p->getPluginParameter (slot::crush), 0.25f) << c.what; // the rest restored
        EXPECT_EQ (p->tempoSyncIndex.load(), 3) << c.what;
    }
}

TEST_F (ProjectRecall, StatesWithoutTheAttributesRestoreAsBefore)
{
    auto p = test::makePrepared();
    ASSERT_EQ (p->loadSample (loop), "");
    p->tempoSyncIndex = 2;

    // A preset: only slots.
    auto xml = state::makeElement ({ { slot::crush, 0.5f } });
    const auto preset = state::wrap (*xml);
    p->setStateInformation (preset.getData(), (int) preset.getSize());
    p->recallSampleNow();
    // Still the 2 set above, not a default: a missing division leaves the current one alone, just
    // as a missing file name keeps the sample.
    EXPECT_EQ (p->tempoSyncIndex.load(), 2);
    EXPECT_TRUE (p->getSampleSlot().sampleLoaded.load());
    EXPECT_FLOAT_EQ (p->getPluginParameter (slot::crush), 0.5f);

    // A fresh instance's own state names neither: presets written from it stay as they were.
    juce::MemoryBlock fresh;
    // Neither prepared nor given a sample or division, so its state shows what an untouched
    // instance writes.
    VexiloProcessor plain;
    plain.getStateInformation (fresh);
    const auto freshXml = state::unwrap (fresh.getData(), (int) fresh.getSize());
    ASSERT_NE (freshXml, nullptr);
    EXPECT_FALSE (freshXml->hasAttribute (state::tempoDivisionAttribute));
    EXPECT_FALSE (freshXml->hasAttribute (state::sampleFileAttribute));
}

TEST_F (ProjectRecall, MalformedAttributes)
{
    struct Case
    {
        std::vector<std::pair<const char*, juce::String>> attributes;
        bool clearsTheSlot;
        // The index expected after the restore, starting from 1. "7" and "1.5" are rejected and
        // leave 1, while "-1" is accepted and gives -1.
        int division;
    };
    const auto path = loop.getFullPathName();
    // Any sample attribute counts as a reference to a sample: a length without a file name still
    // empties the slot and raises a notice. A bad division alone does neither.
    const Case cases[] = {
        { { { state::sampleFileAttribute, path },
            { state::sampleLengthAttribute, "abc" },
            { state::sampleRateAttribute, "44100" } },
          true,
          1 },
        { { { state::sampleFileAttribute, "loop.wav" },
            { state::sampleLengthAttribute, "1000" },
            { state::sampleRateAttribute, "44100" } },
          true,
          1 }, // not an absolute path
        { { { state::sampleFileAttribute, path },
            { state::sampleLengthAttribute, "1000" },
            { state::sampleRateAttribute, "nan" } },
          true,
          1 },
        { { { state::sampleLengthAttribute, "1000" } }, true, 1 },
        { { { state::tempoDivisionAttribute, "7" } }, false, 1 },
        { { { state::tempoDivisionAttribute, "1.5" } }, false, 1 },
        { { { state::tempoDivisionAttribute, "-1" } }, false, -1 },
    };
    for (const auto& c : cases)
    {
        auto p = test::makePrepared();
        ASSERT_EQ (p->loadSample (loop), "");
        // Differs from the accepted -1, so a division that was taken can be told from one that was
        // ignored.
        p->tempoSyncIndex = 1;
        auto xml = state::makeElement ({ { slot::crush, 0.5f } });
        for (const auto& [name, value] : c.attributes)
            xml->setAttribute (name, value);
        const auto blob = state::wrap (*xml);
        p->setStateInformation (blob.getData(), (int) blob.getSize());
        p->recallSampleNow();
        EXPECT_EQ (p->getSampleSlot().sampleLoaded.load(), !c.clearsTheSlot) << xml->toString();
        EXPECT_EQ (p->takeNotice().isNotEmpty(), c.clearsTheSlot) << xml->toString();
        EXPECT_EQ (p->tempoSyncIndex.load(), c.division) << xml->toString();
        // A malformed attribute must not stop the slots in the same state from being restored.
        EXPECT_FLOAT_EQ (p->getPluginParameter (slot::crush), 0.5f);
    }
}
