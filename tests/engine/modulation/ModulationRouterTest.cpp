/*
 * Checks the router one block at a time: edits go into the matrix, compileModRoutes sorts the
 * routes into a global table and three voice lists, and computeModulation turns the global ones
 * into per-sample channels and one offset per destination. The order matters, because computing
 * also publishes the source values, and per-voice vias read those at the next compile. Expected
 * numbers come from a separate version of the shaping formula. Compile counts show which changes
 * cause work, and the last tests cover allocation and the limits of the voice destinations.
 */
#include "engine/modulation/ModulationRouter.h"

#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vantorel
{
namespace
{
// An unknown id fails here with its name, so a renamed destination isn't mistaken for a wrong
// value.
int dest (const char* id)
{
    const int d = modDestinationIndex (id);
    EXPECT_GE (d, 0) << id;
    return d;
}

const char* destId (int d)
{
    return modDestinationIds()[d];
}

// The route shaping written out from its definition, for expected values.
float shaped (float v, bool bipolar, float min, float max, float curve, float gMin = 0.0f, float gMax = 0.0f,
              float gCurve = 0.0f, bool identityAllowed = true)
{
    // The shortcut returns v untouched. identityAllowed switches it off for a non-zero global
    // amount; the long way then gives the same value for a neutral shape, apart from rounding.
    const bool identity = min == 0.0f && max == 1.0f && curve == 0.5f;
    const bool neutral = gMin == 0.0f && gMax == 0.0f && gCurve == 0.0f;
    if (identity && neutral && identityAllowed)
        return v;
    // The global curve runs from -1 to 1, so half of it can move a centred curve to either end of
    // 0..1. Min and max take the full global value.
    const float c = std::clamp (curve + 0.5f * gCurve, 0.0f, 1.0f);
    const float lo = std::clamp (min + gMin, 0.0f, 1.0f);
    const float hi = std::clamp (max + gMax, 0.0f, 1.0f);
    // Bipolar values are shaped in 0..1 and mapped back at the end, so 0 becomes 0.5 and a min of
    // 0 stands for -1.
    if (bipolar)
        v = (v + 1.0f) / 2.0f;
    // The curve becomes an exponent from 1/4 to 4: 0.25 gives 2^-1 = 0.5, 0.5 gives 1 and 0.75
    // gives 2.
    const float e = std::pow (2.0f, (c - 0.5f) * 4.0f);
    // Clamping happens only with a real exponent, where a negative base would give NaN. With a
    // straight curve, values outside 0..1 pass through.
    if (e != 1.0f)
        v = std::pow (std::clamp (v, 0.0f, 1.0f), e);
    // Nothing needs lo to be below hi. With lo 0.9 and hi 0.1, an input of 0.25 gives 0.9 - 0.8 *
    // 0.25 = 0.7, so the route runs downwards.
    v = lo + (hi - lo) * v;
    return bipolar ? 2.0f * v - 1.0f : v;
}

// The router is built on the matrix, so the matrix has to be declared first. Tests change sources,
// voiceLfos and mask directly, and the next runBlock picks them up.
class RouterTest : public ::testing::Test
{
public:
    static constexpr int blockSize = 64;

    ModulationMatrix matrix;
    ModulationRouter router { matrix };
    std::atomic<float> globalAmount { 0.5f }, globalMin { 0.5f }, globalMax { 0.5f }, globalCurve { 0.5f };
    ModSourceBlock sources;
    std::array<bool, numGlobalLfos> voiceLfos {};
    std::uint32_t mask = 0;

    void SetUp() override
    {
        router.setGlobalShapeParameters ({ &globalAmount, &globalMin, &globalMax, &globalCurve });
        router.prepare (blockSize);
    }

    // Compiling first lets an edit take effect in the same block. A compile is skipped when
    // nothing has changed, so calling it for each block is the normal use.
    void runBlock (int n = blockSize)
    {
        router.compileModRoutes (mask, voiceLfos);
        router.computeModulation (sources, n);
    }

    // The offset is the single value the matrix holds for a destination; channel gives the same
    // modulation sample by sample.
    float offset (const char* id) { return matrix.modulationOffset (dest (id)); }
    const float* channel (const char* id) { return router.getModulationBuffers().getReadPointer (dest (id)); }
};
} // namespace

TEST_F (RouterTest, NoRoutesWriteNothing)
{
    sources.value[15] = 0.7f;
    runBlock();

    for (int d = 0; d < numModDestinations; ++d)
        ASSERT_EQ (matrix.modulationOffset (d), 0.0f) << d;
    // JUCE drops this mark once a write pointer is requested, so it shows that no channel was
    // touched, which a check for zeros couldn't.
    EXPECT_TRUE (router.getModulationBuffers().hasBeenCleared());
    EXPECT_EQ (router.getGlobalRouteCount(), 0);
    // Sources are published even when no route uses them.
    EXPECT_FLOAT_EQ (matrix.getSourceValue ("macro1"), 0.7f);
}

// A source without samples holds one value for the block, so the offset and each sample of the
// channel must agree. In the second row, 0.6 under exponent 0.5 gives 0.7746, then 0.2 + 0.6 *
// 0.7746 = 0.6648, and half of that is 0.3324.
TEST_F (RouterTest, ConstantSourcesGiveBlockOffsets)
{
    const struct
    {
        RouteShape shape;
        float value, amount;
    } cases[] = {
        { {}, 0.6f, 0.5f },
        { { 0.2f, 0.8f, 0.25f, -1 }, 0.6f, 0.5f },
        { { 0.9f, 0.1f, 0.5f, -1 }, 0.25f, -0.8f }, // min above max runs downwards
        { {}, 1.7f, 0.5f },                         // neutral shape leaves values outside 0..1 alone
    };
    for (const auto& c : cases)
    {
        matrix.resetCells();
        // This step names no cell, so the next compile rescans the matrix and doesn't rely on the
        // routes of the previous row.
        matrix.bumpMatrixRevision();
        matrix.setRouteAmount ("macro1", "level", c.amount);
        matrix.setRouteShape ("macro1", "level", c.shape);
        sources.value[15] = c.value;
        runBlock();

        const float expected = std::clamp (
            shaped (c.value, false, c.shape.min, c.shape.max, c.shape.curve) * c.amount, -1.0f, 1.0f);
        EXPECT_NEAR (offset ("level"), expected, 1e-6f) << c.value;
        for (int s = 0; s < blockSize; ++s)
            ASSERT_NEAR (channel ("level")[s], expected, 1e-6f) << s;
    }
}

// Held is judged by the finished sum and not by the kind of source: a per-sample source that
// happens to be flat counts as held.
TEST_F (RouterTest, HeldMarksTheDestinationsWhoseSumHoldsOverTheBlock)
{
    std::vector<float> ramp (blockSize);
    for (int s = 0; s < blockSize; ++s)
        ramp[(size_t) s] = (float) s / (float) blockSize;
    std::vector<float> flat (blockSize, 0.25f);

    matrix.setRouteAmount ("macro1", "level", 0.5f);   // a constant source
    matrix.setRouteAmount ("lfo1", "fx-duck", 0.5f);   // a moving one
    matrix.setRouteAmount ("lfo2", "osc1-pitch", 0.5f); // per sample, but flat this block
    matrix.setRouteAmount ("lfo3", "osc1-pan", 0.5f);   // moving, clamped flat
    // macro2 alone contributes 1.0 and the ramp adds between 0 and 0.49, so the sum lies at or
    // above 1 and the clamp flattens it.
    matrix.setRouteAmount ("macro2", "osc1-pan", 1.0f);
    sources.value[15] = 0.6f;
    sources.value[16] = 1.0f;
    sources.perSample[4] = ramp.data();
    sources.perSample[5] = flat.data();
    sources.perSample[6] = ramp.data();
    runBlock();

    // The pointer is read again after a later block, so the router has to update this array in
    // place.
    const auto* held = router.getVoiceInputs().globalHeld;
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held[dest ("level")], 1);
    EXPECT_EQ (held[dest ("fx-duck")], 0);
    EXPECT_EQ (held[dest ("osc1-pitch")], 1);
    EXPECT_EQ (held[dest ("osc1-pan")], 1) << "the sum is clamped to 1 on every sample";
    EXPECT_EQ (held[dest ("filter1-cutoff")], 1) << "no route holds trivially";

    // A one-sample difference is enough; an unrouted destination holds again.
    flat[(size_t) blockSize - 1] = 0.5f;
    matrix.resetCells();
    matrix.bumpMatrixRevision();
    matrix.setRouteAmount ("lfo2", "osc1-pitch", 0.5f);
    runBlock();
    // Only the last sample differs, so a check that stopped early would still report the
    // destination as held.
    EXPECT_EQ (held[dest ("osc1-pitch")], 0);
    EXPECT_EQ (held[dest ("fx-duck")], 1);
}

