/*
 * Checks, on small hand-built route lists, how a voice turns modulation routes into offsets, and
 * how parameter reads are cached for a render call. The fixture owns the offsets, matrix, settings
 * and lists, and the object under test reads them through raw pointers, so tests change them in
 * place. Route lists are the exception: they are handed over by publish(), which must run again
 * after an edit. Most expectations compare a fast way with a slow one, or with a value worked out
 * by hand. The last tests use the cache alone, without a voice.
 */
#include "engine/modulation/ModulationRouter.h"
#include "engine/voice/ParameterValueCache.h"
#include "engine/voice/VoiceModulation.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantorel;

namespace
{
// A compiled list with or without its index by destination.
struct RouteList
{
    std::vector<CompiledModRoute> routes;
    // Destination d owns the entries order[start[d]] up to, but not including, order[start[d +
    // 1]]; start therefore has one element more than there are destinations.
    std::vector<std::int32_t> start, order;

    // The returned list borrows this object's vectors, so it is valid only until routes is changed
    // or view() is called again. Without the index, the two index pointers keep their defaults.
    // Every destination must lie in 0..numModDestinations - 1, as it is used as a subscript
    // unchecked.
    VoiceRouteList view (bool indexed)
    {
        VoiceRouteList list;
        list.routes = routes.data();
        list.count = (int)routes.size();
        if (indexed)
        {
            // A counting sort. Each count goes one slot above its destination, so that the running
            // sum below turns counts into first positions. Destinations 2, 0, 2 count to start =
            // 0, 1, 0, 2 and sum to 0, 1, 1, 3, giving order = 1, 0, 2.
            start.assign (numModDestinations + 1, 0);
            for (const auto& r : routes)
                ++start[(size_t)r.destination + 1];
            for (int d = 0; d < numModDestinations; ++d)
                start[(size_t)d + 1] += start[(size_t)d];
            order.assign (routes.size(), 0);
            // Write positions advance as routes are placed, so they are a copy; start itself must
            // keep the first positions.
            std::vector<std::int32_t> fill (start.begin(), start.end() - 1);
            // Walking upwards keeps each destination's routes in list order. Float sums depend on
            // the order of addition, and the indexed and unindexed sums are compared exactly.
            for (int i = 0; i < (int)routes.size(); ++i)
                order[(size_t)fill[(size_t)routes[(size_t)i].destination]++] = i;
            list.destinationStart = start.data();
            list.destinationOrder = order.data();
        }
        return list;
    }
};

// The default range and curve are the neutral shape. The identity flag is stored as given and not
// derived from those numbers, so a caller passing another shape must clear it for the shape to
// count.
CompiledModRoute route (int source, int destination, float amount, bool bipolar = false, bool identity = true,
                        float min = 0.0f, float max = 1.0f, float curve = 0.5f)
{
    CompiledModRoute r;
    r.source = source;
    r.destination = destination;
    r.amount = amount;
    r.min = min;
    r.max = max;
    r.curve = curve;
    r.bipolar = bipolar ? 1 : 0;
    r.identityShape = identity ? 1 : 0;
    return r;
}

struct ModulationFixture : public ::testing::Test
{
    // Atomics can be neither copied nor moved, so the vector gets its full size here and cannot
    // grow later. Each offset starts at zero.
    std::vector<std::atomic<float>> offsets = std::vector<std::atomic<float>> (numModDestinations);
    // One channel per destination and one column per sample; only columns 0 to 7 exist.
    juce::AudioBuffer<float> matrix{numModDestinations, 8};
    EngineState engine;
    ParameterValueCache cache;
    // Every destination starts live, so a test can read a global offset without publishing a route
    // to it.
    std::vector<std::uint8_t> active = std::vector<std::uint8_t> (numModDestinations, 1);
    RouteList trackers, lfos, envelopes;
    VoiceModulationInputs inputs;
    VoiceLfoSettings lfoSettings[numVoiceLfos]{};
    VoiceEngineInputs voiceInputs;
    VoiceModulation modulation;
    // Indexed by the source number of an envelope route.
    float envelopeLevels[18]{};

    void SetUp() override
    {
        // AudioBuffer does not clear the memory it allocates, and offsets read from it would
        // otherwise be arbitrary.
        matrix.clear();
        engine.modulationOffsets = offsets.data();
        engine.modulationBuffer = &matrix;
        engine.valueCache = &cache;
        inputs.anyRoute = active.data();
        voiceInputs.modulation = &inputs;
        voiceInputs.voiceLfos = lfoSettings;
        modulation.attach (&engine, &voiceInputs);
    }

