#include "TestEnvironment.h"
#include "platform/DiagnosticLog.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct ProcessorState : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> a = std::make_unique<VantorelProcessor>();
    std::unique_ptr<VantorelProcessor> b = std::make_unique<VantorelProcessor>();

    static float value (VantorelProcessor& p, const juce::String& id)
    {
        return p.getParameterState().getParameter (id)->getValue();
    }

    // An empty first block, then one note, the left channel of every block after it. Offline,
    // so the wavetables are built before the note starts.
    static std::vector<float> playNote (VantorelProcessor& p)
    {
        constexpr int blockSize = 128;
        p.setNonRealtime (true);
        p.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<float> left;
        for (int block = 0; block < 121; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            if (block > 0)
                left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return left;
    }
};
} // namespace

TEST_F (ProcessorState, HostsSaveAndRestoreTheWholeSound)
{
    a->getParameterState().getParameter ("cutoff")->setValueNotifyingHost (0.25f);
    a->getParameterState().getParameter ("osc2-wave")->setValueNotifyingHost ((10.5f) / 73.0f);
    a->setMacroName (3, "Growl");
    ASSERT_TRUE (a->setRouteAmount ("macro1", "level", 0.5f));

    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    b->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_NEAR (value (*b, "cutoff"), 0.25f, 1.0e-4f);
    EXPECT_EQ (b->getOscWaveIndex (1), 10);
    EXPECT_EQ (b->getMacroName (3), "Growl");
    EXPECT_FLOAT_EQ (b->getRouteAmount ("macro1", "level"), 0.5f);

    // Saving the restored state gives the same document.
    juce::MemoryBlock again;
    b->getStateInformation (again);
    EXPECT_EQ (a->capturePatchXml(), b->capturePatchXml());
}

TEST_F (ProcessorState, BrokenStatesAndPatchesChangeNothing)
{
    const auto before = a->capturePatchXml();
    const char garbage[] = "not a state at all";
    a->setStateInformation (garbage, (int) sizeof (garbage));
    a->setStateInformation (nullptr, 0);
    EXPECT_FALSE (a->applyPatchXml ("<OTHER/>"));
    EXPECT_FALSE (a->applyPatchXml ("<PARAMS"));
    EXPECT_EQ (a->capturePatchXml(), before);
}

TEST_F (ProcessorState, TheInitPatchBringsBackTheInitSound)
{
    EXPECT_FALSE (a->getInitPatchXml().isEmpty());
    a->getParameterState().getParameter ("level")->setValueNotifyingHost (0.1f);
    a->setMacroName (0, "Edited");
    EXPECT_TRUE (a->loadInitPatch());
    EXPECT_NEAR (value (*a, "level"), 0.8f, 1.0e-4f);
    EXPECT_EQ (a->getMacroName (0), "");

    // The load reaches the audio thread as a request it carries out in its next block; after it
    // the edited processor plays what a fresh one plays (the edited level, 0.1, would be 36 dB
    // quieter).
    const auto reloaded = playNote (*a);
    const auto fresh = playNote (*b);
    ASSERT_EQ (reloaded.size(), fresh.size());
    const auto rms = [] (const std::vector<float>& x)
    {
        double sum = 0.0;
        for (size_t i = x.size() / 2; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (x.size() - x.size() / 2));
    };
    ASSERT_GT (rms (fresh), 1.0e-3);
    EXPECT_NEAR (rms (reloaded) / rms (fresh), 1.0, 0.05);
}

namespace
{
// What a host hears through AudioProcessorListener.
struct HostListener : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changes.push_back (details);
    }

    std::vector<ChangeDetails> changes;
};

// The log's "structured-state" lines for the sequencer with this note count.
int sequencerLogLines (int notes)
{
    juce::StringArray lines;
    lines.addLines (vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString());
    int count = 0;
    for (const auto& line : lines)
        count += line.contains ("\"event\": \"structured-state\"")
                         && line.contains ("{\"type\": \"sequencer\", \"notes\": " + juce::String (notes) + "}")
                     ? 1
                     : 0;
    return count;
}

vantorel::Pattern patternOf (int notes)
{
    vantorel::Pattern pattern;
    for (int i = 0; i < notes; ++i)
        pattern.notes.push_back ({ i * 1260, 1260, 48 + i, 0.8f });
    return pattern;
}
} // namespace

TEST_F (ProcessorState, StoringAPatternCountsAsAnEditTellsTheHostAndIsLogged)
{
    vantorel::test::setEnvironment ("VANTOREL_LOG", "1");
    vantorel::diag::initialise();
    ASSERT_TRUE (vantorel::diag::isLogging());

    HostListener host;
    b->addListener (&host);
    auto& store = b->getSequenceStore();

    // Stored with notify, as the pattern page and pattern documents do.
    auto matrix = b->getMatrixRevision(), state = b->getStateRevision();
    store.setSequence (patternOf (5), true);
    EXPECT_EQ (b->getMatrixRevision(), matrix + 1);
    EXPECT_EQ (b->getStateRevision(), state + 1);
    ASSERT_EQ (host.changes.size(), 1u);
    EXPECT_TRUE (host.changes[0].nonParameterStateChanged);
    EXPECT_FALSE (host.changes[0].programChanged);
    EXPECT_EQ (sequencerLogLines (5), 1);

    // The same pattern again changes nothing.
    store.setSequence (patternOf (5), true);
    EXPECT_EQ (b->getStateRevision(), state + 1);
    EXPECT_EQ (host.changes.size(), 1u);
    EXPECT_EQ (sequencerLogLines (5), 1);

    // A state that holds a three-note pattern: counted and logged, but the host that loads it
    // is not told its project changed by the pattern.
    a->getSequenceStore().setSequence (patternOf (3), false);
    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    host.changes.clear();
    matrix = b->getMatrixRevision();
    state = b->getStateRevision();
    const int logged = sequencerLogLines (3);
    b->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (b->getSequenceStore().getSequence(), patternOf (3));
    EXPECT_GT (b->getMatrixRevision(), matrix);
    EXPECT_GT (b->getStateRevision(), state);
    EXPECT_EQ (sequencerLogLines (3), logged + 1);
    for (const auto& change : host.changes)
        EXPECT_FALSE (change.nonParameterStateChanged);

    b->removeListener (&host);
}

TEST_F (ProcessorState, NumbersWithHugeExponentsReadAsTheirValue)
{
    // Past nine exponent digits the framework's reader wraps its exponent: "0.25e4294967296"
    // read as 0.25. It is infinite, so the parameter keeps its default; the tiny one is 0.
    juce::MemoryBlock saved;
    a->getStateInformation (saved);
    auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (document, nullptr);
    for (auto [id, text] : { std::pair { "level", "0.25e4294967296" }, std::pair { "cutoff", "0.25e-4294967296" } })
    {
        auto* param = document->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", text);
    }
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*document, edited);
    b->setStateInformation (edited.getData(), (int) edited.getSize());

    const auto* level = b->getParameterState().getParameter ("level");
    const auto* cutoff = dynamic_cast<const juce::RangedAudioParameter*> (b->getParameterState().getParameter ("cutoff"));
    EXPECT_FLOAT_EQ (level->getValue(), level->getDefaultValue());
    EXPECT_FLOAT_EQ (cutoff->getValue(), cutoff->convertTo0to1 (cutoff->getNormalisableRange().snapToLegalValue (0.0f)));
}
