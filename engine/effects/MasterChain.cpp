/*
 * Processes the main mix in place through separate stages: three-band EQ, transient shaper,
 * compressor, stereo output and soft-knee limiter. Settings are read once per block from the bound
 * parameters, many with a modulation offset added, and filter or compressor settings are
 * recalculated only when they change. The stages use silence counters or decayed state to skip
 * work without cutting off their tails. prepare() must come first, since the sample rate sets the
 * time constants, and it shares resetRunningState() with the limiter's handling of non-finite
 * samples. The limiter also feeds the output meters.
 */
#include "engine/effects/MasterChain.h"

#include "engine/effects/EqualPowerPan.h"
#include "engine/effects/IirPair.h"
#include "engine/effects/XorshiftUniform.h"

#include <cmath>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
using namespace simd;

namespace
{
// About -160 dB relative to full scale.
constexpr float silenceThreshold = 1.0e-8f;
// The counters stop here so that they cannot overflow however long the silence lasts; at 48000
// samples per second that takes about six hours.
constexpr std::int32_t silenceCap = 1 << 30;
// The compressor's release setting at its top.
constexpr double longestReleaseMs = 800.0;

// Modulation destinations of the chain's parameters.
constexpr int destStereoPan = 28, destStereoWidth = 29, destOutputTrim = 30;
constexpr int destEqLow = 31, destEqMid = 32, destEqHigh = 33;
constexpr int destTransientAttack = 84, destTransientSustain = 85;
constexpr int destMultibandLow = 86, destMultibandMid = 87, destMultibandHigh = 88;
constexpr int destThreshold = 89, destRatio = 90, destRelease = 91, destSidechain = 92, destMsBalance = 93;
constexpr int destEqMidFreq = 96, destNoiseGate = 163;

float blockMagnitude (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // A buffer flagged as cleared needs no scan. Otherwise the result is the largest magnitude
    // over all channels.
    if (buffer.hasBeenCleared() || buffer.getNumChannels() == 0)
        return 0.0f;
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    return n > 0 ? buffer.getMagnitude (0, n) : 0.0f;
}

void countSilence (std::int32_t& counter, float magnitude, int numSamples) noexcept
{
    // The sum is formed in 64 bits before the cap. A single block at or above the threshold starts
    // the count again.
    if (magnitude < silenceThreshold)
        counter = (std::int32_t) juce::jmin ((std::int64_t) counter + numSamples, (std::int64_t) silenceCap);
    else
        counter = 0;
}

// The limiter's target gain for each sample of a stretch (at most limiterStretch): the soft
// knee over the largest channel magnitude. The vector steps are the scalar ones lane by lane.
constexpr int limiterStretch = 64;
// Even divided by the smallest span of 1e-6 this gives 1e36, which a float still holds.
constexpr float largestMeasuredPeak = 1.0e30f;

inline float softKneeTarget (float m, float knee, float span, float range) noexcept
{
    // u / (u + 1) stays below 1, so the limited level approaches the ceiling without passing it.
    // With ceiling 1 and knee 0.891, a peak of 2 gives u of about 10.2, a level of 0.990 and so a
    // gain of 0.495.
    const float u = (m - knee) / span;
    const float soft = (u / (u + 1.0f) * range + knee) / m;
    // The division above also runs for a zero peak; its result is then discarded here in favour of
    // unity gain.
    return m > knee && m > 1.0e-6f ? soft : 1.0f;
}

void limiterTargets (float* const* x, int used, int start, int length, float knee, float ceiling, float* targets) noexcept
{
    float peaks[limiterStretch];
    for (int i = 0; i < length; ++i)
        peaks[i] = 0.0f;
    // One peak is taken across the channels, so they share one gain and the stereo balance
    // survives limiting.
    for (int ch = 0; ch < used; ++ch)
    {
        const float* in = x[ch] + start;
        for (int i = 0; i < length; ++i)
        {
            const float a = std::abs (in[i]);
            peaks[i] = peaks[i] < a ? a : peaks[i];
        }
    }
    // Above this the knee's u / (u + 1) would be infinity over infinity.
    for (int i = 0; i < length; ++i)
        peaks[i] = peaks[i] < largestMeasuredPeak ? peaks[i] : largestMeasuredPeak;
    // The floor avoids a division by zero if knee and ceiling coincide.
    const float span = juce::jmax (ceiling - knee, 1.0e-6f);
    const float range = ceiling - knee;
    int i = 0;
#if VANTOREL_SSE2_BUILD
    const F4 kneeV = F4::splat (knee), spanV = F4::splat (span), rangeV = F4::splat (range);
    const F4 one = F4::splat (1.0f), floorV = F4::splat (1.0e-6f);
    for (; i + 4 <= length; i += 4)
    {
        const F4 m = F4::loadu (peaks + i);
        const F4 u = (m - kneeV) / spanV;
        const F4 soft = (u / (u + one) * rangeV + kneeV) / m;
        // The mask selects the curved gain lane by lane and 1 elsewhere, which also drops whatever
        // a division by zero produced.
        const F4 over = (m > kneeV) & (m > floorV);
        ((over & soft) | andNot (over, one)).storeu (targets + i);
    }
#endif
    // Handles the last one to three samples after the vector loop, or the whole stretch in a build
    // without it.
    for (; i < length; ++i)
        targets[i] = softKneeTarget (peaks[i], knee, span, range);
}

// Applies the gains to one channel's stretch, clipped to +-1; returns the raised peak.
float applyLimiterGains (float* x, const float* gains, int length, float largest) noexcept
{
    int i = 0;
#if VANTOREL_SSE2_BUILD
    if (length >= 4)
    {
        // min (1, v) and max (-1, t) keep jlimit's order, so NaN passes as it does there.
        const F4 one = F4::splat (1.0f), minusOne = F4::splat (-1.0f);
        // Every bit but the sign, so the AND below yields the absolute value.
        const F4 magnitude = I4::splat (0x7fffffff).asFloats();
        F4 peak = F4::splat (largest);
        for (; i + 4 <= length; i += 4)
        {
            const F4 v = F4::loadu (x + i) * F4::loadu (gains + i);
            const F4 y = max (minusOne, min (one, v));
            y.storeu (x + i);
            peak = max (y & magnitude, peak);
        }
        float lanes[4];
        peak.storeu (lanes);
        for (const float lane : lanes)
            largest = largest < lane ? lane : largest;
    }
#endif
    for (; i < length; ++i)
    {
        const float y = juce::jlimit (-1.0f, 1.0f, x[i] * gains[i]);
        x[i] = y;
        const float a = std::abs (y);
        largest = largest < a ? a : largest;
    }
    return largest;
}
} // namespace

