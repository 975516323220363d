#include "processor/VantorelProcessor.h"
#include "processor/InputSineRender.h"

#include <gtest/gtest.h>

namespace
{
struct SerialSlots : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();

    void SetUp() override
    {
        set ("dc-block", 0.0f);
        set ("dyn-on", 0.0f);
        auto layout = processor->getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->prepareToPlay (48000.0, 512);
    }

    void set (const juce::String& id, float value)
    {
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (value);
    }

    static float choice (int index, int count) { return ((float) index + 0.5f) / (float) count; }

    // The last of a few blocks of a 220 Hz sine through the external input.
    juce::AudioBuffer<float> render()
    {
        return vantorel::test::renderInputSine (*processor);
    }

    static float difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        return vantorel::test::worstDifference (a, b);
    }
};
} // namespace

TEST_F (SerialSlots, ABlockEffectOnTheSerialLaneShapesTheOutput)
{
    set ("fx-bus-on", 0.0f);
    const auto clean = render();

    set ("fx-slot2", choice (vantorel::fxDrive, 26));
    set ("fx-slot2-lane", choice (0, 3));
    set ("fx-slot2-on", 1.0f);
    set ("fx-slot2-drive", 1.0f);
    EXPECT_GT (difference (render(), clean), 0.01f);

    // The same slot on bus A belongs to the bus stage: with the buses off it is not heard.
    set ("fx-slot2-lane", choice (1, 3));
    EXPECT_LT (difference (render(), clean), 1.0e-5f);
    set ("fx-bus-on", 1.0f);
    EXPECT_GT (difference (render(), clean), 0.01f);
}

TEST_F (SerialSlots, PerNoteAndRackTypesNeverRunOnTheSerialLane)
{
    set ("fx-bus-on", 0.0f);
    const auto clean = render();

    // DRIVE with its per-note switch on runs inside the voices; CHORUS is run by the rack.
    set ("fx-slot1", choice (vantorel::fxDrive, 26));
    set ("fx-slot1-on", 1.0f);
    set ("fx-slot1-drive", 1.0f);
    set ("fx-slot1-note", 1.0f);
    set ("fx-slot3", choice (vantorel::fxChorus, 26));
    set ("fx-slot3-lane", choice (0, 3));
    set ("fx-slot3-on", 1.0f);
    EXPECT_LT (difference (render(), clean), 1.0e-5f);
}
