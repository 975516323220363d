/*
 * Distorts a block in place, then evens out its loudness and trims it. process turns the
 * parameters into per-block constants, picks the instance of run for the curve and oversampling
 * factor, and applies the trim afterwards. run goes sample by sample across all channels, because
 * the automatic gain is one value taken from their combined energy. Filter, envelope and gain
 * state carries over between blocks, so prepare must come first and reset belongs wherever the
 * audio breaks off.
 */
#include "engine/effects/DriveEffect.h"

#include "engine/core/DspMath.h"
#include "engine/core/FxCatalogue.h"
#include "engine/core/Saturate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel
{
void DriveEffect::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void DriveEffect::clearAutoGain() noexcept
{
    autoGain = 1.0f;
    drySmoothed = 0.0f;
    wetSmoothed = 0.0f;
    silentCount = 0;
    gainStarted = false;
}

void DriveEffect::reset() noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        previousInput[k] = 0.0f;
        toneMemory[k] = 0.0f;
        loCutMemory[k] = 0.0f;
        dcOutput[k] = 0.0f;
        dcInput[k] = 0.0f;
        sagEnvelope[k] = 0.0f;
    }
    clearAutoGain();
}

// Curve and factor are template arguments, so neither is tested again for each sample.
template <int Curve, int Factor>
void DriveEffect::run (float* const* channels, int numChannels, int numSamples, const Constants& k) noexcept
{
    constexpr float step = 1.0f / (float) Factor;

    for (int i = 0; i < numSamples; ++i)
    {
        // Past the end of the modulation row, or without one, the block's fixed offset applies.
        const float m = (k.driveRow != nullptr && i < k.driveRowLength) ? k.driveRow[i] : k.driveOffset;
        const float driveAmount = clampUnit (k.driveValue + m);
        float dryEnergy = 0.0f, wetEnergy = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            const int side = c < 1 ? 0 : 1;
            float* samples = channels[c];
            const float x = samples[i];
            float d = driveAmount;

            if (k.sag > 0.0f)
            {
                sagEnvelope[side] += (std::abs (x) - sagEnvelope[side]) * k.sagCoef;
                // Loud input lowers the drive: with sag 1 and an envelope of 0.5, the factor is 1
                // - 0.65 * 0.7 = 0.545. The clamp keeps it from going under 0.35.
                d *= 1.0f - k.sag * 0.65f * std::clamp (sagEnvelope[side] * 1.4f, 0.0f, 1.0f);
            }

            if (k.stereo > 0.0f && side == 1)
                d *= 1.0f - 0.5f * k.stereo;

            float y = x;
            if (k.loCutCoef > 0.0f)
            {
                loCutMemory[side] += (x - loCutMemory[side]) * k.loCutCoef;
                y = x - loCutMemory[side];
            }
            y += k.bias;

            float s;
            if (d <= 0.001f)
            {
                // With next to no drive the unfiltered input is used, which skips the low cut and
                // bias as well as the curve.
                s = x;
            }
            else
            {
                const float g = 1.0f + d * k.maxGain;
                if constexpr (Factor == 1)
                {
                    s = saturateAs<Curve> (g, y);
                }
                else
                {
                    // The curve along the straight line from the previous input, averaged: a
                    // cheap band limit of what the curve adds above the sample rate.
                    const float from = previousInput[side];
                    // With factor 4 and a move from 0 to 0.8, the curve is read at 0.2, 0.4, 0.6
                    // and 0.8, so the last point is the current input itself.
                    const float delta = y - from;
                    float sum = 0.0f;
                    for (int j = 1; j <= Factor; ++j)
                        sum += saturateAs<Curve> (g, from + (float) j * step * delta);
                    s = sum * step;
                }
            }

            if (k.bias != 0.0f)
            {
                // Bias makes the curve's output sit off centre; this one-pole high-pass takes the
                // offset out. dcInput must be updated after it is used, as it stands for the
                // previous sample.
                dcOutput[side] = (s - dcInput[side]) + 0.9995f * dcOutput[side];
                dcInput[side] = s;
                s = dcOutput[side];
            }

            // Runs even with the tone off, where the coefficient of 1 makes the memory follow the
            // signal, so switching the filter on starts from a current value.
            toneMemory[side] += (s - toneMemory[side]) * k.toneCoef;
            if (k.toneOn)
                s = toneMemory[side];

            const float out = (s - x) * k.mix + x;
            samples[i] = out;
            // Stores the filtered and biased value, the one the curve sees, so the next step
            // starts where this one ended.
            previousInput[side] = y;
            dryEnergy += x * x;
            wetEnergy += out * out;
        }

        // Both energies must be above the floor, or the ratio below would be meaningless. They are
        // measured before the gain is applied, so the gain does not chase itself.
        if (dryEnergy > 1.0e-12f && wetEnergy > 1.0e-12f)
        {
            silentCount = 0;
            if (! gainStarted)
            {
                drySmoothed = dryEnergy;
                wetSmoothed = wetEnergy;
                // The first audible sample sets the gain outright instead of gliding from 1:
                // energies of 0.04 dry and 0.16 wet give 0.5.
                autoGain = std::clamp (std::sqrt (dryEnergy / wetEnergy), 0.05f, 4.0f);
                gainStarted = true;
            }
            else
            {
                wetSmoothed += (wetEnergy - wetSmoothed) * k.energyCoef;
                drySmoothed += (dryEnergy - drySmoothed) * k.energyCoef;
                const float target = std::clamp (std::sqrt (drySmoothed / std::max (wetSmoothed, 1.0e-12f)),
                                                 0.05f, 4.0f);
                // Falls with a 3 ms time constant and rises with 50 ms, so a sudden loud output is
                // caught quickly.
                autoGain += (target - autoGain) * (autoGain > target ? k.fallCoef : k.riseCoef);
            }
        }
        else
        {
            // Stops at the largest int so that long silence cannot overflow the count. Until the
            // hold time is up the gain keeps its value, which carries it through short gaps and
            // zero crossings.
            if (silentCount < std::numeric_limits<int>::max())
                ++silentCount;
            if (silentCount >= k.holdSamples)
            {
                autoGain = 1.0f;
                drySmoothed = 0.0f;
                wetSmoothed = 0.0f;
                gainStarted = false;
            }
        }

        // Needs its own loop, since the gain is known only after every channel's energy is in;
        // sharing it keeps the balance between channels.
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= autoGain;
    }
}

