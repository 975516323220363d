#include "engine/voice/PlainSlotReads.h"
#include "engine/wavetables/WavetableBank.h"
#include "engine/wavetables/WavetableCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace vantorel;

namespace
{
const float* cycleAt (const Wavetable& t, int frame, int level)
{
    const int size = levelSizes[level];
    return t.samples + t.levelOffset[level] + (std::int64_t)frame * (size + 2 * wavetableGuardSamples) +
           wavetableGuardSamples;
}

// The rows a slot reads at a frame position and increment, by the bank's layout and the mip rule.
PlainRead readFor (const Wavetable& t, float framePos, float increment)
{
    const auto mip = chooseMipLevel (increment);
    PlainRead r;
    r.size = levelSizes[mip.level];
    r.blend = mip.blend < 0.001f ? 0.0f : mip.blend;
    r.sizeNext = r.blend != 0.0f ? levelSizes[mip.level + 1] : 0;
    int f = (int)framePos, g = f + 1 < t.frames ? f + 1 : f;
    r.amount = framePos - (float)f;
    if (!t.interpolateFrames)
    {
        f = g = std::min ((int)(framePos + 0.5f), t.frames - 1);
        r.amount = 0.0f;
    }
    r.below = cycleAt (t, f, mip.level);
    r.above = cycleAt (t, g, mip.level);
    r.belowNext = r.aboveNext = nullptr;
    if (r.blend != 0.0f)
    {
        r.belowNext = cycleAt (t, f, mip.level + 1);
        r.aboveNext = cycleAt (t, g, mip.level + 1);
    }
    return r;
}

struct Case
{
    int table;
    float position; // 0..1 of the frames
    float increment;
};

// Frames read alone and crossfaded; no level blend (the top level, and level 0), and blends
// between levels of the same size and of different sizes.
const Case cases[] = {
    {1, 0.0f, 0.3f},     {1, 0.0f, 0.009977f}, {1, 0.0f, 0.0006f},  {2, 0.37f, 0.02f},
    {2, 0.37f, 0.0035f}, {3, 0.6f, 0.3f},      {3, 0.6f, 0.00003f}, {3, 1.0f, 0.05f},
    {2, 0.5f, 0.00105f}, {1, 0.25f, 0.12f},  {3, 0.6f, 0.0021f},
    // A partial-series bank crossfades neighbouring frames.
    {firstPartialSeriesBank, 0.43f, 0.3f}, {firstPartialSeriesBank, 0.43f, 0.00105f},
    {firstPartialSeriesBank, 0.61f, 0.02f}, {firstPartialSeriesBank, 1.0f, 0.0021f},
};
} // namespace

TEST (PlainSlotReads, EverySampleIsTheBankReadAtTheAdvancingPhase)
{
    std::vector<bool> widths{false};
    if (wideSlotReadsAvailable())
        widths.push_back (true);

    int crossfaded = 0;
    for (bool wide : widths)
        for (const auto& c : cases)
        {
            const auto* t = WavetableBank::instance().getOrBuild (c.table);
            ASSERT_NE (t, nullptr);
            const float framePos = (float)(t->frames - 1) * c.position;
            const auto mip = chooseMipLevel (c.increment);
            const PlainRead read = readFor (*t, framePos, c.increment);
            crossfaded += read.amount != 0.0f ? 1 : 0;

            constexpr int count = 64;
            float glide[count], level[count], left[count]{}, right[count]{};
            for (int n = 0; n < count; ++n)
            {
                glide[n] = n < 32 ? 1.0f : 0.75f;
                level[n] = 0.5f + 0.004f * (float)n;
            }

            PlainSlotRun run;
            run.glide = glide;
            run.level = level;
            run.left = left;
            run.right = right;
            run.count = count;
            run.phase = 0.8125;
            run.increment = c.increment;
            run.gain = 0.7f;
            run.gainLeft = 1.2f;
            run.gainRight = 0.6f;

            run.wide = wide;
            renderPlainSlot (run, read);

            double phase = 0.8125;
            float previous = 0.0f, v = 0.0f;
            for (int n = 0; n < count; ++n)
            {
                previous = v;
                v = Wavetable::read (*t, framePos, (float)phase, mip.level);
                if (mip.blend >= 0.001f)
                    v += (Wavetable::read (*t, framePos, (float)phase, mip.level + 1) - v) * mip.blend;
                ASSERT_EQ (left[n], 0.0f + 0.7f * level[n] * v * 1.2f)
                    << "wide " << wide << " table " << c.table << " increment " << c.increment << " n " << n;
                ASSERT_EQ (right[n], 0.0f + 0.7f * level[n] * v * 0.6f);

                phase += (double)(glide[n] * c.increment);
                if (phase >= 1.0)
                    phase -= std::floor (phase);
            }
            EXPECT_EQ (run.phase, phase);
            EXPECT_EQ (run.last, v);
            EXPECT_EQ (run.beforeLast, previous);
        }
    EXPECT_GT (crossfaded, 0) << "no case crossfades two frames";
}