TEST_F (RouterTest, RampedSourceFillsThePerSampleBuffer)
{
    std::vector<float> ramp (blockSize);
    // Dividing by blockSize - 1 makes the ramp end exactly at 1, which the check of the published
    // value relies on.
    for (int s = 0; s < blockSize; ++s)
        ramp[(size_t) s] = -1.0f + 2.0f * (float) s / (float) (blockSize - 1);
    sources.perSample[4] = ramp.data(); // lfo1, bipolar by default

    const struct
    {
        RouteShape shape;
        float pAmount, pMin, pMax, pCurve; // the four "mod-global-*" parameters
    } cases[] = {
        { {}, 0.5f, 0.5f, 0.5f, 0.5f },
        { { 0.2f, 0.8f, 0.75f, -1 }, 0.5f, 0.5f, 0.5f, 0.5f },
        { {}, 0.75f, 0.6f, 0.4f, 0.25f },
        { { 0.1f, 0.7f, 0.6f, -1 }, 0.25f, 0.45f, 0.9f, 1.0f },
    };
    for (const auto& c : cases)
    {
        globalAmount = c.pAmount;
        globalMin = c.pMin;
        globalMax = c.pMax;
        globalCurve = c.pCurve;
        matrix.setRouteAmount ("lfo1", "fx-duck", 0.5f);
        matrix.setRouteShape ("lfo1", "fx-duck", c.shape);
        runBlock();

        // The same conversion as in the router: 0.5 is neutral and the ends give -1 and 1.
        const float gA = (c.pAmount - 0.5f) * 2.0f, gMin = (c.pMin - 0.5f) * 2.0f;
        const float gMax = (c.pMax - 0.5f) * 2.0f, gCurve = (c.pCurve - 0.5f) * 2.0f;
        for (int s = 0; s < blockSize; ++s)
        {
            const float v = shaped (ramp[(size_t) s], true, c.shape.min, c.shape.max, c.shape.curve, gMin,
                                    gMax, gCurve, gA == 0.0f);
            ASSERT_NEAR (channel ("fx-duck")[s], std::clamp (v * 0.5f * (1.0f + gA), -1.0f, 1.0f), 1e-5f)
                << "sample " << s << " curve " << c.shape.curve;
        }
        // For a moving source, the offset is the channel's last sample, compared exactly because
        // it is the same number.
        EXPECT_EQ (offset ("fx-duck"), channel ("fx-duck")[blockSize - 1]);
        EXPECT_FLOAT_EQ (matrix.getSourceValue ("lfo1"), 1.0f); // the block's last value
    }
}

