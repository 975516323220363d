/*
 * Renders a wavetable oscillator's active unison slots into stereo rows, one sample at a time. The
 * runtime morph type is first turned into a template argument; each sample then takes its ramp and
 * pitch, cross-modulation, slot reads, phase advance and sync in that order. A slot's read goes
 * down through sub-sampling, phase warping and frame fading to the mip tables, and amplitude
 * morphs shape the value on its way back. lastLeft and lastRight carry the two sides up from the
 * inner calls, so they must be taken before the next slot renders. Phases, morph state and fades
 * live on in the object, so stretches must run in time order.
 */
#include "engine/voice/WavetableOscillator.h"
#include "engine/voice/WavetableOscillatorReads.h"

#include "engine/core/DspMath.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/PitchedSlotReads.h"
#include "engine/voice/PlainSlotReads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace vantorel
{
using namespace oscillatorreads;

namespace
{
// Sub-sample weight of each morph type: how much the morph sharpens the waveform.
constexpr float morphSharpness[numOscillatorMorphTypes] = {1.0f,  0.3f, 0.3f, 0.3f,  0.9f,  0.45f, 0.45f,
                                                           0.55f, 0.5f, 0.4f, 0.75f, 0.75f, 0.35f, 0.85f,
                                                           0.65f, 0.4f, 0.7f, 0.0f,  0.7f};
} // namespace

//==============================================================================
void WavetableOscillator::refreshMip (int s) const noexcept
{
    // The choice is stored together with the increment it was made for; readMip compares that key
    // to tell whether the choice still holds.
    const auto choice = chooseMipLevel ((double)slotState[s].increment);
    slotState[s].mip.level = (std::int8_t)choice.level;
    slotState[s].mip.blend = choice.blend;
    slotState[s].mip.increment = slotState[s].increment;
}

// Reads the table at the mip level suited to the given multiple of the slot's increment,
// crossfading into the next level by the blend. Multiple 1 uses the slot's cached choice, the
// others choose afresh on each call.
float WavetableOscillator::readMip (int s, float framePosition, float p, int multiple) const noexcept
{
    int level;
    float blend;
    if (multiple == 1)
    {
        // An exact comparison is enough: a steady pitch reproduces the same increment, so the
        // level is chosen again only when the value really changes.
        if (slotState[s].mip.increment != slotState[s].increment)
            refreshMip (s);
        level = slotState[s].mip.level;
        blend = slotState[s].mip.blend;
    }
    else
    {
        // The cache has room for the fundamental's choice only. Storing a multiple here would make
        // the next fundamental read use the wrong level.
        const auto choice = chooseMipLevel ((double)multiple * (double)slotState[s].increment);
        level = choice.level;
        blend = choice.blend;
    }

    const float v = readTable (*table, framePosition, p, level);
    // A negligible blend saves the second table read, and level + 1 is touched only when the blend
    // asks for it.
    if (blend < 0.001f)
        return v;
    return v + (readTable (*table, framePosition, p, level + 1) - v) * blend;
}

// Adds reads at two, three and four times the phase for the harmonics morph. Every other type, and
// an amount of 0, falls through to a single plain read.
template <int type>
float WavetableOscillator::readHarmonicFrame (int s, float framePosition, float q, float a) const noexcept
{
    if (type != morphHarmonics || !(a > 0.0f))
        return readMip (s, framePosition, q, 1);

    const float inc = slotState[s].increment;
    const float d = std::min (1.0f, a);
    // Each weight is a fade-in over the amount times a fade-out as that harmonic nears half the
    // sample rate. With d = 0.5 and inc = 0.01, w2 = 0.5, w3 = 0.333 x 0.5 = 0.1665 and w4 = 0.
    // The second harmonic starts to fade at inc = 0.125 and is gone at 0.25, the third is gone at
    // 1/6 and the fourth at 1/8.
    const float w2 = 0.5f * clamp01 (2.0f * d) * clamp01 (4.0f * (0.5f - 2.0f * inc));
    const float w3 = 0.333f * clamp01 (2.0f * (d - 0.25f)) * clamp01 (4.0f * (0.5f - 3.0f * inc));
    const float w4 = 0.25f * clamp01 (2.0f * (d - 0.5f)) * clamp01 (4.0f * (0.5f - 4.0f * inc));

    float out = readMip (s, framePosition, q, 1);
    if (w2 > 0.0f)
        out += w2 * readMip (s, framePosition, fractionalPart (2.0f * q), 2);
    if (w3 > 0.0f)
        out += w3 * readMip (s, framePosition, fractionalPart (3.0f * q), 3);
    if (w4 > 0.0f)
        out += w4 * readMip (s, framePosition, fractionalPart (4.0f * q), 4);
    // Tames the level the added harmonics bring: weights of 0.5, 0.1665 and 0 divide the sum by
    // about 1.333.
    return out / (1.0f + 0.5f * (w2 + w3 + w4));
}

// Applies an amplitude morph to one side of a slot's value. The first side (second = false)
// advances the noise and modulator state and the second side only reads it, so the first must be
// called before the second for the same slot and sub-sample.
template <int type>
float WavetableOscillator::applySampleMorph (int s, float amount, float x, bool second, float p, float rate,
                                             float width, VoiceRandom& voice) noexcept
{
    // At amount 0 the value passes unchanged and the noise and modulator states stand still.
    if (!(amount > 0.0f))
        return x;

    switch (type)
    {
    case morphFormant:
    {
        // A raised-cosine window over the cycle, 0 at p = 0 and 1 at p = 0.5, then squared. At
        // amount 0.5 the gain runs from 0.5 at the cycle's ends to 1 in its middle.
        const float w = 0.5f - 0.5f * std::cos (twoPiF * p);
        return x * (w * w * amount + 1.0f - amount);
    }
    case morphClip:
    case morphFold:
    case morphSaturate:
    case morphCrush:
    {
        if (width > 0.0f)
        {
            // Width drives the sides apart: amount 0.5 and width 1 give 0.6 on the first side and
            // 0.4 on the second, with offsets of +0.075 and -0.075.
            const float drive =
                clamp01 (second ? amount * (1.0f - 0.2f * width) : amount * (1.0f + 0.2f * width));
            const float o = (second ? -0.15f : 0.15f) * width * amount;
            // Subtracting the shaped offset removes the constant it would add, so an input of 0
            // still gives 0.
            return morphSample (type, drive, std::clamp (x + o, -1.0f, 1.0f)) - morphSample (type, drive, o);
        }
        return morphSample (type, amount, x);
    }
    case morphNoise:
    {
        if (!second)
        {
            // One-pole smoothing of random values. The right state draws only when there is width,
            // so the width also decides how many values are taken from the voice's generator.
            noiseLeft[s] += (voice.nextBipolar() - noiseLeft[s]) * 0.35f;
            if (width > 0.0f)
                noiseRight[s] += (voice.nextBipolar() - noiseRight[s]) * 0.35f;
        }
        float v = noiseLeft[s];
        if (second && width > 0.0f)
            v = noiseLeft[s] + (noiseRight[s] - noiseLeft[s]) * width;
        // The noise only ever attenuates: v = 0.2 at amount 1 gives g = 0.6 x 0.75 = 0.45, a gain
        // of 0.55.
        const float g = clamp01 ((0.5f * v + 0.5f) * amount * 0.75f);
        return (1.0f - g) * x;
    }
    case morphAm:
    case morphRing:
    {
        if (!second)
            modPhase[s] = fractionalPart (modPhase[s] + rate);
        // At width 1 the second side reads the modulator a quarter cycle ahead, without moving the
        // stored phase.
        const float phi = second && width > 0.0f ? fractionalPart (modPhase[s] + 0.25f * width) : modPhase[s];
        float m = std::sin (twoPiF * phi);
        if (type == morphAm)
            m = 0.5f * m + 0.5f;
        return x + (m * x - x) * amount;
    }
    default:
        return x;
    }
}

// One read of a slot at its current phase, leaving the two sides in lastLeft and lastRight and
// returning their mono value. It does not advance the phase; its callers do.
template <int type>
float WavetableOscillator::oscillatorSample (int s, float position, float amount, float rate, float width,
                                             VoiceRandom& voice) noexcept
{
    const float p = (float)phase[s];
    float q = morphPhase (type, amount, p);
    // Self-feedback from the mean of the last two outputs, which cancels a sample-to-sample
    // alternation. Outputs of 0.2 and 0.4 at amount 1 shift the phase by 0.3 x 0.3 = 0.09 cycles.
    if (type == morphFm && amount > 0.0f)
        q = fractionalPart (q + (slotState[s].lastOut + slotState[s].previousOut) * 0.5f * amount * 0.3f);

    if (table == nullptr)
    {
        // Without a table the history is cleared too, so feedback starts from silence once there
        // is one.
        lastLeft = lastRight = 0.0f;
        slotState[s].lastOut = slotState[s].previousOut = 0.0f;
        return 0.0f;
    }

    const float lastFrame = (float)(table->frames - 1);
    // With 5 frames, position 0.5 and a slot offset of 0.1, this is 4 x 0.5 + 4 x 0.1 = 2.4; the
    // clamp keeps offset slots inside the table.
    const float framePos = std::clamp (lastFrame * position + lastFrame * slotState[s].positionOffset, 0.0f, lastFrame);
    // A jump of more than one frame would click, so the old position is kept and faded out. A
    // negative lastFramePos means there is no earlier read to fade from.
    if (slotState[s].lastFramePos >= 0.0f && std::abs (framePos - slotState[s].lastFramePos) > 1.0f)
    {
        fromFramePos[s] = slotState[s].lastFramePos;
        slotState[s].frameFade = 1.0f;
    }
    slotState[s].lastFramePos = framePos;

    float v = readHarmonicFrame<type> (s, framePos, q, amount);
    // At a fade of 1 only the old frame is heard, at 0 only the new one. Both are read at the same
    // phase.
    if (slotState[s].frameFade > 0.0f)
        v = v + (readHarmonicFrame<type> (s, fromFramePos[s], q, amount) - v) * slotState[s].frameFade;

    const float left = applySampleMorph<type> (s, amount, v, false, p, rate, width, voice);
    float right = left, result = left;
    if (width > 0.0f)
    {
        right = applySampleMorph<type> (s, amount, v, true, p, rate, width, voice);
        result = (left + right) * 0.5f;
    }

    lastLeft = left;
    lastRight = right;
    slotState[s].previousOut = slotState[s].lastOut;
    slotState[s].lastOut = result;
    return result;
}

// Averages several reads spread across one sample's phase travel, or makes a single read when
// fewer than two are asked for.
template <int type>
float WavetableOscillator::renderOscillatorSlot (int s, float position, float amount, int subSamples, float rate,
                                                 float width, VoiceRandom& voice) noexcept
{
    float result;
    if (subSamples < 2)
        result = oscillatorSample<type> (s, position, amount, rate, width, voice);
    else
    {
        const double p = phase[s];
        const double step = (double)slotState[s].increment / (double)subSamples;
        float sum = 0.0f, sumLeft = 0.0f, sumRight = 0.0f;
        for (int i = 0; i < subSamples; ++i)
        {
            // Steps through the sample from its start phase: increment 0.02 with 4 sub-samples
            // reads at offsets 0, 0.005, 0.01 and 0.015.
            phase[s] = wrapPhase (p + (double)i * step);
            sum += oscillatorSample<type> (s, position, amount, rate, width, voice);
            sumLeft += lastLeft;
            sumRight += lastRight;
        }
        // The caller advances the phase by the whole step, so the sub-sample travel must not
        // remain in it.
        phase[s] = p;

        const float scale = 1.0f / (float)subSamples;
        lastLeft = sumLeft * scale;
        lastRight = sumRight * scale;
        slotState[s].previousOut = slotState[s].lastOut;
        result = sum * scale;
        slotState[s].lastOut = result;
    }

    // Stepped once per sample, not per sub-sample, so the fade's length does not depend on the
    // sub-sample count.
    if (slotState[s].frameFade > 0.0f)
        slotState[s].frameFade = std::max (0.0f, slotState[s].frameFade - frameFadeStep);
    return result;
}

void WavetableOscillator::renderStretch (const OscillatorRenderInputs& in, int begin, int end,
                                         OscillatorRenderOutputs& out, VoiceRandom& voice) noexcept
{
    // Choosing the type once per stretch lets the per-sample functions settle their type tests at
    // compile time.
    switch (in.morphType)
    {
    case morphSync:
        return renderStretchOf<morphSync> (in, begin, end, out, voice);
    case morphBendUp:
        return renderStretchOf<morphBendUp> (in, begin, end, out, voice);
    case morphBendDown:
        return renderStretchOf<morphBendDown> (in, begin, end, out, voice);
    case morphBendBoth:
        return renderStretchOf<morphBendBoth> (in, begin, end, out, voice);
    case morphPwm:
        return renderStretchOf<morphPwm> (in, begin, end, out, voice);
    case morphAsymUp:
        return renderStretchOf<morphAsymUp> (in, begin, end, out, voice);
    case morphAsymDown:
        return renderStretchOf<morphAsymDown> (in, begin, end, out, voice);
    case morphFlip:
        return renderStretchOf<morphFlip> (in, begin, end, out, voice);
    case morphMirror:
        return renderStretchOf<morphMirror> (in, begin, end, out, voice);
    case morphFormant:
        return renderStretchOf<morphFormant> (in, begin, end, out, voice);
    case morphClip:
        return renderStretchOf<morphClip> (in, begin, end, out, voice);
    case morphFold:
        return renderStretchOf<morphFold> (in, begin, end, out, voice);
    case morphSaturate:
        return renderStretchOf<morphSaturate> (in, begin, end, out, voice);
    case morphCrush:
        return renderStretchOf<morphCrush> (in, begin, end, out, voice);
    case morphFm:
        return renderStretchOf<morphFm> (in, begin, end, out, voice);
    case morphAm:
        return renderStretchOf<morphAm> (in, begin, end, out, voice);
    case morphRing:
        return renderStretchOf<morphRing> (in, begin, end, out, voice);
    case morphNoise:
        return renderStretchOf<morphNoise> (in, begin, end, out, voice);
    case morphHarmonics:
        return renderStretchOf<morphHarmonics> (in, begin, end, out, voice);
    default: // out of range: no morph, as every per-sample function reads it
        return renderStretchOf<-1> (in, begin, end, out, voice);
    }
}

// The start-phase ramp's shift of every active slot at sample n, and the sample's pitch factor in
// their increments.
VANTOREL_ALWAYS_INLINE void WavetableOscillator::rampAndPitchSample (const OscillatorRenderInputs& in, int n) noexcept
{
    // Start-phase ramp: a change of the start phase shifts every active slot.
    const float rampValue = phaseRamp.next();
    if (std::abs (rampValue - lastRampValue) > 1.0e-9f)
    {
        // Only the ramp's difference is added, so each slot keeps the distance it has already run.
        const double shift = (double)rampValue - (double)lastRampValue;
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];
            phase[k] = wrapPhase (phase[k] + shift);
        }
    }
    lastRampValue = rampValue;

    if (in.pitchFactor != nullptr)
    {
        const float f = in.pitchFactor[n];
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];
            // Built from the base increment each time; scaling the current one would compound the
            // factors from sample to sample.
            slotState[k].increment = f * slotState[k].baseIncrement;
        }
    }
}

