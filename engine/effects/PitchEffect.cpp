/*
 * Shifts pitch by resampling a short recording of the input. prepare must run first: it sizes the
 * line and fetches the window table, and until then process returns with the buffer untouched. For
 * each sample and channel, process moves a read phase by the pitch ratio, reads two taps a grain
 * offset apart, weights them by distance from the write head, and records input plus feedback at
 * that head. Both channels share the write index, so it moves once per sample after both have run;
 * phase, feedback and tone memory are per channel.
 */
#include "engine/effects/PitchEffect.h"

#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantorel
{
namespace
{
struct GrainTable
{
    std::array<float, grainWindowSize + 1> values;

    GrainTable()
    {
        for (int i = 0; i <= grainWindowSize; ++i)
            values[(size_t) i] = (float) (0.5 - 0.5 * std::cos (6.283185307179586 * i / grainWindowSize));
    }
};

// The position must lie in 0 up to twice the length, because only one wrap is applied. The last
// sample's right neighbour is sample 0, so a read across the seam stays continuous.
inline float readLinear (const float* ring, int length, float position) noexcept
{
    const int i0 = (int) position;
    const float frac = position - (float) i0;
    const int j0 = i0 < length ? i0 : i0 - length;
    const int j1 = j0 + 1 < length ? j0 + 1 : 0;
    const float a = ring[j0];
    const float b = ring[j1];
    return a + (b - a) * frac;
}

// The distance from a tap back to the write head as a fraction of the line.
inline float distanceFraction (int writeIndex, float position, float length) noexcept
{
    // With the write head at 10, a tap at 4790 and a length of 4800, d goes from -4780 to 20, a
    // fraction of about 0.004, where the window is almost closed.
    float d = (float) writeIndex - position;
    while (d < 0.0f)
        d += length;
    return d / length;
}
} // namespace

const float* grainWindow() noexcept
{
    static const GrainTable table;
    return table.values.data();
}

float grainWindowAt (const float* table, float x) noexcept
{
    const float p = std::clamp (x * (float) grainWindowSize, 0.0f, (float) grainWindowSize);
    // Capping j at 4095 keeps table[j + 1] inside the table: x = 1 reads entries 4095 and 4096
    // with a fraction of 1.
    const int j = std::min ((int) p, grainWindowSize - 1);
    return table[j] + (table[j + 1] - table[j]) * (p - (float) j);
}

void PitchEffect::prepare (double sampleRate)
{
    window = grainWindow();
    lineLength = std::max (64, (int) std::ceil (sampleRate * 0.1));
    if (line.getNumChannels() != 2 || line.getNumSamples() != lineLength)
        line.setSize (2, lineLength);
    reset();
}

void PitchEffect::reset() noexcept
{
    line.clear();
    writeIndex = 0;
    for (int c = 0; c < 2; ++c)
        readPhase[c] = feedbackSample[c] = toneMemory[c] = 0.0f;
}

void PitchEffect::process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept
{
    if (lineLength <= 4 || window == nullptr || line.getNumSamples() < lineLength)
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples());
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numSamples <= 0 || numChannels <= 0)
        return;

    float v[numParams];
    params.readModulated (fxPitch, v, numParams);

    // Whole semitones from -24 to 24: 0.5 gives 0, and 0.75 gives 12, which with centred cents and
    // no spread is a ratio of 2.
    const double semitones = std::round (v[0] * 48.0 - 24.0);
    const double cents = v[1] * 200.0 - 100.0;
    const float feedback = std::clamp (v[2] * 0.92f, 0.0f, 0.92f);
    const float mix = params.isOn() ? v[3] : 0.0f;
    const float grain = std::clamp (0.12f + 0.68f * v[4], 0.12f, 0.8f);
    const double spread = 25.0 * v[5];
    const float toneCoef = std::clamp (v[6] * v[6], 0.004f, 1.0f);

    const double ratio = std::pow (2.0, (cents / 100.0 + semitones) / 12.0);
    const float rate[2] = { (float) (ratio * std::pow (2.0, -spread / 1200.0)),
                            (float) (ratio * std::pow (2.0, spread / 1200.0)) };

    const int length = lineLength;
    const float lengthF = (float) length;
    float* ring[2] = { line.getWritePointer (0), line.getWritePointer (1) };
    float* const* channels = buffer.getArrayOfWritePointers();

    if (mix <= 0.0f)
    {
        // Keep recording and keep the taps moving, so switching on plays from a filled line.
        for (int c = 0; c < numChannels; ++c)
        {
            // One jump for the whole block, folded into the line: phase 4700 plus 512 samples at
            // rate 2 is 5724, which lands on 924 in a line of 4800.
            double ph = std::fmod ((double) readPhase[c] + (double) numSamples * rate[c], (double) length);
            if (ph < 0.0)
                ph += length;
            // Narrowing to float can round a value just under the length up to it, so that case
            // becomes 0.
            readPhase[c] = (float) ph < lengthF ? (float) ph : 0.0f;
            feedbackSample[c] = 0.0f;
            toneMemory[c] = 0.0f;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
                ring[c][writeIndex] = channels[c][i];
            if (++writeIndex >= length)
                writeIndex = 0;
        }
        return;
    }

    const float offset = grain * lengthF;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            float ph = readPhase[c] + rate[c];
            while (ph >= lengthF)
                ph -= lengthF;
            while (ph < 0.0f)
                ph += lengthF;
            readPhase[c] = ph;

            float ph2 = ph + offset;
            while (ph2 >= lengthF)
                ph2 -= lengthF;

            float w1 = grainWindowAt (window, distanceFraction (writeIndex, ph, lengthF));
            float w2 = grainWindowAt (window, distanceFraction (writeIndex, ph2, lengthF));
            const float sum = w1 + w2;
            // The two Hann weights add up to 1 by themselves only at an offset of half the line;
            // dividing by the sum keeps the level even at other grain sizes, and the threshold
            // avoids dividing by nearly zero.
            if (sum > 1.0e-6f)
            {
                w1 /= sum;
                w2 /= sum;
            }

            const float y = readLinear (ring[c], length, ph) * w1 + readLinear (ring[c], length, ph2) * w2;
            const float x = channels[c][i];
            // Written after both taps have been read. The feedback sample is the one stored on the
            // previous pass, and its gain stays at or below 0.92.
            ring[c][writeIndex] = x + feedback * feedbackSample[c];

            toneMemory[c] += (y - toneMemory[c]) * toneCoef;
            feedbackSample[c] = toneMemory[c];

            channels[c][i] = y * mix + x * (1.0f - mix);
        }

        if (++writeIndex >= length)
            writeIndex = 0;
    }
}
} // namespace vantorel
