#include "engine/effects/CombReverb.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// The tunings at 44.1 kHz; the right side's lines are a little longer.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;

// Pushes a value through 0.1 and back, which flushes what would be a denormal; the rounding it
// does is part of the sound.
inline float undenormalised (float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }
} // namespace

void CombReverb::Line::setSize (int newSize)
{
    if (newSize != size)
    {
        index = 0;
        buffer.assign ((size_t) std::max (newSize, 1), 0.0f);
        size = newSize;
    }
    clear();
}

void CombReverb::Line::clear() noexcept
{
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

CombReverb::CombReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void CombReverb::setParameters (const Parameters& newParams) noexcept
{
    const float wet = newParams.wetLevel * 3.0f;
    dryGain.setTargetValue (newParams.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
    parameters = newParams;

    if (isFrozen (parameters.freezeMode))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * 0.4f);
        feedback.setTargetValue (parameters.roomSize * 0.28f + 0.7f);
    }
}

void CombReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);
    const int rate = (int) sampleRate;
    for (int i = 0; i < numCombs; ++i)
    {
        comb[0][i].setSize ((rate * combTunings[i]) / 44100);
        comb[1][i].setSize ((rate * (combTunings[i] + stereoSpread)) / 44100);
    }
    for (int i = 0; i < numAllPasses; ++i)
    {
        allPass[0][i].setSize ((rate * allPassTunings[i]) / 44100);
        allPass[1][i].setSize ((rate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    constexpr double smoothTime = 0.01;
    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (sampleRate, smoothTime);
}

void CombReverb::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto& line : comb[c])
            line.clear();
        for (auto& line : allPass[c])
            line.clear();
    }
}

int CombReverb::stretchLength (int remaining) const noexcept { return std::min (remaining, (int) maxStretch); }

void CombReverb::fillControls (int n, bool stereo) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        damp[i] = damping.getNextValue();
        undamp[i] = 1.0f - damp[i];
        feedbackLevel[i] = feedback.getNextValue();
        dry[i] = dryGain.getNextValue();
        wet1[i] = wetGain1.getNextValue();
    }
    if (stereo)
        for (int i = 0; i < n; ++i)
            wet2[i] = wetGain2.getNextValue();
}

void CombReverb::runCombs (Line (&combs)[numCombs], float* out, int n) noexcept
{
    // Split where any comb's ring wraps, so each stretch walks every ring forward without a test.
    for (int done = 0; done < n;)
    {
        int length = n - done;
        float* ring[numCombs];
        float last[numCombs];
        for (int j = 0; j < numCombs; ++j)
        {
            length = std::min (length, combs[j].size - combs[j].index);
            ring[j] = combs[j].buffer.data() + combs[j].index;
            last[j] = combs[j].last;
        }

        const float* x = input + done;
        const float* d = damp + done;
        const float* u = undamp + done;
        const float* f = feedbackLevel + done;
        float* y = out + done;
        for (int i = 0; i < length; ++i)
        {
            float sum = 0.0f;
            for (int j = 0; j < numCombs; ++j)
            {
                const float output = ring[j][i];
                sum += output;
                last[j] = undenormalised ((output * u[i]) + (last[j] * d[i]));
                ring[j][i] = undenormalised (x[i] + (last[j] * f[i]));
            }
            y[i] = sum;
        }

        for (int j = 0; j < numCombs; ++j)
        {
            combs[j].last = last[j];
            combs[j].index += length;
            if (combs[j].index >= combs[j].size)
                combs[j].index = 0;
        }
        done += length;
    }
}

void CombReverb::runAllPasses (Line (&allPasses)[numAllPasses], float* x, int n) noexcept
{
    // In series, each over the whole stretch; a piece up to the ring's wrap holds each position
    // once, so its samples are independent of each other.
    for (auto& line : allPasses)
        for (int done = 0; done < n;)
        {
            const int length = std::min (n - done, line.size - line.index);
            float* __restrict ring = line.buffer.data() + line.index;
            float* __restrict v = x + done;
            for (int i = 0; i < length; ++i)
            {
                const float buffered = ring[i];
                ring[i] = undenormalised (v[i] + (buffered * 0.5f));
                v[i] = buffered - v[i];
            }
            line.index += length;
            if (line.index >= line.size)
                line.index = 0;
            done += length;
        }
}

void CombReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);
    for (int start = 0; start < numSamples;)
    {
        const int n = stretchLength (numSamples - start);
        float* l = left + start;
        float* r = right + start;
        for (int i = 0; i < n; ++i)
            input[i] = (l[i] + r[i]) * gain;
        fillControls (n, true);

        runCombs (comb[0], outL, n);
        runCombs (comb[1], outR, n);
        runAllPasses (allPass[0], outL, n);
        runAllPasses (allPass[1], outR, n);

        for (int i = 0; i < n; ++i)
        {
            const float a = outL[i], b = outR[i];
            l[i] = a * wet1[i] + b * wet2[i] + l[i] * dry[i];
            r[i] = b * wet1[i] + a * wet2[i] + r[i] * dry[i];
        }
        start += n;
    }
}

void CombReverb::processMono (float* samples, int numSamples) noexcept
{
    jassert (samples != nullptr);
    for (int start = 0; start < numSamples;)
    {
        const int n = stretchLength (numSamples - start);
        float* s = samples + start;
        for (int i = 0; i < n; ++i)
            input[i] = s[i] * gain;
        fillControls (n, false);

        runCombs (comb[0], outL, n);
        runAllPasses (allPass[0], outL, n);

        for (int i = 0; i < n; ++i)
            s[i] = outL[i] * wet1[i] + s[i] * dry[i];
        start += n;
    }
}
} // namespace vantorel
