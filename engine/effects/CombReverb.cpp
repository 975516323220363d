/*
 * Renders a stereo or mono reverb in place, in stretches of at most 256 samples. For each stretch
 * the input is scaled into a work array, fillControls writes the smoothed controls out per sample,
 * runCombs sums the eight combs of a side, runAllPasses filters that sum, and the result is mixed
 * with the dry signal. The order matters, as the combs read the arrays fillControls has just
 * filled. Combs run eight lanes wide where possible, and the plain loop finishes what is left.
 */
#include "engine/effects/CombReverb.h"

#include <algorithm>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
using namespace simd;

namespace
{
// The tunings at 44.1 kHz; the right side's lines are a little longer.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
// Added to the tuning before the rate is applied, so it scales too: at 48 kHz the first comb is
// 48000 * 1116 / 44100 = 1214 samples on the left and 48000 * 1139 / 44100 = 1239 on the right,
// both rounded down.
constexpr int stereoSpread = 23;

// Pushes a value through 0.1 and back, which flushes what would be a denormal; the rounding it
// does is part of the sound.
inline float undenormalised (float x) noexcept
{
    // Keep these as two separate steps: 1e-40 + 0.1 rounds to 0.1 and comes back as 0, while a
    // build that folded the pair away would lose both the flush and the rounding.
    x += 0.1f;
    x -= 0.1f;
    return x;
}

bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

// The eight combs of one side over samples [from, to) of a stretch, one sample at a time.
void plainCombs (CombStretch& run, int from, int to) noexcept
{
    float* ring[CombStretch::numCombs];
    float last[CombStretch::numCombs];
    for (int j = 0; j < CombStretch::numCombs; ++j)
    {
        ring[j] = run.ring[j];
        last[j] = run.last[j];
    }
    const float* x = run.input;
    const float* d = run.damp;
    const float* u = run.undamp;
    const float* f = run.feedback;
    for (int i = from; i < to; ++i)
    {
        float sum = 0.0f;
        for (int j = 0; j < CombStretch::numCombs; ++j)
        {
            // The slot still holds what was written one ring length ago, so it must be read before
            // the new value replaces it below.
            const float output = ring[j][i];
            sum += output;
            last[j] = undenormalised ((output * u[i]) + (last[j] * d[i]));
            ring[j][i] = undenormalised (x[i] + (last[j] * f[i]));
        }
        run.out[i] = sum;
    }
    // Hands the damping state back for the next stretch; with from equal to to, it goes back
    // unchanged.
    for (int j = 0; j < CombStretch::numCombs; ++j)
        run.last[j] = last[j];
}

#if VANTOREL_WIDE_BUILD

// Swaps rows and columns of an 8 by 8 block by interleaving pairs, then joining fours, then
// halves. It is its own inverse, so the caller uses it both to reach sample order and to return.
VANTOREL_WIDE inline void transpose8 (F8 (&r)[8]) noexcept
{
    const F8 t0 = unpackLow (r[0], r[1]), t1 = unpackHigh (r[0], r[1]);
    const F8 t2 = unpackLow (r[2], r[3]), t3 = unpackHigh (r[2], r[3]);
    const F8 t4 = unpackLow (r[4], r[5]), t5 = unpackHigh (r[4], r[5]);
    const F8 t6 = unpackLow (r[6], r[7]), t7 = unpackHigh (r[6], r[7]);
    const F8 u0 = simd::shuffle<0, 1, 0, 1> (t0, t2);
    const F8 u1 = simd::shuffle<2, 3, 2, 3> (t0, t2);
    const F8 u2 = simd::shuffle<0, 1, 0, 1> (t1, t3);
    const F8 u3 = simd::shuffle<2, 3, 2, 3> (t1, t3);
    const F8 u4 = simd::shuffle<0, 1, 0, 1> (t4, t6);
    const F8 u5 = simd::shuffle<2, 3, 2, 3> (t4, t6);
    const F8 u6 = simd::shuffle<0, 1, 0, 1> (t5, t7);
    const F8 u7 = simd::shuffle<2, 3, 2, 3> (t5, t7);
    r[0] = simd::pickHalves<0, 2> (u0, u4);
    r[1] = simd::pickHalves<0, 2> (u1, u5);
    r[2] = simd::pickHalves<0, 2> (u2, u6);
    r[3] = simd::pickHalves<0, 2> (u3, u7);
    r[4] = simd::pickHalves<1, 3> (u0, u4);
    r[5] = simd::pickHalves<1, 3> (u1, u5);
    r[6] = simd::pickHalves<1, 3> (u2, u6);
    r[7] = simd::pickHalves<1, 3> (u3, u7);
}

// The same sums and products, the eight combs in the lanes of one register, eight samples at
// a time: each comb's eight outputs are read, summed in comb order and turned to sample rows,
// the damping runs row by row, and the rows written back turned to combs. No FMA, so every
// product rounds as in the plain loop. Returns how many samples it did (a multiple of 8).
VANTOREL_WIDE int wideCombsAvx2 (CombStretch& run, int length) noexcept
{
    const int groups = length / 8;
    const F8 tiny = F8::splat (0.1f);
    F8 last = F8::loadu (run.last);
    for (int g = 0; g < groups; ++g)
    {
        const int i = 8 * g;
        F8 rows[8];
        F8 sum = F8::zero();
        for (int j = 0; j < 8; ++j)
        {
            rows[j] = F8::loadu (run.ring[j] + i);
            sum += rows[j];
        }
        // Taken before the rings are overwritten, and added from zero in comb order, because float
        // sums depend on their order.
        sum.storeu (run.out + i);

        transpose8 (rows);
        for (int k = 0; k < 8; ++k)
        {
            // Each row needs the damping state left by the row before, so samples cannot run in
            // parallel here; the eight combs can, since none reads another's state.
            const F8 damped =
                rows[k] * F8::broadcast (run.undamp + i + k) + last * F8::broadcast (run.damp + i + k);
            // Evaluated left to right, this is the same flush as undenormalised.
            last = damped + tiny - tiny;
            const F8 written =
                F8::broadcast (run.input + i + k) + last * F8::broadcast (run.feedback + i + k);
            rows[k] = written + tiny - tiny;
        }
        transpose8 (rows);
        for (int j = 0; j < 8; ++j)
            rows[j].storeu (run.ring[j] + i);
    }
    last.storeu (run.last);
    return groups * 8;
}

CombReverb::WideCombs detectWideCombs() noexcept
{
    return wideSimdAvailable() ? wideCombsAvx2 : nullptr;
}
#else
CombReverb::WideCombs detectWideCombs() noexcept { return nullptr; }
#endif
} // namespace