    // Call this after any change to the three lists, since a push_back can move the storage the
    // previous views point to. The flags are rebuilt last so that they are made from the new
    // lists.
    void publish (bool indexed = true)
    {
        inputs.trackerRoutes = trackers.view (indexed);
        inputs.lfoRoutes = lfos.view (indexed);
        inputs.envelopeRoutes = envelopes.view (indexed);
        modulation.rebuildRouteFlags();
    }
};
} // namespace

//==============================================================================
TEST (RouteShape, NeutralShapesPassTheValue)
{
    const RouteShapingGlobals neutral;
    // Compared exactly, because an identity route must return its input untouched; the calls below
    // go through the shaping maths and may round.
    EXPECT_EQ (shapeRoute (0.37f, false, true, 0.0f, 1.0f, 0.5f, neutral), 0.37f);
    // A default shape, not flagged identity, is still neutral.
    EXPECT_FLOAT_EQ (shapeRoute (0.37f, false, false, 0.0f, 1.0f, 0.5f, neutral), 0.37f);
    EXPECT_FLOAT_EQ (shapeRoute (-0.4f, true, false, 0.0f, 1.0f, 0.5f, neutral), -0.4f);
}

TEST (RouteShape, RangeCurveAndGlobals)
{
    const RouteShapingGlobals neutral;
    // Bipolar 0.2 is 0.6 on the unipolar axis; 0.25..0.75 maps it to 0.55, back to 0.1.
    EXPECT_NEAR (shapeRoute (0.2f, true, false, 0.25f, 0.75f, 0.5f, neutral), 0.1f, 1.0e-6f);
    // Curve 1: exponent 2^2.
    EXPECT_NEAR (shapeRoute (0.5f, false, false, 0.0f, 1.0f, 1.0f, neutral), 0.0625f, 1.0e-6f);
    // The global curve adds half of itself to the route's.
    RouteShapingGlobals g;
    g.curve = 1.0f;
    // A route flagged identity is still shaped once the globals are not neutral. Here 0.5 + 1/2
    // gives curve 1, hence exponent 4, and 0.5 to the fourth is 0.0625.
    g.identity = false;
    EXPECT_NEAR (shapeRoute (0.5f, false, true, 0.0f, 1.0f, 0.5f, g), 0.0625f, 1.0e-6f);
    // The global range offsets the route's.
    RouteShapingGlobals range;
    range.min = 0.2f;
    range.identity = false;
    // The minimum becomes 0 + 0.2, and a source of 0 lands exactly on it.
    EXPECT_NEAR (shapeRoute (0.0f, false, true, 0.0f, 1.0f, 0.5f, range), 0.2f, 1.0e-6f);
}

//==============================================================================
TEST_F (ModulationFixture, TrackerRouteWithNeutralShapeReturnsItsSource)
{
    trackers.routes = {route (0, 10, 0.5f)};
    publish();
    modulation.setTrackerValue (0, 0.6f);
    EXPECT_FLOAT_EQ (modulation.sumTrackerRoutes (10), 0.3f);
    EXPECT_EQ (modulation.sumTrackerRoutes (11), 0.0f);

    // "mod-global-amount" at 1 doubles every voice route sum; at 0 it silences them.
    inputs.globals.amount = 1.0f;
    // The sum is scaled by 1 + amount: 0.3 * 2 = 0.6 here, and 0.3 * 0 = 0 for -1. The globals are
    // read at each sum, so no new publish() is needed.
    inputs.globals.identity = false;
    EXPECT_FLOAT_EQ (modulation.sumTrackerRoutes (10), 0.6f);
    inputs.globals.amount = -1.0f;
    EXPECT_FLOAT_EQ (modulation.sumTrackerRoutes (10), 0.0f);
}

TEST_F (ModulationFixture, AnInactiveDestinationHasNoOffsetEvenWithVoiceRoutes)
{
    trackers.routes = {route (0, 10, 1.0f)};
    publish();
    modulation.setTrackerValue (0, 0.6f);
    offsets[10].store (0.2f);
    // Sample index -1 asks for the block offset: 0.2 from it plus 0.6 * 1.0 from the voice route.
    EXPECT_FLOAT_EQ (modulation.modulationOffset (10, -1, envelopeLevels), 0.8f);
    // The flag gates both parts, global and per voice, and takes effect without rebuilding
    // anything.
    active[10] = 0;
    EXPECT_EQ (modulation.modulationOffset (10, -1, envelopeLevels), 0.0f);
    EXPECT_FALSE (modulation.isActive (10));
}

