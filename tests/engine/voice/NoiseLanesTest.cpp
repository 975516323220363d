#include "engine/voice/NoiseLanes.h"
#include "engine/voice/NoiseLaneKernels.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace vantorel
{
namespace
{
size_t firstDifference (const NoiseGenerator& a, const NoiseGenerator& b)
{
    const auto* x = reinterpret_cast<const unsigned char*> (&a);
    const auto* y = reinterpret_cast<const unsigned char*> (&b);
    size_t i = 0;
    while (i < sizeof (NoiseGenerator) && x[i] == y[i])
        ++i;
    return i;
}

// A layer of one voice with a twin that runs on its own, through the layer's own kernels.
struct LayerPair
{
    NoiseLayer queued, alone;
    bool wide = true;
    std::vector<float> white[2], out[2], expected[2];
};

// Every type through the queue, many layers at once (up to 22 channels: more than two registers'
// worth), each layer with its own seed, pitch and width, against each layer rendered alone. The
// spans run in lengths across the lanes' internal stretch and with a rate change; pitches 24 and
// 64 take the Wind Low and Cave Rumble bands past the tangent series' range.
TEST (NoiseLanes, QueuedLayersRenderWhatEachLayerRendersAlone)
{
    const int lengths[] = {0, 1, 7, 64, 65, 256, 3, 130};
    for (int type = 0; type < numNoiseTypes; ++type)
    {
        if (noiseShape (type).isPercussive())
            continue;
        for (const int layerCount : {1, 2, 5, 11})
        {
            std::vector<LayerPair> layers ((size_t)layerCount);
            for (int j = 0; j < layerCount; ++j)
            {
                auto& l = layers[(size_t)j];
                const auto seedLeft = 0x2468ace1u + 977u * (unsigned)j, seedRight = seedLeft ^ 0x5a5a5a5u;
                l.queued.reset (seedLeft, seedRight);
                l.alone.reset (seedLeft, seedRight);
                l.queued.setType (type);
                l.alone.setType (type);
                const float pitch = j % 4 == 3 ? 1.0f : j % 4 == 2 ? 0.8f : j % 4 == 1 ? 0.2f : 0.5f;
                l.queued.setPitchValue (pitch);
                l.alone.setPitchValue (pitch);
                if (j == 4 || j == 9)
                    l.queued.generators[0].pitch = l.queued.generators[1].pitch = l.alone.generators[0].pitch =
                        l.alone.generators[1].pitch = j == 4 ? 24.0f : 64.0f;
                // A Geiger burst under way, ending within the spans on a fraction of a sample.
                if (j == 6 || j == 7)
                    for (auto* layer : {&l.queued, &l.alone})
                        layer->generators[0].burst = layer->generators[1].burst = j == 6 ? 150.5f : 700.25f;
                l.wide = j % 3 != 1;
            }

            juce::Random random (type * 31 + layerCount);
            NoiseLaneQueue queue;
            for (int pass = 0; pass < 2; ++pass)
            {
                const float rate = pass == 0 ? 48000.0f : 44100.0f;
                for (const int length : lengths)
                {
                    for (auto& l : layers)
                        for (int c = 0; c < 2; ++c)
                        {
                            // One spare sample, so that no buffer is null when the span is empty.
                            l.white[c].resize ((size_t)length + 1);
                            for (auto& v : l.white[c])
                                v = 2.0f * random.nextFloat() - 1.0f;
                            l.out[c].assign ((size_t)length + 1, 0.0f);
                            l.expected[c].assign ((size_t)length + 1, 0.0f);
                        }
                    for (auto& l : layers)
                        queue.add (l.queued, l.white[0].data(), l.wide ? l.white[1].data() : nullptr, l.out[0].data(),
                                   l.wide ? l.out[1].data() : nullptr, length, rate);
                    queue.run();
                    for (auto& l : layers)
                    {
                        if (l.wide)
                            l.alone.renderBoth (l.white[0].data(), l.white[1].data(), l.expected[0].data(),
                                                l.expected[1].data(), length, rate);
                        else
                            l.alone.render (0, l.white[0].data(), l.expected[0].data(), length, rate);
                    }
                    for (int j = 0; j < layerCount; ++j)
                    {
                        const auto& l = layers[(size_t)j];
                        ASSERT_EQ (l.out[0], l.expected[0])
                            << noiseTypeNames[type] << ", layer " << j << " of " << layerCount << ", length " << length;
                        ASSERT_EQ (l.out[1], l.expected[1])
                            << noiseTypeNames[type] << ", layer " << j << " of " << layerCount << ", length " << length;
                        // Every state and cache of both generators, bit for bit.
                        for (int c = 0; c < 2; ++c)
                            ASSERT_EQ (0, std::memcmp (&l.queued.generators[c], &l.alone.generators[c],
                                                       sizeof (NoiseGenerator)))
                                << noiseTypeNames[type] << ", layer " << j << ", channel " << c << ", length " << length
                                << ", byte " << firstDifference (l.queued.generators[c], l.alone.generators[c]);
                    }
                }
            }
        }
    }
}

// The percussive types with their hits through the queue: each layer struck on its own samples
// (none, the first, several, every one), wide and left alone, against renderHits on a twin.
TEST (NoiseLanes, QueuedHitsRenderWhatEachLayerRendersAlone)
{
    constexpr int length = 200, layerCount = 9;
    for (int type = 0; type < numNoiseTypes; ++type)
    {
        if (!noiseShape (type).isPercussive())
            continue;
        NoiseLayer queued[layerCount], alone[layerCount];
        for (int j = 0; j < layerCount; ++j)
            for (auto* layer : {&queued[j], &alone[j]})
            {
                layer->reset (0x2468ace1u + 31u * (unsigned)j, 0x13579bdu + 17u * (unsigned)j);
                layer->setType (type);
                layer->setPitchValue (0.3f + 0.06f * (float)j);
            }
        juce::Random random (type);
        NoiseLaneQueue queue;
        for (int pass = 0; pass < 3; ++pass)
        {
            std::vector<float> white[layerCount][2], out[layerCount][2], expected[layerCount][2];
            std::vector<std::uint8_t> hits[layerCount];
            for (int j = 0; j < layerCount; ++j)
            {
                hits[j].assign ((size_t)length, 0);
                const int period = j % 4 == 0 ? 0 : j % 4 == 1 ? 1 : 37 + j;
                for (int i = 0; i < length; ++i)
                    hits[j][(size_t)i] = period == 0 ? (pass == 0 && i == j ? 1 : 0) : (i % period == 0 ? 1 : 0);
                for (int c = 0; c < 2; ++c)
                {
                    white[j][c].resize ((size_t)length);
                    for (auto& v : white[j][c])
                        v = 2.0f * random.nextFloat() - 1.0f;
                    out[j][c].assign ((size_t)length, 0.0f);
                    expected[j][c].assign ((size_t)length, 0.0f);
                }
                const bool wide = j % 3 != 2;
                queue.addHits (queued[j], white[j][0].data(), white[j][1].data(), hits[j].data(), out[j][0].data(),
                               wide ? out[j][1].data() : nullptr, length, 48000.0f);
            }
            queue.run();
            for (int j = 0; j < layerCount; ++j)
            {
                const bool wide = j % 3 != 2;
                alone[j].renderHits (white[j][0].data(), white[j][1].data(), hits[j].data(), expected[j][0].data(),
                                     wide ? expected[j][1].data() : nullptr, length, 48000.0f);
                ASSERT_EQ (out[j][0], expected[j][0]) << noiseTypeNames[type] << ", layer " << j << ", pass " << pass;
                ASSERT_EQ (out[j][1], expected[j][1]) << noiseTypeNames[type] << ", layer " << j << ", pass " << pass;
                for (int c = 0; c < 2; ++c)
                {
                    const auto& a = queued[j].generators[c];
                    const auto& b = alone[j].generators[c];
                    ASSERT_EQ (0, std::memcmp (&a, &b, sizeof (NoiseGenerator)))
                        << noiseTypeNames[type] << ", layer " << j << ", channel " << c;
                }
            }
        }
    }
}

#if VANTOREL_WIDE_BUILD
// A chance's bound on the draws' top bits takes exactly the draws whose uniform value is below
// the chance: the types' rates at both sample rates, the edges of 0..1, a chance equal to a
// draw's value and one just past it, and chances no draw can meet.
TEST (NoiseLanes, DrawBoundsTakeTheDrawsBelowTheirChance)
{
    const auto uniform = [] (std::uint32_t bits) { return (float)bits * (1.0f / 16777215.0f); };
    std::vector<float> chances = {0.0f, -0.5f, 1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::denorm_min(), uniform (1), uniform (12345),
                                  std::nextafter (uniform (12345), 1.0f), uniform ((1u << 24) - 1)};
    for (const float rate : {0.22f, 0.35f, 0.6f, 3.0f, 40.0f, 1400.0f})
        for (const float sampleRate : {44100.0f, 48000.0f, 1.0f})
            chances.push_back (rate / sampleRate);
    for (const float chance : chances)
    {
        const int bound = noiselanes::drawBound (chance);
        ASSERT_GE (bound, 0);
        ASSERT_LE (bound, 1 << 24);
        for (const std::int64_t near : {(std::int64_t)0, (std::int64_t)bound - 2, (std::int64_t)bound - 1,
                                        (std::int64_t)bound, (std::int64_t)bound + 1, (std::int64_t)(1 << 24) - 1})
        {
            if (near < 0 || near >= (1 << 24))
                continue;
            EXPECT_EQ (chance > uniform ((std::uint32_t)near), near < bound)
                << "chance " << chance << ", draw " << near << ", bound " << bound;
        }
    }
}
#endif

// Spans of different types and lengths in one queue each run with their own kind.
TEST (NoiseLanes, MixedSpansInOneQueue)
{
    struct Case
    {
        int type, length;
    };
    const Case cases[] = {{21, 256}, {22, 256}, {21, 100}, {33, 256}, {1, 256}, {21, 256}, {22, 17}, {33, 256}};
    constexpr int count = (int)(sizeof (cases) / sizeof (cases[0]));
    NoiseLayer queued[count], alone[count];
    std::vector<float> white[count][2], out[count][2], expected[count][2];
    juce::Random random (77);
    NoiseLaneQueue queue;
    for (int j = 0; j < count; ++j)
    {
        for (auto* layer : {&queued[j], &alone[j]})
        {
            layer->reset (0x1357u + 11u * (unsigned)j, 0x9bdfu + 13u * (unsigned)j);
            layer->setType (cases[j].type);
            layer->setPitchValue (0.4f + 0.05f * (float)j);
        }
        for (int c = 0; c < 2; ++c)
        {
            white[j][c].resize ((size_t)cases[j].length);
            for (auto& v : white[j][c])
                v = 2.0f * random.nextFloat() - 1.0f;
            out[j][c].assign ((size_t)cases[j].length, 0.0f);
            expected[j][c].assign ((size_t)cases[j].length, 0.0f);
        }
        queue.add (queued[j], white[j][0].data(), white[j][1].data(), out[j][0].data(), out[j][1].data(),
                   cases[j].length, 48000.0f);
    }
    queue.run();
    for (int j = 0; j < count; ++j)
    {
        alone[j].renderBoth (white[j][0].data(), white[j][1].data(), expected[j][0].data(), expected[j][1].data(),
                             cases[j].length, 48000.0f);
        EXPECT_EQ (out[j][0], expected[j][0]) << "span " << j;
        EXPECT_EQ (out[j][1], expected[j][1]) << "span " << j;
    }
}
} // namespace
} // namespace vantorel
