#pragma once

#include "engine/core/FxCatalogue.h"
#include "engine/core/Saturate.h"
#include "engine/voice/AlwaysInline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

// The effects that run inside every voice, one instance per note: the per-block coefficients
// of a slot, its running state and the per-sample kernels. Coefficients are rebuilt once per
// block from the slot's modulated parameters, so the sample loop only does arithmetic (plus the
// few transcendentals the effects themselves need: RING's sine, the feedback tanh, RUIN's fold,
// DRIFT's tone corner). Nothing here allocates; the delay lines of STRING and DRIFT belong to
// the processor and are lent to the state.

namespace vantorel
{
// The per-block coefficients of one slot. A type without rules keeps these defaults, and
// mix 0 passes the input through.
struct NoteFxCoefficients
{
    int type = fxEmpty;
    float mix = 0.0f;
    int curve = 0; // DRIVE curve, RUIN mode
    float gain = 0.0f;
    float bias = 0.0f;
    float preHighPass = 0.0f;
    float tone = 1.0f;
    float stereo = 0.0f;
    float outputGain = 1.0f;
    int bits = 16;
    int holdSamples = 1;
    float tilt = 0.0f;
    float rate = 0.0f;   // RING: cycles per sample; SHIFT: Hz
    float shape = 0.0f;  // RING, SUB
    float spread = 0.0f; // RING: cycles; SHIFT: radians
    float feedback = 0.0f;
    float stepCos = 1.0f, stepSin = 0.0f;
    float spreadCos = 1.0f, spreadSin = 0.0f;
    float bandF[3]{};
    float bandGain[3]{};
    float damping = 1.0f;
    float stringDelay = 0.0f;
    float stringDamp = 1.0f;
    float exciteLevel = 0.0f;
    int burstSamples = 0;
    float trackF = 0.0f;
    float oct1Level = 0.0f, oct2Level = 0.0f;
    float oct1Smooth = 1.0f, oct2Smooth = 1.0f;
    float levelTrack = 0.0f;
    float followCoef = 0.0f;
    float attackAmount = 0.0f, sustainAmount = 0.0f;
    float fastCoef = 0.0f, slowCoef = 0.0f, releaseCoef = 0.0f, holdCoef = 0.0f;
    float baseDelay = 0.0f, delaySwing = 0.0f;
    float driftTone = 0.0f;
    float driftWidth = 0.0f;
    float toneHz = 0.0f;
    int segmentSamples = 1;
    float sampleRate = 48000.0f;
};

// The running state of one slot; index [c] is the channel. The member initialisers are the
// reset values. A reset keeps rng, line and lineLength.
struct NoteFxState
{
    static constexpr std::uint32_t initialSeed = 0x2545F491u;

    float lowCut[2]{};
    float dcOut[2]{}, dcIn[2]{};
    float smooth[2]{};
    float fb[2]{};
    float held[2]{};
    float allpassDelay[2]{};
    int holdCounter = 0;
    float phase = 0.0f;
    float oscCos = 0.0f, oscSin = 1.0f;
    // Four sections per channel, each {in[n-1], in[n-2], out[n-1], out[n-2]}.
    float allpassB[2][4][4]{};
    float allpassA[2][4][4]{};
    float bandLow[2][3]{}, bandBand[2][3]{};
    float* line = nullptr; // two channels of lineLength floats, or null
    int lineLength = 0;
    int writeIndex = 0;
    int sampleCount = 0;
    float loop[2]{}, loopDcIn[2]{}, loopDcOut[2]{};
    float stringPeak = 0.0f;
    float subLow[2]{}, subBand[2]{};
    std::uint8_t schmitt[2]{};
    float square1[2]{1.0f, 1.0f}, square2[2]{1.0f, 1.0f};
    float smooth1[2]{}, smooth2[2]{};
    float inputEnvelope[2]{}, subEnvelope[2]{};
    float fast = 0.0f, slow = 0.0f, hold = 0.0f;
    float punchGain = 1.0f;
    std::uint32_t rng = initialSeed;
    float driftNow[2]{}, driftTarget[2]{}, driftStep[2]{};
    int segmentLeft = 0;