TEST_F (ModulationFixture, GlobalPartComesFromTheSampleColumnOrTheBlockOffset)
{
    publish();
    offsets[20].store (0.25f);
    matrix.setSample (20, 3, 0.75f);
    EXPECT_EQ (modulation.modulationOffset (20, 3, envelopeLevels), 0.75f);
    EXPECT_EQ (modulation.modulationOffset (20, -1, envelopeLevels), 0.25f);
    EXPECT_EQ (modulation.modulationOffset (20, 8, envelopeLevels), 0.25f) << "beyond the matrix";
}

TEST_F (ModulationFixture, IndexedSumsEqualWalkingTheWholeList)
{
    // Routes of several destinations interleaved; each destination's routes in list order.
    for (int i = 0; i < 40; ++i)
    {
        trackers.routes.push_back (route (i % 5, 30 + i % 7, 0.1f + 0.01f * (float)i, i % 2 == 0, i % 3 == 0,
                                          0.1f, 0.9f, 0.3f + 0.01f * (float)i));
        lfos.routes.push_back (route (i % 6, 30 + i % 5, -0.2f + 0.02f * (float)i, i % 2 == 1, false));
        // Every fourth route has amount 0, so routes that add nothing are in the lists too.
        envelopes.routes.push_back (
            route (i % 18, 30 + i % 9, 0.05f * (float)(i % 4), false, i % 4 == 0, 0.0f, 0.8f, 0.6f));
    }
    for (int s = 0; s < 5; ++s)
        modulation.setTrackerValue (s, -0.9f + 0.4f * (float)s);
    for (int k = 0; k < 18; ++k)
        envelopeLevels[k] = (float)k / 18.0f;
    lfoSettings[0].perVoice = lfoSettings[3].perVoice = 1;
    // Five steps over a cycle of three samples carry this generator past a cycle boundary before
    // the sums are taken.
    lfoSettings[0].samplesPerCycle = 3.0f;
    modulation.restartVoiceLfos (77);
    for (int n = 0; n < 5; ++n)
        modulation.stepVoiceLfos();
    // Globals away from neutral put even the routes flagged identity through the shaping.
    inputs.globals = {0.3f, 0.1f, -0.1f, 0.2f, false};

    std::vector<float> walked, indexed;
    for (bool useIndex : {false, true})
    {
        publish (useIndex);
        auto& into = useIndex ? indexed : walked;
        // The range takes in destinations 28, 29 and 39, which no route reaches. The LFOs are not
        // stepped between the two passes, so both see the same sources.
        for (int d = 28; d < 40; ++d)
        {
            into.push_back (modulation.sumTrackerRoutes (d));
            into.push_back (modulation.sumVoiceLfoRoutes (d));
            into.push_back (modulation.sumEnvelopeRoutes (d, envelopeLevels));
            into.push_back (modulation.modulationOffset (d, -1, envelopeLevels));
        }
    }
    EXPECT_EQ (walked, indexed);
    // Four values are stored per destination, so element 8 is the tracker sum of destination 30.
    // It shows that the equality above did not merely compare zeros.
    EXPECT_NE (indexed[4 * 2], 0.0f);
}

