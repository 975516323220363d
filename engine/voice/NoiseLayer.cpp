/*
 * Holds the scalar noise kernels, the tables that map a type number to them, and the layer that
 * runs them on its two channel generators. A kernel turns white noise into output through the
 * type's recipe, then applies its gain and limit. Selecting a type stores kernel pointers in the
 * layer, so rendering needs no lookup. The generators carry seeds, filter states, hit levels and
 * phase from one span to the next, which lets a voice be rendered in pieces. Resetting a generator
 * also clears its pitch, so the pitch has to be set after a reset.
 */
#include "engine/voice/NoiseLayer.h"
#include "engine/voice/NoisePhasedRecipes.h"
#include "engine/voice/NoiseRecipes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace vantorel
{
using namespace simd;

namespace
{
using namespace noiserecipes;

// A generator's hit levels and factors in registers between hits (decayHit's products), the
// generator's own startHit at a hit.
struct HitLevelRun
{
    // Must stay the first member: the initialisers below read through it, and members are
    // initialised in the order they are declared. The generator must outlive this object.
    NoiseGenerator& g;
    float hit = g.hitLevel, body = g.bodyLevel, tail = g.tailLevel;
    float hitFactor = g.hitFactor, bodyFactor = g.bodyFactor, tailFactor = g.tailFactor, mix = g.tailMix;

    // A sample either decays or restarts, not both, so a struck sample sounds at the full level of
    // 1. With a factor of 0.5 the samples after it would get 0.5, then 0.25.
    void step (bool struck, const NoiseShape& shape, float sampleRate) noexcept
    {
        if (!struck)
        {
            hit *= hitFactor;
            body *= bodyFactor;
            tail *= tailFactor;
            return;
        }
        // The generator's levels are stale until now. startHit returns without a change for a
        // shape that is not percussive, and the reload below would then bring back old levels if
        // they had not been stored first.
        store();
        g.startHit (shape, sampleRate);
        hit = g.hitLevel;
        body = g.bodyLevel;
        tail = g.tailLevel;
        hitFactor = g.hitFactor;
        bodyFactor = g.bodyFactor;
        tailFactor = g.tailFactor;
        mix = g.tailMix;
    }

    // The factors and the mix need no store: they change only inside startHit, which writes them
    // to the generator itself.
    void store() const noexcept
    {
        g.hitLevel = hit;
        g.bodyLevel = body;
        g.tailLevel = tail;
    }
};

// One sample per call, with Blocks set up anew each time. Maths selects the function set, so the
// same recipe can run on FastMaths or on LibraryMaths.
template <int T, typename Maths = FastMaths>
float kernel (float white, NoiseGenerator& generator, float sampleRate) noexcept
{
    // NaN and rates below 1 count as 1.
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    Blocks<Maths> blocks (generator, sr);
    const float out = recipe<T> (white, blocks) * noiseTypeInfo[T].gain;
    const float limit = noiseTypeInfo[T].limit;
    return clampTo (out, -limit, limit);
}

// Carries the generator across the samples, so two spans in a row continue as one.
template <int T>
void spanKernel (const float* white, float* out, int count, NoiseGenerator& generator, float sampleRate) noexcept
{
    // The pitch holds, so one cache check serves the span.
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    if constexpr (phased::isPhased<T>)
    {
        Blocks<FastMaths> blocks (generator, sr);
        phased::run<T, 1> ({{&blocks}, {white}, {out}}, count);
    }
    else
    {
        // On a copy of the generator that no output store can alias, so its states stay in
        // registers across the samples.
        const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
        NoiseGenerator local = generator;
        Blocks<FastMaths> blocks (local, sr);
        for (int i = 0; i < count; ++i)
            out[i] = clampTo (recipe<T> (white[i], blocks) * gain, -limit, limit);
        // Hands the advanced states back. Without it the next span would start again from where
        // this one began.
        generator = local;
    }
}

// Sub Boom and Sub Drop over `channels` (1 or 2) white inputs that share one generator's
// levels and phase: the levels, then the phase steps side by side, then the phase chain alone,
// then the sine and the mix four lanes at a time. Only the hit's noise differs by channel.
template <int T>
void subHits (const float* const* white, float* const* out, int channels, const std::uint8_t* hits, int count,
              NoiseGenerator& g, float sampleRate) noexcept
{
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    const NoiseShape shape = noiseTypeInfo[T].shape;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    // Works in pieces of at most phased::stretch samples, the size of the local arrays; the last
    // piece may be shorter. Levels and phase pass from piece to piece through the generator.
    for (int done = 0; done < count; done += phased::stretch)
    {
        const int n = std::min (phased::stretch, count - done);
        float h[phased::stretch], d[phased::stretch], phase[phased::stretch], body[phased::stretch];
        float at = g.phaseA; // before the hits of the stretch restart it
        HitLevelRun levels{g};
        for (int i = 0; i < n; ++i)
        {
            levels.step (hits[done + i] != 0, shape, sampleRate);
            h[i] = levels.hit;
            // A crossfade of the two slower levels. With a mix of 0.25, a tail of 0.8 and a body
            // of 0.4 it gives 0.2 + 0.3 = 0.5.
            d[i] = levels.mix * levels.tail + (1.0f - levels.mix) * levels.body;
            body[i] = levels.body;
        }
        // Must come before the next piece, whose HitLevelRun starts from the generator's levels.
        levels.store();
        const float pitch = g.pitch;
        for (int i = 0; i < n; ++i)
        {
            const float body3 = body[i] * body[i] * body[i];
            const float hz = T == 29 ? 24.0f * body3 + 48.0f : 170.0f * body3 + 38.0f;
            // The phase step in turns. Sub Boom at full body, with a pitch of 1 and 48000 Hz,
            // moves 72 / 48000 = 0.0015 a sample.
            phase[i] = hz * pitch / sr;
        }
        for (int i = 0; i < n; ++i)
        {
            // The level loop has already run the hits of the whole piece, so the restart is
            // repeated here at the struck sample. The test on the shape mirrors startHit, which
            // leaves the phase alone for other shapes. The step is added after the restart, so the
            // struck sample sounds one step past zero.
            if (hits[done + i] != 0 && shape.isPercussive())
                at = 0.0f; // startHit's restart
            at = wrapPhase (at + phase[i]);
            phase[i] = at;
        }
        // Replaces the zero that a hit in the level loop may have left in the generator.
        g.phaseA = at;

        // The tone, the same on every channel, in place of the phases.
        int i = 0;
#if VANTOREL_SSE2_BUILD
        // Whole groups of four go through the vector path, and the plain loop picks up the
        // remaining samples, three at most in a vector build.
        for (; i + 4 <= n; i += 4)
            (F4::splat (0.9f) * F4::loadu (d + i) * phased::Lanes::sinTurns (F4::loadu (phase + i))).storeu (phase + i);
#endif
        for (; i < n; ++i)
            phase[i] = 0.9f * d[i] * FastMaths::sinTurns (phase[i]);
        // The tone in phase is only read from here on, so the second channel mixes its own noise
        // with the same values.
        for (int c = 0; c < channels; ++c)
        {
            const float* w = white[c] + done;
            float* o = out[c] + done;
            i = 0;
#if VANTOREL_SSE2_BUILD
            // The vector form of the plain loop below: clip to -1..1, apply the gain, then clamp
            // to the limit. The steps must keep this order, as gain before the clip would change
            // the sound.
            const F4 one = F4::splat (1.0f), minusOne = F4::splat (-1.0f);
            const F4 gains = F4::splat (gain), high = F4::splat (limit), low = F4::splat (-limit);
            for (; i + 4 <= n; i += 4)
            {
                const F4 level = F4::loadu (h + i);
                const F4 hit = F4::splat (0.4f) * level * (F4::loadu (w + i) * level);
                const F4 y = min (max (F4::loadu (phase + i) + hit, minusOne), one) * gains;
                min (max (y, low), high).storeu (o + i);
            }
#endif
            for (; i < n; ++i)
                o[i] = clampTo (clip (phase[i] + 0.4f * h[i] * (w[i] * h[i])) * gain, -limit, limit);
        }
    }
}

template <int T>
void hitKernel (const float* white, const std::uint8_t* hits, float* out, int count, NoiseGenerator& generator,
                float sampleRate) noexcept
{
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    Blocks<FastMaths> blocks (generator, sr); // the pitch holds and a hit leaves the coefficients
    const NoiseShape shape = noiseTypeInfo[T].shape;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    if constexpr (T == 29 || T == 30)
    {
        // subHits sets up no Blocks itself, so the one built above makes the coefficient check for
        // this path.
        subHits<T> (&white, &out, 1, hits, count, generator, sampleRate);
        return;
    }
    if constexpr (T == 6 || T == 7 || T == 11 || T == 32)
    {
        // The bank types (the hi-hats, Cymbal Wash, Gong Low): the hit levels and the one-pole
        // sample by sample, the bank's partials side by side, then the mix.
        constexpr float bankF = T == 32 ? 110.0f : T == 11 ? 4100.0f : 5200.0f;
        constexpr float bankQ = T == 6 ? 13.0f : T == 7 ? 3.2f : T == 11 ? 3.4f : 18.0f;
        constexpr float lowF = T == 32 ? 800.0f : 9000.0f; // Gong Low's input, Cymbal Wash's wash
        for (int done = 0; done < count; done += phased::stretch)
        {
            const int n = std::min (phased::stretch, count - done);
            float a[phased::stretch], d[phased::stretch], hha[phased::stretch], low[phased::stretch];
            float partials[phased::stretch];
            auto& g = generator;
            const bool lowPass = T == 11 || T == 32;
            // Hi-Hat Closed and Open have no low-pass: the coefficient stays 0, low is left
            // unfilled and neither the bank nor their mix reads it.
            const float coefficient = lowPass ? blocks.coef (blocks.c.lowpassB, lowF) : 0.0f;
            float state = g.lowpassB;
            for (int i = 0; i < n; ++i)
            {
                // The levels have to be settled before the lines below use them, as a struck
                // sample plays at its restarted levels.
                if (hits[done + i] != 0)
                    g.startHit (shape, sampleRate);
                else
                    g.decayHit();
                const float h = g.hitLevel;
                a[i] = white[done + i] * h;
                d[i] = g.tailMix * g.tailLevel + (1.0f - g.tailMix) * g.bodyLevel;
                hha[i] = h * h * a[i];
                if (lowPass)
                {
                    state += (a[i] - state) * coefficient;
                    low[i] = state;
                }
            }
            if (lowPass)
                g.lowpassB = state;
            // Needs its whole input first, which is why the loop above fills the arrays before the
            // bank runs over them.
            blocks.bankSpan (T == 32 ? low : a, partials, n, bankF, bankQ);
            for (int i = 0; i < n; ++i)
            {
                float v;
                if constexpr (T == 6)
                    v = clip (0.3f * d[i] * partials[i] + 0.22f * hha[i]);
                else if constexpr (T == 7)
                    v = clip (d[i] * (0.42f * partials[i] + 0.07f * a[i]) + 0.16f * hha[i]);
                else if constexpr (T == 11)
                    v = clip (d[i] * (1.15f * partials[i] + 0.3f * low[i]));
                else
                    v = clip (0.95f * d[i] * partials[i]);
                out[done + i] = clampTo (v * gain, -limit, limit);
            }
        }
        return;
    }
    // The path for the remaining types, Hi-Hat Pedal and Tambourine among them: the full recipe
    // for one sample after another, with the hit or decay ahead of it.
    for (int i = 0; i < count; ++i)
    {
        if (hits[i] != 0)
            generator.startHit (shape, sampleRate);
        else
            generator.decayHit();
        out[i] = clampTo (recipe<T> (white[i], blocks) * gain, -limit, limit);
    }
}

// Expands to one entry per type in ascending order, so the index into the table is the type number
// itself.
template <int... Types>
constexpr std::array<NoiseHitKernel, sizeof...(Types)>
makeHitKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&hitKernel<Types>...};
}

