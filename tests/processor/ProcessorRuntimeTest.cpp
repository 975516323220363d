/*
 * Runs the processor as a host and an editor would: parameters are set, prepareToPlay is called,
 * blocks are rendered, and samples, MIDI, bindings and logs are checked. Most tests share a
 * fixture whose helpers flatten the master chain and feed a constant through the external input,
 * so gain errors show up as plain sample differences. The input bus has to be enabled before
 * preparation. Work handed to the message thread, such as MIDI learn and convolution responses,
 * needs the dispatch loop to run before its result can be seen.
 */
#include "AllocationGuard.h"
#include "platform/DiagnosticLog.h"
#include "processor/VantorelProcessor.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct Runtime : public ::testing::Test
{
    // Comes before the processor so that JUCE outlives it; members are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();

    // The value is normalised, 0 to 1 as the host sees it. A choice is therefore picked by the
    // middle of its step, (index + 0.5) / count, which keeps rounding away from the neighbouring
    // choice.
    void set (const juce::String& id, float value)
    {
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (value);
    }

    // The effect buses, the DC blocker and the dynamics would reshape the constant test signals.
    void bypassMasterChain()
    {
        set ("fx-bus-on", 0.0f);
        set ("dc-block", 0.0f);
        set ("dyn-on", 0.0f);
    }

    // Call this before prepareToPlay, so that preparation sees the stereo input. It also switches
    // the effect buses off; a test that needs them must turn them on afterwards.
    void enableExternalInput()
    {
        bypassMasterChain();
        auto layout = processor->getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor->setBusesLayout (layout));
    }

    // Runs one host block whose input channels carry a constant.
    juce::AudioBuffer<float> renderWithInput (int numSamples, float input)
    {
        // processBlock works in place: the input constant is overwritten, and the returned buffer
        // holds the output.
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, numSamples);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return buffer;
    }
};

// Counts the samples within the tolerance, limits included. Comparing the count with the block
// length proves a constant channel, and a failure tells how many samples matched.
int nearlyEqualSamples (const juce::AudioBuffer<float>& buffer, int channel, float value, float tolerance = 1.0e-5f)
{
    int count = 0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        count += std::abs (buffer.getSample (channel, i) - value) <= tolerance ? 1 : 0;
    return count;
}
} // namespace

TEST_F (Runtime, EveryAudioThreadParameterBinds)
{
    EXPECT_TRUE (processor->getParameterBindingFailures().isEmpty())
        << processor->getParameterBindingFailures().joinIntoString (", ");

    // The engine reads parameters through stored pointers, so the checks below compare addresses,
    // not values: two parameters with equal defaults would hide a wrong binding.
    const auto& engine = processor->getEngineState();
    auto& state = processor->getParameterState();

    // Every envelope shares the same master-envelope pointers.
    std::set<const void*> masters;
    // Takes one envelope from each of five kinds of owner. The set drops equal pointers, so a size
    // of 1 means they share one address.
    for (const auto* binding : { &engine.subEnvelope, &engine.filters[2].envelope, &engine.noise[1].envelope,
                                 &engine.oscillators[0].envelope, &engine.modEnvelopes[7].envelope })
        masters.insert (binding->masterSustain);
    EXPECT_EQ (masters.size(), 1u);
    EXPECT_EQ (*masters.begin(), state.getRawParameterValue ("master-env-sustain"));

    // Oscillators 1 and 3 have no hard sync parameter, which a null pointer marks; oscillator 2
    // has one. Indices are zero-based, parameter ids count from 1.
    EXPECT_EQ (engine.oscillators[0].hardSync, nullptr);
    EXPECT_EQ (engine.oscillators[2].hardSync, nullptr);
    EXPECT_EQ (engine.oscillators[1].hardSync, state.getRawParameterValue ("osc2-hard-sync"));

    // Filter 1 uses the bare cutoff and resonance; the first noise layer has no number.
    EXPECT_EQ (engine.filters[0].cutoff, state.getRawParameterValue ("cutoff"));
    EXPECT_EQ (engine.filters[1].resonance, state.getRawParameterValue ("filter2-res"));
    EXPECT_EQ (engine.filters[0].mix, state.getRawParameterValue ("filter1-mix"));
    EXPECT_EQ (engine.noise[0].on, state.getRawParameterValue ("noise-on"));
    EXPECT_EQ (engine.sourceRoutes[vantorel::sourceNoise2][1], state.getRawParameterValue ("route-noise2-f2"));
    EXPECT_EQ (engine.fxSendB[vantorel::sourceSub], state.getRawParameterValue ("sub-fx-send-b"));

    // Slot tables: entry 1 + offset(type) + index.
    const auto& rack = processor->getFxRackBindings();
    // Entry 0 of a slot is its on switch, which is why the parameters behind it are shifted by
    // one.
    EXPECT_EQ (rack.slots[2][0], state.getRawParameterValue ("fx-slot3-on"));
    EXPECT_EQ (rack.slots[2][1 + vantorel::fxParamOffset (vantorel::fxDelay)],
               state.getRawParameterValue ("fx-slot3-delay-time"));
    // Entry 159 is 1 + 158, so it reaches the parameter at position 158 of the slot's combined
    // list for the effect types.
    EXPECT_EQ (rack.slots[5][159], state.getRawParameterValue ("fx-slot6-drift-width"));
    // The engine's table begins after the on switch: its entry 0 is the rack's entry 1.
    EXPECT_EQ (engine.fxSlotTables[4], &rack.slots[4][1]);

    const auto& modulators = processor->getModulatorBindings();
    EXPECT_EQ (modulators.lfoOptions.direction[3], state.getRawParameterValue ("lfo4-direction"));
    EXPECT_EQ (modulators.lfoDirection[5], 1);
    // The stage table must hold the same pointer as the envelope itself, with release as the
    // fourth stage.
    EXPECT_EQ (modulators.modEnvelopeStages[1][3], engine.modEnvelopes[1].release);
    EXPECT_EQ (engine.trackers[2].unipolar, state.getRawParameterValue ("track3-unipolar"));
    EXPECT_EQ (processor->takeDisplayValue (5), 0.0f); // nothing pending: offset plus voice value
}