// Oscillator 1's record of the layers that wrapped at sample n; oscillator 2's restart of the
// layers whose oscillator-1 slots wrapped.
VANTOREL_ALWAYS_INLINE void WavetableOscillator::syncSample (const OscillatorRenderInputs& in, int n,
                                                            std::uint8_t wrapped, const float* wrapFraction,
                                                            float glide) noexcept
{
    if (in.recordSync != nullptr)
    {
        auto& record = in.recordSync[n];
        // Written for samples without a wrap as well, which clears what an earlier stretch left.
        // Fractions are written only for flagged layers, so a reader must test the bit first.
        record.groups = wrapped;
        for (int layer = 0; layer < maxUnisonLayers; ++layer)
            if ((wrapped & (1u << layer)) != 0)
                record.fraction[layer] = wrapFraction[layer];
    }

    // Hard sync: oscillator 2 restarts the layers whose oscillator-1 slots wrapped.
    if (in.applySync != nullptr && in.applySync[n].groups != 0)
    {
        const auto& record = in.applySync[n];
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];
            const int layer = k / maxUnisonVoices;
            // The layer restarts as far into its cycle as it would have run since the wrap:
            // increment 0.02, fraction 0.5 and glide 1 give phase 0.01. This replaces the phase
            // already advanced for this sample, so it has to come after the slot loop.
            if ((record.groups & (1u << layer)) != 0)
                phase[k] = wrapPhase ((double)(slotState[k].increment * record.fraction[layer] * glide));
        }
    }
}