TEST (PlainSlotReads, AddsIntoTheSumsItIsGiven)
{
    const auto* t = WavetableBank::instance().getOrBuild (1);
    ASSERT_NE (t, nullptr);
    const PlainRead read = readFor (*t, 0.0f, 0.01f);

    constexpr int count = 8;
    float glide[count], level[count], left[count], right[count];
    std::fill (glide, glide + count, 1.0f);
    std::fill (level, level + count, 1.0f);
    std::fill (left, left + count, 0.25f);
    std::fill (right, right + count, -0.5f);

    PlainSlotRun run;
    run.glide = glide;
    run.level = level;
    run.left = left;
    run.right = right;
    run.count = count;
    run.phase = 0.25;
    run.increment = 0.01f;
    renderPlainSlot (run, read);

    double phase = 0.25;
    for (int n = 0; n < count; ++n)
    {
        float v = Wavetable::read (*t, 0.0f, (float)phase, chooseMipLevel (0.01f).level);
        const auto mip = chooseMipLevel (0.01f);
        if (mip.blend >= 0.001f)
            v += (Wavetable::read (*t, 0.0f, (float)phase, mip.level + 1) - v) * mip.blend;
        EXPECT_EQ (left[n], 0.25f + 1.0f * 1.0f * v * 1.0f);
        EXPECT_EQ (right[n], -0.5f + 1.0f * 1.0f * v * 1.0f);
        phase += (double)0.01f;
    }
}

// A read whose frames move reads each phase as a slot's read does, at the edges where the tap
// and the kernel row change (whole samples and rows, and the float just below each), at 0, -0,
// subnormal and negative phases, a NaN, the last float below 1 and 1 itself, in every blend mode.
TEST (PlainSlotReads, MovingFramesReadEachPhaseAsTheSlotReadDoes)
{
    const auto* t = WavetableBank::instance().getOrBuild (firstPartialSeriesBank);
    ASSERT_NE (t, nullptr);
    ASSERT_GT (t->frames, 2);

    std::vector<bool> widths{false};
    if (wideSlotReadsAvailable())
        widths.push_back (true);

    // No blend (the top level), blends at one size and across two sizes.
    for (const float increment : {0.3f, 0.00105f, 0.0021f})
        for (bool wide : widths)
        {
            const auto mip = chooseMipLevel (increment);
            const PlainRead levels = readFor (*t, 0.0f, increment);
            const float size = (float)levels.size;
            const auto at = [size] (float sample, float row) { return (sample + row / 1024.0f) / size; };
            std::vector<float> phases = {
                0.0f,  -0.0f,          1.0e-41f, 1.0e-30f, -1.0e-3f,
                -5.0f, std::nanf (""), 0.5f,     0.999f,   std::nextafter (1.0f, 0.0f),
                1.0f};
            for (const float sample : {1.0f, 7.0f, size - 1.0f})
                for (const float row : {0.0f, 1.0f, 512.0f, 1023.0f})
                {
                    phases.push_back (at (sample, row));
                    phases.push_back (std::nextafter (at (sample, row), 0.0f));
                }
            const int count = (int)phases.size();

            int below[64], above[64];
            float amount[64], values[64];
            for (int n = 0; n < count; ++n)
            {
                below[n] = n % 3;
                above[n] = below[n] + 1;
                amount[n] = n % 2 == 0 ? 0.0f : 0.3f;
            }
            MovingRead read;
            read.cycles = cycleAt (*t, 0, mip.level);
            read.rowLength = levels.size + 2 * wavetableGuardSamples;
            read.size = levels.size;
            read.blend = levels.blend;
            if (levels.blend != 0.0f)
            {
                read.cyclesNext = cycleAt (*t, 0, mip.level + 1);
                read.rowLengthNext = levels.sizeNext + 2 * wavetableGuardSamples;
                read.sizeNext = levels.sizeNext;
            }
            read.below = below;
            read.above = above;
            read.amount = amount;

            read.wide = wide;
            readMovingFrames (read, phases.data(), count, values);

            for (int n = 0; n < count; ++n)
            {
                PlainRead r = levels;
                r.below = cycleAt (*t, below[n], mip.level);
                r.above = cycleAt (*t, above[n], mip.level);
                if (levels.blend != 0.0f)
                {
                    r.belowNext = cycleAt (*t, below[n], mip.level + 1);
                    r.aboveNext = cycleAt (*t, above[n], mip.level + 1);
                }
                r.amount = amount[n];
                ASSERT_EQ (values[n], r.read (phases[(size_t)n], interpolationKernel()))
                    << "wide " << wide << " increment " << increment << " phase " << phases[(size_t)n];
            }
        }
}

