#include "engine/voice/FilterLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Nodes side by side in the lanes against each node's own span, bit for bit: a group mixing
// mono members (one lane), members one bit away from mono in a row or in a state, stereo
// members, and members whose cutoff ramps through the run or lands within it, so a member put
// in one lane that should have had two, or a ramp stepped otherwise than the node steps it, shows.

namespace vantorel
{
namespace
{
enum MemberKind
{
    mono,        // the same rows, the same states on both channels
    stereo,      // other rows on the right
    rowBit,      // mono but for one bit of one right sample
    lastBit,     // mono but for one bit of the right row's last sample
    signedZero,  // mono but for one sample, -0 on the left and +0 on the right
    stateBit,    // mono rows, one bit off in a right state
    lastHuge,    // mono, the last sample near the largest float
    loud,        // mono, every sample near 1e20
    ramping,     // mono, its cutoff and resonance ramping through the whole run
    rampEnds     // stereo, its ramp landing on its targets a few samples in
};

std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// One mantissa bit flipped, high enough that the outputs show it.
float oneBitOff (float x)
{
    auto b = bitsOf (x) ^ (1u << 20);
    std::memcpy (&x, &b, sizeof b);
    return x;
}

struct Values
{
    float character() const { return 0.0f; }
    float drive() const { return 0.0f; }
    float amount() const { return 0.5f; }
    float cutoff() const { return 0.45f; }
    float envAmount() const { return 0.5f; }
    float velocityAmount() const { return 0.5f; }
    float resonance() const { return 0.7f; }
};

struct Member
{
    FilterNodeState node;
    std::vector<float> left, right;
};

// A node voiced on its own path over a stretch of noise (left and right alike unless stereo), a
// sample short of a refresh boundary, so the next plain span runs fifteen samples.
void warmUp (Member& m, const FilterNodeBlock& block, MemberKind kind, unsigned seed)
{
    resetFilterNode (m.node);
    VoicePoolView pool;
    Values values;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int n = 0; n < 16 * 6 + 1; ++n)
    {
        float l = dist (rng), r = kind == stereo || kind == rampEnds ? dist (rng) : l;
        processFilterNode (m.node, block, values, l, r, pool);
    }
    if (kind == stateBit)
        m.node.stage[0].state[2] = oneBitOff (m.node.stage[0].state[0]);
    if (kind == ramping || kind == rampEnds)
        m.node.main.setTargets (m.node.main.g * 1.37f, m.node.main.k * 0.71f, kind == ramping ? 32 : 5, false);
}

void fillRows (Member& m, MemberKind kind, int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    m.left.resize ((size_t)length);
    m.right.resize ((size_t)length);
    for (int n = 0; n < length; ++n)
    {
        m.left[(size_t)n] = dist (rng);
        m.right[(size_t)n] = kind == stereo || kind == rampEnds ? dist (rng) : m.left[(size_t)n];
    }
    if (kind == rowBit)
        m.right[3] = oneBitOff (m.right[3]);
    if (kind == lastBit)
        m.right[(size_t)length - 1] = oneBitOff (m.right[(size_t)length - 1]);
    if (kind == lastHuge)
        m.left[(size_t)length - 1] = m.right[(size_t)length - 1] = 3.0e38f;
    if (kind == loud)
        for (int n = 0; n < length; ++n)
            m.left[(size_t)n] = m.right[(size_t)n] = m.left[(size_t)n] * 1.0e20f;
    if (kind == signedZero)
    {
        m.left[5] = -0.0f;
        m.right[5] = 0.0f;
    }
}

void expectSameNode (const FilterNodeState& a, const FilterNodeState& b, int stages, const std::string& what)
{
    for (int s = 0; s < stages; ++s)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (bitsOf (a.stage[s].state[k]), bitsOf (b.stage[s].state[k])) << what << " stage " << s << " " << k;
    EXPECT_EQ (bitsOf (a.peak), bitsOf (b.peak)) << what;
    EXPECT_EQ (bitsOf (a.sweep), bitsOf (b.sweep)) << what;
    EXPECT_EQ (a.refreshCountdown, b.refreshCountdown) << what;
    EXPECT_EQ (bitsOf (a.main.g), bitsOf (b.main.g)) << what;
    EXPECT_EQ (bitsOf (a.main.k), bitsOf (b.main.k)) << what;
    EXPECT_EQ (bitsOf (a.main.a1), bitsOf (b.main.a1)) << what;
    EXPECT_EQ (a.main.steps, b.main.steps) << what;
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (bitsOf (a.preDrive[c].saturator.previous), bitsOf (b.preDrive[c].saturator.previous)) << what;
        EXPECT_EQ (bitsOf (a.postDrive[c].saturator.previous), bitsOf (b.postDrive[c].saturator.previous)) << what;
    }
}