    bool hasLine() const noexcept { return line != nullptr && lineLength >= minimumLineLength; }

    // Shorter lines cannot hold the smallest read distance plus the interpolation guard.
    static constexpr int minimumLineLength = 4;
};

struct NoteFxSlot
{
    // Writes the reset values, keeps rng, line and lineLength, and clears the line.
    static void reset (NoteFxState& state) noexcept;
};

// The slot parameters of one type in its suffix order, each already base plus modulation and
// clamped to 0..1.
struct NoteFxParams
{
    float p[maxFxTypeParams]{};
};

// Slot parameters follow each other in the modulation destinations from here, 159 per slot.
constexpr int firstFxSlotDestination = 327;

// A slot parameter's modulation destination; the destination id is the parameter id.
inline int noteFxParamDestination (int slot, int type, int index) noexcept
{
    return firstFxSlotDestination + slot * fxParamsPerSlot + fxParamOffset (type) + index;
}

// Fills the parameters of `type` in `slot`. slotTable is the slot's bound-pointer block starting
// at its first type parameter (null entries allowed, read as 0 by `read`);
// read (int destination, const std::atomic<float>* parameter) -> float gives base plus the
// voice's block-rate modulation. Runs once per block and slot, so a lambda costs nothing.
template <typename Read>
NoteFxParams readNoteFxParams (const std::atomic<float>* const* slotTable, int slot, int type,
                               Read&& read) noexcept
{
    NoteFxParams params;
    const int count = fxParamCount (type);
    const int offset = fxParamOffset (type);
    for (int k = 0; k < count; ++k)
    {
        const auto* parameter = slotTable != nullptr ? slotTable[offset + k] : nullptr;
        const float v = read (firstFxSlotDestination + slot * fxParamsPerSlot + offset + k, parameter);
        params.p[k] = v > 0.0f ? std::min (v, 1.0f) : 0.0f; // NaN reads as 0
    }
    return params;
}

// The type's coefficient rules; noteHz is the note's current frequency (at least 1).
NoteFxCoefficients computeNoteFxCoefficients (int type, const NoteFxParams& params, float noteHz,
                                              double sampleRate) noexcept;

// Floats of one slot line (per channel): 50 ms plus 8 samples. A voice needs 4 x this.
int noteFxLineLength (double sampleRate) noexcept;

// Lends a voice's span of 4 x lineLength floats to its six slot states: slot 0 the start,
// slot 1 the point 2 x lineLength in, the other four none. Every state is reset.
void attachNoteFxLines (NoteFxState* states, int numStates, float* span, int lineLength) noexcept;

// Largest magnitude among the resonator states, the STRING peak and the feedback values.
float noteFxRinging (const NoteFxState& state) noexcept;
constexpr float noteFxRingingThreshold = 1.0e-5f;

extern const float stringTuneRatios[5];
struct NoteVowelFormant
{
    float hz[3];
    float gain[3];
};
extern const NoteVowelFormant noteVowelFormants[5];

//==============================================================================
// Kernels.

inline float toneCoefficient (float x) noexcept
{
    const float c = x > 0.0f ? std::min (x, 1.0f) : 0.0f;
    return std::clamp (c * c, 0.004f, 1.0f);
}

inline float quantiseToBits (float x, int bits) noexcept
{
    const float b = (float)(1 << (std::clamp (bits, 1, 24) - 1));
    return std::round (b * std::clamp (x, -1.0f, 1.0f)) / b;
}

inline float ruinShape (int mode, float v) noexcept
{
    if (mode == 1)
        return std::clamp (v, -0.7f, 1.0f);
    if (mode == 2)
        return std::clamp (2.0f * std::abs (v) - 1.0f, -1.0f, 1.0f);
    return std::sin (v * 1.57079633f);
}

// Linear read `delay` samples behind writeIndex; delay is at most length - 1.
VANTOREL_ALWAYS_INLINE float readInterpolated (const float* line, int length, int writeIndex,
                                               float delay) noexcept
{
    float c = (float)writeIndex - delay;
    while (c < 0.0f)
        c += (float)length;
    int i = (int)c;
    const float frac = c - (float)i;
    i %= length;
    const int j = i + 1 < length ? i + 1 : 0;
    return line[i] + (line[j] - line[i]) * frac;
}

// One step of a quadrature oscillator by rotation, kept at unit length.
VANTOREL_ALWAYS_INLINE void rotateQuadrature (float& c, float& s, float cosStep, float sinStep) noexcept
{
    float e = s * cosStep - c * sinStep;
    float f = c * cosStep + s * sinStep;
    const float n = std::sqrt (e * e + f * f);
    if (n > 1.0e-6f)
    {
        e /= n;
        f /= n;
    }
    c = f;
    s = e;
}

namespace notefxdetail
{
constexpr float allpassCoefficientsA[4] = {0.40219212f, 0.85617107f, 0.97229093f, 0.99528849f};
constexpr float allpassCoefficientsB[4] = {0.69238782f, 0.93606544f, 0.98822951f, 0.99874884f};

VANTOREL_ALWAYS_INLINE float allpassSection (float* s, float a, float in) noexcept
{
    const float out = (in + s[3]) * a - s[1];
    s[1] = s[0];
    s[0] = in;
    s[3] = s[2];
    s[2] = out;
    return out;
}

VANTOREL_ALWAYS_INLINE float dcBlock (float x, float& in, float& out, float pole) noexcept
{
    const float z = x - in + out * pole;
    out = z;
    in = x;
    return z;
}

VANTOREL_ALWAYS_INLINE float mixWith (float mix, float dry, float wet) noexcept
{
    return (1.0f - mix) * dry + mix * wet;
}
} // namespace notefxdetail

// Single-sideband core: two allpass chains whose outputs are 90 degrees apart, one on the input
// and one on the input a sample earlier, combined with the oscillator pair.
VANTOREL_ALWAYS_INLINE float hilbertShift (NoteFxState& st, int c, float x, float cosValue,
                                           float sinValue) noexcept
{
    float a = x;
    float b = st.allpassDelay[c];
    for (int j = 0; j < 4; ++j)
    {
        a = notefxdetail::allpassSection (st.allpassA[c][j], notefxdetail::allpassCoefficientsA[j], a);
        b = notefxdetail::allpassSection (st.allpassB[c][j], notefxdetail::allpassCoefficientsB[j], b);
    }
    st.allpassDelay[c] = x;
    return b * sinValue - a * cosValue;
}

// Three state-variable resonators on the same input (RESON, VOWEL).
VANTOREL_ALWAYS_INLINE float resonatorBank (float* low, float* band, const float* bandF,
                                            const float* bandGain, float damping, float x) noexcept
{
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        low[j] += bandF[j] * band[j];
        band[j] += bandF[j] * (x - low[j] - damping * band[j]);
        sum += band[j] * bandGain[j];
    }
    return std::tanh (sum * (1.0f / 3.0f));
}