// Slots rendered side by side (their phase chains four to a register, up to three registers at
// once) give what each gives alone: steps well below 1, just below 1 from phases just below 1
// (where a wrap lands at the top of [0, 1)), and above 1 (wraps by more than a cycle), under a
// steady and a moving glide, in one register and several.
TEST (PlainSlotReads, SlotsSideBySideMatchEachSlotAlone)
{
    const auto* t = WavetableBank::instance().getOrBuild (1);
    ASSERT_NE (t, nullptr);

    struct Group
    {
        float increments[4];
        double phases[4];
    };
    const Group groups[] = {
        {{0.0091f, 0.0092f, 0.0093f, 0.0094f}, {0.1, 0.35, 0.6, 0.85}},
        {{0.9999999f, 0.99f, 0.75f, 0.5f}, {0.9999999999, 0.99999, 0.5, 0.0}},
        {{0.3f, 1.25f, 0.2f, 2.5f}, {0.999, 0.25, 0.9, 0.0}},
    };

    constexpr int count = 61; // not a whole number of vector steps
    constexpr int maxSlots = 14;
    for (bool steady : {true, false})
        for (const auto& group : groups)
            for (int used : {2, 3, 4, 7, 12, 14})
            {
                float glide[count], level[count];
                for (int n = 0; n < count; ++n)
                {
                    glide[n] = steady || n < 20 ? 1.0f : 0.998f;
                    level[n] = 0.5f + 0.004f * (float)n;
                }
                float together[maxSlots][count]{}, alone[maxSlots][count]{};
                PlainSlotRun runs[maxSlots], single[maxSlots];
                PlainRead reads[maxSlots];
                for (int i = 0; i < used; ++i)
                {
                    // Later slots a little higher: slots 4.. repeat the group a few cents up.
                    const float increment = group.increments[i % 4] * (1.0f + 0.003f * (float)(i / 4));
                    reads[i] = readFor (*t, 0.0f, increment);
                    auto& run = runs[i];
                    run.glide = glide;
                    run.steadyGlide = steady;
                    run.level = level;
                    run.left = run.right = together[i];
                    run.overwrite = true;
                    run.count = count;
                    run.phase = group.phases[i % 4];
                    run.increment = increment;
                    single[i] = run;
                    single[i].left = single[i].right = alone[i];
                }
                renderPlainSlots (runs, reads, used);
                for (int i = 0; i < used; ++i)
                {
                    renderPlainSlot (single[i], reads[i]);
                    for (int n = 0; n < count; ++n)
                        ASSERT_EQ (together[i][n], alone[i][n])
                            << "steady " << steady << " slot " << i << " of " << used << " n " << n;
                    EXPECT_EQ (runs[i].phase, single[i].phase) << "slot " << i;
                    EXPECT_EQ (runs[i].last, single[i].last);
                    EXPECT_EQ (runs[i].beforeLast, single[i].beforeLast);
                }
            }
}