// Both generators of a layer over a span: the two channels' recurrences side by side for the
// types that run in passes, one channel after the other for the rest.
template <int T>
void pairKernel (const float* white0, const float* white1, float* out0, float* out1, int count,
                 NoiseGenerator* generators, float sampleRate) noexcept
{
    // generators must point at two in a row, left then right. The phased types take both channels
    // through the passes together.
    if constexpr (phased::isPhased<T>)
    {
        const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
        Blocks<FastMaths> left (generators[0], sr), right (generators[1], sr);
        phased::run<T, 2> ({{&left, &right}, {white0, white1}, {out0, out1}}, count);
    }
    else
    {
        // Both channels in one loop, each on a copy of its generator as in spanKernel, so the
        // two recurrences overlap.
        const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
        const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
        NoiseGenerator g0 = generators[0], g1 = generators[1];
        Blocks<FastMaths> left (g0, sr), right (g1, sr);
        for (int i = 0; i < count; ++i)
        {
            out0[i] = clampTo (recipe<T> (white0[i], left) * gain, -limit, limit);
            out1[i] = clampTo (recipe<T> (white1[i], right) * gain, -limit, limit);
        }
        // Both copies go back after the loop, so the layer's own generators do not move while the
        // samples run.
        generators[0] = g0;
        generators[1] = g1;
    }
}

