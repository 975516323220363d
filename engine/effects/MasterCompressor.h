#pragma once

// The master compressor: a peak envelope with attack and release ballistics and a gain curve
// above the threshold. It keeps the arithmetic of juce::dsp::Compressor<float> step for step
// (the same float and double operations in the same order), so the samples are the same, but
// runs a channel's block with the envelope in a local instead of a call per sample.
// Real-time safe: no allocation, no locks.

namespace vantorel
{
class MasterCompressor
{
public:
    static constexpr int maxChannels = 2;

    // Message thread, before the first block; also clears the envelopes.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setThreshold (float decibels) noexcept;
    void setRatio (float ratio) noexcept;
    void setAttack (float milliseconds) noexcept;
    void setRelease (float milliseconds) noexcept;

    // Compresses n samples of one channel (0 or 1) in place.
    void process (int channel, float* samples, int n) noexcept;

    // The same samples as process (0, left, n) then process (1, right, n). The two envelopes
    // run side by side, and twin channels (equal samples and envelopes) are computed once.
    void processPair (float* left, float* right, int n) noexcept;

private:
    void update() noexcept;
    float limitedCoefficient (float milliseconds) const noexcept;

    double expFactor = -0.142;
    float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    float envelope[maxChannels] {};
};
} // namespace vantorel