namespace
{
struct PhaseSlot
{
    double phase;
    float increment;
};

// A pass of slots' phase chains run together against each slot's serial chain: every phase and
// the phase left after the stretch.
void expectChainsAsSerial (const PhaseSlot* slots, const std::vector<int>& pass, const float* glide, bool steady,
                           int count, float glideRatio)
{
    constexpr int maxCount = maxVoiceStretch;
    const int used = (int)pass.size();
    PlainSlotRun runs[maxSlotChains];
    for (int i = 0; i < used; ++i)
    {
        const auto& slot = slots[pass[(size_t)i]];
        runs[i].glide = glide;
        runs[i].steadyGlide = steady;
        runs[i].count = count;
        runs[i].phase = slot.phase;
        runs[i].increment = slot.increment;
    }
    static float together[maxSlotChains][maxCount];
    runSlotChains (runs, used, together);

    for (int i = 0; i < used; ++i)
    {
        const auto& slot = slots[pass[(size_t)i]];
        // One run alone on the plain loop: the serial chain.
        PlainSlotRun one;
        one.glide = glide;
        one.steadyGlide = steady;
        one.count = count;
        one.phase = slot.phase;
        one.increment = slot.increment;
        one.wide = false;
        static float serial[1][maxCount];
        runSlotChains (&one, 1, serial);
        for (int n = 0; n < count; ++n)
            ASSERT_EQ (together[i][n], serial[0][n]) << "count " << count << " glide " << glideRatio << " slot "
                                                     << pass[(size_t)i] << " of " << used << " n " << n;
        EXPECT_EQ (runs[i].phase, one.phase) << "count " << count << " glide " << glideRatio << " slot "
                                             << pass[(size_t)i];
    }
}
} // namespace

// Slots' phase chains run together give every phase the serial chain gives, whichever form
// the chains take: steps and starts on the 2^-52 grid (one register of sample lanes per slot
// below 1/4, two below 1/8), and off it, steps at those limits and above, a start just below 1,
// a steady glide that rounds the step and a moving one, counts that leave part of a register.
TEST (PlainSlotReads, SlotChainsRunTogetherGiveTheSerialPhases)
{
    const PhaseSlot slots[] = {
        // 0-4: steps below 1/8 (at the highest glide too), starts on the grid
        {0.0, 0.0091f},
        {0.25, 0.0935f},
        {1.0 - 0x1p-52, 0.001f},
        {(double)0.999f, 0.05f},
        {0.5, 0.0f},
        // 5-6: steps at 1/8 and just below 1/4
        {0.375, 0.125f},
        {(double)0.3f, 0.1874f},
        // 7-11: a step of 1/4, starts off the grid (0.1, below 2^-52) and at 1, a step below 2^-29
        // (off the grid)
        {0.5, 0.25f},
        {0.1, 0.0093f},
        {0x1p-60, 0.01f},
        {1.0, 0.002f},
        {0.5, 1.0e-10f},
    };
    const std::vector<std::vector<int>> passes = {
        {0, 4},
        {5, 6},
        {0, 1, 2},
        {0, 1, 2, 3},
        {0, 1, 2, 3, 4},
        {5, 6, 0},
        {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4},
        {0, 1, 7},
        {8, 0},
        {9, 2},
        {10, 1, 2, 3, 4},
        {11, 4},
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    };

    constexpr int maxCount = maxVoiceStretch;
    for (const int count : {1, 5, 8, 61, 256})
        for (const float glideRatio : {1.0f, 1.3f, 0.0f})
            for (const auto& pass : passes)
            {
                const bool steady = glideRatio != 0.0f; // 0: a moving glide
                float glide[maxCount];
                for (int n = 0; n < count; ++n)
                    glide[n] = steady ? glideRatio : (n < 3 ? 1.0f : 0.998f);

                expectChainsAsSerial (slots, pass, glide, steady, count, glideRatio);
            }
}

