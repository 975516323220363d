/*
 * Checks that running effects for several voices side by side gives exactly what each voice gets
 * alone. The first three tests go through expectRunnersBits, which keeps twin states per voice,
 * runs one through the lanes and the other through the block runner, and compares them without
 * tolerance. The last test works one level up, with NoteFxLaneQueue against each bank's process.
 * Both sides get equal seeds, coefficients and input, and state carries over between blocks, so a
 * slip in one block can also surface in a later one.
 */
#include "engine/core/FxParamIndex.h"
#include "engine/voice/NoteFxKernels.h"
#include "engine/voice/NoteFxLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace vantorel;

namespace
{
constexpr double sampleRate = 48000.0;

// A stretch of voice j from sample t on, different in every voice.
void fillInput (std::vector<float>& left, std::vector<float>& right, int j, int t)
{
    // t is a copy, so the caller advances its own count after the block. The left phase moves
    // 0.031 a sample in voice 0 and 0.039 in voice 2, and the left level drops to a tenth for the
    // second half of each 700 samples, first at t = 350 to 699.
    for (size_t n = 0; n < left.size(); ++n, ++t)
    {
        left[n] = 0.7f * std::sin ((0.031f + 0.004f * (float)j) * (float)t) * (t % 700 < 350 ? 1.0f : 0.1f);
        right[n] = 0.5f * std::sin (0.017f * (float)t + (float)j);
    }
}

struct DriftCase
{
    float depth, rate, mix, tone, width;
    bool longDelay = false; // delays near the line's length: reads reach back to the newest writes
};

NoteFxCoefficients driftCoefficients (const DriftCase& c, int lineLength)
{
    NoteFxParams params;
    params.p[fxparam::driftDepth] = c.depth;
    params.p[fxparam::driftRate] = c.rate;
    params.p[fxparam::driftMix] = c.mix;
    params.p[fxparam::driftTone] = c.tone;
    params.p[fxparam::driftWidth] = c.width;
    auto k = computeNoteFxCoefficients (fxDrift, params, 220.0f, sampleRate);
    if (c.longDelay)
    {
        // Replaces the computed delays: base plus swing is lineLength - 40 + 36, four samples
        // short of the line.
        k.baseDelay = (float)lineLength - 40.0f;
        k.delaySwing = 36.0f;
    }
    return k;
}

// Voices' slot states on lines of one span (as the processor lends them), and a twin of each
// on a span of its own.
struct VoiceSlots
{
    // Each voice takes 4 * lineLength floats, two channels for each of its two slots with a line,
    // and six states. The tests run slot 0 of each voice, at index j * 6.
    VoiceSlots (int voices, int lineLength)
        : spanA ((size_t)(4 * lineLength * voices)), spanB (spanA.size()), a ((size_t)voices * 6),
          b ((size_t)voices * 6)
    {
        for (int j = 0; j < voices; ++j)
        {
            attachNoteFxLines (&a[(size_t)j * 6], 6, spanA.data() + (size_t)j * 4 * (size_t)lineLength, lineLength);
            attachNoteFxLines (&b[(size_t)j * 6], 6, spanB.data() + (size_t)j * 4 * (size_t)lineLength, lineLength);
            // Twins need the same seed to draw the same drift; the step of 977 gives each voice a
            // different one.
            a[(size_t)j * 6].rng = b[(size_t)j * 6].rng = 0x1234567u + 977u * (unsigned)j;
        }
    }