// The pointers are kept, not owned, so their targets must outlive the processing calls. Without
// globals the limiter falls back to its default settings and the other stages leave the audio
// alone.
void MasterChain::bind (const GlobalBindings* g, const std::atomic<float>* modulationOffsets,
                        const std::atomic<float>* externalInputLevel) noexcept
{
    globals = g;
    offsets = modulationOffsets;
    externalLevel = externalInputLevel;
}

void MasterChain::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    for (auto& band : eqFilters)
        band[1].coefficients = band[0].coefficients; // both channels of a band share coefficients

    compressor.prepare (sampleRate);
    resetRunningState();
}

// Returns the stages to their state before any audio. The cached settings get values the
// parameters cannot produce, so the next active block has to send fresh ones. Meters and dither
// state are left as they are.
void MasterChain::resetRunningState() noexcept
{
    for (auto& band : eqFilters)
    {
        band[0].reset();
        band[1].reset();
    }
    for (auto& g : lastEqGainDb)
        g = 1.0e9f;
    lastMidHz = -1.0f;
    eqResetPending = true;
    eqSilence = 0;

    for (int c = 0; c < 2; ++c)
        fastEnv[c] = slowEnv[c] = 0.0f;
    shaper.reset();
    transientResetPending = true;

    compressor.reset();
    lastThresholdDb = 1.0e9f;
    lastRatio = -1.0f;
    // NaN tells processCompressor() that the attack time must be sent along with the release.
    lastReleaseMs = std::numeric_limits<float>::quiet_NaN();
    compressorSilence = 0;

    gain = 1.0f;
}