// The via of a global route is read while computing, so it may move within a block and needs no
// compile. That differs from voice routes, whose via is fixed when they are compiled.
TEST_F (RouterTest, GlobalViaFollowsItsSourceSampleBySample)
{
    std::vector<float> via (blockSize);
    // Runs beyond -1..1 on purpose: -1.2 maps to -0.1 and 1.2 to 1.1, so both ends of the factor's
    // clamp are reached.
    for (int s = 0; s < blockSize; ++s)
        via[(size_t) s] = -1.2f + 2.4f * (float) s / (float) (blockSize - 1);
    sources.perSample[5] = via.data(); // lfo2, bipolar
    sources.value[15] = 0.8f;
    matrix.setRouteAmount ("macro1", "level", 1.0f);
    matrix.setRouteShape ("macro1", "level", { 0.0f, 1.0f, 0.5f, 5 });
    runBlock();

    for (int s = 0; s < blockSize; ++s)
        ASSERT_NEAR (channel ("level")[s], 0.8f * std::clamp ((via[(size_t) s] + 1.0f) / 2.0f, 0.0f, 1.0f),
                     1e-6f);

    // A constant via (macro2, unipolar) scales the route at once, without a matrix edit.
    matrix.setRouteShape ("macro1", "level", { 0.0f, 1.0f, 0.5f, 16 });
    sources.value[16] = 0.5f;
    runBlock();
    EXPECT_NEAR (offset ("level"), 0.4f, 1e-6f);
    const auto compiles = router.getCompileCount();
    // Only the value moves here. The route follows, 0.8 * 0.25 = 0.2, while the compile count
    // stays the same.
    sources.value[16] = 0.25f;
    runBlock();
    EXPECT_NEAR (offset ("level"), 0.2f, 1e-6f);
    EXPECT_EQ (router.getCompileCount(), compiles);
}