template <int... Types>
constexpr std::array<NoisePairKernel, sizeof...(Types)>
makePairKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&pairKernel<Types>...};
}

template <int... Types>
constexpr std::array<NoiseKernel, sizeof...(Types)>
makeKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&kernel<Types>...};
}

// The same recipes as in makeKernels but on LibraryMaths, for comparing the fast functions
// against.
template <int... Types>
constexpr std::array<NoiseKernel, sizeof...(Types)>
makeReferenceKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&kernel<Types, LibraryMaths>...};
}

template <int... Types>
constexpr std::array<NoiseSpanKernel, sizeof...(Types)>
makeSpanKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&spanKernel<Types>...};
}

// Built at compile time. The tables have numNoiseTypes entries, so an index must be clamped before
// it is used on them.
constexpr auto kernels = makeKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto spanKernels = makeSpanKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto referenceKernels = makeReferenceKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto pairKernels = makePairKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto hitKernels = makeHitKernels (std::make_integer_sequence<int, numNoiseTypes>());
} // namespace

// Splits 0..1 into steps of 1/35. A value of 0.5 gives 17.5 and so type 17, and 1 gives 35, which
// is capped at the last type. Negative values and NaN fail the first comparison and give type 0.
int noiseTypeFromValue (float value) noexcept
{
    const float v = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    const int t = (int)(35.0f * v);
    return t < numNoiseTypes - 1 ? t : numNoiseTypes - 1;
}

