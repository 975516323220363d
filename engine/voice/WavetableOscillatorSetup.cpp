/*
 * Turns unison settings, pitch and start phase into the per-slot numbers the render code reads.
 * configureUnison lays out the slots and stores a pitch ratio and two gains for each;
 * setIncrements walks that active list and turns the ratios into phase steps. A new slot starts
 * from startPhase, so setStartPhase with isStart set has to run before configureUnison. A new
 * layout or a changed step clears keptKey.valid.
 */
#include "engine/voice/WavetableOscillator.h"

#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The oscillator's set-up between blocks: the unison layout and its gains, the phase
// increments and start phases, the mip and frame state a block begins with. The render paths
// are in WavetableOscillator.cpp.

namespace vantorel
{
namespace
{
inline bool differs (float a, float b) noexcept
{
    // The tolerance is relative: near 1.0, a gap up to about 1.2e-7 counts as equal. The negated
    // test makes a NaN count as different.
    const float d = std::abs (a - b);
    return !(d <= 1.1920929e-07f * std::max (std::abs (a), std::abs (b)) || d < 1.17549435e-38f);
}
} // namespace

void spreadGains (float x, float& left, float& right) noexcept
{
    if (x == 0.0f)
    {
        left = right = 1.0f;
        return;
    }
    // Maps -1..1 to a quarter turn, which keeps the sum of the squared gains at 2. At x = -1 the
    // gains are about 1.414 and 0; the centre returns early so that it is exactly 1 and 1.
    const float theta = (std::clamp (x, -1.0f, 1.0f) + 1.0f) * 0.78539816339744831f;
    left = 1.41421356237f * std::cos (theta);
    right = 1.41421356237f * std::sin (theta);
}

WavetableOscillator::WavetableOscillator() noexcept
{
    activeSlots[0] = 0;
    slotState[0].ratio = 1.0f;
    gainLeft[0] = gainRight[0] = 1.0f;
    resetReadState();
}

void WavetableOscillator::resetReadState() noexcept
{
    for (int s = 0; s < numUnisonSlots; ++s)
    {
        slotState[s].lastFramePos = -1.0f;
        fromFramePos[s] = 0.0f;
        slotState[s].frameFade = 0.0f;
        slotState[s].lastOut = slotState[s].previousOut = 0.0f;
        noiseLeft[s] = noiseRight[s] = 0.0f;
        modPhase[s] = 0.0f;
        slotState[s].declickOffset = declickSlope[s] = heldValue[s] = 0.0f;
        slotState[s].riseFlag = 0;
        slotState[s].mip.increment = -1.0f;
    }
    keptKey.valid = false;
    lastLeft = lastRight = 0.0f;
    previousOutput = 0.0f;
}

void WavetableOscillator::configureUnison (const UnisonSettings& u, int previousVoices, int previousLayers,
                                           float oscFrequency, float sampleRate, VoiceRandom& shared,
                                           VoiceRandom& voice) noexcept
{
    const int layers = std::clamp (u.layers, 1, maxUnisonLayers);
    const int voices = std::clamp (u.voices, 1, maxUnisonVoices);
    const bool layered = layers >= 2;
    keptKey.valid = false; // the slots, their offsets and their frame state are laid out afresh
    const float detune = layered ? u.detuneCents : 0.0f;
    const float layerWidth = layered ? u.layerWidth : 0.0f;
    const int total = layers * voices;

    int count = 0;
    for (int g = 0; g < layers; ++g)
    {
        const float sg = layers < 2 ? 0.0f : 2.0f * (float)g / (float)(layers - 1) - 1.0f;
        const float layerRatio = sg == 0.0f ? 1.0f : std::exp2 (sg * detune / 1200.0f);
        float layerLeft, layerRight;
        spreadGains (sg * layerWidth, layerLeft, layerRight);

        for (int v = 0; v < voices; ++v)
        {
            // The index depends on layer and voice alone, not on the current counts, so a slot
            // that stays active keeps its phase and random draw when the layout changes.
            const int k = g * maxUnisonVoices + v;
            activeSlots[count++] = (std::uint8_t)k;

            // Going from 3 to 5 voices starts only v = 3 and 4 in each old layer. A previous count
            // of 0 restarts every slot.
            if (g >= previousLayers || v >= previousVoices)
            {
                slotRandom[k] = shared.nextBipolar();
                float start;
                bool rise = false;
                if (u.syncedStart || u.startMode == unisonStartReset)
                    start = (float)g / (float)layers;
                else if (u.startMode == unisonStartRise)
                {
                    start = 0.5f + 0.48f * shared.nextFloat();
                    rise = true;
                }
                else
                    start = shared.nextFloat();

                slotState[k].riseFlag = rise ? 1 : 0;
                // A rise slot ignores startPhase so that it begins late in the cycle, from 0.5 up,
                // and riseHolds keeps it silent only until the wrap.
                const float base = rise ? 0.0f : startPhase;
                phase[k] = wrapPhase ((double)base + (double)start);
                lastPhase[k] = (float)phase[k];
                slotState[k].declickOffset = declickSlope[k] = heldValue[k] = 0.0f;

                if (u.jitter > 0.0f)
                {
                    phase[k] = wrapPhase (phase[k] + (double)((voice.nextFloat() - 0.5f) * u.jitter));
                    slotState[k].positionOffset = (2.0f * voice.nextFloat() - 1.0f) * u.jitter;
                }
                else
                    slotState[k].positionOffset = 0.0f;
            }

            const float x = voices == 1 ? 0.0f : 2.0f * (float)v / (float)(voices - 1) - 1.0f;
            float curved = x;
            // Bends the detune only; panning below still uses x. With five voices the top setting
            // turns -1, -0.5, 0, 0.5, 1 into -0.35, -0.5, 0, 0.5, 0.35, while the middle one takes
            // 0.5 to about 0.34 and 1 to 1.35.
            if (u.curve > 0.66f)
                curved = (v % 2 == 0) ? 0.35f * x : x;
            else if (u.curve > 0.33f)
                curved = 1.35f * x * std::abs (x);

            float randomFactor = 1.0f;
            if (u.randomPitch > 0.0f && total > 1)
            {
                // The limit is applied in hertz, then turned back into a ratio: at 2000 Hz and 48
                // kHz, a target of 32000 Hz is cut to 21600, a factor of 10.8. Spread and layer
                // detune multiply in afterwards, outside this limit.
                const float f = std::max (oscFrequency, 0.1f);
                float target = f * std::exp2 (4.0f * u.randomPitch * slotRandom[k]);
                target = std::clamp (target, 0.1f, std::max (0.1f, 0.45f * sampleRate));
                randomFactor = target / f;
            }

            slotState[k].ratio = std::exp2 (curved * u.spreadCents / 1200.0f) * randomFactor * layerRatio;

            float unisonLeft = 1.0f, unisonRight = 1.0f;
            if (voices > 1)
                spreadGains (u.width * x, unisonLeft, unisonRight);
            gainLeft[k] = unisonLeft * layerLeft;
            gainRight[k] = unisonRight * layerRight;
        }
    }

    activeCount = count;
    unisonCount = voices;
    layerCount = layers;
    norm = 1.0f / std::sqrt ((float)std::max (1, total));
}

void WavetableOscillator::setIncrements (float factor, float oscFrequency, float sampleRate,
                                         float pitchEnvelopeFactor) noexcept
{
    const float perSample = factor * oscFrequency / sampleRate;
    bool moved = false;
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        slotState[k].baseIncrement = perSample * slotState[k].ratio;
        const float increment = slotState[k].baseIncrement * pitchEnvelopeFactor;
        // Compares bits, so even the smallest change counts. The store below must follow the
        // comparison, or no change would ever be seen.
        moved = moved || std::memcmp (&increment, &slotState[k].increment, sizeof (float)) != 0;
        slotState[k].increment = increment;
    }
    // A new increment may choose another mip level.
    keptKey.valid = keptKey.valid && !moved;
}

void WavetableOscillator::setStartPhase (float phi, bool isStart, float sampleRate) noexcept
{
    auto& r = phaseRamp;
    if (isStart)
    {
        r.rampLength = (int)std::floor (0.005f * sampleRate);
        r.current = r.target = phi;
        r.stepsLeft = 0;
        startPhase = phi;
        lastRampValue = phi;
        return;
    }

    if (differs (phi, r.target))
    {
        r.target = phi;
        if (r.rampLength > 0)
        {
            r.stepsLeft = r.rampLength;
            // Starts from the current value, not the old target, so a change in mid-ramp continues
            // without a jump. The ramp lasts about 5 ms, 220 steps at 44.1 kHz.
            r.step = (phi - r.current) / (float)r.rampLength;
        }
        else
            r.current = phi;
    }
}
} // namespace vantorel