//==============================================================================
// One sample of one channel (0 left, 1 right).
VANTOREL_ALWAYS_INLINE float processNoteFx (const NoteFxCoefficients& k, NoteFxState& st, int c,
                                            float x) noexcept
{
    using namespace notefxdetail;

    switch (k.type)
    {
    case fxDrive:
    {
        float y = x;
        if (k.preHighPass > 0.0f)
        {
            st.lowCut[c] += (x - st.lowCut[c]) * k.preHighPass;
            y = x - st.lowCut[c];
        }
        const float g = c == 0 ? k.gain : (1.0f - k.stereo * 0.5f) * (k.gain - 1.0f) + 1.0f;
        float s = saturate (k.curve, g, k.bias + y);
        if (k.bias != 0.0f)
            s = dcBlock (s, st.dcIn[c], st.dcOut[c], 0.9995f);
        s *= k.outputGain;
        st.smooth[c] += (s - st.smooth[c]) * k.tone;
        return mixWith (k.mix, x, k.tone >= 1.0f ? s : st.smooth[c]);
    }

    case fxCrush:
        if (st.holdCounter < 1)
            st.held[c] = quantiseToBits (x, k.bits);
        st.smooth[c] += (st.held[c] - st.smooth[c]) * k.tone;
        return mixWith (k.mix, x, st.smooth[c]);

    case fxRuin:
    {
        const float u = ruinShape (k.curve, x * k.gain + k.bias);
        const float z = dcBlock (u, st.dcIn[c], st.dcOut[c], 0.9995f);
        st.smooth[c] += (z - st.smooth[c]) * 0.35f;
        return mixWith (k.mix, x, st.smooth[c] + (z - st.smooth[c]) * 2.0f * k.tilt);
    }

    case fxRing:
    {
        float ph = st.phase + (c == 1 ? k.spread : 0.0f);
        ph -= std::floor (ph);
        const float s = std::sin (6.28318531f * ph);
        const float w = s + ((s >= 0.0f ? 1.0f : -1.0f) - s) * k.shape;
        const float y = w * (x + k.feedback * st.fb[c]);
        st.fb[c] = std::tanh (y);
        return mixWith (k.mix, x, y);
    }

    case fxReson:
    case fxVowel:
        return mixWith (k.mix, x,
                        resonatorBank (st.bandLow[c], st.bandBand[c], k.bandF, k.bandGain, k.damping, x));

    case fxShift:
    {
        const float u = x + k.feedback * st.fb[c];
        float cs = st.oscCos, sn = st.oscSin;
        if (c == 1 && k.spread > 0.0f)
        {
            const float rc = cs * k.spreadCos + sn * k.spreadSin;
            sn = sn * k.spreadCos - cs * k.spreadSin;
            cs = rc;
        }
        const float y = hilbertShift (st, c, u, cs, sn);
        st.fb[c] = std::tanh (y);
        return mixWith (k.mix, x, y);
    }

    case fxString:
    {
        if (!st.hasLine())
            return x;
        float* line = st.line + c * st.lineLength;
        const float d = std::min ((float)(st.lineLength - 3), k.stringDelay);
        const float h = readInterpolated (line, st.lineLength, st.writeIndex, d);
        st.loop[c] += (h - st.loop[c]) * k.stringDamp;
        const float z = dcBlock (st.loop[c], st.loopDcIn[c], st.loopDcOut[c], 0.995f);
        const float e = st.sampleCount < k.burstSamples ? 1.0f : k.exciteLevel;
        line[st.writeIndex] = std::clamp (z * k.feedback + e * x, -4.0f, 4.0f);
        st.stringPeak = std::max (st.stringPeak * 0.9999f, std::abs (h));
        return mixWith (k.mix, x, h);
    }

    case fxSub:
    {
        st.subLow[c] += k.trackF * st.subBand[c];
        st.subBand[c] += k.trackF * (x - st.subLow[c] - 1.4f * st.subBand[c]);
        const float low = st.subLow[c];
        st.subEnvelope[c] += (std::abs (low) - st.subEnvelope[c]) * k.followCoef;
        const float threshold = st.subEnvelope[c] * 0.1f + 1.0e-5f;
        if (st.schmitt[c] == 0)
        {
            if (low > threshold)
            {
                st.schmitt[c] = 1;
                st.square1[c] = -st.square1[c];
                if (st.square1[c] > 0.0f)
                    st.square2[c] = -st.square2[c];
            }
        }
        else if (low < -threshold)
        {
            st.schmitt[c] = 0;
        }
        st.smooth1[c] += (st.square1[c] - st.smooth1[c]) * k.oct1Smooth;
        st.smooth2[c] += (st.square2[c] - st.smooth2[c]) * k.oct2Smooth;
        const float d1 = st.square1[c] + (st.smooth1[c] - st.square1[c]) * k.shape;
        const float d2 = st.square2[c] + (st.smooth2[c] - st.square2[c]) * k.shape;
        st.inputEnvelope[c] += (std::abs (x) - st.inputEnvelope[c]) * k.followCoef;
        const float level = (st.inputEnvelope[c] * 1.4f - 0.5f) * k.levelTrack + 0.5f;
        return x + (d1 * k.oct1Level + d2 * k.oct2Level) * level * k.mix;
    }

    case fxPunch:
    {
        if (c == 0)
        {
            const float a = std::abs (x);
            st.fast += (a - st.fast) * (a > st.fast ? k.fastCoef : k.releaseCoef);
            st.slow += (a - st.slow) * (a > st.slow ? k.slowCoef : k.releaseCoef);
            st.hold = std::max (st.hold + (st.slow - st.hold) * k.holdCoef, a);
            const float t = std::max (st.fast - st.slow, 0.0f) / (st.fast + 1.0e-6f);
            const float g = (1.0f - t) * st.slow / (st.hold + 1.0e-6f) * k.sustainAmount +
                            t * k.attackAmount * 3.0f + 1.0f;
            st.punchGain += (std::clamp (g, 0.25118864f, 3.98107171f) - st.punchGain) * 0.02f;
        }
        return (1.0f - k.mix) * x + k.mix * x * st.punchGain;
    }

    case fxDrift:
    {
        if (!st.hasLine())
            return x;
        float* line = st.line + c * st.lineLength;
        line[st.writeIndex] = x;
        const float drift =
            c == 0 ? st.driftNow[0] : st.driftNow[0] + (st.driftNow[1] - st.driftNow[0]) * k.driftWidth;
        float d = drift * k.delaySwing + k.baseDelay;
        d = d < 1.0f ? 1.0f : std::min ((float)(st.lineLength - 3), d);
        float h = readInterpolated (line, st.lineLength, st.writeIndex, d);
        if (k.driftTone > 0.0f)
        {
            const float a =
                std::exp (-6.28318531f * k.toneHz * std::exp2 (k.driftTone * drift) / k.sampleRate);
            st.smooth[c] += (1.0f - a) * (h - st.smooth[c]);
            h += std::min (4.0f * k.driftTone, 1.0f) * (st.smooth[c] - h);
        }
        return mixWith (k.mix, x, h);
    }

    default:
        return x;
    }
}