    // spanB takes its size from spanA, so spanA must stay declared first. The states point into
    // these spans, so neither may be resized after the constructor.
    std::vector<float> spanA, spanB;
    std::vector<NoteFxState> a, b;
};

using LaneRun = void (*) (const NoteFxLaneJob*, int, int) noexcept;
using BlockRun = void (*) (const NoteFxCoefficients&, NoteFxState&, float*, float*, int) noexcept;
using SameState = void (*) (const NoteFxState&, const NoteFxState&);

// The lanes on one, three and eight voices, voice j with coefficients make (j, voices), over
// blocks of odd lengths, against each voice's block runner alone: the same samples, state and
// lines.
template <typename Make>
void expectRunnersBits (LaneRun lanes, BlockRun runner, SameState same, Make&& make)
{
    const int lineLength = noteFxLineLength (sampleRate);
    for (const int voices : {1, 3, 8})
    {
        VoiceSlots slots (voices, lineLength);
        // Filled completely before any job takes an element's address, since push_back can move
        // the elements.
        std::vector<NoteFxCoefficients> k;
        for (int j = 0; j < voices; ++j)
            k.push_back (make (j, voices, lineLength));

        int t = 0;
        // Uneven lengths, down to a single sample, shift where the block edges fall; state carries
        // over through all 1335 samples.
        for (const int length : {256, 1, 77, 256, 200, 33, 256, 256})
        {
            std::vector<std::vector<float>> la, ra;
            std::vector<NoteFxLaneJob> jobs;
            for (int j = 0; j < voices; ++j)
            {
                la.emplace_back ((size_t)length);
                ra.emplace_back ((size_t)length);
                fillInput (la.back(), ra.back(), j, t);
            }
            // Both paths work in place, so the copies have to be taken before either runs.
            auto lb = la, rb = ra;
            for (int j = 0; j < voices; ++j)
            {
                // Jobs point into this block's buffers, so the list is rebuilt for each block.
                jobs.push_back ({&k[(size_t)j], &slots.a[(size_t)j * 6], la[(size_t)j].data(), ra[(size_t)j].data()});
                runner (k[(size_t)j], slots.b[(size_t)j * 6], lb[(size_t)j].data(), rb[(size_t)j].data(), length);
            }
            lanes (jobs.data(), voices, length);
            t += length;
            for (int j = 0; j < voices; ++j)
            {
                const auto what = std::to_string (voices) + " voices, voice " + std::to_string (j) + ", block "
                                  + std::to_string (length);
                // A mismatch leaves the function here, as later blocks would start from sides that
                // already differ.
                ASSERT_EQ (la[(size_t)j], lb[(size_t)j]) << what;
                ASSERT_EQ (ra[(size_t)j], rb[(size_t)j]) << what;
            }
        }
        for (int j = 0; j < voices; ++j)
            same (slots.a[(size_t)j * 6], slots.b[(size_t)j * 6]);
        // Covers the lines of all voices, so a lane that wrote into a neighbour's line can show up
        // even where the audio matched.
        EXPECT_EQ (slots.spanA, slots.spanB) << voices << " voices";
    }
}
} // namespace

// DRIFT in lanes, each voice with settings of its own: fast and slow segments, the tone corner on
// in some lanes only, widths, a lane whose reads reach its newest writes.
TEST (NoteFxLanes, DriftGivesEachVoiceItsRunnersBits)
{
    // Picked below by (j * 5 + voices) % 8. Since 5 and 8 share no factor, eight voices use each
    // case once, in the order 0, 5, 2, 7, 4, 1, 6, 3; one voice gets case 1, and three get 3, 0
    // and 5. The long-delay case, index 4, therefore runs only among eight voices.
    const DriftCase cases[] = {
        {0.5f, 0.3f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.6f, 0.0f, 0.8f}, {0.3f, 0.0f, 0.4f, 0.7f, 0.5f},
        {0.9f, 0.8f, 1.0f, 0.2f, 1.0f}, {0.8f, 0.9f, 1.0f, 0.3f, 0.6f, true}, {0.15f, 0.25f, 1.0f, 0.0f, 0.0f},
        {0.6f, 1.0f, 0.0f, 0.0f, 0.3f}, {0.2f, 0.6f, 0.9f, 0.0f, 1.0f},
    };
    expectRunnersBits (runDriftLanes, notefx::runBlock<notefx::Drift>,
                       [] (const NoteFxState& x, const NoteFxState& y)
                       {
                           EXPECT_EQ (x.writeIndex, y.writeIndex);
                           EXPECT_EQ (x.segmentLeft, y.segmentLeft);
                           // Unequal generators would send later segments apart even if the audio
                           // so far agrees.
                           EXPECT_EQ (x.rng, y.rng);
                           for (int c = 0; c < 2; ++c)
                           {
                               EXPECT_EQ (x.driftNow[c], y.driftNow[c]);
                               EXPECT_EQ (x.driftStep[c], y.driftStep[c]);
                               EXPECT_EQ (x.driftTarget[c], y.driftTarget[c]);
                               EXPECT_EQ (x.smooth[c], y.smooth[c]);
                           }
                       },
                       [&] (int j, int voices, int lineLength)
                       { return driftCoefficients (cases[(j * 5 + voices) % 8], lineLength); });
}

