#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vantorel
{
// One side's eight combs over a stretch in which no ring wraps.
struct CombStretch
{
    static constexpr int numCombs = 8;
    float* ring[numCombs];
    float last[numCombs];
    const float *input, *damp, *undamp, *feedback;
    float* out;
};

// The REVERB slot's room: eight damped combs in parallel and four allpasses in series per side,
// with the tunings, smoothing and arithmetic of juce::Reverb, so it renders the same samples.
// It runs stage by stage over stretches of the block instead of sample by sample, with no
// modulo per filter per sample; the combs' feedback paths are longer than a stretch, so every
// stretch reads only what earlier stretches wrote. setSampleRate allocates; the rest never does.
class CombReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    CombReverb();

    void setParameters (const Parameters& newParams) noexcept;
    const Parameters& getParameters() const noexcept { return parameters; }

    // Sizes the lines for the rate (message thread) and clears them.
    void setSampleRate (double sampleRate);
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    // The combs run eight lanes wide where the processor has AVX2; a test turns that off for
    // this reverb to check the plain loop. Read by setSampleRate.
    void setWideEnabled (bool on) noexcept { wideAllowed = on; }
    using WideCombs = int (*) (CombStretch&, int) noexcept;

private:
    static constexpr int numCombs = CombStretch::numCombs, numAllPasses = 4, maxStretch = 256;

    struct Line
    {
        std::vector<float> buffer;
        int size = 0, index = 0;
        float last = 0.0f; // the combs' damping state

        void setSize (int newSize);
        void clear() noexcept;
    };

    int stretchLength (int remaining) const noexcept;
    void fillControls (int n, bool stereo) noexcept;
    void runCombs (Line (&combs)[numCombs], float* out, int n) noexcept;
    static void runAllPasses (Line (&allPasses)[numAllPasses], float* x, int n) noexcept;

    Parameters parameters;
    WideCombs wideCombs = nullptr;
    bool wideAllowed = true;
    float gain = 0.015f;
    Line comb[2][numCombs], allPass[2][numAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    // One stretch's per-sample values.
    float input[maxStretch] {}, damp[maxStretch] {}, undamp[maxStretch] {}, feedbackLevel[maxStretch] {},
        dry[maxStretch] {}, wet1[maxStretch] {}, wet2[maxStretch] {}, outL[maxStretch] {}, outR[maxStretch] {};
};
} // namespace vantorel
