/*
 * Checks the plugin processor mostly through JUCE's generic AudioProcessor interface, as a host
 * sees it: identity, buses, rendering and editor. Tests on the fixture each get a fresh processor
 * from createPluginFilter(), so nothing one of them sets on it reaches the next. The remaining
 * tests construct VantorelProcessor themselves, which lets them decide when it is built and
 * destroyed relative to reading the log file or using a second instance.
 */
#include "platform/DiagnosticLog.h"
#include "processor/VantorelProcessor.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Members are built in declaration order and destroyed in reverse, so JUCE is running before the
// processor is created and stays up until it is gone. Swapping the two would break that.
struct ProcessorFixture : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
};

using Layout = juce::AudioProcessor::BusesLayout;

// JUCE rejects a layout whose bus counts differ from the processor's before it asks the
// processor's own rules, so outs needs four entries for this processor, with disabled() for an
// unused bus.
Layout makeLayout (juce::AudioChannelSet in, std::vector<juce::AudioChannelSet> outs)
{
    Layout layout;
    layout.inputBuses.add (in);
    for (auto& set : outs)
        layout.outputBuses.add (set);
    return layout;
}
} // namespace

TEST_F (ProcessorFixture, IdentityAndPrograms)
{
    EXPECT_EQ (processor->getName(), "Vantorel");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 4.0);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    for (int index : { -5, 0, 1, 99 })
        EXPECT_EQ (processor->getProgramName (index), "Init");

    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "Other");
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Init");
}

TEST_F (ProcessorFixture, BusesAndTheirDefaults)
{
    // Fatal checks, because getBus() returns null for a bus that does not exist and the lines
    // below dereference its result.
    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 4);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "External Input");
    EXPECT_FALSE (processor->getBus (true, 0)->isEnabled());
    const char* names[] = { "Output", "Dry", "Bus A", "Bus B" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (processor->getBus (false, i)->getName(), names[i]);
        EXPECT_EQ (processor->getBus (false, i)->isEnabled(), i == 0);
        EXPECT_EQ (processor->getBus (false, i)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
}

TEST_F (ProcessorFixture, BusLayoutRules)
{
    const auto off = juce::AudioChannelSet::disabled();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto quad = juce::AudioChannelSet::quadraphonic();

    struct Case
    {
        Layout layout;
        bool accepted;
        const char* what;
    };
    const Case cases[] = {
        { makeLayout (off, { stereo, off, off, off }), true, "default" },
        { makeLayout (off, { mono, off, off, off }), true, "mono main output" },
        { makeLayout (mono, { stereo, off, off, off }), true, "mono input" },
        { makeLayout (stereo, { stereo, stereo, stereo, stereo }), true, "everything stereo" },
        { makeLayout (off, { stereo, off, mono, off }), false, "mono Bus A" },
        { makeLayout (off, { quad, off, off, off }), false, "quadraphonic main output" },
        { makeLayout (quad, { stereo, off, off, off }), false, "quadraphonic input" },
        { makeLayout (off, { off, off, off, off }), false, "no main output" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor->checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST_F (ProcessorFixture, RendersSilenceAtAnyRateAndBlockSize)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blocks[] = { 1, 64, 512, 4096 };
    for (double rate : rates)
        for (int block : blocks)
        {
            // One processor is prepared again for each of the 20 rate and block pairs, with no
            // releaseResources() in between.
            processor->prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            buffer.clear();
            // With no note playing, this lone input sample must not leak through: processBlock has
            // to overwrite or clear the buffer, since the magnitude over both channels must be
            // exactly 0.
            buffer.setSample (0, 0, 1.0f);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f) << rate << " Hz, " << block;
        }

    // A note renders finite samples at every rate, whether or not its wavetable is built yet.
    for (double rate : rates)
        for (int block : blocks)
        {
            processor->prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            buffer.clear();
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << rate << " Hz, " << block;
        }

    // A block of zero samples has nothing to check; the call only has to return, with the
    // processor still prepared for 192000 Hz and 4096 samples.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);
}

TEST_F (ProcessorFixture, CreatesAndDeletesItsEditor)
{
    auto& vantorel = dynamic_cast<VantorelProcessor&> (*processor);
    EXPECT_FALSE (vantorel.isEditorOpen());
    {
        // The editor has to be deleted before the processor that made it. The inner scope does
        // that and lets the open flag be read again afterwards.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (vantorel.isEditorOpen());
    }
    EXPECT_FALSE (vantorel.isEditorOpen());
}

TEST (ProcessorLog, ConstructionLineIsWrittenWhenLoggingIsOn)
{
    // Set before the processor exists, since the line looked for below reports its construction.
    vantorel::test::setEnvironment ("VANTOREL_LOG", "1");
    juce::ScopedJuceInitialiser_GUI juceInit;
    {
        VantorelProcessor processor;
        EXPECT_TRUE (processor.getParameterBindingFailures().isEmpty());
    }

    const auto log = vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("VantorelProcessor: constructed, capacity 512 voices"));
    EXPECT_FALSE (log.contains ("PARAMETER TABLE ERRORS"));
}

TEST (ProcessorLog, NothingIsWrittenWhenLoggingIsOff)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    {
        VantorelProcessor processor;
    }
    EXPECT_FALSE (vantorel::diag::logFolder().getChildFile ("vantorel.log").exists());
}

TEST (ProcessorLifecycle, SeveralProcessorsLiveSideBySide)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto a = std::make_unique<VantorelProcessor>();
    auto b = std::make_unique<VantorelProcessor>();
    // Values here are normalised to 0..1. Moving a's cutoff to 0.1 must leave b's at its starting
    // 1.0, so the two share no parameter state.
    a->getParameterState().getParameter ("cutoff")->setValueNotifyingHost (0.1f);
    EXPECT_FLOAT_EQ (b->getParameterState().getParameter ("cutoff")->getValue(), 1.0f);
    // Destroying a first shows that b needs nothing a owned: it can still be prepared afterwards.
    a.reset();
    b->prepareToPlay (48000.0, 256);
    b.reset();
}
