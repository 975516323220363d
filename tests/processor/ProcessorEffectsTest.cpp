#include "processor/VantorelProcessor.h"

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
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 8; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.4f * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0
                                                            * (block * 512 + i) / 48000.0));
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }
        return buffer;
    }

    static float difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return worst;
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