// An unchanged size keeps both the storage and the index. The old index does no harm, because in a
// ring of zeros every starting position is equal.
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
    // Targets come first: setSampleRate resets the smoothers, which makes each jump to its target,
    // so a new reverb starts at its settings without a ramp.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void CombReverb::setParameters (const Parameters& newParams) noexcept
{
    const float wet = newParams.wetLevel * 3.0f;
    dryGain.setTargetValue (newParams.dryLevel * 2.0f);
    // Width splits the wet level between a side's own signal and the opposite one. With wet at 1,
    // width 1 gives 1 and 0, while width 0 gives 0.5 and 0.5, the same wet signal on both sides.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    // Frozen, the combs take no new input and recirculate at feedback 1 without damping, so the
    // tail neither grows nor fades. This gain switches at once, while the values below glide.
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
        // A room size of 0 to 1 maps to a feedback of 0.7 to 0.98, which stays below 1 so that the
        // tail decays.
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

    // Detected once and shared by all reverbs; wideAllowed is applied here, so a change to it
    // waits for the next call.
    static const WideCombs detected = detectWideCombs();
    wideCombs = wideAllowed ? detected : nullptr;

    constexpr double smoothTime = 0.01;
    for (auto* value : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        value->reset (sampleRate, smoothTime);
}

// Silences the tail only; the smoothers keep their ramps and the lines their indices.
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

// Moves the smoothers on by n samples, so call it once per stretch: a second call would run the
// ramps at double speed. Both sides then read the same curves.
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
    // processMono never reads wet2, so that ramp stays where it is.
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
        CombStretch run;
        for (int j = 0; j < numCombs; ++j)
        {
            // The comb nearest its wrap sets the length. With 256 samples to do and a ring of 1116
            // at index 1000, this piece is 116 long and the remaining 140 follow in later pieces.
            length = std::min (length, combs[j].size - combs[j].index);
            run.ring[j] = combs[j].buffer.data() + combs[j].index;
            run.last[j] = combs[j].last;
        }
        run.input = input + done;
        run.damp = damp + done;
        run.undamp = undamp + done;
        run.feedback = feedbackLevel + done;
        run.out = out + done;

        const int wide = wideCombs != nullptr ? wideCombs (run, length) : 0;
        // Picks up where the wide loop stopped, from the damping state it left in run.last: of 61
        // samples, 56 are done wide and 5 here. Without a wide loop it does them all.
        plainCombs (run, wide, length);

        for (int j = 0; j < numCombs; ++j)
        {
            combs[j].last = run.last[j];
            // length never exceeds the room left in a ring, so the index lands at most exactly on
            // size and a plain return to 0 is enough.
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
            // These rings can be shorter than a stretch: 225 samples at 44.1 kHz makes 256 run as
            // 225 and then 31, the second piece reading what the first wrote.
            const int length = std::min (n - done, line.size - line.index);
            float* __restrict ring = line.buffer.data() + line.index;
            float* __restrict v = x + done;
            for (int i = 0; i < length; ++i)
            {
                const float buffered = ring[i];
                // Uses v[i] as input, so it has to come before the next line turns v[i] into the
                // output for the next allpass.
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
        // Both sides feed one mono input; the stereo image comes from the different line lengths
        // and the width mix.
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
            // l[i] on the right is still the dry input, as input[] was filled earlier and the line
            // for r does not read l.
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

        // Mono uses the left bank alone; the right bank's rings and indices stay as they were.
        runCombs (comb[0], outL, n);
        runAllPasses (allPass[0], outL, n);

        for (int i = 0; i < n; ++i)
            s[i] = outL[i] * wet1[i] + s[i] * dry[i];
        start += n;
    }
}
} // namespace vantorel