TEST_F (RouterTest, RoutesToOneDestinationSumAndClamp)
{
    sources.value[15] = 0.9f;
    sources.value[16] = 0.9f;
    matrix.setRouteAmount ("macro1", "level", 0.8f);
    matrix.setRouteAmount ("macro2", "level", 0.8f);
    matrix.setRouteAmount ("macro2", "fx-send", -0.5f);
    runBlock();
    // 0.9 * 0.8 is 0.72 for each route and 1.44 for the sum, so this is the clamp of the total and
    // not of a single route.
    EXPECT_EQ (offset ("level"), 1.0f);
    EXPECT_NEAR (offset ("fx-send"), -0.45f, 1e-6f);
    // The list holds each destination once, although level has two routes.
    EXPECT_EQ (router.getRoutedCount(), 2);
    EXPECT_EQ (router.getRoutedList()[0], dest ("level"));
    EXPECT_EQ (router.getRoutedList()[1], dest ("fx-send"));
}

// A route becomes a voice route when both its source and its destination can run per voice;
// otherwise it is global. For effect parameters this depends on the slot's bit in the mask.
TEST_F (RouterTest, RoutesGoToTheFirstListThatTakesThem)
{
    enum Where
    {
        global,
        tracker,
        lfo,
        envelope
    };
    const struct
    {
        const char* source;
        int destination;
        bool lfo1PerVoice;
        std::uint32_t mask;
        Where where;
        // Voice lists number their sources from 0 on their own: track3 is 2, and among the
        // envelopes modenv5 is 4 and env-filter2 is 9. Rows that expect a global route don't use
        // it.
        int listSource;
    } cases[] = {
        { "lfo1", 10, false, 0, global, 0 }, // filter1-cutoff is a voice destination
        { "lfo1", 10, true, 0, lfo, 0 },
        { "lfo1", 26, true, 0, global, 0 },     // level is not
        { "lfo2", 10, true, 0, global, 0 },     // only lfo1 runs per voice here
        { "modenv1", 40, false, 0, global, 0 }, // filter4-cutoff
        { "modenv1", 10, false, 0, envelope, 0 },
        { "modenv5", 1, false, 0, envelope, 4 },
        { "env-filter2", 10, false, 0, envelope, 9 },
        { "env-sub", 1, false, 0, envelope, 17 },
        { "env-filter1", 40, false, 0, global, 0 },
        { "track3", 2, false, 0, tracker, 2 },
        { "voice-random", 0, false, 0, tracker, 4 },
        { "macro1", 10, false, 0, global, 0 },   // macros never run per voice
        { "modenv1", 327, false, 0, global, 0 }, // slot 1 parameter, slot on the mix
        { "modenv1", 327, false, 1, envelope, 0 },
        { "modenv2", 486, false, 1, global, 0 }, // slot 2 still on the mix
        { "modenv2", 486, false, 2, envelope, 1 },
    };

    for (const auto& c : cases)
    {
        matrix.resetCells();
        matrix.bumpMatrixRevision();
        ASSERT_TRUE (matrix.setRouteAmount (c.source, destId (c.destination), 0.5f));
        // The flags and the mask stay in the fixture between rows, so both are set again for each
        // one.
        voiceLfos = {};
        voiceLfos[0] = c.lfo1PerVoice;
        mask = c.mask;
        runBlock();

        const auto& in = router.getVoiceInputs();
        const VoiceRouteList* list = c.where == tracker    ? &in.trackerRoutes
                                     : c.where == lfo      ? &in.lfoRoutes
                                     : c.where == envelope ? &in.envelopeRoutes
                                                           : nullptr;
        // Checked against the sum of the three lists, so a route that landed in two of them would
        // be caught.
        const int total = in.trackerRoutes.count + in.lfoRoutes.count + in.envelopeRoutes.count;
        const auto label = juce::String (c.source) + " -> " + destId (c.destination);
        if (list == nullptr)
        {
            EXPECT_EQ (router.getGlobalRouteCount(), 1) << label;
            EXPECT_EQ (total, 0) << label;
            EXPECT_TRUE (router.isRouted (c.destination)) << label;
        }
        else
        {
            EXPECT_EQ (router.getGlobalRouteCount(), 0) << label;
            ASSERT_EQ (list->count, 1) << label;
            EXPECT_EQ (total, 1) << label;
            EXPECT_EQ (list->routes[0].source, c.listSource) << label;
            EXPECT_EQ (list->routes[0].destination, c.destination) << label;
            // isRouted concerns the global sum alone. A voice route leaves it false, while
            // anyRoute is set for both kinds.
            EXPECT_FALSE (router.isRouted (c.destination)) << label;
        }
        EXPECT_EQ (in.anyRoute[c.destination], 1) << label;
        EXPECT_EQ (in.perNoteSlotMask, c.mask);
    }
}