// Steps from 1/8 up to just below 1 on the 2^-52 grid run in integer lanes (with any smaller
// steps of the same pass): every phase and the phase left after the stretch are the serial
// chain's, for starts at 0, -0, 1/2 and just below 1, and counts that end inside a register.
// A pass with a start off the grid takes the serial chains.
TEST (PlainSlotReads, LargeStepsOnTheGridGiveTheSerialPhases)
{
    const PhaseSlot slots[] = {
        {0.0, 0.125f},          // 0
        {1.0 - 0x1p-52, 0.25f}, // 1
        {0.5, 0.5f},            // 2
        {-0.0, 0.75f},          // 3
        {(double)0.999f, 0.99999994f},
        {0.25, 0.0091f},        // 5: a small step
        {0.375, 0.3f},          // 6
        {0.1, 0.5f},            // 7: off the grid
    };
    const std::vector<std::vector<int>> passes = {
        {0, 1}, {2, 5}, {3, 4, 5}, {0, 1, 2, 3}, {5, 6, 4, 2, 1}, {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4}, {2, 7},
    };

    constexpr int maxCount = maxVoiceStretch;
    for (const int count : {1, 7, 8, 9, 61, 256})
        for (const float glideRatio : {1.0f, 1.01f})
            for (const auto& pass : passes)
            {
                float glide[maxCount];
                std::fill (glide, glide + count, glideRatio);
                expectChainsAsSerial (slots, pass, glide, true, count, glideRatio);
            }
}

// Chains whose steps follow a per-sample pitch factor (each slot its own, as slots of different
// oscillators have) give the serial chain's phases: the factor times the base increment in
// float, its product with the glide widened, the wrap by floor. Factors that fall through
// steps above 1 (several wraps a step), starts at 0, just below 1 and at 1, passes of one to
// twelve slots and counts that end inside a register; the plain build's loop alike.
TEST (PlainSlotReads, PitchedChainsGiveTheSerialPhases)
{
    constexpr int maxCount = maxVoiceStretch;
    const PhaseSlot slots[] = {
        {0.0, 0.0091f}, {1.0 - 0x1p-52, 0.02f}, {1.0, 0.001f}, {(double)0.3f, 0.3f}, {0.5, 0.0f},
    };
    // Per slot: a kick's falling factor from 8 down, a steady one, one that rises past 1/step.
    static float pitch[3][maxCount];
    for (int n = 0; n < maxCount; ++n)
    {
        pitch[0][n] = 1.0f + 7.0f * std::exp (-0.03f * (float)n);
        pitch[1][n] = 1.0f;
        pitch[2][n] = 0.5f + 0.05f * (float)n;
    }
    float glide[maxCount];
    for (int n = 0; n < maxCount; ++n)
        glide[n] = n < 5 ? 1.0f : 0.9985f;

    std::vector<bool> widths{false};
    if (wideSlotReadsAvailable())
        widths.push_back (true);
    for (const bool wide : widths)
        for (const int used : {1, 2, 4, 5, 12})
            for (const int count : {1, 3, 4, 61, 256})
            {
                PlainSlotRun runs[maxSlotChains];
                const float* factors[maxSlotChains];
                for (int i = 0; i < used; ++i)
                {
                    const auto& slot = slots[i % 5];
                    runs[i].glide = glide;
                    runs[i].count = count;
                    runs[i].phase = slot.phase;
                    runs[i].increment = i >= 5 ? 4.0f * slot.increment : slot.increment;
                    runs[i].wide = wide;
                    factors[i] = pitch[i % 3];
                }
                static float together[maxSlotChains][maxCount];
                runPitchedChains (runs, factors, used, together);

                for (int i = 0; i < used; ++i)
                {
                    const auto& slot = slots[i % 5];
                    const float base = i >= 5 ? 4.0f * slot.increment : slot.increment;
                    double phase = slot.phase;
                    for (int n = 0; n < count; ++n)
                    {
                        ASSERT_EQ (together[i][n], (float)phase)
                            << "wide " << wide << " slot " << i << " of " << used << " count " << count << " n " << n;
                        const float increment = factors[i][n] * base;
                        double next = phase + (double)(glide[n] * increment);
                        if (next >= 1.0)
                            next -= std::floor (next);
                        phase = next;
                    }
                    EXPECT_EQ (runs[i].phase, phase) << "wide " << wide << " slot " << i << " of " << used;
                }
            }
}