// Maps 0..1 to a frequency factor from 64 semitones down to 64 up. A value of 0.5 gives 1, 1 gives
// 2^(64/12), about 40.3, and 0 gives about 0.025. NaN counts as 0.
float noisePitchFromValue (float value) noexcept
{
    const float m = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return clampTo (std::exp2 ((2.0f * m - 1.0f) * 64.0f / 12.0f), 0.002f, 512.0f);
}

NoiseShape noiseShape (int type) noexcept
{
    return noiseTypeInfo[clampType (type)].shape;
}

NoiseKernel noiseKernel (int type) noexcept
{
    return kernels[(size_t)clampType (type)];
}

NoiseKernel noiseReferenceKernel (int type) noexcept
{
    return referenceKernels[(size_t)clampType (type)];
}

NoiseSpanKernel noiseSpanKernel (int type) noexcept
{
    return spanKernels[(size_t)clampType (type)];
}

NoisePairKernel noisePairKernel (int type) noexcept
{
    return pairKernels[(size_t)clampType (type)];
}

NoiseHitKernel noiseHitKernel (int type) noexcept
{
    return hitKernels[(size_t)clampType (type)];
}

// Looks the kernel up for a single sample. To render a run of samples, fetch a span kernel once
// instead.
float generateNoise (int type, float white, NoiseGenerator& generator, float sampleRate) noexcept
{
    return noiseKernel (type) (white, generator, sampleRate);
}

