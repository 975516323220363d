#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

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

    // The load reaches the audio thread as a request it carries out in its next block.
    a->prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    a->processBlock (buffer, midi);
    SUCCEED();
}