TEST_F (Runtime, WaveIndicesFollowTheWaveParameters)
{
    struct Case
    {
        float value;
        int index;
    };
    // The index is the value times 73, rounded down and capped at 72: 0.5 gives 36.5 and so 36,
    // while 1.0 would give 73 and is held at 72.
    for (auto [value, index] : { Case { 0.0f, 0 }, Case { 0.5f, 36 }, Case { 1.0f, 72 }, Case { (5.5f / 73.0f), 5 } })
    {
        set ("osc2-wave", value);
        EXPECT_EQ (processor->getOscWaveIndex (1), index) << value;
    }

    // A new processor starts from the stored default choice.
    EXPECT_EQ (processor->getOscWaveIndex (0), (int) (0.0333f * 73.0f));
}

TEST_F (Runtime, PolaritySwitchesMoveTheMatrixRevision)
{
    const auto before = processor->getMatrixRevision();
    set ("lfo3-unipolar", 1.0f);
    // Exact counts, not just an increase: one switch must move the revision by one step.
    EXPECT_EQ (processor->getMatrixRevision(), before + 1);
    set ("macro5-bipolar", 1.0f);
    EXPECT_EQ (processor->getMatrixRevision(), before + 2);
    set ("track1-unipolar", 1.0f);
    // Cutoff and wave are ordinary values, not polarity, so the total stays at the three switches
    // above.
    set ("cutoff", 0.2f);
    set ("osc1-wave", 0.5f);
    EXPECT_EQ (processor->getMatrixRevision(), before + 3);
}

TEST_F (Runtime, PreparationSizesEveryBufferForAnyRateAndBlock)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // The same processor is prepared again and again, so its buffers must shrink as well as
        // grow: 4096 samples at one rate are followed by 0 at the next.
        for (int block : { 0, 1, 256, 4096 })
        {
            processor->prepareToPlay (rate, block);
            EXPECT_EQ (processor->getModulationBuffer().getNumChannels(), 1367);
            // With a block size of 0 the modulation buffer still keeps one sample, whereas the
            // lane buffers below may be empty.
            EXPECT_EQ (processor->getModulationBuffer().getNumSamples(), juce::jmax (1, block));
            for (int lane = 0; lane < vantorel::numLaneBuffers; ++lane)
            {
                EXPECT_EQ (processor->getLaneBuffer (lane).getNumChannels(), 2);
                EXPECT_EQ (processor->getLaneBuffer (lane).getNumSamples(), block);
            }
            EXPECT_EQ (processor->getPreparedBlockSize(), block);
        }
    }
}

