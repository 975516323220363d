/*
 * Simulates a horn and a drum turning at their own speeds. Each sample first moves both rotors,
 * then every channel writes its input into a ring and reads it back at two delays that swing with
 * the rotor phases. The drum tap feeds a low-pass whose output is the low band and is also
 * subtracted from the horn tap to leave the high band. Speeds, phases, filter memory and the write
 * position carry over between blocks, and prepare must size the ring before process does anything.
 */
#include "engine/effects/RotaryEffect.h"

#include "engine/core/DspMath.h"
#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{

// Linear read `delay` samples behind the write head.
inline float readBehind (const float* ring, int length, int writeIndex, float delay) noexcept
{
    float p = (float) writeIndex - delay;
    // Wraps a read from before the start of the ring: write index 10 with delay 30.5 in a ring of
    // 1323 gives 1302.5, halfway between samples 1302 and 1303.
    while (p < 0.0f)
        p += (float) length;
    const int i0 = (int) p;
    const float frac = p - (float) i0;
    // Adding the length to a tiny negative position can round to exactly the length in float,
    // which would index one past the end.
    const int j0 = i0 < length ? i0 : i0 - length;
    const int j1 = j0 + 1 < length ? j0 + 1 : 0;
    const float a = ring[j0];
    const float b = ring[j1];
    return a + (b - a) * frac;
}
} // namespace

double RotaryEffect::sineOfCycles (double phase) noexcept
{
    // Reduces the phase to half a cycle either side of zero, then folds it into the quarter cycle
    // the polynomial covers: 0.4 becomes 0.1, which has the same sine.
    double f = phase - std::floor (phase + 0.5);
    if (f > 0.25)
        f = 0.5 - f;
    else if (f < -0.25)
        f = -0.5 - f;
    const double x = twoPi * f;
    const double x2 = x * x;
    return x * (0.9999966 - x2 * (0.16664830 - x2 * (0.0083063403 - x2 * 0.00018364)));
}

void RotaryEffect::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lineLength = std::max (64, (int) std::ceil (sampleRate * 0.03));
    if (line.getNumChannels() != 2 || line.getNumSamples() != lineLength)
        line.setSize (2, lineLength);
    reset();
}

void RotaryEffect::reset() noexcept
{
    line.clear();
    writeIndex = 0;
    crossover[0] = crossover[1] = 0.0f;
    hornSpeed = drumSpeed = 0.0;
    hornPhase = drumPhase = 0.0;
}

void RotaryEffect::process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept
{
    if (! params.isOn() || lineLength < 2 || line.getNumSamples() < lineLength)
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples());
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    float v[numParams];
    params.readModulated (fxRotary, v, numParams);

    const double sr = sampleRate;
    const double srSafe = std::max (sr, 1.0);
    // Below 0.1 the rotors are braked to a stop; at 1 the horn aims for 7.2 Hz and the drum for
    // about 5.6 Hz.
    const double hornTarget = v[0] < 0.1f ? 0.0 : v[0] * 6.5 + 0.7;
    const double drumTarget = 0.78 * hornTarget;
    const float depth = v[1];
    const float mix = v[2];
    const float balance = 2.0f * v[3] - 1.0f;
    // At the middle setting both gains are 1. Moving away lowers one rotor and leaves the other at
    // 1: a setting of 0.25 gives drum 1 and horn 0.5.
    const float drumGain = std::clamp (1.0f - balance, 0.0f, 1.0f);
    const float hornGain = std::clamp (1.0f + balance, 0.0f, 1.0f);
    const float drive = v[4];
    // Scales the rates of speed change from a quarter at 0, through 1 at 0.5, to four times at 1.
    const double accel = std::pow (4.0, 2.0 * v[5] - 1.0);
    const float tremolo = 10.0f * v[6];
    const float tremoloNepers = tremolo * 0.11512925f; // 10^(x / 20) = e^(x ln 10 / 20)

    // One-pole steps per sample: at normal acceleration the horn closes about 63% of the gap in
    // 1.6 s when speeding up and in 1.1 s when braking.
    const double hornUp = 1.0 - std::exp (-accel / (1.6 * srSafe));
    const double brake = 1.0 - std::exp (-accel / (1.1 * srSafe));
    const double drumUp = 1.0 - std::exp (-0.7 * accel / (1.1 * srSafe));
    const double drumBrake = 0.7 * brake;
    const float xover = (float) (1.0 - std::exp (-twoPi * 800.0 / srSafe));
    const float hornExcursion = (float) (sr * 0.0024);
    const float drumExcursion = (float) (sr * 0.0011);
    const float maxDelay = (float) (lineLength - 2);
    const bool wet = mix > 0.001f;
    const float driveGain = 1.0f + 11.0f * drive;
    const float driveMakeup = 2.0f * drive + 1.0f;
    const float drumDepth = 0.35f * depth;
    const double invRate = 1.0 / srSafe;

    float* ring[2] = { line.getWritePointer (0), line.getWritePointer (1) };
    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        hornSpeed += (hornTarget - hornSpeed) * (hornTarget > hornSpeed ? hornUp : brake);
        drumSpeed += (drumTarget - drumSpeed) * (drumTarget > drumSpeed ? drumUp : drumBrake);

        hornPhase += hornSpeed * invRate;
        if (hornPhase >= 1.0)
            hornPhase -= 1.0;
        drumPhase += drumSpeed * invRate;
        if (drumPhase >= 1.0)
            drumPhase -= 1.0;

        for (int c = 0; c < numChannels; ++c)
        {
            const int k = c < 1 ? 0 : 1;
            const float x = channels[c][i];
            // Written before the taps are read, because at full depth the horn delay reaches zero
            // and must then return the current sample. It is also written while the mix is off, so
            // the history is current when the mix comes up.
            ring[k][writeIndex] = x;

            if (! wet)
                continue;

            // The right side hears the rotors half a turn later.
            const double h = k == 0 ? 0.0 : 0.5;
            const float sH = (float) sineOfCycles (hornPhase + h);
            const float cD = (float) sineOfCycles (drumPhase + h + 0.25);

            const float dH = std::clamp ((sH * depth + 1.0f) * hornExcursion, 0.0f, maxDelay);
            const float horn = readBehind (ring[k], lineLength, writeIndex, dH);
            const float dD = std::clamp ((depth * cD * 0.5f + 1.0f) * drumExcursion, 0.0f, maxDelay);
            const float drumTap = readBehind (ring[k], lineLength, writeIndex, dD);
            crossover[k] += (drumTap - crossover[k]) * xover;

            const float high = horn - crossover[k];
            const float trem = tremolo == 0.0f ? 1.0f : std::exp (sH * tremoloNepers);
            // The drum's loudness swings with its rotor: at full depth between 0.65 and 1.
            float y = ((cD * 0.5f + 0.5f) * drumDepth + (1.0f - drumDepth)) * crossover[k] * drumGain
                      + hornGain * high * trem;

            // The makeup gain lifts quiet signals while tanh limits loud ones: at drive 1 small
            // values are tripled and the output stays within 0.25.
            if (drive > 0.0f)
                y = std::tanh (y * driveGain) / driveGain * driveMakeup;

            channels[c][i] = (1.0f - mix) * x + mix * y;
        }

        if (++writeIndex >= lineLength)
            writeIndex = 0;
    }
}
} // namespace vantorel