TEST_F (ModulationFixture, StretchOffsetsMatchSampleBySampleReads)
{
    lfos.routes = {route (0, 40, 0.5f, true, false, 0.1f, 0.9f, 0.7f)};
    envelopes.routes = {route (14, 40, 0.25f), route (8, 40, -0.5f, false, false)};
    trackers.routes = {route (1, 40, 0.3f)};
    publish();
    modulation.setTrackerValue (1, 0.4f);
    lfoSettings[0].perVoice = 1;
    lfoSettings[0].samplesPerCycle = 2.0f;
    // Covering only half the distance per sample keeps the LFO moving between targets, so a
    // stretch that reused one sample's value would be noticed.
    lfoSettings[0].smoothCoef = 0.5f;
    modulation.restartVoiceLfos (5);
    offsets[40].store (0.05f);
    // From column 5, samples 0 to 2 read 0.05, 0.06 and 0.07 from the matrix; samples 3 to 7 fall
    // back to the block offset.
    for (int n = 0; n < 8; ++n)
        matrix.setSample (40, n, 0.01f * (float)n);

    // From the first column, and from column 5, where the stretch runs past the matrix's 8
    // columns onto the block offset.
    const int firstColumns[] = {0, 5};
    float lfo[8], env14[8], env8[8];
    float expected[2][8];
    for (int n = 0; n < 8; ++n)
    {
        // Stepping changes the generator's state, so both start columns are evaluated within this
        // single run and see the same LFO values.
        modulation.stepVoiceLfos();
        lfo[n] = modulation.voiceLfoValue (0);
        env14[n] = 0.1f * (float)n;
        env8[n] = 1.0f - 0.1f * (float)n;
        envelopeLevels[14] = env14[n];
        envelopeLevels[8] = env8[n];
        // Sample by sample, with this sample's source values.
        for (int f = 0; f < 2; ++f)
            expected[f][n] = modulation.modulationOffset (40, firstColumns[f] + n, envelopeLevels);
    }

    // Only the sources routed to destination 40 get a stream. The tracker has none, as its value
    // holds for the whole stretch.
    VoiceSourceStreams streams;
    streams.lfo[0] = lfo;
    streams.envelopes[14] = env14;
    streams.envelopes[8] = env8;
    for (int f = 0; f < 2; ++f)
    {
        float out[8];
        // envelopeLevels still holds the last sample's levels, 0.7 and 0.3, so reading those in
        // place of the streams would give wrong earlier samples. The exact comparison also
        // requires the same order of addition.
        modulation.fillOffsets (40, firstColumns[f], 8, streams, envelopeLevels, out);
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ (out[n], expected[f][n]) << "from column " << firstColumns[f] << ", sample " << n;
    }
}

//==============================================================================
TEST_F (ModulationFixture, VoiceLfosRunOnlyWithTheirPublishedSettings)
{
    // The defaults: nothing hands a generator to the voices, so they stay at 0.
    VoiceModulation alone;
    alone.attach (&engine, nullptr);
    alone.restartVoiceLfos (1);
    for (int n = 0; n < 100; ++n)
        alone.stepVoiceLfos();
    EXPECT_FALSE (alone.anyVoiceLfoActive());
    for (int i = 0; i < numVoiceLfos; ++i)
        EXPECT_EQ (alone.voiceLfoValue (i), 0.0f);

    // Handed over: a new random target every period, reached at once without smoothing.
    lfoSettings[2] = {1, 4.0f, 1.0f, 1};
    std::uint32_t state = 1234;
    modulation.restartVoiceLfos (state);
    // Repeats the generator's arithmetic next to it, with unsigned wrap-around. The top 24 bits
    // fit a float exactly and map to -1..1: 0 gives -1, and 16777215 / 8388607.5 - 1 gives 1.
    auto nextTarget = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / 8388607.5f - 1.0f;
    };
    // The restart draws the first target itself, so a value is expected before any step. After
    // that, the cycle of four samples draws anew at n = 4 and n = 8.
    float target = nextTarget();
    EXPECT_FLOAT_EQ (modulation.voiceLfoValue (2), target);
    for (int n = 1; n < 12; ++n)
    {
        modulation.stepVoiceLfos();
        if (n % 4 == 0)
            target = nextTarget();
        EXPECT_FLOAT_EQ (modulation.voiceLfoValue (2), target) << n;
    }
    EXPECT_EQ (modulation.voiceLfoValue (0), 0.0f);

    // Three steps: only -1, 0 and 1.
    lfoSettings[2] = {1, 1.0f, 1.0f, 3};
    // The new settings apply without a restart. A cycle of one sample draws at every step, and
    // with no smoothing there are no values in between, so exact comparison works.
    for (int n = 0; n < 50; ++n)
    {
        modulation.stepVoiceLfos();
        const float v = modulation.voiceLfoValue (2);
        EXPECT_TRUE (v == -1.0f || v == 0.0f || v == 1.0f) << v;
    }
}