float MasterChain::offsetOf (int destination) const noexcept
{
    return offsets != nullptr ? offsets[destination].load (std::memory_order_relaxed) : 0.0f;
}

float MasterChain::modulated (ParamPtr p, float fallback, int destination) const noexcept
{
    // The offset is added in the normalised range and the sum clamped, so modulation cannot push a
    // setting past its end.
    return juce::jlimit (0.0f, 1.0f, paramOr (p, fallback) + offsetOf (destination));
}

bool MasterChain::isOn (ParamPtr p, bool fallback) noexcept
{
    return paramOr (p, fallback ? 1.0f : 0.0f) > 0.5f;
}

float MasterChain::eqBandGainDb (int band) const noexcept
{
    if (globals == nullptr)
        return 0.0f;

    static constexpr int eqDest[3] = { destEqLow, destEqMid, destEqHigh };
    static constexpr int trimDest[3] = { destMultibandLow, destMultibandMid, destMultibandHigh };
    const ParamPtr eq[3] = { globals->eqLow, globals->eqMid, globals->eqHigh };
    const ParamPtr trim[3] = { globals->multibandLow, globals->multibandMid, globals->multibandHigh };
    band = juce::jlimit (0, 2, band);

    // The trim counts even with the EQ switched off; the switch only removes the first part. An EQ
    // value of 0.75 gives +6 dB and a trim of 0.25 gives -3 dB, 3 dB in total.
    const float eqDb = isOn (globals->eqOn, false) ? modulated (eq[band], 0.5f, eqDest[band]) * 24.0f - 12.0f : 0.0f;
    return eqDb + modulated (trim[band], 0.5f, trimDest[band]) * 12.0f - 6.0f;
}

void MasterChain::processEq (juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    if (globals == nullptr)
        return;

    // A quarter second into silence the settings are not read at all.
    countSilence (eqSilence, blockMagnitude (main, numSamples), numSamples);
    // The counter already includes this block, so numSamples is added to test the silence before
    // it. At 48000 and 512 samples the count must exceed 12512, which lets the filters ring for a
    // quarter second first.
    const bool idle = (std::int64_t) eqSilence > (std::int64_t) numSamples + (std::int64_t) (0.25 * sampleRate);
    if (idle)
    {
        eqResetPending = true;
        return;
    }

    const float gains[3] = { eqBandGainDb (lowBand), eqBandGainDb (midBand), eqBandGainDb (highBand) };
    // The mid band's centre runs from 200 to 8000 Hz, with 0.5 at about 1265 Hz.
    const float midHz = eqMidHz ([] (float v) { return 200.0f * std::pow (40.0f, v); },
                                 modulated (globals->eqMidFreq, 0.5f, destEqMidFreq));

    const bool flat = std::abs (gains[0]) < 0.01f && std::abs (gains[1]) < 0.01f && std::abs (gains[2]) < 0.01f;
    if (flat)
    {
        // The filters are bypassed from here on, so their memory goes stale and must be cleared
        // before they run again.
        eqResetPending = true;
        return;
    }

    if (eqResetPending)
    {
        for (auto& band : eqFilters)
        {
            band[0].reset();
            band[1].reset();
        }
        eqResetPending = false;
    }

    using Maker = juce::dsp::IIR::ArrayCoefficients<float>;
    // The assignment writes into the coefficient object that both channels point to, so the second
    // channel follows without its own design.
    if (gains[0] != lastEqGainDb[0])
    {
        *eqFilters[0][0].coefficients = Maker::makeLowShelf (sampleRate, 180.0f, 0.707f,
                                                             juce::Decibels::decibelsToGain (gains[0], -1000.0f));
        lastEqGainDb[0] = gains[0];
    }
    if (gains[1] != lastEqGainDb[1] || midHz != lastMidHz)
    {
        *eqFilters[1][0].coefficients = Maker::makePeakFilter (sampleRate, midHz, 0.9f,
                                                               juce::Decibels::decibelsToGain (gains[1], -1000.0f));
        lastEqGainDb[1] = gains[1];
        lastMidHz = midHz;
    }
    if (gains[2] != lastEqGainDb[2])
    {
        *eqFilters[2][0].coefficients = Maker::makeHighShelf (sampleRate, 5400.0f, 0.707f,
                                                              juce::Decibels::decibelsToGain (gains[2], -1000.0f));
        lastEqGainDb[2] = gains[2];
    }

    for (auto& band : eqFilters)
        processIirPair (band, main, numSamples);
}