// STRING in lanes, each voice with a loop of its own longer than the runner's chunk (up to the
// longest), damping, excitation and mix; the full-input burst runs across blocks.
TEST (NoteFxLanes, StringGivesEachVoiceItsRunnersBits)
{
    struct Case
    {
        float tune, decay, mix, damp, excite, noteHz;
    };
    // Chosen by the same formula as for DRIFT: the single voice gets case 1, the 40 Hz loop, and
    // case 4, with a mix of 0, runs only among eight voices. There the state and line comparisons
    // matter most, as the audio may not show what the loop does.
    const Case cases[] = {
        {0.25f, 0.5f, 1.0f, 0.5f, 0.3f, 220.0f}, {0.0f, 0.8f, 1.0f, 0.0f, 0.7f, 40.0f},
        {0.5f, 0.2f, 0.4f, 0.1f, 0.0f, 400.0f}, {0.9f, 1.0f, 0.6f, 0.9f, 1.0f, 300.0f},
        {0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 300.0f},  {0.7f, 0.9f, 0.8f, 0.3f, 0.2f, 110.0f},
        {0.1f, 0.6f, 1.0f, 1.0f, 1.0f, 55.0f},   {0.4f, 0.3f, 0.9f, 0.6f, 0.4f, 350.0f},
    };
    expectRunnersBits (runStringLanes, notefx::runBlock<notefx::String>,
                       [] (const NoteFxState& x, const NoteFxState& y)
                       {
                           EXPECT_EQ (x.writeIndex, y.writeIndex);
                           EXPECT_EQ (x.sampleCount, y.sampleCount);
                           EXPECT_EQ (x.stringPeak, y.stringPeak);
                           for (int c = 0; c < 2; ++c)
                           {
                               EXPECT_EQ (x.loop[c], y.loop[c]);
                               EXPECT_EQ (x.loopDcIn[c], y.loopDcIn[c]);
                               EXPECT_EQ (x.loopDcOut[c], y.loopDcOut[c]);
                           }
                       },
                       [&] (int j, int voices, int lineLength)
                       {
                           const auto& c = cases[(j * 5 + voices) % 8];
                           NoteFxParams params;
                           params.p[fxparam::stringTune] = c.tune;
                           params.p[fxparam::stringDecay] = c.decay;
                           params.p[fxparam::stringMix] = c.mix;
                           params.p[fxparam::stringDamp] = c.damp;
                           params.p[fxparam::stringExcite] = c.excite;
                           const auto k = computeNoteFxCoefficients (fxString, params, c.noteHz, sampleRate);
                           // Guards the table itself: the delay, capped three samples below the
                           // line length, has to stay above 33, and a much higher note could trip
                           // it. ASSERT would not compile here, as it returns void from a lambda
                           // that returns k.
                           EXPECT_GT (std::min ((float)(lineLength - 3), k.stringDelay), 33.0f) << c.noteHz;
                           return k;
                       });
}

// PUNCH in lanes, each voice with attack, sustain, speed and mix of its own.
TEST (NoteFxLanes, PunchGivesEachVoiceItsRunnersBits)
{
    struct Case
    {
        float attack, sustain, mix, speed;
    };
    // With eight voices each row runs once; the one with a mix of 0, index 3, goes to voice 7.
    const Case cases[] = {{0.8f, 0.3f, 1.0f, 0.5f}, {0.0f, 1.0f, 0.4f, 0.0f}, {1.0f, 0.0f, 0.7f, 1.0f},
                          {0.5f, 0.5f, 0.0f, 0.3f}, {0.3f, 0.9f, 1.0f, 0.9f}, {0.9f, 0.1f, 0.5f, 0.2f},
                          {0.2f, 0.6f, 0.8f, 0.7f}, {0.6f, 0.4f, 0.9f, 0.1f}};
    expectRunnersBits (runPunchLanes, notefx::runBlock<notefx::Punch>,
                       [] (const NoteFxState& x, const NoteFxState& y)
                       {
                           EXPECT_EQ (x.fast, y.fast);
                           EXPECT_EQ (x.slow, y.slow);
                           EXPECT_EQ (x.hold, y.hold);
                           EXPECT_EQ (x.punchGain, y.punchGain);
                       },
                       [&] (int j, int voices, int)
                       {
                           const auto& c = cases[(j * 5 + voices) % 8];
                           NoteFxParams params;
                           params.p[fxparam::punchAttack] = c.attack;
                           params.p[fxparam::punchSustain] = c.sustain;
                           params.p[fxparam::punchMix] = c.mix;
                           params.p[fxparam::punchSpeed] = c.speed;
                           return computeNoteFxCoefficients (fxPunch, params, 220.0f, sampleRate);
                       });
}

