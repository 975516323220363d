#pragma once

#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

// The effects that run inside every voice, one instance per note: the per-block coefficients
// of a slot, its running state and the per-sample kernels. Coefficients are rebuilt once per
// block from the slot's modulated parameters, so the sample loop only does arithmetic (plus the
// few transcendentals the effects themselves need: RING's sine, the feedback tanh, RUIN's fold,
// DRIFT's tone corner). The kernels are in NoteFxKernels.h; CRUSH, RUIN, RING, RESON (and
// VOWEL) and SHIFT share theirs with the rack. Nothing here allocates; the delay lines of
// STRING and DRIFT belong to the processor and are lent to the state.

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

// Floats of one slot line (per channel): 25 ms plus 8 samples, enough for STRING's lowest
// pitch (40 Hz) and DRIFT's longest delay (10 ms). A voice needs 4 x this.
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
// Helpers the coefficient rules and the tests share with the kernels.

inline float toneCoefficient (float x) noexcept
{
    const float c = x > 0.0f ? std::min (x, 1.0f) : 0.0f;
    return std::clamp (c * c, 0.004f, 1.0f);
}

float quantiseToBits (float x, int bits) noexcept;
float ruinShape (int mode, float v) noexcept;

// One sample of one channel (0 left, 1 right) through the slot's type. For single samples and
// tests; the bank runs whole blocks through the kernel it picks once per block.
float processNoteFx (const NoteFxCoefficients& k, NoteFxState& st, int c, float x) noexcept;

// Once per sample, after both channels.
void advanceNoteFx (const NoteFxCoefficients& k, NoteFxState& st) noexcept;

// One block of a slot's type over both channels, in place.
using NoteFxRunner = void (*) (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                               int numSamples) noexcept;

// The runner of a slot's coefficients (its type, and DRIVE's curve or RUIN's shape); types
// without a per-note kernel pass the audio through.
NoteFxRunner noteFxRunnerFor (const NoteFxCoefficients& k) noexcept;
} // namespace vantorel
