/*
 * Brings buffers, effects, voices and smoothers to the host's rate and block size, and clears what
 * earlier playback left in them. prepareToPlay runs the sequence and hands the per-voice delay
 * memory to prepareNoteFxLines, which swaps it in under the synthesiser's voice lock. Where a
 * component needs a positive rate, 44100 replaces one that is zero or negative. Each effect is
 * prepared before its state is reset.
 */
#include "processor/VantorelProcessor.h"

#include "engine/voice/VantorelVoice.h"
#include "platform/DiagnosticLog.h"

// Preparation is the one place besides construction where the engine allocates: everything the
// audio callback touches is sized here for the largest block the host announced.

namespace
{
// Maps 0..1 to 0..24 dB as a linear factor: 0 gives 1, 0.5 gives about 3.98 and 1 gives about
// 15.8.
float voiceGainFromValue (float value) noexcept
{
    return std::pow (10.0f, 0.05f * 24.0f * juce::jlimit (0.0f, 1.0f, value));
}

void sizeAndClear (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    // Storage that is already large enough is reused, so old samples can remain until the clear
    // below.
    buffer.setSize (channels, samples, false, true, true);
    buffer.clear();
}
} // namespace

void VantorelProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A negative block size counts as 0; later steps that need at least one sample raise it
    // themselves.
    samplesPerBlock = juce::jmax (0, samplesPerBlock);
    currentSampleRate = sampleRate;
    preparedBlockSize = samplesPerBlock;

    loadMeasurer.reset (sampleRate, samplesPerBlock);
    voicePools.awaitTouch();

    vantorel::diag::log ("prepareToPlay: sampleRate=" + juce::String (sampleRate)
                         + " samplesPerBlock=" + juce::String (samplesPerBlock));
    if (vantorel::diag::isLogging())
    {
        auto data = std::make_unique<juce::DynamicObject>();
        data->setProperty ("sampleRate", sampleRate);
        data->setProperty ("samplesPerBlock", samplesPerBlock);
        // The var takes over the released object by reference count and frees it with the last
        // reference.
        vantorel::diag::logEvent ("prepare", juce::var (data.release()));
    }
    diagnosticReports.startWriterIfLogging();

    // A new rate stops every voice at once, held ones included.
    synthesiser.setCurrentPlaybackSampleRate (sampleRate > 0.0 ? sampleRate : 44100.0);

    prepareNoteFxLines (sampleRate);

    editorMidi.reset (sampleRate > 0.0 ? sampleRate : 44100.0);
    notePipeline.prepare (sampleRate > 0.0 ? sampleRate : 44100.0, samplesPerBlock);
    voiceModeKept = false;
    modSources.prepare (sampleRate > 0.0 ? sampleRate : 44100.0, samplesPerBlock);

    // A block size of 0 still gives the convolutions and their scratch buffer a length of one
    // sample.
    const int modulationLength = juce::jmax (1, samplesPerBlock);
    modRouter.prepare (samplesPerBlock);

    auto* mainBus = getBus (false, 0);
    const int mainChannels = juce::jmax (1, mainBus != nullptr ? mainBus->getNumberOfChannels() : 1);

    for (auto& lane : laneBuffers)
        sizeAndClear (lane, 2, samplesPerBlock);
    sizeAndClear (externalCapture, mainChannels, samplesPerBlock);

    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
    {
        fxDelayLines[slot].prepare (sampleRate);
        slotReverbs[slot].setSampleRate (sampleRate > 0.0 ? sampleRate : 44100.0);
        blockEffects[slot].prepare (sampleRate > 0.0 ? sampleRate : 44100.0);
        // A reset covers one type at a time, so the loop goes through them all, not just the type
        // now selected.
        for (int type = 0; type < vantorel::numFxTypes; ++type)
            resetEffectState (slot, type);
    }

    const juce::dsp::ProcessSpec spec { sampleRate > 0.0 ? sampleRate : 44100.0, (juce::uint32) modulationLength, 2 };
    for (auto& convolution : convolutions)
    {
        if (convolution == nullptr)
            continue;
        convolution->prepare (spec);
        convolution->reset();
    }

    sizeAndClear (convolutionScratch, 2, modulationLength);

    // No size or tone in 0..1 equals -1, so the next requested rebuild makes each response afresh
    // at the new rate instead of skipping it as unchanged.
    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
        builtConvolutionSize[slot] = builtConvolutionTone[slot] = -1.0f;

    // Run each reverb silently for 0.1 s so its internal smoothing is at rest before the first block.
    juce::AudioBuffer<float> warmUpLane (mainChannels, samplesPerBlock);
    // At 48000 Hz with blocks of 512, 4800 / 512 = 9.375 rounds up to 10 blocks.
    const int warmUpBlocks = juce::jmax (1, (int) std::ceil (0.1 * sampleRate / juce::jmax (1, samplesPerBlock)));
    for (auto& reverb : slotReverbs)
    {
        vantorel::CombReverb::Parameters warmUp;
        warmUp.roomSize = 0.5f;
        warmUp.damping = 0.5f;
        warmUp.wetLevel = 0.0f;
        warmUp.dryLevel = 0.5f;
        warmUp.width = 1.0f;
        warmUp.freezeMode = 0.0f;
        reverb.setParameters (warmUp);

        // With a block size of 0 there is nothing to process, so the loop is skipped.
        for (int b = 0; b < warmUpBlocks && warmUpLane.getNumSamples() > 0; ++b)
        {
            // The reverb works in place, so the input has to be silenced again before each pass.
            warmUpLane.clear();
            if (warmUpLane.getNumChannels() >= 2)
                reverb.processStereo (warmUpLane.getWritePointer (0), warmUpLane.getWritePointer (1),
                                      warmUpLane.getNumSamples());
            else
                reverb.processMono (warmUpLane.getWritePointer (0), warmUpLane.getNumSamples());
        }
        reverb.reset();
    }
    warmUpLane.clear();

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    effectRack.prepare (rate, samplesPerBlock);
    masterFilter.prepare (rate);
    masterChain.prepare (rate, samplesPerBlock);
    silenceTracker.prepare (rate);
    editorSnapshotCountdown = 0;

    // Both gains ramp over 20 ms, which is 960 steps at 48000 Hz.
    const int rampSteps = (int) std::floor (0.02 * juce::jmax (0.0, sampleRate));
    voiceGainSmoother.reset (rampSteps);
    masterLevelSmoother.reset (rampSteps);
    // Current and target values are set together, so playback starts at the parameter's gain
    // instead of gliding from an old one.
    voiceGainSmoother.setCurrentAndTargetValue (voiceGainFromValue (vantorel::paramOr (globals.voiceGain, 0.0f)));
    const float level = vantorel::paramOr (globals.level, 0.8f);
    // The level is squared to give the gain, so 0.8 becomes 0.64 and 0.5 becomes 0.25.
    masterLevelSmoother.setCurrentAndTargetValue (level * level);
}