void MasterChain::processTransientShaper (juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    // Envelopes that have decayed to zero stay there through silence, whatever the settings; a
    // pending reset left standing only zeroes them again.
    const int n = juce::jmin (numSamples, main.getNumSamples());
    // The silence test comes before the settings are read, so that a resting shaper costs only the
    // magnitude scan.
    const bool silent = blockMagnitude (main, n) < silenceThreshold;
    if (silent && fastEnv[0] == 0.0f && fastEnv[1] == 0.0f && slowEnv[0] == 0.0f && slowEnv[1] == 0.0f)
        return;

    if (globals == nullptr || ! isOn (globals->dynOn, true))
        return;

    // Both amounts run from -1 to 1, and exactly 0.5 is neutral.
    const float a = 2.0f * modulated (globals->transientAttack, 0.5f, destTransientAttack) - 1.0f;
    const float s = 2.0f * modulated (globals->transientSustain, 0.5f, destTransientSustain) - 1.0f;
    if (a == 0.0f && s == 0.0f)
    {
        transientResetPending = true;
        return;
    }

    if (transientResetPending)
    {
        fastEnv[0] = fastEnv[1] = slowEnv[0] = slowEnv[1] = 0.0f;
        transientResetPending = false;
    }

    // One-pole followers with time constants of 3 ms and 80 ms; at 48000 the step factors are
    // about 0.0069 and 0.00026.
    const float fast = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.003)));
    const float slow = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.08)));

    if (silent)
    {
        // With zero input each step multiplies the envelope by 1 - fast, so n steps reduce to one
        // power and the samples need no loop.
        const float fastDecay = std::pow (1.0f - fast, (float) n);
        const float slowDecay = std::pow (1.0f - slow, (float) n);
        for (int c = 0; c < 2; ++c)
        {
            fastEnv[c] *= fastDecay;
            slowEnv[c] *= slowDecay;
        }
        return;
    }

    for (int c = 0; c < juce::jmin (2, main.getNumChannels()); ++c)
    {
        float* x = main.getWritePointer (c);
        float fe = fastEnv[c], se = slowEnv[c];
        for (int i = 0; i < n; ++i)
        {
            const float m = std::abs (x[i]);
            fe += (m - fe) * fast;
            se += (m - se) * slow;
            // The fast envelope leads the slow one during an onset, so their difference drives the
            // attack part and the slow one alone the sustain part. With a = 1, s = 0, fe = 0.5 and
            // se = 0.1 the gain is 0.4 * 3 + 1 = 2.2. The clamp on the next line stops strong
            // settings from muting or inverting the sample.
            const float g = juce::jmax (fe - se, 0.0f) * a * 3.0f + 1.0f + se * s * 0.8f;
            x[i] *= juce::jlimit (0.1f, 2.5f, g);
        }
        fastEnv[c] = fe;
        slowEnv[c] = se;
    }
}

