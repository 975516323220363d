#include "engine/voice/NoiseClock.h"
#include "engine/voice/NoiseLayer.h"

#include "tests/engine/voice/SpectrumMeasurement.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace vantorel
{
namespace
{
constexpr double sr = 48000.0;
constexpr double pi = 3.14159265358979323846;

// White values as the voice draws them: 2 r - 1 from a seeded juce::Random.
struct WhiteSource
{
    explicit WhiteSource (juce::int64 seed) : random (seed) {}
    float next() { return 2.0f * random.nextFloat() - 1.0f; }
    juce::Random random;
};

// Renders channel 0 of a layer. Percussive types are struck every hitPeriod samples, the way
// the voice's layer clock strikes them: the hit sample restarts the levels, every other
// sample decays them, and then the sample is drawn.
std::vector<float> renderLayer (int type, int samples, int hitPeriod = 24000, float pitchValue = 0.5f,
                                juce::int64 whiteSeed = 1234, std::uint32_t seed = 0x2468ace1u,
                                double sampleRate = sr)
{
    NoiseLayer layer;
    layer.reset (seed, seed ^ 0x5555u);
    layer.setType (type);
    layer.setPitchValue (pitchValue);
    WhiteSource white (whiteSeed);

    std::vector<float> out ((size_t)samples);
    for (int i = 0; i < samples; ++i)
    {
        if (i % hitPeriod == 0)
            layer.startHit ((float)sampleRate);
        else
            layer.decayHit();
        out[(size_t)i] = layer.sample (0, white.next(), (float)sampleRate);
    }
    return out;
}

double meanSquare (const std::vector<float>& v, size_t from = 0, size_t to = 0)
{
    to = to == 0 ? v.size() : to;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double)v[i] * v[i];
    return sum / (double)(to - from);
}

// Response of a one-pole low-pass y += (x - y) c at a normalised angular frequency.
std::complex<double> onePole (double c, double w)
{
    return c / (1.0 - (1.0 - c) * std::exp (std::complex<double> (0.0, -w)));
}

std::complex<double> difference (double w)
{
    return 1.0 - std::exp (std::complex<double> (0.0, -w));
}

double coefFor (double hz)
{
    return std::clamp (1.0 - std::exp (-2.0 * pi * std::max (1.0, hz) / sr), 1.0e-4, 1.0);
}

//==============================================================================
TEST (NoiseLayer, TypeValuesPitchesAndShapes)
{
    struct TypeCase
    {
        float value;
        int type;
    };
    const TypeCase types[] = {{0.0f, 0},  {0.0517f, 1}, {0.5f, 17}, {0.999f, 34},
                              {1.0f, 34}, {3.0f, 34},   {-1.0f, 0}, {std::nanf (""), 0}};
    for (const auto& c : types)
        EXPECT_EQ (noiseTypeFromValue (c.value), c.type) << c.value;

    EXPECT_FLOAT_EQ (noisePitchFromValue (0.5f), 1.0f);
    EXPECT_FLOAT_EQ (noisePitchFromValue (0.59375f), 2.0f); // +12 semitones
    EXPECT_NEAR (noisePitchFromValue (1.0f), std::pow (2.0f, 64.0f / 12.0f), 1.0e-3f);
    EXPECT_NEAR (noisePitchFromValue (0.0f), std::pow (2.0f, -64.0f / 12.0f), 1.0e-6f);

    // The hit shapes of the percussive types; every other type has none.
    struct ShapeCase
    {
        int type;
        NoiseShape shape;
    };
    const ShapeCase shapes[] = {
        {6, {0.0018f, 0.07f, 0.55f, 0.34f}}, {7, {0.006f, 0.26f, 6.0f, 0.68f}},
        {8, {0.0014f, 0.055f, 0.3f, 0.26f}}, {9, {0.003f, 0.07f, 0.3f, 0.26f}},
        {10, {0.006f, 0.13f, 1.7f, 0.55f}},  {11, {0.052f, 0.7f, 14.0f, 0.78f}},
        {12, {0.0022f, 0.1f, 9.0f, 0.7f}},   {13, {0.028f, 0.05f, 0.13f, 0.26f}},
        {14, {0.003f, 0.11f, 1.3f, 0.46f}},  {29, {0.0012f, 0.18f, 1.4f, 0.55f}},
        {30, {0.0016f, 0.26f, 2.2f, 0.62f}}, {31, {0.0022f, 0.15f, 0.85f, 0.42f}},
        {32, {0.09f, 1.6f, 22.0f, 0.82f}},
    };
    int percussive = 0;
    for (int t = 0; t < numNoiseTypes; ++t)
        percussive += noiseShape (t).isPercussive() ? 1 : 0;
    EXPECT_EQ (percussive, (int)std::size (shapes));
    for (const auto& c : shapes)
    {
        const auto s = noiseShape (c.type);
        EXPECT_EQ (s.hitDecay, c.shape.hitDecay) << c.type;
        EXPECT_EQ (s.bodyDecay, c.shape.bodyDecay) << c.type;
        EXPECT_EQ (s.tailDecay, c.shape.tailDecay) << c.type;
        EXPECT_EQ (s.tailMix, c.shape.tailMix) << c.type;
    }
    EXPECT_EQ (noiseShape (-4).hitDecay, 0.0f);
    EXPECT_EQ (noiseShape (99).hitDecay, 0.0f);
    EXPECT_EQ (noiseKernel (99), noiseKernel (34));
    EXPECT_EQ (noiseKernel (-1), noiseKernel (0));
}

TEST (NoiseLayer, GeneratorResetHitsAndSeeds)
{
    NoiseGenerator g;
    g.lowpassA = 3.0f;
    g.filterState[5] = 1.0f;
    g.pitch = 7.0f;
    g.reset (0x1234567u, 1);
    EXPECT_EQ (g.seed, 0x1234567u);
    EXPECT_EQ (g.side, 1.0f);
    EXPECT_EQ (g.pitch, 1.0f);
    EXPECT_EQ (g.lowpassA, 0.0f);
    EXPECT_EQ (g.filterState[5], 0.0f);
    g.reset (9u, 0);
    EXPECT_EQ (g.side, -1.0f);

    // The integer source is the 32-bit LCG 1664525 / 1013904223, read from its top 24 bits.
    std::uint32_t s = 9u;
    for (int i = 0; i < 5; ++i)
    {
        s = s * 1664525u + 1013904223u;
        EXPECT_FLOAT_EQ (g.nextUniform(), (float)(s >> 8) / 16777215.0f);
    }

    // A hit restarts all three levels with factors exp(-1 / (decay x rate)).
    const auto shape = noiseShape (6);
    g.phaseA = 0.3f;
    g.startHit (shape, 48000.0f);
    EXPECT_EQ (g.hitLevel, 1.0f);
    EXPECT_EQ (g.bodyLevel, 1.0f);
    EXPECT_EQ (g.tailLevel, 1.0f);
    EXPECT_EQ (g.phaseA, 0.0f);
    EXPECT_EQ (g.tailMix, 0.34f);
    EXPECT_NEAR (g.hitFactor, std::exp (-1.0 / (0.0018 * 48000.0)), 1.0e-6);
    EXPECT_NEAR (g.tailFactor, std::exp (-1.0 / (0.55 * 48000.0)), 1.0e-7);
    for (int i = 0; i < 480; ++i)
        g.decayHit();
    EXPECT_NEAR (g.bodyLevel, std::exp (-0.01 / 0.07), 1.0e-4);

    // Very short decays at very low rates end in one sample.
    g.startHit (shape, 100.0f);
    EXPECT_NEAR (g.hitFactor, std::exp (-1.0), 1.0e-6);

    // Types without a shape take no hit.
    NoiseGenerator plain;
    plain.startHit (noiseShape (0), 48000.0f);
    EXPECT_EQ (plain.hitLevel, 0.0f);

    // Seeds mix the layer, the channel, the note counter and the note; always odd.
    const std::uint32_t expected =
        ((2u * 0x85655C6Au - 1u * 0x3D4D51CBu) ^ (77u * 0x9E3779B1u) ^ (64u * 0x85EBCA6Bu) ^ 0x9E3779B9u) |
        1u;
    EXPECT_EQ (noiseChannelSeed (2, 1, 77u, 64), expected);
    EXPECT_NE (noiseChannelSeed (0, 0, 1u, 60), noiseChannelSeed (0, 1, 1u, 60));
    EXPECT_NE (noiseChannelSeed (0, 0, 1u, 60), noiseChannelSeed (1, 0, 1u, 60));
    EXPECT_NE (noiseChannelSeed (0, 0, 1u, 60), noiseChannelSeed (0, 0, 2u, 60));
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (noiseChannelSeed (n % 3, n % 2, (std::uint32_t)n * 31u, n) & 1u, 1u);
}

TEST (NoiseLayer, RecipeEdgeCases)
{
    // White passes the input through.
    NoiseGenerator g;
    g.reset (1u, 0);
    for (float w : {-1.0f, -0.3f, 0.0f, 0.7f, 1.0f})
        EXPECT_EQ (generateNoise (0, w, g, 48000.0f), w);

    // Violet of two equal inputs is 0; of a step it is 1.7 x half the step.
    g.reset (1u, 0);
    generateNoise (4, 0.4f, g, 48000.0f);
    EXPECT_EQ (generateNoise (4, 0.4f, g, 48000.0f), 0.0f);
    EXPECT_NEAR (generateNoise (4, -0.4f, g, 48000.0f), 1.7f * 0.5f * -0.8f, 1.0e-6f);

    // At pitch 512 every partial of a 5200 Hz bank is above 0.45 of the rate: only the click is left.
    NoiseGenerator hat;
    hat.reset (1u, 0);
    hat.pitch = 512.0f;
    hat.startHit (noiseShape (6), 48000.0f);
    EXPECT_NEAR (generateNoise (6, 0.8f, hat, 48000.0f), 1.6f * 0.22f * 0.8f, 1.0e-6f);
    EXPECT_EQ (hat.coefficients.bank.count, 0);
    hat.decayHit();
    const float h = hat.hitLevel;
    EXPECT_NEAR (generateNoise (6, -0.5f, hat, 48000.0f), 1.6f * 0.22f * h * h * h * -0.5f, 1.0e-6f);

    // The two sides detune the bank by -0.6 % and +0.6 %.
    for (int channel = 0; channel < 2; ++channel)
    {
        NoiseGenerator side;
        side.reset (1u, channel);
        side.startHit (noiseShape (6), 48000.0f);
        generateNoise (6, 0.1f, side, 48000.0f);
        const double detune = channel == 0 ? 0.994 : 1.006;
        ASSERT_EQ (side.coefficients.bank.count, 6); // up to 5200 x 2.853, all below 21.6 kHz
        EXPECT_NEAR (side.coefficients.bank.g[1], std::tan (pi * 5200.0 * 1.347 * detune / 48000.0), 1.0e-5);
    }
}

TEST (NoiseLayer, PercussiveLevelsAndLimits)
{
    struct Case
    {
        int type;
        float limit;
        bool reachesLimit;
    };
    // Sub Boom and Drop are clipped to 1 before their gain of 15.5, so their limit of 16 never binds
    // (the boom's sine starts at phase 0 and peaks after its click has gone, at about 0.9 x 15.5);
    // Floor Tom (gain 16) and Gong Low (gain 8) are held at 3.2.
    const Case cases[] = {{29, 15.5f, false}, {30, 15.5f, false}, {31, 3.2f, true}, {32, 3.2f, false}};

    for (const auto& c : cases)
    {
        const auto out = renderLayer (c.type, 96000, 12000);
        float peak = 0.0f;
        for (float v : out)
            peak = std::max (peak, std::abs (v));
        EXPECT_LE (peak, c.limit + 1.0e-5f) << c.type;
        if (c.reachesLimit)
            EXPECT_GT (peak, c.limit - 0.05f) << c.type;
        else
            EXPECT_GT (peak, 0.8f * c.limit) << c.type;
    }

    // Sub Boom one second after a hit: a sine of 48 + 24 body^3 Hz at 15.5 x 0.9 x d.
    struct SubCase
    {
        int type;
        double baseHz, sweepHz;
    };
    for (const auto& c : {SubCase{29, 48.0, 24.0}, SubCase{30, 38.0, 170.0}})
    {
        SCOPED_TRACE (c.type);
        const auto shape = noiseShape (c.type);
        const auto out = renderLayer (c.type, 60000, 1000000);

        auto envelopeAt = [&] (double t)
        {
            const double body = std::exp (-t / shape.bodyDecay), tail = std::exp (-t / shape.tailDecay);
            return shape.tailMix * tail + (1.0 - shape.tailMix) * body;
        };

        // Peak over a cycle or two around 1 s.
        float peak = 0.0f;
        for (size_t i = 48000; i < 48000 + 2400; ++i)
            peak = std::max (peak, std::abs (out[i]));
        EXPECT_NEAR (peak, 15.5 * 0.9 * envelopeAt (1.025), 0.03 * 15.5 * 0.9 * envelopeAt (1.025));

        // Frequency from the upward zero crossings over 0.2 s.
        std::vector<double> crossings;
        for (size_t i = 48000; i < 57600; ++i)
            if (out[i - 1] < 0.0f && out[i] >= 0.0f)
                crossings.push_back ((double)(i - 1) + out[i - 1] / (out[i - 1] - out[i]));
        ASSERT_GE (crossings.size(), 5u);
        const double hz = (double)(crossings.size() - 1) * sr / (crossings.back() - crossings.front());
        const double body = std::exp (-1.1 / shape.bodyDecay);
        EXPECT_NEAR (hz, c.baseHz + c.sweepHz * body * body * body, 0.3);

        // Early on the pitch is swept up by the body level.
        std::vector<double> early;
        for (size_t i = 1; i < 4800; ++i)
            if (out[i - 1] < 0.0f && out[i] >= 0.0f)
                early.push_back ((double)i);
        ASSERT_GE (early.size(), 3u);
        EXPECT_GT ((double)(early.size() - 1) * sr / (early.back() - early.front()),
                   c.baseHz + 0.2 * c.sweepHz);
    }
}

//==============================================================================
// The linear colours against the responses of their recipes.
TEST (NoiseLayer, ColouredNoiseSpectraFollowTheirRecipes)
{
    constexpr double pinkC = 0.08;
    struct Case
    {
        int type;
        const char* name;
        std::complex<double> (*response) (double w);
    };

    const Case cases[] = {
        {0, "White", [] (double) { return std::complex<double> (1.0); }},
        {1, "Pink", [] (double w) { return 1.2 * 2.7 * onePole (0.08, w); }},
        {3, "Blue", [] (double w) { return 4.0 * 2.7 * difference (w) * onePole (0.08, w); }},
        {5, "Grey",
         [] (double w) { return 1.75 * onePole (coefFor (140.0), w) + 0.25 + 0.4 * difference (w); }},
        {17, "Tape Hiss", [] (double w) { return 1.8 * 0.55 * onePole (coefFor (11000.0), w); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = renderLayer (c.type, 1 << 20);
        const test::PowerSpectrum spectrum (out, sr);

        // Third-octave densities from 50 Hz to 16 kHz, measured against the response.
        std::vector<double> offsets;
        for (int k = -13; k <= 12; ++k)
        {
            const double centre = 1000.0 * std::pow (2.0, k / 3.0);
            const double measured =
                spectrum.density (centre * std::pow (2.0, -1.0 / 6.0), centre * std::pow (2.0, 1.0 / 6.0));
            const double expected = std::norm (c.response (2.0 * pi * centre / sr));
            offsets.push_back (test::decibels (measured / expected));
        }
        const double mean = std::accumulate (offsets.begin(), offsets.end(), 0.0) / (double)offsets.size();
        for (size_t i = 0; i < offsets.size(); ++i)
            EXPECT_NEAR (offsets[i], mean, 1.0) << "band " << i;
    }

    // Absolute levels where the recipes give them: white of variance 1/3, pink 3.24^2 x c / (2 - c) / 3.
    EXPECT_NEAR (meanSquare (renderLayer (0, 200000)), 1.0 / 3.0, 0.01);
    EXPECT_NEAR (meanSquare (renderLayer (1, 400000)), 3.24 * 3.24 * pinkC / (2.0 - pinkC) / 3.0, 0.01);
}

// Violet's gain of 1.7 against its limit of 1 clips about a sixth of its samples (0.85 times a
// difference of two uniform values), so its spectrum is the difference's only at the top: check
// the recipe sample by sample, its clipped share, and that it rises.
TEST (NoiseLayer, VioletIsTheClippedDifference)
{
    NoiseGenerator g;
    g.reset (3u, 0);
    WhiteSource white (11);
    float previous = 0.0f;
    int clipped = 0;
    constexpr int samples = 200000;
    for (int i = 0; i < samples; ++i)
    {
        const float w = white.next();
        const float expected = std::clamp (1.7f * 0.5f * (w - previous), -1.0f, 1.0f);
        ASSERT_FLOAT_EQ (generateNoise (4, w, g, 48000.0f), expected) << i;
        clipped += std::abs (0.85f * (w - previous)) > 1.0f ? 1 : 0;
        previous = w;
    }
    EXPECT_NEAR ((double)clipped / samples, (0.7 / 1.7) * (0.7 / 1.7), 0.01);

    const test::PowerSpectrum spectrum (renderLayer (4, 1 << 20), sr);
    EXPECT_GT (test::decibels (spectrum.density (8000.0, 16000.0) / spectrum.density (100.0, 200.0)), 12.0);
    EXPECT_GT (test::decibels (spectrum.density (4000.0, 8000.0) / spectrum.density (1000.0, 2000.0)), 6.0);
}

TEST (NoiseLayer, ColourFamiliesHaveTheirSlopes)
{
    // Level change per octave between two bands an octave apart, as densities.
    auto slope = [] (const test::PowerSpectrum& s, double f)
    {
        const double w = std::pow (2.0, 1.0 / 12.0);
        return test::decibels (s.density (2.0 * f / w, 2.0 * f * w) / s.density (f / w, f * w));
    };

    struct Case
    {
        int type;
        const char* name;
        double atHz; // lower band of the octave
        double dbPerOctave;
        double tolerance;
    };

    // Pink is a one-pole low-pass at 0.08 x 48000 / 2 pi (~640 Hz): -3 dB per octave across its corner,
    // -6 above it. Brown integrates above 12 Hz. Blue rises by differencing below the pink corner.
    const double corner = -std::log (1.0 - 0.08) * sr / (2.0 * pi);
    const Case cases[] = {
        {0, "White", 1000.0, 0.0, 0.5},
        {0, "White high", 8000.0, 0.0, 0.5},
        {1, "Pink across its corner", corner / std::sqrt (2.0), -3.0, 0.5},
        {1, "Pink above", 4000.0, -6.0, 0.6},
        {2, "Brown", 200.0, -6.0, 1.0},
        {2, "Brown higher", 800.0, -6.0, 1.0},
        {3, "Blue", 60.0, 6.0, 0.6},
    };

    for (const auto& c : cases)
    {
        const auto out = renderLayer (c.type, 1 << 21);
        const test::PowerSpectrum spectrum (out, sr);
        EXPECT_NEAR (slope (spectrum, c.atHz), c.dbPerOctave, c.tolerance) << c.name;
    }
}

//==============================================================================
// Percussive and texture types: where their recipes put the energy.
TEST (NoiseLayer, TypeSpectraByFamily)
{
    enum Kind
    {
        loudestBand, // the loudest third-octave band lies in [lo, hi]
        densestBand, // the third-octave band of the highest power per hertz lies in [lo, hi]
        fraction,    // at least `value` of the power lies in [lo, hi]
        tone,        // a narrow peak at lo, `value` dB above the density around it
    };

    struct Case
    {
        int type;
        const char* what;
        Kind kind;
        double lo, hi, value;
    };

    const Case cases[] = {
        {6, "Hi-Hat Closed: bank from 5.2 kHz", loudestBand, 4000.0, 16000.0, 0.0},
        {7, "Hi-Hat Open: bank from 5.2 kHz", loudestBand, 4000.0, 16000.0, 0.0},
        {8, "Hi-Hat Pedal: bank from 3.9 kHz", loudestBand, 3000.0, 12000.0, 0.0},
        {9, "Snare Fizz: body at 260 Hz", loudestBand, 200.0, 400.0, 0.0},
        {9, "Snare Fizz: fizz at 4.6 kHz", fraction, 2000.0, 12000.0, 0.1},
        {10, "Snare Wire: body at 165 Hz", densestBand, 120.0, 250.0, 0.0},
        {10, "Snare Wire: most power in the wires", fraction, 1500.0, 24000.0, 0.5},
        {11, "Cymbal Wash: bank from 4.1 kHz", loudestBand, 3000.0, 16000.0, 0.0},
        {12, "Ride Bell: partial 1180 Hz", tone, 1180.0, 0.0, 15.0},
        {12, "Ride Bell: partial 2360 Hz", tone, 2360.0, 0.0, 15.0},
        {12, "Ride Bell: partial 3300 Hz", tone, 3300.0, 0.0, 15.0},
        {13, "Shaker: 6.2 kHz", loudestBand, 4000.0, 10000.0, 0.0},
        {14, "Tambourine: bank from 8.2 kHz", loudestBand, 7000.0, 22000.0, 0.0},
        {29, "Sub Boom: 48-72 Hz", loudestBand, 40.0, 80.0, 0.0},
        {29, "Sub Boom: below 200 Hz", fraction, 20.0, 200.0, 0.9},
        {30, "Sub Drop: 38-208 Hz", loudestBand, 30.0, 220.0, 0.0},
        {31, "Floor Tom: 90 Hz", loudestBand, 70.0, 115.0, 0.0},
        {32, "Gong Low: bank from 110 Hz", loudestBand, 90.0, 340.0, 0.0},
        {32, "Gong Low: below 400 Hz", fraction, 80.0, 400.0, 0.8},
        {15, "Brush Sweep: 0.9-2.4 kHz", loudestBand, 500.0, 2500.0, 0.0},
        {16, "Vinyl Crackle: 2.5 kHz", loudestBand, 1600.0, 4000.0, 0.0},
        {18, "Room Tone: below 300 Hz", fraction, 0.0, 300.0, 0.95},
        {19, "Rain Close: 4 kHz", loudestBand, 3000.0, 8000.0, 0.0},
        {20, "Rain Far: 4 kHz under a 1.2 kHz low-pass", loudestBand, 1000.0, 6000.0, 0.0},
        {21, "Wind Low: 200-700 Hz", loudestBand, 150.0, 800.0, 0.0},
        {22, "Static AM: 420 Hz square", tone, 420.0, 0.0, 15.0},
        {22, "Static AM: third harmonic", tone, 1260.0, 0.0, 10.0},
        {25, "Crackle Fine: 5.2 kHz", loudestBand, 3500.0, 9000.0, 0.0},
        {26, "Crackle Coarse: 1.3 kHz", loudestBand, 900.0, 2500.0, 0.0},
        {28, "Popcorn: 700 Hz", loudestBand, 500.0, 1000.0, 0.0},
        {33, "Cave Rumble: 30-76 Hz", fraction, 0.0, 150.0, 0.8},
        {34, "Bass Drone: 55 Hz", tone, 55.0, 0.0, 20.0},
        {34, "Bass Drone: 1.5023 x 55 Hz", tone, 55.0 * 1.5023, 0.0, 15.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = renderLayer (c.type, 1 << 20);
        const test::PowerSpectrum spectrum (out, sr);

        switch (c.kind)
        {
        case loudestBand:
        {
            const double centre = spectrum.loudestThirdOctave();
            EXPECT_GE (centre, c.lo / std::pow (2.0, 1.0 / 6.0));
            EXPECT_LE (centre, c.hi * std::pow (2.0, 1.0 / 6.0));
            break;
        }
        case densestBand:
        {
            double best = 0.0, centre = 0.0;
            for (int k = -17; k <= 13; ++k)
            {
                const double f = 1000.0 * std::pow (2.0, k / 3.0);
                const double d =
                    spectrum.density (f * std::pow (2.0, -1.0 / 6.0), f * std::pow (2.0, 1.0 / 6.0));
                if (d > best)
                {
                    best = d;
                    centre = f;
                }
            }
            EXPECT_GE (centre, c.lo / std::pow (2.0, 1.0 / 6.0));
            EXPECT_LE (centre, c.hi * std::pow (2.0, 1.0 / 6.0));
            break;
        }
        case fraction:
            EXPECT_GE (spectrum.band (c.lo, c.hi) / spectrum.total(), c.value);
            break;
        case tone:
        {
            const double atPeak =
                spectrum.density (c.lo - 2.0 * spectrum.binHz(), c.lo + 2.0 * spectrum.binHz());
            const double around =
                0.5 * (spectrum.density (c.lo * 0.8, c.lo * 0.9) + spectrum.density (c.lo * 1.1, c.lo * 1.2));
            EXPECT_GE (test::decibels (atPeak / around), c.value);
            break;
        }
        }
    }
}

TEST (NoiseLayer, ImpulseRatesOfTheCrackleTypes)
{
    struct Case
    {
        int type;
        double perSecond;
    };

    // Types with a shape are left unstruck, so the tambourine's rate is its resting 400 per second.
    const Case cases[] = {{13, 2400.0}, {14, 400.0}, {16, 55.0},  {19, 1400.0}, {20, 1400.0},
                          {23, 14.0},   {24, 620.0}, {25, 300.0}, {26, 45.0},   {28, 18.0}};

    for (const auto& c : cases)
    {
        NoiseGenerator g;
        g.reset (0x13579bdfu, 0);
        WhiteSource white (7);
        const int samples = (int)(40.0 * sr);
        int events = 0;
        for (int i = 0; i < samples; ++i)
        {
            generateNoise (c.type, white.next(), g, (float)sr);
            events += g.impulse == 1.0f ? 1 : 0;
        }
        const double expected = c.perSecond * 40.0;
        EXPECT_NEAR (events, expected, 4.0 * std::sqrt (expected) + 1.0) << noiseTypeNames[c.type];
    }

    // Geiger: about 0.6 bursts a second of 0.35 s, 40 clicks a second inside, 3 between.
    NoiseGenerator g;
    g.reset (0x2468u, 1);
    WhiteSource white (9);
    const int samples = (int)(400.0 * sr);
    double inBurst = 0.0, outside = 0.0;
    int clicksIn = 0, clicksOut = 0, bursts = 0;
    for (int i = 0; i < samples; ++i)
    {
        const bool wasIdle = g.burst <= 0.0f;
        generateNoise (27, white.next(), g, (float)sr);
        if (wasIdle && g.burst > 0.0f)
            ++bursts;
        const bool click = g.impulse == 1.0f;
        if (g.burst > 0.0f)
        {
            inBurst += 1.0;
            clicksIn += click ? 1 : 0;
        }
        else
        {
            outside += 1.0;
            clicksOut += click ? 1 : 0;
        }
    }
    EXPECT_NEAR (clicksIn / (inBurst / sr), 40.0, 5.0);
    EXPECT_NEAR (clicksOut / (outside / sr), 3.0, 0.5);
    // Bursts start only from idle, so their rate is 0.6 per idle second.
    EXPECT_NEAR (bursts / (outside / sr), 0.6, 0.15);
    EXPECT_NEAR (inBurst / bursts / sr, 0.35, 0.01);
}

//==============================================================================
TEST (NoiseLayer, CoefficientCacheNeverChangesTheOutput)
{
    // A cached generator against one that recomputes every coefficient for every sample, with
    // the pitch moving and the rate changing part way.
    for (int type = 0; type < numNoiseTypes; ++type)
    {
        NoiseGenerator cached, fresh;
        cached.reset (0xabcdef1u, 1);
        fresh.reset (0xabcdef1u, 1);
        WhiteSource white (type + 1);

        for (int i = 0; i < 6000; ++i)
        {
            const float rate = i < 4000 ? 48000.0f : 44100.0f;
            const float pitch = i < 2000 ? 1.0f : (i < 3000 ? 0.5f + (float)(i % 7) * 0.3f : 2.0f);
            cached.pitch = fresh.pitch = pitch;
            if (i % 1500 == 0)
            {
                cached.startHit (noiseShape (type), rate);
                fresh.startHit (noiseShape (type), rate);
            }
            else
            {
                cached.decayHit();
                fresh.decayHit();
            }

            fresh.coefficients = NoiseCoefficients{};
            const float w = white.next();
            const float a = generateNoise (type, w, cached, rate);
            const float b = generateNoise (type, w, fresh, rate);
            ASSERT_EQ (a, b) << noiseTypeNames[type] << " sample " << i;
        }
    }
}

TEST (NoiseLayer, KernelsFollowTheLibraryMathsReferenceWithin100Decibels)
{
    // Every type at a low, the middle and a high pitch (bands beyond a sixth of the rate take the
    // library's tangent), both sides, struck every half second: residual over signal energy.
    for (int type = 0; type < numNoiseTypes; ++type)
        for (const float pitch : {0.3f, 1.0f, 24.0f})
            for (int side = 0; side < 2; ++side)
            {
                NoiseGenerator fast, reference;
                fast.reset (0x13579bdu, side);
                reference.reset (0x13579bdu, side);
                fast.pitch = reference.pitch = pitch;
                const auto fastKernel = noiseKernel (type), referenceKernel = noiseReferenceKernel (type);
                WhiteSource white (type * 3 + side + 1);
                double signal = 0.0, residual = 0.0;
                for (int i = 0; i < 3 * 48000; ++i)
                {
                    if (i % 24000 == 0)
                    {
                        fast.startHit (noiseShape (type), 48000.0f);
                        reference.startHit (noiseShape (type), 48000.0f);
                    }
                    else
                    {
                        fast.decayHit();
                        reference.decayHit();
                    }
                    const float w = white.next();
                    const double a = fastKernel (w, fast, 48000.0f), b = referenceKernel (w, reference, 48000.0f);
                    signal += b * b;
                    residual += (a - b) * (a - b);
                }
                ASSERT_GT (signal, 0.0) << noiseTypeNames[type];
                EXPECT_LT (10.0 * std::log10 (std::max (residual, 1.0e-300) / signal), -100.0)
                    << noiseTypeNames[type] << " at pitch " << pitch << ", side " << side;
            }
}

TEST (NoiseLayer, SpansRenderWhatSingleSamplesRender)
{
    // Every type without hits through the span kernel in runs of uneven lengths (some past the
    // kernels' internal stretch), against the per-sample kernel on a twin generator; single
    // samples between the runs share the coefficient cache, and the pitch and rate move part way.
    // Bands past a sixth of the rate (pitch 24, and pitch 64 for the bands a slow hold moves)
    // take the library's tangent inside a run.
    const int runs[] = {1, 5, 64, 3, 130, 17, 64, 4, 99};
    for (int type = 0; type < numNoiseTypes; ++type)
    {
        if (noiseShape (type).isPercussive())
            continue;
        for (const float pitch : {0.3f, 1.0f, 24.0f, 64.0f})
            for (int side = 0; side < 2; ++side)
            {
                NoiseGenerator spans, single;
                spans.reset (0x2468ace1u, side);
                single.reset (0x2468ace1u, side);
                const auto kernel = noiseKernel (type);
                const auto spanKernel = noiseSpanKernel (type);
                WhiteSource white (type * 7 + side + 3);
                int done = 0;
                for (int pass = 0; pass < 6; ++pass)
                {
                    const float rate = pass < 4 ? 48000.0f : 44100.0f;
                    spans.pitch = single.pitch = pass == 2 ? 0.5f * pitch : pitch;
                    for (const int run : runs)
                    {
                        std::vector<float> w ((size_t)run), a ((size_t)run), w2 ((size_t)run);
                        for (auto& v : w)
                            v = white.next();
                        for (auto& v : w2)
                            v = white.next();

                        // The pair kernel on copies: the span kernel's left, and the span
                        // kernel's right on a twin of the right.
                        NoiseGenerator pair[2] = {spans, spans};
                        pair[1].seed ^= 0x5a5a5a5u;
                        NoiseGenerator right = pair[1];
                        std::vector<float> l2 ((size_t)run), r2 ((size_t)run), r1 ((size_t)run);
                        noisePairKernel (type) (w.data(), w2.data(), l2.data(), r2.data(), run, pair, rate);
                        spanKernel (w2.data(), r1.data(), run, right, rate);

                        spanKernel (w.data(), a.data(), run, spans, rate);
                        for (int i = 0; i < run; ++i)
                            ASSERT_EQ (a[(size_t)i], kernel (w[(size_t)i], single, rate))
                                << noiseTypeNames[type] << " pitch " << pitch << " sample " << done + i;
                        ASSERT_EQ (l2, a) << noiseTypeNames[type] << " left of the pair";
                        ASSERT_EQ (r2, r1) << noiseTypeNames[type] << " right of the pair";
                        done += run;

                        const float x = white.next();
                        ASSERT_EQ (kernel (x, spans, rate), kernel (x, single, rate)) << noiseTypeNames[type];
                        ++done;
                    }
                }
            }
    }
}

TEST (NoiseLayer, GeigerSpansFollowItsBurstsSampleForSample)
{
    // Bursts start about once in 80000 samples: twenty seconds of spans (both the single and
    // the pair kernel) against single samples, with some runs starting inside a burst.
    const int geigerType = (int)(std::find_if (std::begin (noiseTypeNames), std::end (noiseTypeNames),
                                               [] (const char* n) { return juce::String (n) == "Geiger"; })
                                 - std::begin (noiseTypeNames));
    ASSERT_LT (geigerType, numNoiseTypes);
    NoiseGenerator spans[2], single[2];
    for (int c = 0; c < 2; ++c)
    {
        spans[c].reset (0x13579bdfu + (std::uint32_t)c * 2u, c);
        single[c] = spans[c];
    }
    const auto kernel = noiseKernel (geigerType);
    const auto spanKernel = noiseSpanKernel (geigerType);
    const auto pairKernel = noisePairKernel (geigerType);
    WhiteSource white (99);
    int burstSamples = 0, bursts = 0;
    const int runs[] = {256, 1, 200, 64, 255, 3};
    for (int done = 0, r = 0; done < 960000; ++r)
    {
        const int run = runs[r % 6];
        std::vector<float> w0 ((size_t)run), w1 ((size_t)run), o0 ((size_t)run), o1 ((size_t)run);
        for (int i = 0; i < run; ++i)
        {
            w0[(size_t)i] = white.next();
            w1[(size_t)i] = white.next();
        }
        if (r % 2 == 0)
            pairKernel (w0.data(), w1.data(), o0.data(), o1.data(), run, spans, 48000.0f);
        else
        {
            spanKernel (w0.data(), o0.data(), run, spans[0], 48000.0f);
            spanKernel (w1.data(), o1.data(), run, spans[1], 48000.0f);
        }
        for (int i = 0; i < run; ++i)
        {
            const bool was = single[0].burst > 0.0f;
            ASSERT_EQ (o0[(size_t)i], kernel (w0[(size_t)i], single[0], 48000.0f)) << "sample " << done + i;
            ASSERT_EQ (o1[(size_t)i], kernel (w1[(size_t)i], single[1], 48000.0f)) << "sample " << done + i;
            burstSamples += single[0].burst > 0.0f ? 1 : 0;
            bursts += !was && single[0].burst > 0.0f ? 1 : 0;
        }
        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (spans[c].burst, single[c].burst);
            ASSERT_EQ (spans[c].seed, single[c].seed);
            ASSERT_EQ (spans[c].impulse, single[c].impulse);
        }
        done += run;
    }
    EXPECT_GE (bursts, 3);
    EXPECT_GT (burstSamples, 3 * 16000);
}

TEST (NoiseLayer, HitSpansRenderWhatSingleSamplesRender)
{
    // Every percussive type struck at uneven intervals, through renderHits in runs that start
    // and end anywhere against the clock's per-sample loop (startHit or decayHit, then each
    // channel's sample) on a twin layer; a mono run must still move the right generator's levels.
    const int runs[] = {1, 40, 64, 7, 130, 64, 3};
    for (int type = 0; type < numNoiseTypes; ++type)
    {
        if (!noiseShape (type).isPercussive())
            continue;
        for (const bool wide : {true, false})
        {
            NoiseLayer spans, single;
            spans.reset (0x1357u, 0x2468u);
            single.reset (0x1357u, 0x2468u);
            for (auto* layer : {&spans, &single})
            {
                layer->setType (type);
                layer->setPitchValue (0.55f);
            }
            WhiteSource white (type + 11);
            int t = 0;
            for (int pass = 0; pass < 4; ++pass)
                for (const int run : runs)
                {
                    std::vector<float> w0 ((size_t)run), w1 ((size_t)run), a0 ((size_t)run), a1 ((size_t)run);
                    std::vector<std::uint8_t> hits ((size_t)run);
                    for (int i = 0; i < run; ++i, ++t)
                    {
                        w0[(size_t)i] = white.next();
                        w1[(size_t)i] = white.next();
                        hits[(size_t)i] = t % 1777 == 0 || t % 2900 == 45 ? 1 : 0;
                    }
                    spans.renderHits (w0.data(), w1.data(), hits.data(), a0.data(), wide ? a1.data() : nullptr, run,
                                      48000.0f);
                    for (int i = 0; i < run; ++i)
                    {
                        if (hits[(size_t)i] != 0)
                            single.startHit (48000.0f);
                        else
                            single.decayHit();
                        ASSERT_EQ (a0[(size_t)i], single.sample (0, w0[(size_t)i], 48000.0f)) << noiseTypeNames[type];
                        const float right = single.sample (1, w1[(size_t)i], 48000.0f);
                        if (wide)
                        {
                            ASSERT_EQ (a1[(size_t)i], right) << noiseTypeNames[type];
                        }
                    }
                    if (!wide)
                    {
                        // The mono twin's right generator ran its samples; levels are all it shares.
                        ASSERT_EQ (spans.generators[1].hitLevel, single.generators[1].hitLevel);
                        ASSERT_EQ (spans.generators[1].bodyLevel, single.generators[1].bodyLevel);
                        ASSERT_EQ (spans.generators[1].tailLevel, single.generators[1].tailLevel);
                    }
                }
        }
    }
}

TEST (NoiseLayer, GongLowSpansKeepEveryPartialThatFits)
{
    // Gong Low runs its bank's partials side by side: at low rates and high pitches the upper
    // partials leave the bank, and the spans must still give the single samples' bits, the
    // left and the right side (their partials detune apart) alike.
    const int gongLow = (int)(std::find_if (std::begin (noiseTypeNames), std::end (noiseTypeNames),
                                            [] (const char* n) { return juce::String (n) == "Gong Low"; })
                              - std::begin (noiseTypeNames));
    ASSERT_LT (gongLow, numNoiseTypes);
    struct Case
    {
        float rate, pitchValue;
    };
    for (const auto& [rate, pitchValue] : {Case{48000.0f, 0.55f}, Case{22050.0f, 1.0f}, Case{8000.0f, 0.9f},
                                           Case{8000.0f, 1.0f}, Case{96000.0f, 0.2f}})
    {
        NoiseLayer spans, single;
        spans.reset (0x9bdu, 0x7531u);
        single.reset (0x9bdu, 0x7531u);
        for (auto* layer : {&spans, &single})
        {
            layer->setType (gongLow);
            layer->setPitchValue (pitchValue);
        }
        WhiteSource white (5);
        const int runs[] = {256, 1, 100, 64, 33};
        for (int r = 0, t = 0; r < 20; ++r)
        {
            const int run = runs[r % 5];
            std::vector<float> w0 ((size_t)run), w1 ((size_t)run), a0 ((size_t)run), a1 ((size_t)run);
            std::vector<std::uint8_t> hits ((size_t)run);
            for (int i = 0; i < run; ++i, ++t)
            {
                w0[(size_t)i] = white.next();
                w1[(size_t)i] = white.next();
                hits[(size_t)i] = t % 900 == 2 ? 1 : 0;
            }
            spans.renderHits (w0.data(), w1.data(), hits.data(), a0.data(), a1.data(), run, rate);
            for (int i = 0; i < run; ++i)
            {
                if (hits[(size_t)i] != 0)
                    single.startHit (rate);
                else
                    single.decayHit();
                ASSERT_EQ (a0[(size_t)i], single.sample (0, w0[(size_t)i], rate)) << "rate " << rate;
                ASSERT_EQ (a1[(size_t)i], single.sample (1, w1[(size_t)i], rate)) << "rate " << rate;
            }
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 14; ++i)
                ASSERT_EQ (spans.generators[c].filterState[i], single.generators[c].filterState[i]);
    }
}

TEST (NoiseLayer, DeterministicWithAFixedSeed)
{
    for (int type = 0; type < numNoiseTypes; ++type)
    {
        SCOPED_TRACE (noiseTypeNames[type]);
        const auto a = renderLayer (type, 20000, 5000);
        const auto b = renderLayer (type, 20000, 5000);
        ASSERT_EQ (a, b);

        // The layer entry point is the recipe of its type.
        NoiseLayer layer;
        layer.reset (5u, 7u);
        layer.setType (type);
        EXPECT_EQ (layer.getType(), type);
        NoiseGenerator g;
        g.reset (5u, 0);
        WhiteSource w1 (3), w2 (3);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (layer.sample (0, w1.next(), 48000.0f), generateNoise (type, w2.next(), g, 48000.0f));
    }

    // The integer source follows the seed: the crackles of two seeds differ, the same seed repeats.
    const auto one = renderLayer (23, 96000, 24000, 0.5f, 1234, 11u);
    const auto same = renderLayer (23, 96000, 24000, 0.5f, 1234, 11u);
    const auto other = renderLayer (23, 96000, 24000, 0.5f, 1234, 13u);
    EXPECT_EQ (one, same);
    EXPECT_NE (one, other);

    // After a reset a layer plays the same again.
    NoiseLayer layer;
    layer.setType (10);
    std::vector<float> first, second;
    for (auto* out : {&first, &second})
    {
        layer.reset (99u, 101u);
        layer.setPitchValue (0.6f);
        WhiteSource white (5);
        for (int i = 0; i < 10000; ++i)
        {
            if (i == 0)
                layer.startHit (48000.0f);
            else
                layer.decayHit();
            out->push_back (layer.sample (1, white.next(), 48000.0f));
        }
    }
    EXPECT_EQ (first, second);
}

TEST (NoiseLayer, FiniteAndLimitedUnderExtremeSettings)
{
    const float rates[] = {0.0f, 1.0f, 8000.0f, 44100.0f, 192000.0f};
    const float pitches[] = {0.002f, 0.02f, 1.0f, 40.0f, 512.0f};

    for (int type = 0; type < numNoiseTypes; ++type)
    {
        const float limit = type == 29 || type == 30 ? 16.0f : (type == 31 || type == 32 ? 3.2f : 1.0f);
        for (float rate : rates)
            for (float pitch : pitches)
            {
                NoiseGenerator g;
                g.reset (0x77u, 0);
                g.pitch = pitch;
                WhiteSource white (type);
                for (int i = 0; i < 4000; ++i)
                {
                    if (i % 900 == 0)
                        g.startHit (noiseShape (type), rate);
                    else
                        g.decayHit();
                    const float w = i % 50 == 0 ? (i % 100 == 0 ? 1.0f : -1.0f) : white.next();
                    const float v = generateNoise (type, w, g, rate);
                    ASSERT_TRUE (std::isfinite (v))
                        << noiseTypeNames[type] << " rate " << rate << " pitch " << pitch;
                    ASSERT_LE (std::abs (v), limit)
                        << noiseTypeNames[type] << " rate " << rate << " pitch " << pitch;
                }
            }
    }
}
} // namespace

// A silent layer's clock runs late, in one go; it must land on the bit the per-sample loop
// reaches, over many periods, with a step of 0 (or below, or infinite), and from any start (a fresh
// note starts at 0).
TEST (NoiseLayer, OwedClockRunsLandWhereThePerSampleLoopDoes)
{
    const auto perSample = [] (double clock, double step, std::int64_t samples)
    {
        for (std::int64_t n = 0; n < samples; ++n)
        {
            if (clock <= 0.0)
                clock = 1.0;
            clock -= step;
        }
        return clock;
    };

    const double steps[] = { 24.7 / 48000.0, 0.25 / 48000.0, 1.0 / 3.0, 0.5, 1.0, 1.5, 0.0, 1.0e-3, -1.0e-3,
                             std::numeric_limits<double>::infinity() };
    const double starts[] = { 0.0, 1.0, 0.37, -0.2, 1.0e-12 };
    const std::int64_t lengths[] = { 0, 1, 2, 3, 255, 256, 1943, 1944, 100000, 400001 };
    for (const double step : steps)
        for (const double start : starts)
            for (const auto samples : lengths)
            {
                const double expected = perSample (start, step, samples);
                const double owed = runNoiseClock (start, step, samples);
                EXPECT_EQ (std::memcmp (&expected, &owed, sizeof (double)), 0)
                    << "step " << step << ", start " << start << ", " << samples << " samples: " << expected
                    << " vs " << owed;
            }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (std::isnan (runNoiseClock (0.5, nan, 1000)));
    EXPECT_TRUE (std::isnan (runNoiseClock (nan, 0.01, 1000)));
}
} // namespace vantorel