TEST_F (RouterTest, VoiceOnlySourcesContributeTheirLowerBoundGlobally)
{
    // env-filter1 has no global value: on a global destination only lo * amount remains.
    matrix.setRouteAmount ("env-filter1", "filter4-cutoff", 0.8f);
    matrix.setRouteShape ("env-filter1", "filter4-cutoff", { 0.25f, 1.0f, 0.5f, -1 });
    runBlock();
    EXPECT_NEAR (offset ("filter4-cutoff"), 0.2f, 1e-6f);
}

// modenv3 is edited before modenv2, so the list can't simply follow the order of the edits.
TEST_F (RouterTest, PerVoiceEntriesCarryShapeAndPolarity)
{
    matrix.setRouteAmount ("track1", "osc1-pitch", 0.6f);
    matrix.setRouteShape ("track1", "osc1-pitch", { 0.1f, 0.9f, 0.4f, -1 });
    matrix.setRouteAmount ("modenv3", "osc1-pitch", -0.2f);
    matrix.setRouteAmount ("modenv2", "filter1-cutoff", 0.3f);
    matrix.setRouteAmount ("modenv6", "osc1-pitch", 0.1f);
    runBlock();

    const auto& in = router.getVoiceInputs();
    ASSERT_EQ (in.trackerRoutes.count, 1);
    const auto& t = in.trackerRoutes.routes[0];
    EXPECT_EQ (t.bipolar, 1);
    EXPECT_EQ (t.identityShape, 0);
    // With no via, the compiled amount is the matrix amount as it stands.
    EXPECT_FLOAT_EQ (t.amount, 0.6f);
    EXPECT_FLOAT_EQ (t.min, 0.1f);
    EXPECT_FLOAT_EQ (t.max, 0.9f);
    EXPECT_FLOAT_EQ (t.curve, 0.4f);

    // The envelope list in compile order (source, then destination), indexed by destination.
    const auto& e = in.envelopeRoutes;
    ASSERT_EQ (e.count, 3);
    EXPECT_EQ (e.routes[0].source, 1);
    EXPECT_EQ (e.routes[1].source, 2);
    EXPECT_EQ (e.routes[2].source, 5);
    for (int i = 0; i < e.count; ++i)
    {
        EXPECT_EQ (e.routes[i].bipolar, 0);
        EXPECT_EQ (e.routes[i].identityShape, 1);
    }
    const int pitch = dest ("osc1-pitch");
    // The routes of a destination are found without searching: positions destinationStart[d] up to
    // destinationStart[d + 1] of destinationOrder hold indices into routes. osc1-pitch has two
    // such entries, modenv3 and modenv6.
    ASSERT_EQ (e.destinationStart[pitch + 1] - e.destinationStart[pitch], 2);
    EXPECT_EQ (e.routes[e.destinationOrder[e.destinationStart[pitch]]].source, 2);
    EXPECT_EQ (e.routes[e.destinationOrder[e.destinationStart[pitch] + 1]].source, 5);
    const int cutoff = dest ("filter1-cutoff");
    ASSERT_EQ (e.destinationStart[cutoff + 1] - e.destinationStart[cutoff], 1);
    EXPECT_EQ (e.routes[e.destinationOrder[e.destinationStart[cutoff]]].source, 1);
    // The closing start equals the number of routes, so the last destination needs no special
    // case.
    EXPECT_EQ (e.destinationStart[numModDestinations], 3);

    // Marked at 1, 2 and 5, for modenv2, modenv3 and modenv6.
    const std::uint8_t used[numGlobalModEnvelopes] = { 0, 1, 1, 0, 0, 1, 0, 0 };
    for (int i = 0; i < numGlobalModEnvelopes; ++i)
        EXPECT_EQ (in.modEnvelopeUsed[i], used[i]) << i;
}

