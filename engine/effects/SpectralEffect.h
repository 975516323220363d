#pragma once

#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// SPECTRAL: a stereo phase vocoder on 1024-sample Hann frames at a hop of 256. Per frame it
// blurs the magnitudes across bins, gates weak bins, tilts the spectrum, shifts every bin up by
// a whole number of bins and smears magnitude and phase advance from frame to frame, then
// resynthesises by overlap-add. Wet and dry are both delayed by latencySamples, so the mix
// crossfades two aligned signals.

namespace vantorel
{
// The periodic Hann window of the analysis and synthesis frames: w[i] = 0.5 - 0.5 cos (2 pi i / 1024).
// Built once, at the first call; SpectralEffect::prepare makes that call.
const float* spectralWindow() noexcept;

class SpectralEffect
{
public:
    static constexpr int numParams = 6;
    static constexpr int frameSize = 1024;
    static constexpr int numBins = frameSize / 2 + 1;
    static constexpr int hopSize = 256;
    static constexpr int ringSize = 4096;

    // The delay of both the wet and the dry path; after a clear the first latencySamples
    // output samples are silent.
    static constexpr int latencySamples = frameSize;

    SpectralEffect();
    ~SpectralEffect();

    // Allocates the fixed-size rings and tables (once) and clears them.
    void prepare (double sampleRate);

    // The state after a clear: rings, accumulators and phases 0, gate gains 1.
    void reset() noexcept;

    void process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept;

    bool isPrepared() const noexcept { return state != nullptr; }

    // The window and transform tables, shared by every instance (opaque here).
    struct Tables;

private:
    struct State;
    struct FrameSettings;

    void processFrame (const FrameSettings& settings) noexcept;

    std::unique_ptr<State> state;
    const Tables* tables = nullptr; // the shared window and transform tables, fetched in prepare
    bool cleared = false;
};
} // namespace vantorel