TEST_F (ModulationFixture, TheCacheReadsAParameterOncePerRenderCall)
{
    std::atomic<float> parameter{0.3f};
    modulation.beginRenderCall();
    EXPECT_FLOAT_EQ (modulation.cachedValue (50, &parameter, 0.0f), 0.3f);
    parameter.store (0.9f);
    EXPECT_FLOAT_EQ (modulation.cachedValue (50, &parameter, 0.0f), 0.3f);
    modulation.endRenderCall();
    EXPECT_FLOAT_EQ (modulation.cachedValue (50, &parameter, 0.0f), 0.9f) << "off between calls";

    modulation.beginRenderCall();
    EXPECT_FLOAT_EQ (modulation.cachedValue (50, &parameter, 0.0f), 0.9f) << "a new generation reads again";
    std::atomic<float> other{0.1f};
    EXPECT_FLOAT_EQ (modulation.cachedValue (50, &other, 0.0f), 0.1f) << "another pointer reads again";
    // A null parameter gives the fallback passed in.
    EXPECT_FLOAT_EQ (modulation.cachedValue (51, nullptr, 0.7f), 0.7f);
    modulation.endRenderCall();

    EXPECT_FLOAT_EQ (modulation.readParameter (50, &parameter, 0.0f, -1, envelopeLevels), 0.9f);
    offsets[50].store (0.5f);
    // 0.9 + 0.5 would be 1.4, and the result stops at 1.
    EXPECT_FLOAT_EQ (modulation.readParameter (50, &parameter, 0.0f, -1, envelopeLevels), 1.0f) << "clamped";
    // Without a parameter the result is 0, even though destination 50 still has an offset of 0.5.
    EXPECT_EQ (modulation.modulatedValue (nullptr, 50, -1, envelopeLevels), 0.0f);
}

TEST (ParameterValueCache, GenerationsNeverRepeatAfterWrapping)
{
    ParameterValueCache cache;
    std::atomic<float> p{0.25f};
    const auto g = cache.beginGeneration();
    // Generation 0 is kept for the state in which no cache is on, so a begun generation must
    // differ from it.
    EXPECT_NE (g, 0u);
    EXPECT_EQ (cache.read (3, &p, 0.0f, g), 0.25f);
    p.store (0.5f);
    EXPECT_EQ (cache.read (3, &p, 0.0f, g), 0.25f);
    EXPECT_EQ (cache.read (3, &p, 0.0f, cache.beginGeneration()), 0.5f);
    EXPECT_EQ (cache.read (-1, &p, 0.0f, g), 0.5f) << "outside the table reads straight through";
}

TEST (ParameterValueCache, APassGivesItsCallsOneGenerationAndCallsAfterItReadAfresh)
{
    ParameterValueCache cache;
    std::atomic<float> p{0.25f};
    std::uint32_t inPass = 0;
    {
        // The pass lasts as long as this object, so it needs a name and its own block; a temporary
        // would end the pass at once.
        const ParameterPass pass (&cache);
        inPass = cache.generationForCall();
        EXPECT_EQ (cache.read (3, &p, 0.0f, inPass), 0.25f);
        p.store (0.5f);
        const auto next = cache.generationForCall();
        EXPECT_EQ (next, inPass) << "every call of a pass shares its generation";
        EXPECT_EQ (cache.read (3, &p, 0.0f, next), 0.25f);
    }
    const auto after = cache.generationForCall();
    EXPECT_NE (after, inPass);
    EXPECT_EQ (cache.read (3, &p, 0.0f, after), 0.5f) << "a change made before the call is read";
    EXPECT_NE (cache.generationForCall(), after) << "outside a pass each call begins its own";
    const ParameterPass none (nullptr); // no cache: nothing to begin or end
}

TEST (ParameterValueCache, AGlobalRowServesOnlyItsGenerationStretchAndBase)
{
    ParameterValueCache cache;
    const auto g = cache.beginGeneration();
    // A reference into the cache, so filling it by hand sets what the later lookups find. The
    // fields together are the key that holds() checks.
    auto& row = cache.globalRow (7);
    row.generation = g;
    row.destination = 7;
    row.start = 64;
    row.length = 128;
    row.base = 0.0f;

    // Each case after the first changes one part of the key, so a comparison left out of holds()
    // fails in its own case.
    struct Case
    {
        std::uint32_t generation;
        int destination, start, length;
        float base;
        bool held;
    };
    const Case cases[] = {
        {g, 7, 64, 128, 0.0f, true},
        {g + 1, 7, 64, 128, 0.0f, false}, // the next pass
        {0, 7, 64, 128, 0.0f, false},     // no cache on
        {g, 11, 64, 128, 0.0f, false},    // another destination on the same row
        {g, 7, 0, 128, 0.0f, false},      // a voice that started elsewhere in the block
        {g, 7, 64, 64, 0.0f, false},
        {g, 7, 64, 128, -0.0f, false}, // equal, but not the same bits
    };
    for (const auto& c : cases)
        EXPECT_EQ (cache.globalRow (c.destination).holds (c.generation, c.destination, c.start, c.length, c.base),
                   c.held)
            << c.generation << " " << c.destination << " " << c.start << " " << c.length;
}