// A product of gain, level and 0 is a signed zero only where gain x level is finite: one
// infinite or NaN level anywhere in the stretch (in a whole register or the samples after the
// last) says no, negative levels and gains and -0 do not.
TEST (PlainSlotReads, ZeroProductsFindEveryNonFiniteLevel)
{
    std::vector<bool> widths{false};
    if (wideSlotReadsAvailable())
        widths.push_back (true);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float gain;
        int at;      // where the odd level goes (-1: none)
        float level; // the odd level
        bool zero;
    };
    const Case cases[] = {
        {0.7f, -1, 0.0f, true},  {-0.7f, 3, -0.5f, true}, {0.7f, 2, -0.0f, true},    {0.7f, 9, inf, false},
        {0.7f, 20, -inf, false}, {0.7f, 0, std::nanf (""), false}, {1.0e30f, 5, 1.0e30f, false},
        {inf, -1, 0.0f, false},
    };
    for (const bool wide : widths)
        for (const auto& c : cases)
        {
            float level[21];
            std::fill (level, level + 21, 0.25f);
            if (c.at >= 0)
                level[c.at] = c.level;
            EXPECT_EQ (zeroProducts (level, c.gain, 21, wide), c.zero)
                << "wide " << wide << " gain " << c.gain << " at " << c.at << " level " << c.level;
        }
}

// An oscillator's unison slots add into one pair of sums: the first writes them, the rest add
// in slot order. Rendered together, each slot's terms must still arrive in that order, whether
// the oscillator's slots fill a pass, share it with others or run over into the next pass.
TEST (PlainSlotReads, SlotsSharingTheirSumsAddInSlotOrder)
{
    const auto* t = WavetableBank::instance().getOrBuild (2);
    ASSERT_NE (t, nullptr);

    // Slots per oscillator, in pass order (a pass takes twelve).
    const std::vector<std::vector<int>> layouts = {
        {2}, {3, 1}, {4, 4}, {5}, {1, 6, 2}, {9, 5}, {4, 4, 4, 4},
    };
    // No blend, blends at one size and across two sizes, and a top-level read.
    const float increments[] = {0.0021f, 0.00105f, 0.0035f, 0.3f, 0.02f, 0.0006f, 0.009977f};

    constexpr int maxSlots = 16;
    for (int count : {61, 64})
        for (const auto& layout : layouts)
        {
            float glide[64], level[64];
            for (int n = 0; n < count; ++n)
            {
                glide[n] = 1.0f;
                level[n] = 0.25f + 0.01f * (float)n;
            }
            float left[4][64], right[4][64], expectLeft[4][64], expectRight[4][64];
            PlainSlotRun runs[maxSlots], single[maxSlots];
            PlainRead reads[maxSlots];
            int used = 0;
            for (int osc = 0; osc < (int)layout.size(); ++osc)
                for (int j = 0; j < layout[(size_t)osc]; ++j, ++used)
                {
                    const float increment = increments[used % 7] * (1.0f + 0.002f * (float)j);
                    reads[used] = readFor (*t, 0.0f, increment);
                    auto& run = runs[used];
                    run.glide = glide;
                    run.steadyGlide = true;
                    run.level = level;
                    run.left = left[osc];
                    run.right = right[osc];
                    run.overwrite = j == 0;
                    run.count = count;
                    run.phase = 0.1 * (double)j + 0.05 * (double)osc;
                    run.increment = increment;
                    run.gain = 0.5f + 0.25f * (float)osc;
                    run.gainLeft = 1.0f - 0.1f * (float)j;
                    run.gainRight = 0.3f + 0.15f * (float)j;
                    single[used] = run;
                    single[used].left = expectLeft[osc];
                    single[used].right = expectRight[osc];
                }

            renderPlainSlots (runs, reads, used);
            for (int i = 0; i < used; ++i)
                renderPlainSlot (single[i], reads[i]);

            for (int osc = 0; osc < (int)layout.size(); ++osc)
                for (int n = 0; n < count; ++n)
                {
                    ASSERT_EQ (left[osc][n], expectLeft[osc][n]) << "oscillator " << osc << " n " << n;
                    ASSERT_EQ (right[osc][n], expectRight[osc][n]) << "oscillator " << osc << " n " << n;
                }
            for (int i = 0; i < used; ++i)
            {
                EXPECT_EQ (runs[i].phase, single[i].phase) << "slot " << i;
                EXPECT_EQ (runs[i].last, single[i].last) << "slot " << i;
                EXPECT_EQ (runs[i].beforeLast, single[i].beforeLast) << "slot " << i;
            }
        }
}