// A voice route's via factor is multiplied into its amount at compile time, from the value
// published by an earlier block. The amounts therefore go from 0.8 * 0 to 0.8 * 0.5 and later to
// 0.8 * 1.
TEST_F (RouterTest, PerVoiceViaIsFrozenUntilTheNextCompile)
{
    matrix.setRouteAmount ("track1", "filter1-cutoff", 0.8f);
    matrix.setRouteShape ("track1", "filter1-cutoff", { 0.0f, 1.0f, 0.5f, 15 }); // via macro1
    sources.value[15] = 0.5f;
    runBlock(); // compiled while macro1 was still published as 0, then publishes 0.5
    EXPECT_FLOAT_EQ (router.getVoiceInputs().trackerRoutes.routes[0].amount, 0.0f);

    // The edit concerns another cell, yet the factor of track1's route is renewed, so a compile
    // has to refresh the vias of voice routes it doesn't otherwise touch.
    matrix.setRouteAmount ("lfo3", "level", 0.1f); // any edit recompiles
    runBlock();
    EXPECT_FLOAT_EQ (router.getVoiceInputs().trackerRoutes.routes[0].amount, 0.4f);

    sources.value[15] = 1.0f;
    // The first block publishes 1.0 and the second could read it, but no compile runs, so the
    // amount stays at 0.4.
    runBlock();
    runBlock();
    EXPECT_FLOAT_EQ (router.getVoiceInputs().trackerRoutes.routes[0].amount, 0.4f);

    matrix.setRouteAmount ("lfo3", "level", 0.2f);
    runBlock();
    EXPECT_FLOAT_EQ (router.getVoiceInputs().trackerRoutes.routes[0].amount, 0.8f);
}

// The table takes 512 routes in compile order, so the one with the highest destination is left
// out.
TEST_F (RouterTest, TheFiveHundredThirteenthGlobalRouteIsDropped)
{
    // Effect-slot parameters of slots on the mix are global destinations.
    for (int i = 0; i < 513; ++i)
        ASSERT_TRUE (matrix.setRouteAmount ("macro1", destId (firstFxDestination + i), 0.1f));
    sources.value[15] = 1.0f;
    runBlock();

    EXPECT_EQ (router.getGlobalRouteCount(), ModulationRouter::maxGlobalRoutes);
    EXPECT_TRUE (router.isRouted (firstFxDestination + 511));
    EXPECT_FALSE (router.isRouted (firstFxDestination + 512));
    EXPECT_EQ (matrix.modulationOffset (firstFxDestination + 512), 0.0f);
    // The flag is set even for the dropped route, so anyRoute tells what the matrix asks for and
    // not what is applied.
    EXPECT_EQ (router.getVoiceInputs().anyRoute[firstFxDestination + 512], 1);

    // Freeing one place brings the dropped route back without an edit of its own.
    matrix.setRouteAmount ("macro1", destId (firstFxDestination), 0.0f);
    runBlock();
    EXPECT_TRUE (router.isRouted (firstFxDestination + 512));
    EXPECT_NEAR (matrix.modulationOffset (firstFxDestination + 512), 0.1f, 1e-6f);
}

// The rows build on each other: lfo2 gets its route in the first and is bypassed in the second.
// Each change must cost one compile in its own block and none in the next.
TEST_F (RouterTest, RecompilesOnlyWhenSomethingMoved)
{
    matrix.setRouteAmount ("lfo1", "filter1-cutoff", 0.5f);
    runBlock();
    auto compiles = router.getCompileCount();

    runBlock();
    runBlock();
    // A display step is not an edit and must not cause a compile.
    matrix.bumpDisplayRevision();
    runBlock();
    EXPECT_EQ (router.getCompileCount(), compiles);

    const struct
    {
        const char* what;
        std::function<void (RouterTest&)> change;
    } changes[] = {
        { "cell edit", [] (RouterTest& t) { t.matrix.setRouteAmount ("lfo2", "pitch", 0.3f); } },
        { "source bypass", [] (RouterTest& t) { t.matrix.setSourceBypassed ("lfo2", true); } },
        { "polarity switch", [] (RouterTest& t) { t.matrix.bumpMatrixRevision(); } },
        { "per-note mask", [] (RouterTest& t) { t.mask = 4; } },
        { "per-voice LFO", [] (RouterTest& t) { t.voiceLfos[0] = true; } },
    };
    for (const auto& c : changes)
    {
        c.change (*this);
        runBlock();
        EXPECT_EQ (router.getCompileCount(), compiles + 1) << c.what;
        compiles = router.getCompileCount();
        runBlock();
        EXPECT_EQ (router.getCompileCount(), compiles) << c.what;
    }
    // The per-voice flag took effect without a matrix edit.
    EXPECT_EQ (router.getVoiceInputs().lfoRoutes.count, 1);
}