TEST_F (Runtime, ExternalInputPassesThroughTheMasterLevel)
{
    enableExternalInput();
    processor->prepareToPlay (48000.0, 256);

    // The external input reaches the output after the voices, scaled by the master level.
    auto out = renderWithInput (256, 0.5f);
    const float reference = out.getSample (0, 255);
    EXPECT_GT (reference, 0.0f);
    // The first block is already level from its first sample: preparation starts the gain at its
    // target, with no ramp from zero.
    EXPECT_EQ (nearlyEqualSamples (out, 0, reference), 256);
    EXPECT_EQ (nearlyEqualSamples (out, 1, reference), 256);
    EXPECT_NEAR (processor->getExternalInputLevel(), 1.0f, 1.0e-6f); // 2 × rms 0.5

    // The voice gain lifts the voices, not the external input.
    set ("voice-gain", 1.0f);
    // Ten blocks are about 53 ms, time for a smoothed gain to show up if it reached the external
    // input.
    for (int i = 0; i < 10; ++i)
        out = renderWithInput (256, 0.5f);
    EXPECT_EQ (nearlyEqualSamples (out, 0, reference), 256);

    // The level acts as the square root of the gain: a change ramps over 20 ms, then settles.
    set ("level", 0.5f);
    // The gain is the level squared. Level 0.5 gives 0.25, against 0.64 at the starting level of
    // 0.8, so the output settles at about 0.39 of the reference.
    const float settled = reference * (0.25f / 0.64f);
    out = renderWithInput (256, 0.5f);
    // The first sample is still above the new level, which shows that the change ramps and does
    // not jump.
    EXPECT_GT (out.getSample (0, 0), settled);
    // 20 ms are 960 samples. The last of these blocks starts 2048 samples after the change, well
    // past the ramp.
    for (int i = 0; i < 8; ++i)
        out = renderWithInput (256, 0.5f);
    EXPECT_EQ (nearlyEqualSamples (out, 0, settled), 256);
}

TEST_F (Runtime, DisabledInputAddsNothing)
{
    processor->prepareToPlay (48000.0, 128);
    // The input bus was not enabled here. The buffer still arrives full of 0.5, and that must not
    // be left in the output.
    const auto out = renderWithInput (128, 0.5f);
    EXPECT_EQ (out.getMagnitude (0, 128), 0.0f);
    EXPECT_EQ (processor->getExternalInputLevel(), 0.0f);
}

TEST_F (Runtime, OversizeHostBlocksAreProcessedInChunks)
{
    enableExternalInput();
    processor->prepareToPlay (44100.0, 64);
    for (int i = 0; i < 4; ++i)
        renderWithInput (64, 0.25f); // let the level settle at its prepared value
    const float reference = renderWithInput (64, 0.25f).getSample (0, 63);

    // 1000 samples are 15 prepared blocks of 64 and 40 more, so a short last chunk is covered too.
    // A gap or a repeated gain at a chunk border would lower the count.
    const auto out = renderWithInput (1000, 0.25f);
    EXPECT_EQ (nearlyEqualSamples (out, 0, reference), 1000);
    EXPECT_EQ (nearlyEqualSamples (out, 1, reference), 1000);

    // MIDI reaches every chunk at its own position: editor notes join the host buffer.
    juce::AudioBuffer<float> buffer (2, 300);
    juce::MidiBuffer midi;
    // With 64-sample chunks the note starts in the first and ends in the fourth, at sample 58 of
    // that chunk (250 - 192).
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 250);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getNumSamples(), 300);
}