// The same four inputs give the same seed, so a note can be repeated exactly. The arithmetic is
// unsigned and wraps by definition, also for a negative note. The final OR makes the result odd
// and therefore not zero; it also means that mixes of 6 and 7 both end as 7.
std::uint32_t noiseChannelSeed (int layer, int channel, std::uint32_t noteOnCounter, int note) noexcept
{
    const auto k = (std::uint32_t)layer;
    const auto l = (std::uint32_t)channel;
    const auto n = (std::uint32_t)note;
    return ((k * 0x85655C6Au - l * 0x3D4D51CBu) ^ (noteOnCounter * 0x9E3779B1u) ^ (n * 0x85EBCA6Bu) ^
            0x9E3779B9u) |
           1u;
}

// Puts all fields back to their defaults, pitch and cached values included, before the seed and
// side are set. Channel 0 gets side -1, others 1.
void NoiseGenerator::reset (std::uint32_t newSeed, int channel) noexcept
{
    *this = NoiseGenerator{};
    seed = newSeed;
    side = channel == 0 ? -1.0f : 1.0f;
}

void NoiseGenerator::startHit (const NoiseShape& shape, float sampleRate) noexcept
{
    // Other shapes leave at once, with levels, factors and phase as they were.
    if (!shape.isPercussive())
        return;

    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    // The factor that takes a level down to 1/e in decay seconds: 0.1 s at 48000 Hz is 4800
    // samples, giving about 0.99979. The floor of one sample keeps a zero decay from dividing by
    // zero and the factor from going below exp(-1), about 0.368.
    auto factor = [sr] (float decay) noexcept { return std::exp (-1.0f / std::fmax (1.0f, decay * sr)); };

    hitLevel = bodyLevel = tailLevel = 1.0f;
    hitFactor = factor (shape.hitDecay);
    bodyFactor = factor (shape.bodyDecay);
    tailFactor = factor (shape.tailDecay);
    tailMix = shape.tailMix;
    // Starts the tone of a hit at the same point in its cycle. subHits relies on this and repeats
    // it in its own phase loop.
    phaseA = 0.0f;
}

// Clears the two generators and leaves the type, shape and kernel pointers as they are.
void NoiseLayer::reset (std::uint32_t seedLeft, std::uint32_t seedRight) noexcept
{
    generators[0].reset (seedLeft, 0);
    generators[1].reset (seedRight, 1);
}

// Type, shape and the four pointers change together, so a render call does not mix two types. The
// generators are not touched: their filter states and levels carry over into the new type unless
// the caller resets them.
void NoiseLayer::setType (int newType) noexcept
{
    type = clampType (newType);
    shape = noiseTypeInfo[type].shape;
    kernel = kernels[(size_t)type];
    spanKernel = spanKernels[(size_t)type];
    pairKernel = pairKernels[(size_t)type];
    hitKernel = hitKernels[(size_t)type];
}

