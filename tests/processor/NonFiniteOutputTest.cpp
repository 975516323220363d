#include "engine/core/FxCatalogue.h"
#include "AllocationGuard.h"
#include "platform/DiagnosticLog.h"
#include "processor/VantorelProcessor.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Whatever the sound does inside, the host never receives an infinity or a NaN on any bus: a
// block that would carry one is replaced and counted, and the effects start again so the sound
// comes back.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct NonFiniteOutput : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();
    juce::AudioBuffer<float> buffer;
    int block = 0;

    void SetUp() override
    {
        // The external input feeds the effects; every output bus is on, so all reach the host.
        auto layout = processor->getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
        for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
            layout.getChannelSet (false, bus) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor->setBusesLayout (layout));
        processor->setNonRealtime (true);
        processor->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (processor->getTotalNumOutputChannels(), blockSize);
    }

    void set (const juce::String& id, float value)
    {
        auto* p = processor->getParameterState().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (value);
    }

    static float choice (int index, int count) { return ((float) index + 0.5f) / (float) count; }

    // One block: a note held from the first block, a sine (or the given sample at 100) on the
    // input. False when any channel of any bus carries a non-finite sample.
    bool render (float inputAmplitude, float poison = 0.0f, bool poisoned = false)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, inputAmplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0
                                                                          * (block * blockSize + i) / sampleRate));
        if (poisoned)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, 100, poison);
        processor->processBlock (buffer, midi);
        ++block;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
        return true;
    }

    float mainLevel() const { return juce::jmax (buffer.getMagnitude (0, 0, blockSize), buffer.getMagnitude (1, 0, blockSize)); }
};
} // namespace

// Every effect type, spread over the six slots and their three lanes, takes a NaN in.
TEST_F (NonFiniteOutput, ANaNIntoAnyEffectSlotNeverReachesTheHost)
{
    set ("fx-bus-on", 1.0f);
    for (int type = 1; type < vantorel::numFxTypes; ++type)
    {
        const int slot = type % vantorel::numFxSlots;
        const juce::String prefix = "fx-slot" + juce::String (slot + 1);
        for (int s = 1; s <= vantorel::numFxSlots; ++s)
            set ("fx-slot" + juce::String (s) + "-on", 0.0f);
        set (prefix, choice (type, vantorel::numFxTypes));
        set (prefix + "-lane", choice (type % 3, 3));
        set (prefix + "-on", 1.0f);
        const juce::String name = juce::String (vantorel::fxTypes[type].name) + " in slot " + juce::String (slot + 1);

        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE (render (0.3f)) << name;
        const auto before = processor->getReplacedNonFiniteBlocks();
        vantorel::test::AllocationGuard::resetViolations();
        {
            const vantorel::test::AllocationGuard guard; // the replacement and the restart are real-time work
            EXPECT_TRUE (render (0.3f, std::numeric_limits<float>::quiet_NaN(), true)) << name;
        }
        EXPECT_EQ (vantorel::test::AllocationGuard::violations(), 0) << name;
        EXPECT_GE (processor->getReplacedNonFiniteBlocks() - before, 1u) << name;

        float level = 0.0f;
        for (int b = 0; b < 60; ++b)
        {
            ASSERT_TRUE (render (0.3f)) << name << ", block " << b << " after the NaN";
            level = mainLevel();
        }
        EXPECT_GT (level, 0.01f) << name << ": the sound comes back";
        EXPECT_LE (processor->getReplacedNonFiniteBlocks() - before, 3u) << name << ": the NaN does not stay";
    }
}

// A filter driven past the float range by a huge input, once in a slot and once as the master
// filter, and an infinity straight from the input.
TEST_F (NonFiniteOutput, AFilterDrivenToInfinityIsReplacedAndCounted)
{
    set ("fx-slot1", choice (vantorel::fxFilter, vantorel::numFxTypes));
    set ("fx-slot1-on", 1.0f);
    set ("fx-slot1-fx-filter-res", 1.0f);
    set ("fx-slot1-fx-filter-cutoff", 0.3f);
    set ("fx-slot1-fx-filter-character", 1.0f);
    set ("filter4-on", 1.0f);
    set ("filter4-res", 1.0f);
    // With the log on, the first replacement is written, and only the first.
    vantorel::test::setEnvironment ("VANTOREL_LOG", "1");
    vantorel::diag::initialise();
    ASSERT_TRUE (vantorel::diag::isLogging());
    processor->prepareToPlay (sampleRate, blockSize);

    for (int b = 0; b < 4; ++b)
        ASSERT_TRUE (render (0.3f));
    EXPECT_EQ (processor->getReplacedNonFiniteBlocks(), 0u);
    // The replacement, the restart and the log report are real-time work.
    vantorel::test::AllocationGuard::resetViolations();
    std::uint32_t replaced = 0;
    {
        const vantorel::test::AllocationGuard guard;
        for (int b = 0; b < 8; ++b)
            ASSERT_TRUE (render (3.0e38f)) << "block " << b;
        replaced = processor->getReplacedNonFiniteBlocks();
        EXPECT_TRUE (render (0.3f, std::numeric_limits<float>::infinity(), true));
    }
    EXPECT_EQ (vantorel::test::AllocationGuard::violations(), 0);
    EXPECT_GE (replaced, 1u);
    EXPECT_GT (processor->getReplacedNonFiniteBlocks(), replaced);

    float level = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        ASSERT_TRUE (render (0.3f)) << "block " << b << " after";
        level = mainLevel();
    }
    EXPECT_GT (level, 0.01f);

    processor.reset(); // its log writer writes what is left
    juce::StringArray lines;
    lines.addLines (vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString());
    int logged = 0;
    for (const auto& line : lines)
        logged += line.contains ("\"event\": \"non-finite-output\"") ? 1 : 0;
    EXPECT_EQ (logged, 1);
}