// The member's first samples in the lanes against the node alone, bit for bit.
void expectSameSamples (const FilterLanes& lanes, int m, const Member& alone, int count, const std::string& what)
{
    for (int n = 0; n < count; ++n)
    {
        ASSERT_EQ (bitsOf (lanes.sampleOf (m, n, 0)), bitsOf (alone.left[(size_t)n])) << what << " left " << n;
        ASSERT_EQ (bitsOf (lanes.sampleOf (m, n, 1)), bitsOf (alone.right[(size_t)n])) << what << " right " << n;
    }
}

TEST (FilterLanes, MonoStereoAndNearlyMonoMembersRunAsEachAlone)
{
    if (!FilterLanes::available())
        GTEST_SKIP() << "this processor has no lanes";

    // The output stage's gains: each member's serial gains apart, or the same on both channels
    // (a mono member's channels then add the same), with one member's serial gain infinite (its
    // serial values are not finite) or its width infinite.
    enum Gains
    {
        apart,
        alike,
        alikeInfinite,
        alikeInfiniteWidth,
        alikeHuge, // a large serial gain: the member's last serial value (only) overflows
        alikeNearMax // member 3's largest serial value in the first eight is finite, twice it is not
    };
    struct Case
    {
        const char* name;
        std::vector<MemberKind> kinds;
        Gains gains = apart;
    };
    const std::vector<MemberKind> eightMono = {mono, mono, mono, mono, mono, mono, mono, mono};
    const Case cases[] = {
        {"eight mono", eightMono},
        {"eight mono, gains alike", eightMono, alike},
        {"eight mono, an infinite serial gain", eightMono, alikeInfinite},
        {"eight mono, an infinite width", eightMono, alikeInfiniteWidth},
        {"eight mono, an overflow at the end", {mono, mono, mono, lastHuge, mono, mono, mono, mono}, alikeHuge},
        {"eight mono, a serial value past half the largest", {mono, mono, mono, loud, mono, mono, mono, mono},
         alikeNearMax},
        {"eight stereo", {stereo, stereo, stereo, stereo, stereo, stereo, stereo, stereo}},
        {"mixed in one register", {mono, stereo, mono, stereo, stereo}, alike},
        {"mixed in two", {mono, stereo, rowBit, mono, stateBit, lastBit, signedZero, mono}},
        {"ramps beside steady nodes", {mono, ramping, stereo, rampEnds, mono}},
        {"ramps in two registers", {ramping, rampEnds, ramping, stereo, mono, rampEnds, ramping, mono}},
    };
    FilterNodeBlock block;
    block.model = 0; // a low-pass cascade
    block.slope = 1;
    block.sampleRate = 48000.0;
    block.peakDecay = 0.999f;
    block.noteHz = 220.0f;

    // Stretches of whole eights only, and with a tail of single samples.
    for (const int stretch : {8, FilterLanes::maxLength})
    for (const auto& c : cases)
    {
        const int count = (int)c.kinds.size();
        std::vector<Member> members ((size_t)count);
        PlainCascadeShape shape;
        int length = stretch;
        for (int m = 0; m < count; ++m)
        {
            auto& member = members[(size_t)m];
            warmUp (member, block, c.kinds[(size_t)m], 100u + (unsigned)m);
            const int budget = plainCascadeBudget (member.node, block, 0.0f, 0.0f, 0.5f, shape);
            ASSERT_GT (budget, 8) << c.name << ": the node left the plain span";
            length = std::min (length, budget);
        }
        for (int m = 0; m < count; ++m)
            fillRows (members[(size_t)m], c.kinds[(size_t)m], length, 200u + (unsigned)m);

        // Each alone on its own span; the stereo members' inputs go in at a fifth.
        std::vector<Member> alone = members;
        VoicePoolView pool;
        const float amount = 0.5f;
        for (int m = 0; m < count; ++m)
        {
            auto& a = alone[(size_t)m];
            if (c.kinds[(size_t)m] == stereo || c.kinds[(size_t)m] == rampEnds)
                for (int n = 0; n < length; ++n)
                {
                    a.left[(size_t)n] *= 0.2f;
                    a.right[(size_t)n] *= 0.2f;
                }
            ASSERT_EQ (runFilterNodeSpan (a.node, block, 0.0f, 0.0f, &amount, 0, a.left.data(), a.right.data(), length, pool),
                       length)
                << c.name;
        }

        auto lanes = std::make_unique<FilterLanes>();
        lanes->begin (shape, length);
        for (int m = 0; m < count; ++m)
        {
            auto& member = members[(size_t)m];
            lanes->add (member.node, block, member.left.data(), member.right.data(),
                        c.kinds[(size_t)m] == stereo || c.kinds[(size_t)m] == rampEnds ? 0.2f : 1.0f);
            const auto k = c.kinds[(size_t)m];
            const bool monoKind = k == mono || k == lastHuge || k == loud || k == ramping;
            EXPECT_EQ (lanes->isMono (m), monoKind) << c.name << " member " << m;
        }
        lanes->setInputs();
        ASSERT_EQ (lanes->run (0, length), length) << c.name;

        std::vector<std::vector<float>> outLeft ((size_t)count), outRight ((size_t)count);
        std::vector<float*> leftRows, rightRows;
        for (int m = 0; m < count; ++m)
        {
            lanes->store (m);
            outLeft[(size_t)m].assign ((size_t)length, 7.0f);
            outRight[(size_t)m].assign ((size_t)length, 7.0f);
            leftRows.push_back (outLeft[(size_t)m].data());
            rightRows.push_back (outRight[(size_t)m].data());
        }
        lanes->getOutputs (leftRows.data(), rightRows.data());

        // The output stage from the lanes: the members' channels apart (serial gains, width,
        // channel gains), added in their order.
        FilterLanes::PlainOutputs gains;
        std::vector<float> out0 ((size_t)length, 0.25f), out1 ((size_t)length, -0.25f);
        std::vector<float> expected0 = out0, expected1 = out1;
        for (int m = 0; m < count; ++m)
        {
            const float k = 0.05f * (float)m;
            gains.serialGain[m][0] = 1.0f - k;
            gains.serialGain[m][1] = c.gains == apart ? 0.9f + k : 1.0f - k;
            gains.width[m] = 0.3f + k;
            gains.gain[m][0] = 0.8f - k;
            gains.gain[m][1] = 0.7f + k;
        }
        if (c.gains == alikeInfinite)
            gains.serialGain[5][0] = gains.serialGain[5][1] = HUGE_VALF;
        if (c.gains == alikeInfiniteWidth)
            gains.width[2] = HUGE_VALF;
        if (c.gains == alikeHuge)
            gains.serialGain[3][0] = gains.serialGain[3][1] = 1.0e30f;
        if (c.gains == alikeNearMax)
        {
            float peak = 0.0f;
            for (int n = 0; n < 8; ++n)
                peak = std::max (peak, std::abs (alone[3].left[(size_t)n]));
            ASSERT_GT (peak, 1.0e10f) << c.name;
            gains.serialGain[3][0] = gains.serialGain[3][1] = 0.75f * std::numeric_limits<float>::max() / peak;
        }
        for (int n = 0; n < length; ++n)
            for (int m = 0; m < count; ++m)
            {
                const auto& a = alone[(size_t)m];
                const float l = 0.0f + a.left[(size_t)n] * gains.serialGain[m][0];
                const float r = 0.0f + a.right[(size_t)n] * gains.serialGain[m][1];
                const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f * 2.0f * gains.width[m];
                expected0[(size_t)n] += gains.gain[m][0] * (mid + side);
                expected1[(size_t)n] += gains.gain[m][1] * (mid - side);
            }
        lanes->addPlainOutputs (gains, 0, count - 1, out0.data(), out1.data());

        for (int m = 0; m < count; ++m)
        {
            const std::string what = std::string (c.name) + " member " + std::to_string (m);
            const auto& a = alone[(size_t)m];
            for (int n = 0; n < length; ++n)
            {
                ASSERT_EQ (bitsOf (outLeft[(size_t)m][(size_t)n]), bitsOf (a.left[(size_t)n])) << what << " left " << n;
                ASSERT_EQ (bitsOf (outRight[(size_t)m][(size_t)n]), bitsOf (a.right[(size_t)n])) << what << " right " << n;
            }
            expectSameNode (members[(size_t)m].node, a.node, shape.stages, what);
        }
        for (int n = 0; n < length; ++n)
        {
            ASSERT_EQ (bitsOf (out0[(size_t)n]), bitsOf (expected0[(size_t)n])) << c.name << " output 0 at " << n;
            ASSERT_EQ (bitsOf (out1[(size_t)n]), bitsOf (expected1[(size_t)n])) << c.name << " output 1 at " << n;
        }
    }
}