template <int Curve>
DriveEffect::Runner DriveEffect::runnerFor (int factor) noexcept
{
    // Factors of 4 and up use four points, and anything other than 2 below that uses one.
    if (factor >= 4)
        return &DriveEffect::run<Curve, 4>;
    if (factor == 2)
        return &DriveEffect::run<Curve, 2>;
    return &DriveEffect::run<Curve, 1>;
}

void DriveEffect::process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params,
                           int oversampling) noexcept
{
    if (! params.isOn())
    {
        // While off, the audio passes untouched; only the gain and tone state are cleared, the
        // other memories stay.
        clearAutoGain();
        toneMemory[0] = toneMemory[1] = 0.0f;
        return;
    }

    numSamples = std::min (numSamples, buffer.getNumSamples());
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    float v[numParams];
    params.readModulated (fxDrive, v, numParams);

    const double sr = std::max (sampleRate, 1.0);
    const float tone = v[3];
    const float loCut = v[6];
    // Splits 0 to 1 into five equal bands; the min keeps 1.0, which gives 5, on curve 4.
    const int curve = std::min (4, (int) std::floor (v[1] * 5.0f));

    Constants k {};
    k.mix = v[2];
    k.bias = v[5] * 0.5f - 0.25f;
    k.sag = v[7];
    k.stereo = v[8];
    k.toneOn = tone < 0.999f;
    // Cutoff rises exponentially from 350 Hz at 0 to 20 kHz at 1, about 2.6 kHz in the middle. The
    // low cut below does the same from 20 to 600 Hz.
    k.toneCoef = k.toneOn ? (float) (1.0 - std::exp (-twoPi * 350.0 * std::pow (57.142857, (double) tone) / sr))
                          : 1.0f;
    k.loCutCoef = loCut <= 0.001f ? 0.0f
                                  : (float) (1.0 - std::exp (-twoPi * 20.0 * std::pow (30.0, (double) loCut) / sr));
    k.sagCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.012)));
    k.energyCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.04)));
    k.fallCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.003)));
    k.riseCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.05)));
    k.holdSamples = std::max (1, (int) std::lround (sampleRate * 0.02));
    k.maxGain = curve == 1 ? 11.0f : 30.0f;

    // "drive" follows its modulation sample by sample; everything else holds for the block.
    const int driveDestination = params.destination (fxDrive, 0);
    // Read without modulation, because run adds the offset or row itself; using v[0] here would
    // count it twice.
    k.driveValue = params.value (fxDrive, 0);
    k.driveOffset = params.offsetOf (driveDestination);
    k.driveRow = params.modulationRow (driveDestination, k.driveRowLength);

    Runner runner = nullptr;
    switch (curve)
    {
        case 1: runner = runnerFor<1> (oversampling); break;
        case 2: runner = runnerFor<2> (oversampling); break;
        case 3: runner = runnerFor<3> (oversampling); break;
        case 4: runner = runnerFor<4> (oversampling); break;
        default: runner = runnerFor<0> (oversampling); break;
    }

    float* const* channels = buffer.getArrayOfWritePointers();
    (this->*runner) (channels, numChannels, numSamples, k);

    // Maps 0 to 1 onto -12 to +12 dB, with 0.5 as unity. It comes after the automatic gain, which
    // would otherwise work against it.
    const float trim = juce::Decibels::decibelsToGain (v[4] * 24.0f - 12.0f, -1000.0f);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (channels[c], trim, numSamples);
}
} // namespace vantorel