// Once per sample, after both channels.
VANTOREL_ALWAYS_INLINE void advanceNoteFx (const NoteFxCoefficients& k, NoteFxState& st) noexcept
{
    switch (k.type)
    {
    case fxCrush:
        if (st.holdCounter <= 0)
            st.holdCounter = k.holdSamples;
        --st.holdCounter;
        break;

    case fxRing:
        st.phase += k.rate;
        st.phase -= std::floor (st.phase);
        break;

    case fxShift:
        if (k.rate != 0.0f)
            rotateQuadrature (st.oscCos, st.oscSin, k.stepCos, k.stepSin);
        break;

    case fxString:
        if (st.hasLine())
        {
            st.writeIndex = st.writeIndex + 1 < st.lineLength ? st.writeIndex + 1 : 0;
            if (st.sampleCount < (1 << 30))
                ++st.sampleCount;
        }
        break;

    case fxDrift:
        if (st.hasLine())
            st.writeIndex = st.writeIndex + 1 < st.lineLength ? st.writeIndex + 1 : 0;
        if (st.segmentLeft <= 0)
        {
            st.segmentLeft = k.segmentSamples;
            const float segment = (float)std::max (1, k.segmentSamples);
            for (int j = 0; j < 2; ++j)
            {
                std::uint32_t r = st.rng;
                r ^= r << 13;
                r ^= r >> 17;
                r ^= r << 5;
                st.rng = r;
                st.driftTarget[j] = (float)((double)(r >> 8) / 8388607.5 - 1.0);
                st.driftStep[j] = (st.driftTarget[j] - st.driftNow[j]) / segment;
            }
        }
        --st.segmentLeft;
        st.driftNow[0] += st.driftStep[0];
        st.driftNow[1] += st.driftStep[1];
        break;

    default:
        break;
    }
}
} // namespace vantorel