// A member whose gate closes within the run (silent rows, its node at rest, its peak just above
// the floor and falling fast) stops every lane there, wherever it sits: in either register, one
// lane or two, and a pair split across the registers (lanes 7 and 8), whose second lane's bit
// comes from the other register's mask. A pair whose left lane alone would close (silent on the
// left, at rest there) stays open through its right.
TEST (FilterLanes, AGateClosingInEitherRegisterStopsTheRunWhereItsNodeAloneStops)
{
    if (!FilterLanes::available())
        GTEST_SKIP() << "this processor has no lanes";

    struct Case
    {
        const char* name;
        std::vector<MemberKind> kinds;
        int closing;
        bool closingStereo;  // the closing member's channels apart (a -0 in a right state)
        int halfSilent = -1; // a stereo member silent and at rest on the left only
    };
    const Case cases[] = {
        {"eight mono, lane 7", {mono, mono, mono, mono, mono, mono, mono, mono}, 7, false},
        {"eight mono, lane 0", {mono, mono, mono, mono, mono, mono, mono, mono}, 0, false},
        {"a pair across the registers", {mono, stereo, stereo, stereo, mono, stereo}, 4, true},
        {"eight stereo, the last pair",
         {stereo, stereo, stereo, stereo, stereo, stereo, stereo, stereo},
         7,
         true},
        {"mixed, mono in the second register",
         {stereo, mono, stereo, stateBit, stereo, lastBit, mono, mono},
         6,
         false},
        {"a pair open on its right only, across the registers",
         {mono, stereo, stereo, stereo, stereo, mono},
         5,
         false,
         4},
    };
    FilterNodeBlock block;
    block.model = 0;
    block.slope = 1;
    block.sampleRate = 48000.0;
    block.peakDecay = 0.999f;
    block.noteHz = 220.0f;
    FilterNodeBlock quick = block; // the closing member's: its peak falls below 1e-5 in a few samples
    quick.peakDecay = 0.99f;

    for (const auto& c : cases)
    {
        const int count = (int)c.kinds.size();
        std::vector<Member> members ((size_t)count);
        PlainCascadeShape shape;
        int length = FilterLanes::maxLength;
        for (int m = 0; m < count; ++m)
        {
            auto& member = members[(size_t)m];
            warmUp (member, block, c.kinds[(size_t)m], 300u + (unsigned)m);
            length = std::min (length, plainCascadeBudget (member.node, block, 0.0f, 0.0f, 0.5f, shape));
        }
        ASSERT_GT (length, 8) << c.name;
        for (int m = 0; m < count; ++m)
            fillRows (members[(size_t)m], c.kinds[(size_t)m], length, 400u + (unsigned)m);
        auto& closing = members[(size_t)c.closing];
        for (int s = 0; s < shape.stages; ++s)
            for (auto& x : closing.node.stage[s].state)
                x = 0.0f;
        if (c.closingStereo)
            closing.node.stage[0].state[2] = -0.0f;
        closing.node.peak = 1.04e-5f;
        std::fill (closing.left.begin(), closing.left.end(), 0.0f);
        std::fill (closing.right.begin(), closing.right.end(), 0.0f);
        const auto quickOne = [&c] (int m) { return m == c.closing || m == c.halfSilent; };
        if (c.halfSilent >= 0)
        {
            auto& half = members[(size_t)c.halfSilent];
            for (int s = 0; s < shape.stages; ++s)
                half.node.stage[s].state[0] = half.node.stage[s].state[1] = 0.0f;
            half.node.peak = 1.01e-5f; // its left lane alone would close before the closing member's
            std::fill (half.left.begin(), half.left.end(), 0.0f);
        }

        // Where the closing node stops on its own span; every other member alone up to there.
        std::vector<Member> alone = members;
        VoicePoolView pool;
        const float amount = 0.5f;
        auto& a = alone[(size_t)c.closing];
        const int stop = runFilterNodeSpan (a.node, quick, 0.0f, 0.0f, &amount, 0, a.left.data(),
                                            a.right.data(), length, pool);
        ASSERT_GT (stop, 0) << c.name;
        ASSERT_LT (stop, length) << c.name;
        for (int m = 0; m < count; ++m)
        {
            if (m == c.closing)
                continue;
            auto& b = alone[(size_t)m];
            if (c.kinds[(size_t)m] == stereo || c.kinds[(size_t)m] == rampEnds)
                for (int n = 0; n < length; ++n)
                {
                    b.left[(size_t)n] *= 0.2f;
                    b.right[(size_t)n] *= 0.2f;
                }
            ASSERT_EQ (runFilterNodeSpan (b.node, quickOne (m) ? quick : block, 0.0f, 0.0f, &amount, 0,
                                          b.left.data(), b.right.data(), stop, pool),
                       stop)
                << c.name;
        }

        auto lanes = std::make_unique<FilterLanes>();
        lanes->begin (shape, length);
        for (int m = 0; m < count; ++m)
        {
            auto& member = members[(size_t)m];
            lanes->add (member.node, quickOne (m) ? quick : block, member.left.data(),
                        member.right.data(), c.kinds[(size_t)m] == stereo ? 0.2f : 1.0f);
        }
        EXPECT_EQ (lanes->isMono (c.closing), !c.closingStereo) << c.name;
        lanes->setInputs();
        EXPECT_EQ (lanes->run (0, length), stop) << c.name;
        EXPECT_FALSE (lanes->gateOpen (c.closing, stop)) << c.name;
        for (int m = 0; m < count; ++m)
        {
            lanes->store (m);
            const std::string what = std::string (c.name) + " member " + std::to_string (m);
            expectSameSamples (*lanes, m, alone[(size_t)m], stop, what);
            expectSameNode (members[(size_t)m].node, alone[(size_t)m].node, shape.stages, what);
        }
    }
}