// The queue runs each bank's entries in list order whatever the other banks list: banks with
// DRIFT, STRING or PUNCH before and after other slots, one with neither, a DRIFT without a line and a
// STRING loop shorter than a chunk give what each bank's own process gives.
TEST (NoteFxLanes, QueueKeepsEachBanksOrder)
{
    const int lineLength = noteFxLineLength (sampleRate);
    const auto listOf = [] (std::initializer_list<std::pair<int, int>> entries)
    {
        NoteFxList list;
        for (const auto& e : entries)
        {
            list.slot[list.count] = e.first;
            list.type[list.count] = e.second;
            ++list.count;
        }
        return list;
    };
    // Slots 0 and 1 have lines, the others none.
    const NoteFxList lists[] = {
        listOf ({{0, fxDrift}, {3, fxDrive}}), listOf ({{2, fxCrush}, {1, fxDrift}}), listOf ({{4, fxPunch}, {3, fxRing}}),
        listOf ({{0, fxDrift}}),               listOf ({{5, fxDrift}, {0, fxString}}),
        listOf ({{0, fxString}, {1, fxDrift}, {2, fxPunch}}), listOf ({{1, fxString}}),
    };
    // Must match the number of lists, as lists[j] is read for each bank.
    constexpr int banks = 7;
    // The first half serves the banks in a, the second those in b: with 7 banks, b's first starts
    // 28 * lineLength floats in.
    std::vector<float> spans ((size_t)(2 * banks * 4 * lineLength));
    std::vector<NoteFxBank> a (banks), b (banks);
    for (int j = 0; j < banks; ++j)
    {
        a[(size_t)j].attachLines (spans.data() + (size_t)j * 4 * (size_t)lineLength, lineLength);
        b[(size_t)j].attachLines (spans.data() + (size_t)(banks + j) * 4 * (size_t)lineLength, lineLength);
        a[(size_t)j].seedSlots (17u * (unsigned)j + 3u);
        b[(size_t)j].seedSlots (17u * (unsigned)j + 3u);
    }
    // The value depends on the destination alone, from 0.3 to 0.79, so parameters differ within a
    // slot yet both twins read the same ones; destination 533 gives 0.3 + 0.33 = 0.63. The pointer
    // goes unused, as update gets no tables.
    const auto read = [] (int destination, const std::atomic<float>*) { return 0.3f + 0.01f * (float)(destination % 50); };
    int t = 0;
    for (const int length : {256, 100, 256})
    {
        NoteFxLaneQueue queue;
        std::vector<std::vector<float>> la, ra;
        for (int j = 0; j < banks; ++j)
        {
            la.emplace_back ((size_t)length);
            ra.emplace_back ((size_t)length);
            fillInput (la.back(), ra.back(), j, t);
        }
        auto lb = la, rb = ra;
        for (int j = 0; j < banks; ++j)
        {
            // A period at 3000 Hz is 48000 / 3000 = 16 samples; the other banks get 110 to 660 Hz.
            const float hz = j == banks - 1 ? 3000.0f : 110.0f * (float)(j + 1); // the last: a short loop
            a[(size_t)j].update (&lists[j], hz, sampleRate, nullptr, read);
            b[(size_t)j].update (&lists[j], hz, sampleRate, nullptr, read);
            // The bank must be updated for this block before it is added, and its buffers must
            // stay in place until queue.run() has finished with them.
            queue.add (a[(size_t)j], la[(size_t)j].data(), ra[(size_t)j].data(), length);
            b[(size_t)j].process (lb[(size_t)j].data(), rb[(size_t)j].data(), length);
        }
        queue.run();
        t += length;
        for (int j = 0; j < banks; ++j)
        {
            // Bank states are not compared directly; a wrong one has to show in the audio of this
            // block or a later one.
            ASSERT_EQ (la[(size_t)j], lb[(size_t)j]) << "bank " << j << ", block " << length;
            ASSERT_EQ (ra[(size_t)j], rb[(size_t)j]) << "bank " << j << ", block " << length;
        }
    }
}