// Once a destination has no routes, nothing is summed for it, so its old offset and samples must
// be cleared explicitly or they would go on sounding.
TEST_F (RouterTest, RemovedRoutesAreZeroedOnce)
{
    sources.value[15] = 0.5f;
    matrix.setRouteAmount ("macro1", "level", 1.0f);
    runBlock();
    ASSERT_NEAR (offset ("level"), 0.5f, 1e-6f);

    matrix.setRouteAmount ("macro1", "level", 0.0f);
    runBlock();
    EXPECT_EQ (offset ("level"), 0.0f);
    for (int s = 0; s < blockSize; ++s)
        ASSERT_EQ (channel ("level")[s], 0.0f);
    EXPECT_FALSE (router.isRouted (dest ("level")));
}

// A bypass of the route and one of the source have the same effect: the route is in no list, isn't
// flagged in anyRoute and doesn't mark its source as used.
TEST_F (RouterTest, BypassesKeepRoutesOut)
{
    sources.value[15] = 0.5f;
    matrix.setRouteAmount ("macro1", "level", 1.0f);
    matrix.setRouteAmount ("macro2", "fx-send", 1.0f);
    matrix.setRouteAmount ("modenv1", "filter1-cutoff", 1.0f);
    matrix.setRouteBypassed ("macro2", "fx-send", true);
    matrix.setSourceBypassed ("modenv1", true);
    runBlock();

    const auto& in = router.getVoiceInputs();
    EXPECT_EQ (router.getGlobalRouteCount(), 1);
    EXPECT_EQ (in.envelopeRoutes.count, 0);
    EXPECT_EQ (in.anyRoute[dest ("level")], 1);
    EXPECT_EQ (in.anyRoute[dest ("fx-send")], 0);
    EXPECT_EQ (in.anyRoute[dest ("filter1-cutoff")], 0);
    EXPECT_FALSE (router.isSourceUsed (16));
    EXPECT_TRUE (router.isSourceUsed (15));
}

// lfo3 has no route of its own, but its value scales another route, so it has to be marked as used
// as well.
TEST_F (RouterTest, ViaSourcesCountAsUsed)
{
    matrix.setRouteAmount ("macro1", "level", 1.0f);
    matrix.setRouteShape ("macro1", "level", { 0.0f, 1.0f, 0.5f, 6 }); // via lfo3
    runBlock();
    EXPECT_TRUE (router.isSourceUsed (15));
    EXPECT_TRUE (router.isSourceUsed (6));
    EXPECT_FALSE (router.isSourceUsed (4));
}

// Parameters are clamped to 0..1 and then spread to -1..1, so 0.75 becomes 0.5 and 0 becomes -1.
// identity is true only when the four results are neutral.
TEST_F (RouterTest, GlobalShapingIsPublishedForTheVoices)
{
    globalAmount = 0.75f;
    globalMin = 0.0f;
    globalMax = 2.0f; // clamped to 1 first
    globalCurve = 0.5f;
    runBlock();
    const auto& g = router.getGlobals();
    EXPECT_FLOAT_EQ (g.amount, 0.5f);
    EXPECT_FLOAT_EQ (g.min, -1.0f);
    EXPECT_FLOAT_EQ (g.max, 1.0f);
    EXPECT_FLOAT_EQ (g.curve, 0.0f);
    EXPECT_FALSE (g.identity);

    // The default set holds no pointers, so the router must check for null before it reads.
    router.setGlobalShapeParameters ({}); // missing parameters count as centred
    runBlock();
    EXPECT_TRUE (router.getGlobals().identity);
    EXPECT_EQ (router.getGlobals().amount, 0.0f);
}

TEST_F (RouterTest, ShortAndEmptyBlocks)
{
    sources.value[15] = 0.5f;
    matrix.setRouteAmount ("macro1", "level", 1.0f);
    // An empty block still publishes its sources but has no last sample to take an offset from, so
    // the offset stays at 0.
    runBlock (0);
    EXPECT_EQ (offset ("level"), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getSourceValue ("macro1"), 0.5f);

    // The buffer holds 64 samples and the block asks for 256, so writing has to stop at the
    // buffer's length.
    runBlock (blockSize * 4); // longer than prepared: evaluated over the buffer length
    EXPECT_NEAR (offset ("level"), 0.5f, 1e-6f);

    sources.value[15] = 0.25f;
    runBlock (0); // no samples: the last offset stays
    EXPECT_NEAR (offset ("level"), 0.5f, 1e-6f);
}

