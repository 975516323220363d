#pragma once

#include "engine/voice/NoiseTypes.h"

#include <cstdint>

// The noise generator of one channel of a voice's noise layer, the 35 noise-type recipes and
// the layer that pairs a left and a right generator. The type is chosen once per block and
// its kernel called through a function pointer; filter coefficients are kept per generator and
// recomputed only when the pitch or the sample rate changes.

namespace vantorel
{
// Per-type hit envelope: decays in seconds and the weight of the tail against the body.
// All zero for types without a percussive shape.
struct NoiseShape
{
    float hitDecay = 0.0f, bodyDecay = 0.0f, tailDecay = 0.0f, tailMix = 0.0f;

    bool isPercussive() const noexcept { return hitDecay > 0.0f; }
};

// Coefficients derived from the pitch and sample rate, cached inside the generator. Each entry
// remembers what it was computed for; a change of pitch or rate invalidates them all.
struct NoiseCoefficients
{
    struct Band
    {
        float frequency = -1.0f, q = -1.0f;
        float g = 0.0f, k = 0.0f, h = 0.0f;
    };

    struct OnePole
    {
        float frequency = -1.0f;
        float c = 0.0f;
    };

    struct Bank
    {
        float frequency = -1.0f, q = -1.0f;
        int count = 0;
        float g[6]{}, k[6]{}, h[6]{}, gain[6]{};
    };

    float forPitch = -1.0f;
    float forRate = -1.0f;

    Band bands[7];              // band-pass pairs 0..6 (pair 6 is the body)
    OnePole lowpassB, lowpassC; // the generic low-passes
    OnePole impulse;            // frequency holds the decay, c the per-sample factor
    OnePole hold;               // frequency holds the rate, c the smoothing coefficient
    Bank bank;
    float rumble = 0.0f;
};

struct NoiseGenerator
{
    float lowpassA = 0.0f;
    float rumble = 0.0f;
    float previousInput = 0.0f;
    float previousOutput = 0.0f;
    float lowpassB = 0.0f;
    float lowpassC = 0.0f;
    float filterState[14]{};
    float impulse = 0.0f, impulseFactor = 0.0f;
    float burst = 0.0f;
    float heldSmooth = 0.0f;
    float held = 0.0f;
    float clock = 0.0f;
    float hitLevel = 0.0f, hitFactor = 0.0f;
    float bodyLevel = 0.0f, bodyFactor = 0.0f;
    float tailLevel = 0.0f, tailFactor = 0.0f;
    float tailMix = 0.0f;
    std::uint32_t seed = 1;
    float side = -1.0f;
    float pitch = 1.0f;
    float phaseA = 0.0f, phaseB = 0.0f;

    NoiseCoefficients coefficients;

    // Note start: clears every state; channel 0 is the left generator (side -1).
    void reset (std::uint32_t newSeed, int channel) noexcept;

    // Restarts the three hit levels at 1 for a percussive type.
    void startHit (const NoiseShape& shape, float sampleRate) noexcept;

    // One sample of decay of the three hit levels.
    void decayHit() noexcept
    {
        hitLevel *= hitFactor;
        bodyLevel *= bodyFactor;
        tailLevel *= tailFactor;
    }

    // Next uniform value 0..1 of the generator's integer source.
    float nextUniform() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) * (1.0f / 16777215.0f);
    }
};

// The recipe of one type, with its output gain and limit applied.
using NoiseKernel = float (*) (float white, NoiseGenerator& generator, float sampleRate) noexcept;

// The kernel over `count` white values with the generator's pitch held: what as many calls of
// the kernel give, without a call and a cache check per sample.
using NoiseSpanKernel = void (*) (const float* white, float* out, int count, NoiseGenerator& generator,
                                  float sampleRate) noexcept;

// The span kernel over both generators of a layer, white0 and out0 for the left: what the span
// kernel gives run on each.
using NoisePairKernel = void (*) (const float* white0, const float* white1, float* out0, float* out1, int count,
                                  NoiseGenerator* generators, float sampleRate) noexcept;

// The span kernel of a percussive type with its hits: before each sample the generator's hit
// levels restart (hits[i] != 0) or decay, as the layer's clock drives them sample by sample.
using NoiseHitKernel = void (*) (const float* white, const std::uint8_t* hits, float* out, int count,
                                 NoiseGenerator& generator, float sampleRate) noexcept;