// A slot that writes its sums (the first of its oscillator) writes each as 0 + its product,
// whatever the gains: equal ones (a slot alone has 1 and 1), unequal ones, and +0 against -0
// (equal as floats, not as bits). Zero levels under negative values make -0 products, which the
// sums hold as +0. Counts that end inside a vector step check the last samples.
TEST (PlainSlotReads, AFirstSlotWritesZeroPlusItsProducts)
{
    std::vector<bool> widths{false};
    if (wideSlotReadsAvailable())
        widths.push_back (true);

    const auto bits = [] (float x)
    {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    };
    struct Gains
    {
        float left, right;
    };
    const Gains gains[] = {{1.0f, 1.0f}, {0.8f, 0.8f}, {-0.7f, -0.7f}, {1.2f, 0.6f}, {0.0f, -0.0f}};

    for (bool wide : widths)
        for (const auto& c : cases)
            for (const auto& gain : gains)
                for (int count : {64, 61, 3})
                {
                    const auto* t = WavetableBank::instance().getOrBuild (c.table);
                    ASSERT_NE (t, nullptr);
                    const float framePos = (float)(t->frames - 1) * c.position;
                    const auto mip = chooseMipLevel (c.increment);
                    const PlainRead read = readFor (*t, framePos, c.increment);

                    float glide[64], level[64], left[64], right[64];
                    for (int n = 0; n < count; ++n)
                    {
                        glide[n] = 1.0f;
                        level[n] = n % 5 == 2 ? 0.0f : 0.5f + 0.004f * (float)n;
                        left[n] = right[n] = 7.0f; // written over, not added to
                    }

                    PlainSlotRun run;
                    run.glide = glide;
                    run.steadyGlide = true;
                    run.level = level;
                    run.left = left;
                    run.right = right;
                    run.overwrite = true;
                    run.count = count;
                    run.phase = 0.3125;
                    run.increment = c.increment;
                    run.gain = 0.7f;
                    run.gainLeft = gain.left;
                    run.gainRight = gain.right;

                    run.wide = wide;
                    renderPlainSlot (run, read);

                    double phase = 0.3125;
                    for (int n = 0; n < count; ++n)
                    {
                        float v = Wavetable::read (*t, framePos, (float)phase, mip.level);
                        if (mip.blend >= 0.001f)
                            v += (Wavetable::read (*t, framePos, (float)phase, mip.level + 1) - v) *
                                 mip.blend;
                        ASSERT_EQ (bits (left[n]), bits (0.0f + 0.7f * level[n] * v * gain.left))
                            << "wide " << wide << " table " << c.table << " increment " << c.increment
                            << " gains " << gain.left << " " << gain.right << " count " << count
                            << " n " << n;
                        ASSERT_EQ (bits (right[n]), bits (0.0f + 0.7f * level[n] * v * gain.right))
                            << "wide " << wide << " table " << c.table << " increment " << c.increment
                            << " gains " << gain.left << " " << gain.right << " count " << count
                            << " n " << n;
                        phase += (double)c.increment;
                        if (phase >= 1.0)
                            phase -= std::floor (phase);
                    }
                }
}