// The per-sample loop for one morph type. Level, position, morph and glide are read from the input
// rows at n, the same index the output is written to.
template <int type>
void WavetableOscillator::renderStretchOf (const OscillatorRenderInputs& in, int begin, int end,
                                           OscillatorRenderOutputs& out, VoiceRandom& voice) noexcept
{
    const bool amplitudeMorph = morphTypeIsAmplitudeMorph (type);
    const bool singleSlot = activeCount == 1;
    constexpr bool known = type >= 0 && type < numOscillatorMorphTypes;
    // An unknown type still needs a valid index for the constant table, hence entry 0, whose value
    // is then not used.
    const float sharpness = known ? morphSharpness[known ? type : 0] : 0.0f;

    for (int n = begin; n < end; ++n)
    {
        rampAndPitchSample (in, n);
        const float x = in.level[n];

        // Cross-modulation from the other oscillator's previous mono output.
        float t = 0.0f, src = 0.0f;
        bool phaseMod = false, ampMod = false;
        if (in.xmodFrom != nullptr && in.xmodDepth != nullptr && in.xmodDepth[n] > 0.0f)
        {
            t = in.xmodDepth[n];
            src = std::clamp (in.xmodFrom->previousOutput, -1.0f, 1.0f);
            ampMod = in.amplitudeXmod;
            phaseMod = !ampMod;
        }

        // Slot parameters, and enough sub-samples for a sharp morph at this rate.
        const float position = in.position[n];
        const float amount = in.morphAmount[n];
        const float rateStep = in.morphRateStep[n];
        const float width = in.morphWidth[n];
        int subSamples = 1;
        if (amount > 0.0f && in.subSampleLimit >= 2)
        {
            // Slot 0's increment decides for all slots. Amount 0.5, sharpness 1, increment 0.01
            // and no rate step give (60 + 8) x 0.01 x 2 = 1.36, so two sub-samples.
            const float a = ((amount * sharpness * 120.0f + 8.0f) * slotState[0].increment + rateStep) * 2.0f;
            while ((float)subSamples < a && subSamples < in.subSampleLimit)
                subSamples *= 2;
        }
        // The modulator phase moves once per sub-sample, so the step is divided to add up to
        // rateStep over the sample.
        const float slotRate = rateStep / (float)subSamples;

        const float g = norm * in.polarity;
        // The mono sum leaves out the level row and the pan gains, so turning this oscillator down
        // does not weaken the cross-modulation it feeds.
        float mono = 0.0f, left = 0.0f, right = 0.0f;
        const float glide = in.glide[n];

        std::uint8_t wrapped = 0;
        // Left unset on purpose: an entry has meaning only once its layer's bit is set in wrapped.
        float wrapFraction[maxUnisonLayers];

        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];

            // Keep the phase; phase modulation reads at a shifted phase.
            const double kept = phase[k];
            // A depth of 1 with a source at full scale moves the read by half a cycle.
            if (phaseMod)
                phase[k] = wrapPhase (kept + (double)(t * 0.5f * src));

            // The slot's sample.
            float m = 0.0f, l = 0.0f, r = 0.0f;
            // A skipped oscillator makes no reads, yet its phases still advance and its wraps are
            // still recorded, so sync and a later return stay in step.
            if (!in.skipped)
            {
                m = renderOscillatorSlot<type> (k, position, amount, subSamples, slotRate, width, voice);
                // The sides differ only for amplitude morphs with width; otherwise both take the
                // mono value.
                if (width > 0.0f && amplitudeMorph)
                {
                    l = lastLeft;
                    r = lastRight;
                }
                else
                    l = r = m;
            }

            // Back to the kept phase: the shift only moved the read.
            phase[k] = kept;

            // A "Rise" slot is silent until its first wrap.
            if (slotState[k].riseFlag != 0 && riseHolds (k, (float)phase[k], m))
                m = l = r = 0.0f;

            // Start de-click.
            if (slotState[k].riseFlag == 0 && slotState[k].declickOffset != 0.0f)
            {
                // The same offset goes to the mono value and both sides, so it does not pull the
                // stereo image.
                const float add = declickStep (k, in);
                m += add;
                l += add;
                r += add;
            }

            // Amplitude cross-modulation.
            if (ampMod)
            {
                // Moves from the plain signal at t = 0 to a full product with the source at t = 1.
                // At t = 0.5 a source of -1 gives 0 and a source of 1 gives 1.
                const float a = src * t + 1.0f - t;
                m *= a;
                l *= a;
                r *= a;
            }

            // Unison sum.
            mono += g * m;
            if (singleSlot)
            {
                // A lone slot goes to both sides without the pan gains.
                left += g * x * l;
                right += g * x * r;
            }
            else
            {
                left += g * x * l * gainLeft[k];
                right += g * x * r * gainRight[k];
            }

            // Phase advance; oscillator 1 records its wraps per unison layer.
            const double stepSize = (double)(glide * slotState[k].increment);
            double next = phase[k] + stepSize;
            if (next >= 1.0)
            {
                // floor rather than subtracting 1, as a large step can pass more than one cycle.
                next -= std::floor (next);
                if (in.recordSync != nullptr)
                {
                    const int layer = k / maxUnisonVoices;
                    if ((wrapped & (1u << layer)) == 0)
                    {
                        wrapped |= (std::uint8_t) (1u << layer);
                        wrapFraction[layer] = 0.0f;
                    }
                    // The share of the step that lies after the wrap: phase 0.99 plus a step of
                    // 0.04 leaves 0.03, so 0.75. When several slots of a layer wrap in one sample,
                    // the last one in the active order sets the value.
                    wrapFraction[layer] = std::clamp ((float)(next / stepSize), 0.0f, 1.0f);
                }
            }
            phase[k] = next;
        }

        syncSample (in, n, wrapped, wrapFraction, glide);

        // The mono sum feeds the other oscillator's cross-modulation next sample.
        previousOutput = mono;
        out.left[n] = left;
        out.right[n] = right;
    }
}
} // namespace vantorel