void MasterChain::processCompressor (juce::AudioBuffer<float>& main) noexcept
{
    if (globals == nullptr || ! isOn (globals->dynOn, true))
        return;

    const int n = main.getNumSamples();
    // Silence must last eight times the release plus 10 ms before the stage may stop, and n
    // discounts the current block. For 800 ms at 48000 that is 307680 samples plus n.
    const auto idleAfterMs = [&] (double releaseMs) noexcept
    { return (std::int64_t) n + (std::int64_t) ((8.0 * releaseMs + 10.0) * 0.001 * sampleRate); };

    // Past the longest release's idle time the settings are not read at all.
    countSilence (compressorSilence, blockMagnitude (main, n), n);
    if ((std::int64_t) compressorSilence > idleAfterMs (longestReleaseMs))
        return;

    const float external = externalLevel != nullptr ? externalLevel->load (std::memory_order_relaxed) : 0.0f;
    // The cap at 0.95 leaves at least a twentieth of the level however loud the external input is.
    const float duck = juce::jlimit (0.0f, 0.95f, modulated (globals->sidechainMix, 0.0f, destSidechain) * external * 0.9f);
    const float thresholdDb = modulated (globals->compressorThreshold, 1.0f, destThreshold) * 48.0f - 48.0f;
    const float ratio = modulated (globals->compressorRatio, 0.25f, destRatio) * 19.0f + 1.0f;
    const float releaseMs = modulated (globals->compressorRelease, 0.5f, destRelease) * 780.0f + 20.0f;

    // A shorter release allows an earlier stop: 20 ms needs only 170 ms of silence.
    if ((std::int64_t) compressorSilence > idleAfterMs (releaseMs))
        return;

    // Ducking comes before the compressor, so its detector sees the lowered level.
    if (duck != 0.0f)
        main.applyGain (0, n, 1.0f - duck);

    if (thresholdDb != lastThresholdDb)
    {
        compressor.setThreshold (thresholdDb);
        lastThresholdDb = thresholdDb;
    }
    if (ratio != lastRatio)
    {
        compressor.setRatio (ratio);
        lastRatio = ratio;
    }
    // A NaN from the last reset compares unequal to any value, so the first active block enters
    // here.
    if (! (releaseMs == lastReleaseMs))
    {
        if (std::isnan (lastReleaseMs))
            compressor.setAttack (10.0f);
        compressor.setRelease (releaseMs);
        lastReleaseMs = releaseMs;
    }

    if (main.getNumChannels() >= 2)
        compressor.processPair (main.getWritePointer (0), main.getWritePointer (1), n);
    else if (main.getNumChannels() == 1)
        compressor.process (0, main.getWritePointer (0), n);

    // Restores half the reduction that a 0 dB signal would receive. A threshold of -24 dB at ratio
    // 4 reduces by 18 dB there and gives 9 dB of make-up; a ratio of 1 gives none.
    const float makeUpDb = juce::jlimit (0.0f, 24.0f, (1.0f - 1.0f / ratio) * (-thresholdDb) * 0.5f);
    if (makeUpDb != 0.0f)
        main.applyGain (0, n, std::pow (10.0f, makeUpDb / 20.0f));
}

