#pragma once

#include "engine/core/LastCall.h"
#include "engine/core/NonFinite.h"
#include "engine/core/ProcessorBindings.h"
#include "engine/effects/MasterCompressor.h"
#include "engine/effects/OutputShaper.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <limits>

// The last processing of the main stereo output: three-band EQ, transient shaper, compressor
// ducked by the external input, stereo and output stage, and the soft-knee limiter that also
// publishes the output peak and gain-reduction meters. Every stage works in place on the main
// buffer on the audio thread, never allocates and skips its work on silent blocks.

namespace vantorel
{
class MasterChain
{
public:
    enum Band
    {
        lowBand = 0,
        midBand,
        highBand
    };

    // globals: the processor's bound pointers; modulationOffsets: one per destination (may be
    // null); externalInputLevel: the level the external input capture publishes (may be null).
    void bind (const GlobalBindings* globals, const std::atomic<float>* modulationOffsets,
               const std::atomic<float>* externalInputLevel) noexcept;

    // Message thread, before the first block: prepares the compressor for two channels and
    // clears every stage's state. Meters keep their values.
    void prepare (double sampleRate, int maximumBlockSize);

    // The whole output stage in its fixed order: EQ, transient shaper, compressor, stereo
    // output, limiter.
    void processOutputStage (juce::AudioBuffer<float>& main, int numSamples) noexcept
    {
        processEq (main, numSamples);
        processTransientShaper (main, numSamples);
        processCompressor (main);
        processStereoOutput (main, numSamples);
        processLimiter (main, numSamples);
    }

    void processEq (juce::AudioBuffer<float>& main, int numSamples) noexcept;
    void processTransientShaper (juce::AudioBuffer<float>& main, int numSamples) noexcept;
    void processCompressor (juce::AudioBuffer<float>& main) noexcept;
    void processStereoOutput (juce::AudioBuffer<float>& main, int numSamples) noexcept;
    // A block holding an infinity or a NaN is replaced by silence before the limiter measures
    // it, and every stage's running state starts again, so nothing non-finite reaches the output.
    void processLimiter (juce::AudioBuffer<float>& main, int numSamples) noexcept;

    // Blocks replaced since construction (audio thread writes, any thread reads).
    std::uint32_t replacedBlocks() const noexcept { return nonFiniteBlocks.load (std::memory_order_relaxed); }

    // EQ gain of one band in dB: the EQ's +-12 dB (only while "eq-on") plus the +-6 dB trim.
    float eqBandGainDb (int band) const noexcept;

    // Raises the two peak-hold values to the block's channel peaks; never lowers them.
    void updatePeakHold (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Editor side: the peak since the last take, for channel 0 or 1.
    float takePeakHold (int channel) noexcept { return peakHold[channel & 1].exchange (0.0f); }
    float outputPeak() const noexcept { return outputPeakMeter.load (std::memory_order_relaxed); }
    float gainReduction() const noexcept { return gainReductionMeter.load (std::memory_order_relaxed); }
    float limiterGain() const noexcept { return gain; }

private:
    bool replaceNonFinite (juce::AudioBuffer<float>& main, int numSamples) noexcept;
    void resetRunningState() noexcept;
    float modulated (ParamPtr p, float fallback, int destination) const noexcept;
    float offsetOf (int destination) const noexcept;
    static bool isOn (ParamPtr p, bool fallback) noexcept;

    const GlobalBindings* globals = nullptr;
    const std::atomic<float>* offsets = nullptr;
    const std::atomic<float>* externalLevel = nullptr;
    double sampleRate = 44100.0;

    // EQ
    juce::dsp::IIR::Filter<float> eqFilters[3][2];
    float lastEqGainDb[3] = { 1.0e9f, 1.0e9f, 1.0e9f };
    float lastMidHz = -1.0f;
    bool eqResetPending = true;
    std::int32_t eqSilence = 0;

    // Transient shaper
    float fastEnv[2] {}, slowEnv[2] {};
    bool transientResetPending = true;

    // Compressor
    MasterCompressor compressor;
    float lastThresholdDb = 1.0e9f, lastRatio = -1.0f, lastReleaseMs = std::numeric_limits<float>::quiet_NaN();
    std::int32_t compressorSilence = 0;

    // Stereo stage trim, gate and DC blocker
    OutputShaper shaper;

    // Limiter
    float gain = 1.0f;
    std::uint32_t ditherState = 0x9e3779b9u;
    std::atomic<float> outputPeakMeter { 0.0f }, gainReductionMeter { 0.0f };
    std::atomic<float> peakHold[2] { { 0.0f }, { 0.0f } };
    std::atomic<std::uint32_t> nonFiniteBlocks { 0 };

    // Gains and coefficients from settings that seldom move.
    LastCall<float, float> eqMidHz, outputTrim, limiterCeiling;
    LastCall<float, float, double> limiterRelease;
};
} // namespace vantorel