// The matrix is unchanged, so the extra compile comes from prepare alone.
TEST_F (RouterTest, PrepareForcesACompileAndClears)
{
    sources.value[15] = 0.5f;
    matrix.setRouteAmount ("macro1", "level", 1.0f);
    runBlock();
    const auto compiles = router.getCompileCount();

    router.prepare (32);
    EXPECT_EQ (router.getModulationBuffers().getNumSamples(), 32);
    EXPECT_EQ (router.getModulationBuffers().getNumChannels(), numModDestinations);
    EXPECT_TRUE (router.getModulationBuffers().hasBeenCleared());
    runBlock (32);
    EXPECT_EQ (router.getCompileCount(), compiles + 1);
    EXPECT_NEAR (offset ("level"), 0.5f, 1e-6f);

    // A size of 0 is raised to one sample.
    router.prepare (0);
    EXPECT_EQ (router.getModulationBuffers().getNumSamples(), 1);
}

// Edits and buffers are set up before the guard begins; inside it, just compiling and computing
// run, with bumpMatrixRevision between them. The edits give global, envelope and tracker routes, a
// shape and a via, so those paths are all exercised.
TEST_F (RouterTest, NothingIsAllocatedAfterPreparation)
{
    router.prepare (512);
    std::vector<float> ramp (512, 0.25f);
    sources.perSample[4] = ramp.data();
    sources.perSample[33] = ramp.data();
    for (int i = 0; i < 64; ++i)
    {
        matrix.setRouteAmount (i % 2 == 0 ? "lfo1" : "macro2", destId (firstFxDestination + i), 0.2f);
        matrix.setRouteAmount ("modenv5", destId (i), 0.3f);
    }
    matrix.setRouteShape ("lfo1", destId (firstFxDestination), { 0.1f, 0.8f, 0.7f, 16 });
    matrix.setRouteAmount ("track2", "osc1-pitch", 0.4f);

    // Cleared first, so that violations from an earlier test don't count. The inner scope ends the
    // guard before the result is read.
    test::AllocationGuard::resetViolations();
    {
        const test::AllocationGuard guard;
        for (int b = 0; b < 4; ++b)
        {
            router.compileModRoutes (mask, voiceLfos);
            router.computeModulation (sources, 512);
            matrix.bumpMatrixRevision(); // every other block recompiles
            router.compileModRoutes (mask, voiceLfos);
            router.computeModulation (sources, 512);
        }
    }
    EXPECT_EQ (test::AllocationGuard::violations(), 0);
    // The 64 effect routes are global, and modenv5 adds more where its destination isn't a voice
    // one, such as 26.
    EXPECT_GT (router.getGlobalRouteCount(), 64);
    EXPECT_GT (router.getVoiceInputs().envelopeRoutes.count, 0);
    EXPECT_EQ (router.getVoiceInputs().trackerRoutes.count, 1);
}

// The rows test both sides of each boundary. A slot spans 159 destinations: slot 1 is 327 to 485,
// slot 2 starts at 486 and slot 6 ends at 1280, which needs bit 5, mask 32. From 1281 the mask no
// longer matters, and -1 and 1367 stay out even with six bits set.
TEST (ModulationRouting, VoiceDestinationRanges)
{
    const struct
    {
        int destination;
        std::uint32_t mask;
        bool voice;
    } cases[] = {
        { 0, 0, true },    { 25, 0, true },   { 26, 0, false },    { 33, 0, false },    { 34, 0, true },
        { 83, 0, true },   { 84, 0, false },  { 135, 0, false },   { 216, 0, true },    { 247, 0, false },
        { 310, 0, true },  { 322, 0, false }, { 326, 0, false },   { 327, 0, false },   { 327, 1, true },
        { 485, 1, true },  { 486, 1, false }, { 1280, 32, true },  { 1280, 31, false }, { 1281, 0, true },
        { 1366, 0, true }, { -1, 63, false }, { 1367, 63, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isVoiceDestination (c.mask, c.destination), c.voice)
            << c.destination << " mask " << c.mask;

    // Slots 0, 1 and 5 are set, bits 1 + 2 + 32. The values 21 and 25 count without their flag and
    // 1 counts only with it, while 0 and 2 stay out although their flags are set.
    EXPECT_EQ (perNoteSlotMask ({ 21, 1, 1, 0, 2, 25 }, { false, true, false, true, true, false }),
               0b100011u);
}
} // namespace vantorel
