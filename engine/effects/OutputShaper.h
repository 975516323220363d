#pragma once

// The output stage's trim, noise gate and DC blocker on one or two channels, each channel with
// a blocker state of its own. Real-time safe: no allocation, no locks.

namespace vantorel
{
class OutputShaper
{
public:
    static constexpr int maxChannels = 2;

    struct Settings
    {
        float trim = 1.0f;
        float gate = 0.0f; // samples below this magnitude (after the trim) become 0
        float pole = 0.0f;
        bool dcBlock = true;
    };

    void reset() noexcept;

    // A silent block forgets the blockers' last inputs and keeps their outputs.
    void forgetInputs() noexcept;
    bool outputsBelow (float threshold) const noexcept;

    // Shapes n samples of one channel (0 or 1) in place.
    void process (int channel, float* samples, int n, const Settings& settings) noexcept;

    // The same samples as process (0, left, ...) then process (1, right, ...). The two blockers
    // run side by side, and twin channels (equal samples and states) are computed once.
    void processPair (float* left, float* right, int n, const Settings& settings) noexcept;

private:
    float previousInput[maxChannels] {}, previousOutput[maxChannels] {};
};
} // namespace vantorel