void VantorelProcessor::prepareNoteFxLines (double sampleRate)
{
    // Each voice gets 4 x L floats: per-note slots 1 and 2 take two-channel lines of L samples.
    const int length = vantorel::noteFxLineLength (sampleRate);
    const auto span = (std::size_t) length * 4;
    // Allocated before the lock is taken; the old lines are freed after it is let go.
    std::vector<float> lines ((std::size_t) synthesiser.getNumVoices() * span, 0.0f);
    {
        const juce::ScopedLock lock (synthesiser.getVoiceLock());
        // The swap and the new pointers share one hold of the lock, so no voice renders with a
        // pointer into the old block. The voices keep raw pointers, so noteFxMemory must not be
        // resized without attaching them again.
        noteFxMemory.swap (lines);
        std::size_t offset = 0;
        for (int i = 0; i < synthesiser.getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<vantorel::VantorelVoice*> (synthesiser.getVoice (i)))
            {
                voice->attachNoteFxLines (noteFxMemory.data() + offset, length);
                // Only voices that took a line advance the offset. With L = 1000 the first starts
                // at float 0 and the second at 4000.
                offset += span;
            }
    }
    const double megabytes = (double) (noteFxMemory.size() * sizeof (float)) / 1048576.0;
    vantorel::diag::log ("note fx lines: " + juce::String (megabytes, 1) + " MB");
}