namespace
{
// The fields a Sub Boom or Sub Drop hit reads and moves.
bool sameSubHitState (const NoiseGenerator& a, const NoiseGenerator& b) noexcept
{
    // Both arrays must list the same fields in the same order. Seed and side are left out, because
    // the two sub types do not use them and they differ between the channels.
    const float x[] = {a.hitLevel,  a.hitFactor,  a.bodyLevel, a.bodyFactor, a.tailLevel,
                       a.tailFactor, a.tailMix, a.pitch,     a.phaseA};
    const float y[] = {b.hitLevel,  b.hitFactor,  b.bodyLevel, b.bodyFactor, b.tailLevel,
                       b.tailFactor, b.tailMix, b.pitch,     b.phaseA};
    // Compares bits, not values: 0 and -0 count as different. That is stricter than ==, so the
    // shared run is taken only when both channels would compute identical levels and phase.
    return std::memcmp (x, y, sizeof (x)) == 0;
}

void copySubHitState (const NoiseGenerator& from, NoiseGenerator& to) noexcept
{
    // Pitch is missing on purpose: it was compared as equal beforehand, and subHits does not
    // change it.
    to.hitLevel = from.hitLevel;
    to.hitFactor = from.hitFactor;
    to.bodyLevel = from.bodyLevel;
    to.bodyFactor = from.bodyFactor;
    to.tailLevel = from.tailLevel;
    to.tailFactor = from.tailFactor;
    to.tailMix = from.tailMix;
    to.phaseA = from.phaseA;
}
} // namespace

void NoiseLayer::renderHits (const float* whiteLeft, const float* whiteRight, const std::uint8_t* hits,
                             float* outLeft, float* outRight, int count, float sampleRate) noexcept
{
    // The shared run pays off only with a right output to fill. If the states have drifted apart,
    // the channels go through hitKernel one by one below.
    if ((type == 29 || type == 30) && outRight != nullptr && sameSubHitState (generators[0], generators[1]))
    {
        // Both channels' levels and phase move alike: run them once.
        const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
        for (auto& g : generators)
            Blocks<FastMaths> check (g, sr); // the coefficient check each channel's kernel makes
        const float* white[2] = {whiteLeft, whiteRight};
        float* out[2] = {outLeft, outRight};
        (type == 29 ? subHits<29> : subHits<30>) (white, out, 2, hits, count, generators[0], sampleRate);
        // Keeps the right generator level with the left, so that the next call finds them equal
        // again and can take this path.
        copySubHitState (generators[0], generators[1]);
        return;
    }
    hitKernel (whiteLeft, hits, outLeft, count, generators[0], sampleRate);
    if (outRight != nullptr)
    {
        hitKernel (whiteRight, hits, outRight, count, generators[1], sampleRate);
        return;
    }
    // With no right output the right channel's noise is not rendered, but its hit levels still
    // follow the hits and decays, so they stand at the right point when the channel is heard
    // again.
    runHitLevels (1, hits, count, sampleRate);
}

// Moves the levels without making sound. The mask keeps the index within the two generators:
// channel 2 maps to 0 and 3 to 1.
void NoiseLayer::runHitLevels (int channel, const std::uint8_t* hits, int count, float sampleRate) noexcept
{
    HitLevelRun levels{generators[channel & 1]};
    for (int i = 0; i < count; ++i)
        levels.step (hits[i] != 0, shape, sampleRate);
    levels.store();
}

// Gives both generators the same factor; renderHits needs equal pitches for its shared run.
void NoiseLayer::setPitchValue (float value) noexcept
{
    const float pitch = noisePitchFromValue (value);
    generators[0].pitch = pitch;
    generators[1].pitch = pitch;
}

// Strikes both channels at once, which keeps their levels and phase together. For a shape that is
// not percussive the calls change nothing.
void NoiseLayer::startHit (float sampleRate) noexcept
{
    generators[0].startHit (shape, sampleRate);
    generators[1].startHit (shape, sampleRate);
}
} // namespace vantorel