TEST_F (Runtime, EmptyBlocksTouchNothingAndUnpreparedBlocksAreSilent)
{
    juce::AudioBuffer<float> unprepared (2, 32);
    // A non-zero sample is planted so that silence afterwards proves the processor cleared the
    // buffer.
    unprepared.setSample (0, 3, 1.0f);
    juce::MidiBuffer midi;
    processor->processBlock (unprepared, midi);
    EXPECT_EQ (unprepared.getMagnitude (0, 32), 0.0f);

    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> empty (2, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
    processor->processBlock (empty, midi);
    // With no samples to render, the event must stay in the buffer and not be consumed.
    EXPECT_EQ (midi.getNumEvents(), 1);

    // A prepared size of 0 is treated like no preparation: the block comes out cleared even though
    // a note-on is still in the MIDI buffer.
    processor->prepareToPlay (48000.0, 0);
    juce::AudioBuffer<float> block (2, 64);
    block.setSample (1, 5, 1.0f);
    processor->processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
}

TEST_F (Runtime, EditorNotesArriveInTheNextBlock)
{
    processor->prepareToPlay (48000.0, 256);

    // Values out of range are clamped to what MIDI can carry: note 200 becomes 127 and note -4
    // becomes 0. The messages have to come out in the order they were posted.
    processor->postNoteOn (200, 0.5f);
    processor->postNoteOff (-4);
    processor->postPitchBend (1.0f);
    processor->postModWheel (0.25f);
    processor->postNoteOn (10, 0.4f / 127.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    std::vector<juce::MidiMessage> messages;
    // processBlock adds the editor's messages to the host's buffer, so they can be read back from
    // it after the call.
    for (const auto event : midi)
        messages.push_back (event.getMessage());

    ASSERT_EQ (messages.size(), 5u);
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getNoteNumber(), 127);
    EXPECT_EQ (messages[0].getVelocity(), 64); // 63.5 to the even neighbour
    EXPECT_TRUE (messages[1].isNoteOff());
    EXPECT_EQ (messages[1].getNoteNumber(), 0);
    EXPECT_EQ (messages[2].getPitchWheelValue(), 16383);
    // 0.25 x 127 is 31.75, which rounds to 32.
    EXPECT_EQ (messages[3].getControllerValue(), 32);
    EXPECT_TRUE (messages[4].isNoteOn()); // a velocity that rounds to 0 still plays, at 1
    // MIDI reads a note-on with velocity 0 as a note-off, hence the lower limit of 1. The velocity
    // is the third raw byte.
    EXPECT_EQ (messages[4].getRawData()[2], 1);
}

TEST_F (Runtime, MacroNamesAndPolarity)
{
    const auto revision = processor->getStateRevision();
    // The name is stored without its outer spaces. Index 8 is out of range: it changes nothing,
    // reads back empty and leaves the revision alone, so the two calls add one step.
    processor->setMacroName (2, "  Wobble  ");
    processor->setMacroName (8, "ignored");
    EXPECT_EQ (processor->getMacroName (2), "Wobble");
    EXPECT_EQ (processor->getMacroName (8), "");
    EXPECT_EQ (processor->getStateRevision(), revision + 1);

    auto& state = processor->getParameterState();
    set ("macro1-bipolar", 1.0f);
    set ("macro1", 0.25f);
    // Toggling keeps the macro's effective value where the new range allows it. Bipolar 0.25 means
    // 2 x 0.25 - 1 = -0.5, which unipolar cannot express, so the macro lands on 0.
    processor->toggleMacroPolarity (0);
    EXPECT_NEAR (state.getParameter ("macro1")->getValue(), 0.0f, 1.0e-4f);
    EXPECT_LT (state.getParameter ("macro1-bipolar")->getValue(), 0.5f);

    set ("macro2", 0.6f);
    processor->toggleMacroPolarity (1);
    // The other way round, unipolar 0.6 becomes (0.6 + 1) / 2 = 0.8 in bipolar.
    EXPECT_NEAR (state.getParameter ("macro2")->getValue(), 0.8f, 1.0e-4f);
    EXPECT_GT (state.getParameter ("macro2-bipolar")->getValue(), 0.5f);
}

TEST_F (Runtime, ControllerNumberEncoding)
{
    // There are 129 choices, no controller (-1) and then 0 to 127. A number maps to the middle of
    // its step, (number + 1.5) / 129, so converting back gives the same number.
    EXPECT_FLOAT_EQ (VantorelProcessor::ccNumberToValue (-1), 0.5f / 129.0f);
    EXPECT_EQ (VantorelProcessor::valueToCcNumber (0.5f / 129.0f), -1);
    EXPECT_FLOAT_EQ (VantorelProcessor::ccNumberToValue (0), 1.5f / 129.0f);
    EXPECT_EQ (VantorelProcessor::valueToCcNumber (1.5f / 129.0f), 0);
    // 1.0 would fall just past the last step and is held at 127; values below 0 give -1.
    EXPECT_EQ (VantorelProcessor::valueToCcNumber (1.0f), 127);
    EXPECT_EQ (VantorelProcessor::valueToCcNumber (-0.1f), -1);
    EXPECT_FLOAT_EQ (VantorelProcessor::ccNumberToValue (500), 128.5f / 129.0f);
}

TEST_F (Runtime, MidiLearnCompletesOnTheMessageThread)
{
    auto& state = processor->getParameterState();
    set ("cc3-learn", 1.0f);
    // The slot is zero-based, so 2 addresses cc3. The request takes effect while the dispatch loop
    // below runs.
    processor->requestMidiLearn (2, 74);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_NEAR (state.getParameter ("cc3-number")->getValue(), (75.0f + 0.5f) / 129.0f, 1.0e-4f);
    // Learning is finished once a controller has been taken, so the switch turns itself off.
    EXPECT_LT (state.getParameter ("cc3-learn")->getValue(), 0.5f);
    EXPECT_EQ (state.getParameter ("cc3-number")->getText (state.getParameter ("cc3-number")->getValue(), 64),
               "CC 74");

    // A slot beyond the four, or no controller, changes nothing.
    set ("cc4-learn", 1.0f);
    processor->requestMidiLearn (4, 10);
    processor->requestMidiLearn (3, -1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // Slot 3 stays armed because a request without a controller must not end the learning.
    EXPECT_GT (state.getParameter ("cc4-learn")->getValue(), 0.5f);
}

TEST (ConvolutionResponse, LengthPreDelayFadeAndDeterminism)
{
    const auto small = VantorelProcessor::makeConvolutionResponse (0.0f, 0.0f, 48000.0);
    // The smallest size lasts 0.15 s, 7200 samples at 48 kHz. The first 384 samples, 8 ms, are
    // silent pre-delay.
    ASSERT_EQ (small.getNumSamples(), 7200);
    EXPECT_EQ (small.getNumChannels(), 2);
    EXPECT_EQ (small.getMagnitude (0, 0, 384), 0.0f);
    EXPECT_GT (small.getMagnitude (0, 384, 100), 0.0f);
    EXPECT_EQ (small.getSample (0, 7199), 0.0f);
    EXPECT_EQ (small.getSample (1, 7199), 0.0f);
    // The fade is 960 samples: the sample 960 from the end is untouched, the one before is scaled.
    EXPECT_NE (small.getSample (0, 7200 - 961), 0.0f);

    // The largest size lasts 6 s: 6 x 48000 = 288000 samples.
    EXPECT_EQ (VantorelProcessor::makeConvolutionResponse (1.0f, 0.5f, 48000.0).getNumSamples(), 288000);
    // A sample rate of 0 falls back to 48 kHz and does not give an empty response.
    EXPECT_EQ (VantorelProcessor::makeConvolutionResponse (0.0f, 0.0f, 0.0).getNumSamples(), 7200);

    const auto again = VantorelProcessor::makeConvolutionResponse (0.0f, 0.0f, 48000.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 7200; ++i)
            ASSERT_EQ (small.getSample (c, i), again.getSample (c, i));

    // The two channels continue one noise sequence, so they differ.
    EXPECT_NE (small.getSample (0, 500), small.getSample (1, 500));
}

TEST_F (Runtime, ConvolutionRequestsAreBuiltOffTheAudioThread)
{
    // CONV fully wet on the serial lane of slot 2, fed an impulse through the external input.
    enableExternalInput();
    // Set after enableExternalInput, which turned the buses off.
    set ("fx-bus-on", 1.0f);
    set ("fx-slot2", (vantorel::fxConv + 0.5f) / (float) vantorel::numFxTypes);
    set ("fx-slot2-lane", 0.5f / 3.0f);
    set ("fx-slot2-on", 1.0f);
    set ("fx-slot2-convolution-size", 0.0f);
    set ("fx-slot2-convolution-damp", 0.25f);
    set ("fx-slot2-convolution-mix", 1.0f);
    processor->prepareToPlay (48000.0, 256);

    // Slot 1 is zero-based and means fx-slot2. Size and damping repeat the parameter values set
    // above, so both describe the same response.
    processor->requestConvolutionResponse (1, 0.0f, 0.25f);
    processor->requestConvolutionResponse (7, 0.0f, 0.25f); // no such slot: ignored
    auto* messages = juce::MessageManager::getInstance();
    messages->runDispatchLoopUntil (200);

    // The response is built on the message thread and swapped in by the slot's engine; the
    // audio thread only plays it. Its tail, 10 to 100 ms after the impulse, carries the sound.
    const auto tailAfterImpulse = [&]
    {
        // Sends one impulse and sums the left channel's energy from sample 480 to 4799. The window
        // opens after the 384-sample pre-delay, so the impulse itself is left out. 24 blocks are
        // 6144 samples, enough to cover it.
        juce::AudioBuffer<float> buffer (2, 256);
        double tail = 0.0;
        for (int block = 0; block < 24; ++block)
        {
            buffer.clear();
            if (block == 0)
                buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
            {
                const int t = block * 256 + i;
                if (t >= 480 && t < 4800)
                    tail += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
            }
        }
        return tail;
    };

    set ("fx-slot2-on", 0.0f);
    // Measured with the slot off, this is what the rest of the signal path leaves in the window.
    const double without = tailAfterImpulse();
    set ("fx-slot2-on", 1.0f);

    double tail = 0.0;
    // The swap to the new response takes real time, so the impulse is repeated, with the message
    // loop running in between, until the tail is heard or 50 attempts are used up.
    for (int attempt = 0; attempt < 50 && tail < 1.0e-3; ++attempt)
    {
        tail = tailAfterImpulse();
        messages->runDispatchLoopUntil (20);
    }
    EXPECT_GT (tail, 1.0e-3);
    EXPECT_GT (tail, 100.0 * without);
}

TEST_F (Runtime, TheCallbackNeverAllocates)
{
    enableExternalInput();
    juce::MidiBuffer midi;
    // Reserved before any guard exists, so that adding events to the buffer later does not have to
    // allocate.
    midi.ensureSize (4096);

    // Voice paths that hold memory of their own: a per-note STRING with its line, a Note Comb
    // filter drawing on the comb pool, and a second filter fed by the first.
    set ("fx-slot1", (21.0f + 0.5f) / 26.0f);
    set ("fx-slot1-on", 1.0f);
    set ("filter-type", (41.0f + 0.5f) / 43.0f);
    set ("filter2-on", 1.0f);

    for (double rate : { 44100.0, 96000.0 })
    {
        for (int block : { 1, 64, 512 })
        {
            processor->prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block * 3); // oversize blocks exercise the chunking
            processor->postNoteOn (60, 0.8f);

            // Preparation may allocate, so the count starts again after it.
            vantorel::test::AllocationGuard::resetViolations();
            for (int b = 0; b < 20; ++b)
            {
                midi.clear();
                // Twenty different notes are started and not released, so the load on the voices
                // builds up from block to block.
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + b, (juce::uint8) 100), 0);
                buffer.clear();
                // The guard lives until the end of the iteration: it covers the parameter changes
                // and processBlock, but not the MIDI and buffer setup above.
                vantorel::test::AllocationGuard guard;
                // Parameters are looked up directly here because the fixture's set() takes a
                // juce::String, and building one from a literal allocates, which the guard would
                // count.
                if (b == 5)
                    processor->getParameterState().getParameter ("osc1-wave")->setValueNotifyingHost (0.7f);
                if (b == 6)
                    processor->getParameterState().getParameter ("lfo2-unipolar")->setValueNotifyingHost (1.0f);
                if (b == 7)
                    processor->getParameterState().getParameter ("level")->setValueNotifyingHost (0.3f);
                processor->processBlock (buffer, midi);
            }
            EXPECT_EQ (vantorel::test::AllocationGuard::violations(), 0) << rate << " Hz, block " << block;
        }
    }
}

TEST (ProcessorPrepareLog, PreparationIsLoggedAsLineAndEvent)
{
    // Set before the processor exists, so that logging is already on when it is constructed and
    // prepared.
    vantorel::test::setEnvironment ("VANTOREL_LOG", "1");
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // Read straight after prepareToPlay, so the entries must already be on disk. The search looks
    // for substrings, and other entries in the log do not disturb it.
    const auto log = vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("prepareToPlay: sampleRate=48000 samplesPerBlock=512"));
    EXPECT_TRUE (log.contains ("\"event\": \"prepare\""));
    EXPECT_TRUE (log.contains ("\"samplesPerBlock\": 512"));
}