// Type index from a normalised type value: 0..34, 0 for missing or NaN.
int noiseTypeFromValue (float value) noexcept;

// Generator pitch from the modulated frequency value: plus or minus 64 semitones, 0.002..512.
float noisePitchFromValue (float value) noexcept;

NoiseShape noiseShape (int type) noexcept;

// Type clamped to 0..34.
NoiseKernel noiseKernel (int type) noexcept;
NoiseSpanKernel noiseSpanKernel (int type) noexcept;
NoisePairKernel noisePairKernel (int type) noexcept;
NoiseHitKernel noiseHitKernel (int type) noexcept;
// The same recipes with the library's tan, exp and sin, which the kernels above follow within
// a few units in the last place: the reference of the equivalence test.
NoiseKernel noiseReferenceKernel (int type) noexcept;

// One sample of a type (type clamped); includes gain and limit.
float generateNoise (int type, float white, NoiseGenerator& generator, float sampleRate) noexcept;

// The seed of channel 0..1 of layer 0..2 at a note start: odd, mixed from the note counter and note.
std::uint32_t noiseChannelSeed (int layer, int channel, std::uint32_t noteOnCounter, int note) noexcept;

// The two generators of one noise layer.
class NoiseLayer
{
public:
    NoiseGenerator generators[2];

    // Note start: both generators cleared with their seeds, pitch 1.
    void reset (std::uint32_t seedLeft, std::uint32_t seedRight) noexcept;

    // Once per block: the type's kernel and shape.
    void setType (int type) noexcept;
    int getType() const noexcept { return type; }
    const NoiseShape& getShape() const noexcept { return shape; }

    // Pitch of both generators from the modulated frequency value 0..1.
    void setPitchValue (float value) noexcept;

    // A hit on both channels (only percussive types have one).
    void startHit (float sampleRate) noexcept;
    void decayHit() noexcept
    {
        generators[0].decayHit();
        generators[1].decayHit();
    }

    // True when all six hit levels are zero: a decay (by finite factors) then leaves them so.
    bool hitLevelsAreZero() const noexcept
    {
        for (const auto& g : generators)
            if (g.hitLevel != 0.0f || g.bodyLevel != 0.0f || g.tailLevel != 0.0f)
                return false;
        return true;
    }

    // One sample of a channel (0..1) from a fresh white value -1..1.
    float sample (int channel, float white, float sampleRate) noexcept
    {
        return kernel (white, generators[channel & 1], sampleRate);
    }

    // `count` samples of a channel from as many white values. The hit levels do not move
    // inside the span, so a percussive type still runs sample by sample.
    void render (int channel, const float* white, float* out, int count, float sampleRate) noexcept
    {
        spanKernel (white, out, count, generators[channel & 1], sampleRate);
    }

    // `count` samples of a percussive type with the hits of its clock: for each sample,
    // startHit where hits[i] != 0 and decayHit elsewhere, then the sample of each channel. A
    // null right side runs only the right generator's hit levels.
    void renderHits (const float* whiteLeft, const float* whiteRight, const std::uint8_t* hits, float* outLeft,
                     float* outRight, int count, float sampleRate) noexcept;

    // Only the hit levels of a channel over the hits of `count` samples (startHit where
    // hits[i] != 0, decayHit elsewhere), as renderHits runs a right side it does not render.
    void runHitLevels (int channel, const std::uint8_t* hits, int count, float sampleRate) noexcept;

    // render (0, ...) and render (1, ...) in one call.
    void renderBoth (const float* whiteLeft, const float* whiteRight, float* outLeft, float* outRight, int count,
                     float sampleRate) noexcept
    {
        pairKernel (whiteLeft, whiteRight, outLeft, outRight, count, generators, sampleRate);
    }

private:
    int type = 0;
    NoiseShape shape;
    NoiseKernel kernel = noiseKernel (0);
    NoiseSpanKernel spanKernel = noiseSpanKernel (0);
    NoisePairKernel pairKernel = noisePairKernel (0);
    NoiseHitKernel hitKernel = noiseHitKernel (0);
};
} // namespace vantorel