void MasterChain::processStereoOutput (juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    if (globals == nullptr)
        return;

    const int n = juce::jmin (numSamples, main.getNumSamples());
    // Quiet input alone is not enough, since the shaper's own outputs may still be decaying; both
    // must be below the threshold.
    if (blockMagnitude (main, n) < silenceThreshold && shaper.outputsBelow (silenceThreshold))
    {
        shaper.forgetInputs();
        return;
    }

    // The range is -24 to +24 dB, with 0.5 giving a factor of 1.
    const float trim = outputTrim ([] (float v) { return std::pow (10.0f, (v * 48.0f - 24.0f) / 20.0f); },
                                   modulated (globals->outputTrim, 0.5f, destOutputTrim));
    const float g = modulated (globals->noiseGate, 0.0f, destNoiseGate);
    // The threshold runs exponentially from 0.0002 to 0.15, and zero means no gate.
    const float gate = g <= 0.0001f ? 0.0f : std::pow (750.0f, g) * 0.0002f;
    const float width = 2.0f * modulated (globals->stereoWidth, 0.5f, destStereoWidth);
    const float mid = 2.0f * modulated (globals->msBalance, 0.5f, destMsBalance);

    // The pan's offset is added at full weight to the -1..1 value.
    const float p = juce::jlimit (-1.0f, 1.0f, 2.0f * paramOr (globals->stereoPan, 0.5f) - 1.0f + offsetOf (destStereoPan));
    auto [gL, gR] = equalPowerPan (p);
    // Scaling by 1 / sqrt (2) puts the centre at about -3 dB and a hard-panned side at 1, so
    // panning adds no gain.
    gL *= 0.70710677f;
    gR *= 0.70710677f;

    const bool dcBlock = isOn (globals->dcBlock, true);

    if (main.getNumChannels() >= 2)
    {
        float* l = main.getWritePointer (0);
        float* r = main.getWritePointer (1);
        const bool mono = isOn (globals->outputMono, false);
        for (int i = 0; i < n; ++i)
        {
            const float m = (l[i] + r[i]) * 0.5f * mid;
            // With mid and width at 1 the sum and difference rebuild the original sides. Width 0
            // or the mono switch removes the difference, yet the pan still applies afterwards.
            const float sd = mono ? 0.0f : (l[i] - r[i]) * 0.5f * width;
            l[i] = (m + sd) * gL;
            r[i] = (m - sd) * gR;
        }
    }

    // With nothing left for the shaper to do, its pass is skipped.
    if (trim == 1.0f && gate == 0.0f && ! dcBlock)
        return;

    // The exponent is 2 * pi * 5 / sampleRate, a corner of about 5 Hz; at 48000 the pole is about
    // 0.99935.
    const float pole = (float) std::exp (-10.0 * juce::MathConstants<double>::pi / juce::jmax (sampleRate, 1.0));
    const OutputShaper::Settings shaping { trim, gate, pole, dcBlock };
    const int channels = juce::jmin (2, main.getNumChannels());
    if (channels == 2)
        shaper.processPair (main.getWritePointer (0), main.getWritePointer (1), n, shaping);
    else if (channels == 1)
        shaper.process (0, main.getWritePointer (0), n, shaping);
}

void MasterChain::updatePeakHold (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    float peaks[2] = { 0.0f, 0.0f };
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    if (! buffer.hasBeenCleared() && buffer.getNumChannels() > 0 && n > 0)
    {
        peaks[0] = buffer.getMagnitude (0, 0, n);
        // A mono buffer shows the same peak on both sides.
        peaks[1] = buffer.getNumChannels() > 1 ? buffer.getMagnitude (1, 0, n) : peaks[0];
    }

    // The held value is only raised here; a quieter block leaves it standing.
    for (int c = 0; c < 2; ++c)
        if (peaks[c] > peakHold[c].load (std::memory_order_relaxed))
            peakHold[c].store (peaks[c], std::memory_order_relaxed);
}