// The rows beyond the plainest cascade in the lanes against each node alone on its own span:
// side pairs (swept or not), loss, hold with bit reduction, the comb, shapes between the stages
// and the drives, at 1x and oversampled, in one register and two, with the members' cutoffs
// apart and some of their main ramps (a moving cutoff or resonance) stepping through the run,
// so a step taken out of the kernel's order, a state left in the lanes or a side set not
// rebuilt where the main k moved shows in the bits.
struct ModelValues
{
    float cutoffValue = 0.45f;
    float characterValue = 0.0f, driveValue = 0.0f, amountValue = 0.5f;
    float character() const { return characterValue; }
    float drive() const { return driveValue; }
    float amount() const { return amountValue; }
    float cutoff() const { return cutoffValue; }
    float envAmount() const { return 0.5f; }
    float velocityAmount() const { return 0.5f; }
    float resonance() const { return 0.6f; }
};

void expectSameModelState (const FilterNodeState& a, const FilterNodeState& b, int stages, const std::string& what)
{
    expectSameNode (a, b, stages, what);
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (bitsOf (a.side[c].state[k]), bitsOf (b.side[c].state[k])) << what << " side " << c;
        EXPECT_EQ (bitsOf (a.sideCoefficients[c].g), bitsOf (b.sideCoefficients[c].g)) << what << " side g";
        EXPECT_EQ (bitsOf (a.sideCoefficients[c].k), bitsOf (b.sideCoefficients[c].k)) << what << " side k";
        EXPECT_EQ (bitsOf (a.sideCoefficients[c].a1), bitsOf (b.sideCoefficients[c].a1)) << what << " side a1";
        EXPECT_EQ (bitsOf (a.sideHz[c]), bitsOf (b.sideHz[c])) << what << " side Hz";
        EXPECT_EQ (bitsOf (a.hold.phase[c]), bitsOf (b.hold.phase[c])) << what << " hold phase";
        EXPECT_EQ (bitsOf (a.hold.held[c]), bitsOf (b.hold.held[c])) << what << " held";
        EXPECT_EQ (a.comb.write[c], b.comb.write[c]) << what << " comb write";
        EXPECT_EQ (std::memcmp (a.comb.line[c], b.comb.line[c], sizeof (a.comb.line[c])), 0) << what << " comb line";
        for (int s = 0; s < maxFilterStages - 1; ++s)
            EXPECT_EQ (bitsOf (a.between[s][c].saturator.previous), bitsOf (b.between[s][c].saturator.previous))
                << what << " between " << s;
        EXPECT_EQ (std::memcmp (a.preDrive[c].input, b.preDrive[c].input, sizeof (a.preDrive[c].input)), 0)
            << what << " pre drive history";
        EXPECT_EQ (std::memcmp (a.postDrive[c].output, b.postDrive[c].output, sizeof (a.postDrive[c].output)), 0)
            << what << " post drive history";
    }
}

