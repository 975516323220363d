/*
 * Applies a trim gain, a gate and an optional DC blocker to samples in place. The gain, gate and
 * pole come with each call, while the blocker's last input and output are kept per channel so that
 * consecutive blocks join without a step. The pair version gives the same samples as two single
 * calls, with less work when both channels match.
 */
#include "engine/effects/OutputShaper.h"

#include "engine/core/SameBits.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace vantorel
{
namespace
{
inline float shapeSample (float x, float& previousIn, float& previousOut, const OutputShaper::Settings& s) noexcept
{
    float y = s.trim * x;
    // The gate tests the trimmed value and comes before the blocker, so the blocker's decaying
    // tail is not gated.
    if (std::abs (y) < s.gate)
        y = 0.0f;
    if (s.dcBlock)
    {
        // A constant input dies away: with a pole of 0.99, a steady 0.5 gives 0.5, then 0.495,
        // then about 0.49.
        const float out = y - previousIn + s.pole * previousOut;
        previousIn = y;
        previousOut = out;
        y = out;
    }
    return y;
}

} // namespace

void OutputShaper::reset() noexcept
{
    for (int c = 0; c < maxChannels; ++c)
        previousInput[c] = previousOutput[c] = 0.0f;
}

// Leaves the previous outputs alone, so over silent input the blocker's tail goes on shrinking by
// the pole per sample.
void OutputShaper::forgetInputs() noexcept
{
    for (auto& x : previousInput)
        x = 0.0f;
}

bool OutputShaper::outputsBelow (float threshold) const noexcept
{
    return std::abs (previousOutput[0]) < threshold && std::abs (previousOutput[1]) < threshold;
}

void OutputShaper::process (int channel, float* samples, int n, const Settings& settings) noexcept
{
    if (channel < 0 || channel >= maxChannels)
        return;
    float in = previousInput[channel], out = previousOutput[channel];
    for (int i = 0; i < n; ++i)
        samples[i] = shapeSample (samples[i], in, out, settings);
    previousInput[channel] = in;
    previousOutput[channel] = out;
}

void OutputShaper::processPair (float* left, float* right, int n, const Settings& settings) noexcept
{
    if (n <= 0)
        return;
    // The same buffer given twice is shaped twice in turn; the twin shortcut below would shape it
    // only once.
    if (left == right)
    {
        process (0, left, n, settings);
        process (1, right, n, settings);
        return;
    }
    // The histories must match as well as the samples, since channels with different pasts give
    // different outputs for equal input.
    if (sameBits (previousInput, previousInput + 1, 1) && sameBits (previousOutput, previousOutput + 1, 1)
        && sameBits (left, right, n))
    {
        process (0, left, n, settings);
        std::memcpy (right, left, sizeof (float) * (std::size_t) n);
        previousInput[1] = previousInput[0];
        previousOutput[1] = previousOutput[0];
        return;
    }

    // Each blocker is a chain of dependent steps: two in one loop overlap.
    float in0 = previousInput[0], out0 = previousOutput[0], in1 = previousInput[1], out1 = previousOutput[1];
    for (int i = 0; i < n; ++i)
    {
        left[i] = shapeSample (left[i], in0, out0, settings);
        right[i] = shapeSample (right[i], in1, out1, settings);
    }
    previousInput[0] = in0;
    previousOutput[0] = out0;
    previousInput[1] = in1;
    previousOutput[1] = out1;
}
} // namespace vantorel