// Returns true when the block had to be silenced. numSamples must not exceed the buffer's length,
// which the limiter ensures by clamping it first.
bool MasterChain::replaceNonFinite (juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    if (main.hasBeenCleared() || numSamples <= 0)
        return false;

    bool finite = true;
    for (int ch = 0; ch < main.getNumChannels(); ++ch)
        finite = allFinite (main.getReadPointer (ch), numSamples) && finite;
    if (finite)
        return false;

    // The stages before the limiter have taken the values into their state; all of it goes.
    for (int ch = 0; ch < main.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (main.getWritePointer (ch), numSamples);
    resetRunningState();
    return true;
}

void MasterChain::processLimiter (juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    const bool dither = globals != nullptr && isOn (globals->dither, false);
    const int n = juce::jmin (numSamples, main.getNumSamples());
    const int channels = main.getNumChannels();
    // This runs before the peak measurement, so infinities and NaN cannot enter the gain that
    // carries over to later blocks.
    if (replaceNonFinite (main, n))
        nonFiniteBlocks.fetch_add (1, std::memory_order_relaxed);
    const float magnitude = blockMagnitude (main, n);

    // Silence with the gain at rest: the meters read nothing and no setting is needed.
    if (! dither && magnitude < silenceThreshold && gain == 1.0f)
    {
        outputPeakMeter.exchange (magnitude);
        updatePeakHold (main, n);
        gainReductionMeter.exchange (0.0f);
        return;
    }

    const float c = juce::jlimit (0.0f, 1.0f, globals != nullptr ? paramOr (globals->limiterCeiling, 0.975f) : 0.975f);
    const float r = juce::jlimit (0.0f, 1.0f, globals != nullptr ? paramOr (globals->limiterRelease, 0.35f) : 0.35f);
    // The ceiling spans -12 to 0 dB; the default 0.975 is -0.3 dB, about 0.966. The release below
    // spans 5 to 400 ms, its default 0.35 being about 143 ms.
    const float ceiling = limiterCeiling ([] (float v) { return std::pow (10.0f, (v * 12.0f - 12.0f) / 20.0f); }, c);
    const float release = limiterRelease ([] (float v, double rate)
                                          { return (float) std::exp (-1.0 / ((0.005 + 0.395 * v) * juce::jmax (rate, 1.0))); },
                                          r, sampleRate);
    // The knee begins 1 dB below the ceiling.
    const float knee = ceiling * 0.8912509f;

    if (! dither && magnitude < silenceThreshold)
    {
        const float oldGain = gain;
        // At rest (gain exactly 1) the decay leaves it at 1.
        if (gain != 1.0f)
            gain = std::pow (release, (float) n) * (gain - 1.0f) + 1.0f;
        outputPeakMeter.exchange (magnitude);
        updatePeakHold (main, n);
        // The gain only rises during silence, so its value after the first sample marks the
        // block's deepest reduction.
        gainReductionMeter.exchange (juce::jmax (0.0f, 1.0f - juce::jmin ((oldGain - 1.0f) * release + 1.0f, 1.0f)));
        return;
    }

    float* x[8] {};
    // Channels beyond the eighth are neither measured nor limited.
    const int used = juce::jmin (channels, 8);
    for (int ch = 0; ch < used; ++ch)
        x[ch] = main.getWritePointer (ch);

    // The starting maximum lets the first sample set the minimum; an empty block reports the gain
    // as it stands.
    float largest = 0.0f, smallestGain = n > 0 ? std::numeric_limits<float>::max() : gain;
    // Only the gain is a chain from sample to sample: the dither, peaks and targets before it
    // and the gain's application after it run a stretch at a time.
    float targets[limiterStretch], gains[limiterStretch];
    for (int start = 0; start < n; start += limiterStretch)
    {
        const int length = juce::jmin (limiterStretch, n - start);
        if (dither)
            for (int i = start; i < start + length; ++i)
                for (int ch = 0; ch < used; ++ch)
                {
                    const float u1 = xorshiftUniform (ditherState);
                    const float u2 = xorshiftUniform (ditherState);
                    // The difference of two uniform draws has a triangular distribution centred on
                    // zero. It is added before the peaks are measured, so the limiter accounts for
                    // it.
                    x[ch][i] += (u2 - u1) * 1.0e-5f;
                }
        limiterTargets (x, used, start, length, knee, ceiling, targets);
        float g = gain;
        for (int i = 0; i < length; ++i)
        {
            const float target = targets[i];
            // A lower target takes effect at once, so peaks are caught on their own sample, while
            // recovery is exponential. From 0.5 towards 1 with release 0.9 the next gain is 0.55.
            g = target < g ? target : (g - target) * release + target;
            gains[i] = g;
            smallestGain = juce::jmin (smallestGain, g);
        }
        // Carries the gain into the next stretch and the next block, which keeps the release free
        // of steps.
        gain = g;
        for (int ch = 0; ch < used; ++ch)
            largest = applyLimiterGains (x[ch] + start, gains, length, largest);
    }

    outputPeakMeter.exchange (largest);
    updatePeakHold (main, n);
    gainReductionMeter.exchange (juce::jlimit (0.0f, 1.0f, 1.0f - smallestGain));
}
} // namespace vantorel