TEST (FilterLanes, EveryCascadeRowRunsAsEachNodeAlone)
{
    if (!FilterLanes::available())
        GTEST_SKIP() << "this processor has no lanes";

    // character, drive, amount: a drive of 0 and no character leave both drives bypassed on
    // the rows without a pre drive of their own (the lanes then skip them, as the span does).
    struct Case
    {
        const char* name;
        int model;
        float character, drive, amount;
        bool plainAt1x = false; // the plainest cascade: no model step at 1x
    };
    const Case cases[] = {
        {"side pair, swept (Hollow)", 11, 0.0f, 0.0f, 0.5f},
        {"side pair, high-pass (Seesaw)", 17, 0.0f, 0.0f, 0.8f},
        {"side pair after the drives (Chime)", 14, 0.6f, 0.3f, 0.7f},
        {"side pair and fold (Kiln)", 20, 0.2f, 0.0f, 0.6f},
        {"side pair, wrap, swept (Lattice)", 22, 0.4f, 0.1f, 0.9f},
        {"ladder with loss (Clear Ladder Loss)", 40, 0.0f, 0.0f, 0.5f},
        {"hold and bits (Grit)", 23, 0.0f, 0.0f, 0.7f},
        {"hold and bits, driven (Grit)", 23, 0.5f, 0.4f, 0.7f},
        {"hold, fixed dry (S&H)", 38, 0.0f, 0.0f, 0.9f},
        {"comb, swept (Weave)", 28, 0.0f, 0.0f, 0.6f},
        {"pre and post drive (Furnace)", 10, 0.5f, 0.2f, 0.5f},
        {"soft between stages (Tallow)", 18, 0.3f, 0.0f, 0.5f},
        {"asymmetric between stages (Rust)", 19, 0.0f, 0.0f, 0.4f},
        {"plain low-pass", 0, 0.0f, 0.0f, 0.5f, true},
        {"low-pass, post drive", 0, 0.7f, 0.0f, 0.5f},
        {"peak, divided by Q", 4, 0.0f, 0.0f, 0.3f, true},
    };
    VoicePoolView pool;
    for (const int oversampling : {1, 2, 4})
    for (const int count : {3, 5}) // 6 lanes in one register, 10 in two
    for (const auto& c : cases)
    {
        const std::string name = std::string (c.name) + " at " + std::to_string (oversampling) + "x, "
                                 + std::to_string (count) + " members";
        FilterNodeBlock block;
        block.model = c.model;
        block.slope = 1;
        block.sampleRate = 48000.0;
        block.peakDecay = 0.999f;
        block.noteHz = 220.0f;
        block.oversampling = oversampling;

        ModelValues values;
        values.characterValue = c.character;
        values.driveValue = c.drive;
        values.amountValue = c.amount;
        std::vector<Member> members ((size_t)count);
        PlainCascadeShape shape;
        int length = FilterLanes::maxLength;
        for (int m = 0; m < count; ++m)
        {
            auto& member = members[(size_t)m];
            resetFilterNode (member.node);
            ModelValues own = values;
            own.cutoffValue = 0.3f + 0.1f * (float)m;
            std::mt19937 rng (500u + (unsigned)m);
            std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
            for (int n = 0; n < 16 * 6 + 1; ++n)
            {
                float l = dist (rng), r = dist (rng);
                processFilterNode (member.node, block, own, l, r, pool);
            }
            if (m % 2 == 1)
                member.node.main.setTargets (member.node.main.g * 1.37f, member.node.main.k * 0.71f, m == 1 ? 32 : 5,
                                             false);
            PlainCascadeShape s;
            const int budget = laneCascadeBudget (member.node, block, values.character(), values.drive(),
                                                  values.amount(), s);
            ASSERT_GT (budget, 8) << name << ": the node left the lanes";
            if (m > 0)
            {
                ASSERT_TRUE (s == shape) << name << ": the members' shapes differ";
            }
            shape = s;
            length = std::min (length, budget);
            fillRows (member, stereo, FilterLanes::maxLength, 600u + (unsigned)m);
        }
        EXPECT_EQ (shape.hasModelSteps(), !c.plainAt1x || oversampling > 1) << name;

        std::vector<Member> alone = members;
        const float amount = values.amount();
        for (auto& a : alone)
            ASSERT_EQ (runFilterNodeSpan (a.node, block, values.character(), values.drive(), &amount, 0, a.left.data(),
                                          a.right.data(), length, pool),
                       length)
                << name;

        auto lanes = std::make_unique<FilterLanes>();
        lanes->begin (shape, length);
        for (auto& member : members)
            lanes->add (member.node, block, member.left.data(), member.right.data(), 1.0f);
        lanes->setInputs();
        ASSERT_EQ (lanes->run (0, length), length) << name;
        for (int m = 0; m < count; ++m)
        {
            lanes->store (m);
            const std::string what = name + " member " + std::to_string (m);
            expectSameSamples (*lanes, m, alone[(size_t)m], length, what);
            expectSameModelState (members[(size_t)m].node, alone[(size_t)m].node, shape.stages, what);
        }
    }
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
// Comb lines of their own: one block per member and one per member's copy alone.
struct CombLines
{
    explicit CombLines (int blocks)
        : memory ((size_t)blocks * noteCombBytes / sizeof (float)), flags ((size_t)blocks)
    {
        for (auto& f : flags)
            f.store (0);
        view.memory = reinterpret_cast<std::uint8_t*> (memory.data());
        view.flags = flags.data();
        view.blockCount = blocks;
        view.blockBytes = noteCombBytes;
    }

    std::vector<float> memory;
    std::vector<std::atomic<std::uint8_t>> flags;
    VoicePoolView view;
};

// The note comb and the vowel bank in the lanes against each node alone on its own span. Combs:
// low notes (long delays), high ones whose delays are shorter than the run (so the lanes take it
// in pieces), lines whose writes cross their ends within the run. Vowels: the pre drive bypassed,
// driven and oversampled, formant ramps stepping through the run. Both: main ramps stepping, one
// register and two, and a member whose gate closes partway. A read taken from the wrong side of
// a piece, a loop sample written past where the run stopped, a formant summed out of the bank's
// order or a state left in the lanes shows in the bits.
TEST (FilterLanes, NoteCombAndVowelRowsRunAsEachNodeAlone)
{
    if (!FilterLanes::available())
        GTEST_SKIP() << "this processor has no lanes";

    constexpr int noteCombModel = 41, vowelModel = 42;
    struct Case
    {
        const char* name;
        int model;
        float lowestHz, spread;
        int count;
        float drive = 0.3f;
        int oversampling = 1;
        bool wrapping = false, closing = false, formantRamps = false;
    };
    const Case cases[] = {
        {"comb, low notes, one register", noteCombModel, 55.0f, 1.5f, 3},
        {"comb, high notes, delays shorter than the run", noteCombModel, 3000.0f, 1.6f, 5},
        {"comb, lines wrapping within the run", noteCombModel, 220.0f, 1.3f, 5, 0.3f, 1, true},
        {"comb, a gate closing partway", noteCombModel, 110.0f, 1.4f, 4, 0.3f, 1, false, true},
        {"vowel, plain", vowelModel, 110.0f, 1.3f, 3, 0.0f},
        {"vowel, driven, formants ramping", vowelModel, 110.0f, 1.3f, 5, 0.4f, 1, false, false, true},
        {"vowel at 4x, formants ramping", vowelModel, 110.0f, 1.3f, 5, 0.4f, 4, false, false, true},
        {"vowel at 2x, undriven", vowelModel, 110.0f, 1.3f, 3, 0.0f, 2},
        {"vowel, a gate closing partway", vowelModel, 110.0f, 1.3f, 4, 0.0f, 1, false, true},
    };
    for (const auto& c : cases)
    {
        CombLines lines (2 * c.count);
        std::vector<Member> members ((size_t)c.count);
        std::vector<FilterNodeBlock> blocks ((size_t)c.count);
        const bool comb = c.model == noteCombModel;
        ModelValues values;
        values.cutoffValue = 0.5f; // the comb on the note
        values.driveValue = c.drive;
        PlainCascadeShape shape;
        int length = FilterLanes::maxLength;
        for (int m = 0; m < c.count; ++m)
        {
            auto& block = blocks[(size_t)m];
            block.model = c.model;
            block.oversampling = c.oversampling;
            block.sampleRate = 48000.0;
            block.peakDecay = 0.999f;
            block.noteHz = c.lowestHz * std::pow (c.spread, (float)m);
            auto& member = members[(size_t)m];
            resetFilterNode (member.node);
            std::mt19937 rng (700u + (unsigned)m);
            std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
            for (int n = 0; n < 16 * 6 + 1; ++n)
            {
                float l = dist (rng), r = dist (rng);
                processFilterNode (member.node, block, values, l, r, lines.view);
            }
            ASSERT_TRUE (!comb || member.node.noteComb.buffer != nullptr) << c.name;
            if (m % 2 == 1)
                member.node.main.setTargets (member.node.main.g * 1.37f, member.node.main.k * 0.71f, m == 1 ? 32 : 5,
                                             false);
            if (c.wrapping)
                for (int ch = 0; ch < 2; ++ch)
                    member.node.noteComb.write[ch] = noteCombLength - 3 - 2 * m - ch;
            if (c.formantRamps)
                for (int f = 0; f < 4; ++f)
                {
                    auto& ramp = member.node.formant.ramp[f];
                    ramp.setTargets (ramp.g * (1.1f + 0.05f * (float)f), ramp.k * 0.8f, 3 + 2 * f + m, false);
                }
            fillRows (member, stereo, FilterLanes::maxLength, 800u + (unsigned)m);
            if (c.closing && m == 0)
            {
                // Silent states, no input and a peak just above the floor: its gate closes.
                member.node.noteComb.reset();
                for (auto& stage : member.node.formant.stage)
                    stage.clear();
                member.node.peak = 1.01e-5f;
                std::fill (member.left.begin(), member.left.end(), 0.0f);
                std::fill (member.right.begin(), member.right.end(), 0.0f);
            }
            PlainCascadeShape s;
            const int budget = laneCascadeBudget (member.node, block, values.character(), values.drive(),
                                                  values.amount(), s);
            ASSERT_GT (budget, 8) << c.name << ": the node left the lanes";
            if (m > 0)
            {
                ASSERT_TRUE (s == shape) << c.name << ": the members' shapes differ";
            }
            shape = s;
            length = std::min (length, budget);
        }
        EXPECT_TRUE (shape.kind == (comb ? FilterModelKind::NoteComb : FilterModelKind::Formant)) << c.name;

        // The copies alone on lines of their own, the same contents.
        std::vector<Member> alone = members;
        for (int m = 0; m < c.count && comb; ++m)
        {
            auto& own = alone[(size_t)m].node.noteComb;
            own.slot = c.count + m;
            own.buffer = lines.view.blockAsFloats (own.slot);
            std::memcpy (own.buffer, members[(size_t)m].node.noteComb.buffer, noteCombBytes);
        }
        const float amount = values.amount();
        int stop = length;
        for (int m = 0; m < c.count; ++m)
        {
            auto& a = alone[(size_t)m];
            const int ran = runFilterNodeSpan (a.node, blocks[(size_t)m], values.character(), values.drive(), &amount,
                                               0, a.left.data(), a.right.data(), stop, lines.view);
            if (c.closing && m == 0)
            {
                ASSERT_GT (ran, 0) << c.name;
                ASSERT_LT (ran, length) << c.name;
                stop = ran;
            }
            else
                ASSERT_EQ (ran, stop) << c.name;
        }

        auto lanes = std::make_unique<FilterLanes>();
        lanes->begin (shape, length);
        for (int m = 0; m < c.count; ++m)
            lanes->add (members[(size_t)m].node, blocks[(size_t)m], members[(size_t)m].left.data(),
                        members[(size_t)m].right.data(), 1.0f);
        lanes->setInputs();
        ASSERT_EQ (lanes->run (0, length), stop) << c.name;
        for (int m = 0; m < c.count; ++m)
        {
            lanes->store (m);
            const std::string what = std::string (c.name) + " member " + std::to_string (m);
            expectSameSamples (*lanes, m, alone[(size_t)m], stop, what);
            const auto& x = members[(size_t)m].node;
            const auto& y = alone[(size_t)m].node;
            expectSameModelState (x, y, 1, what);
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (x.noteComb.write[ch], y.noteComb.write[ch]) << what << " write " << ch;
                EXPECT_EQ (bitsOf (x.noteComb.damp[ch]), bitsOf (y.noteComb.damp[ch])) << what << " damping " << ch;
            }
            if (comb)
            {
                EXPECT_EQ (std::memcmp (x.noteComb.buffer, y.noteComb.buffer, noteCombBytes), 0) << what << " lines";
            }
            for (int f = 0; f < 4; ++f)
            {
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ (bitsOf (x.formant.stage[f].state[k]), bitsOf (y.formant.stage[f].state[k]))
                        << what << " formant " << f << " state " << k;
                const auto &a = x.formant.ramp[f], &b = y.formant.ramp[f];
                EXPECT_EQ (bitsOf (a.g), bitsOf (b.g)) << what << " formant " << f << " g";
                EXPECT_EQ (bitsOf (a.k), bitsOf (b.k)) << what << " formant " << f << " k";
                EXPECT_EQ (bitsOf (a.a1), bitsOf (b.a1)) << what << " formant " << f << " a1";
                EXPECT_EQ (a.steps, b.steps) << what << " formant " << f << " steps";
                EXPECT_EQ (bitsOf (x.formant.rootK[f]), bitsOf (y.formant.rootK[f])) << what << " formant " << f;
            }
        }
    }
}
} // namespace
} // namespace vantorel
