#include "engine/voice/FilterNode.h"

#include "AllocationGuard.h"
#include "FilterMeasurement.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace vantorel
{
namespace
{
using test::BlockProcess;
using test::pi;

constexpr int lpModel = 0, bpModel = 1, hpModel = 2, notchModel = 3, velvetModel = 8, chimeModel = 14, furnaceHalfModel = 32;
constexpr int noteCombModel = 41, vowelModel = 42;
constexpr int gritModel = 23, gritDeepModel = 37;
constexpr int kilnModel = 20, latticeModel = 22;
constexpr int tallowModel = 18, rustModel = 19, cleaverModel = 24, paneModel = 25, bleachDeepModel = 34;
constexpr int hollowModel = 11, oracleModel = 12, seesawModel = 17, undertowDeepModel = 36, clearLadderModel = 39, clearLadderLossModel = 40;

// Fixed parameter values, as a voice without modulation would give them.
struct FixedValues
{
    float characterValue = 0.0f, driveValue = 0.0f, amountValue = 0.5f;
    float cutoffValue = 0.62f, envValue = 0.5f, velocityValue = 0.5f, resonanceValue = 0.0f;
    int cutoffReads = 0;

    float character() const { return characterValue; }
    float drive() const { return driveValue; }
    float amount() const { return amountValue; }
    float cutoff()
    {
        ++cutoffReads;
        return cutoffValue;
    }
    float envAmount() const { return envValue; }
    float velocityAmount() const { return velocityValue; }
    float resonance() const { return resonanceValue; }
};

// A comb pool of its own, so a test can fill or empty it.
struct TestPool
{
    explicit TestPool (int blocks)
        : memory ((size_t)blocks * smallVoiceBlockBytes / sizeof (float)),
          flags (new std::atomic<std::uint8_t>[(size_t)blocks])
    {
        for (int i = 0; i < blocks; ++i)
            flags[(size_t)i].store (0);
        view.memory = reinterpret_cast<std::uint8_t*> (memory.data());
        view.flags = flags.get();
        view.blockCount = blocks;
        view.blockBytes = smallVoiceBlockBytes;
    }

    void fill()
    {
        for (int i = 0; i < view.blockCount; ++i)
            flags[(size_t)i].store (1);
    }

    std::vector<float> memory;
    std::unique_ptr<std::atomic<std::uint8_t>[]> flags;
    VoicePoolView view;
};

struct NodeRig
{
    explicit NodeRig (int model, int slope = 1, double sampleRate = 48000.0)
    {
        block.model = model;
        block.slope = slope;
        block.sampleRate = sampleRate;
        block.peakDecay = 0.999f;
        resetFilterNode (node);
    }

    void process (float& left, float& right) { processFilterNode (node, block, values, left, right, *pool); }

    float processMono (float x)
    {
        auto l = x, r = x;
        process (l, r);
        return l;
    }

    FilterNodeState node;
    FilterNodeBlock block;
    FixedValues values;
    VoicePoolView noPool;
    VoicePoolView* pool = &noPool;
};

BlockProcess monoNode (const std::shared_ptr<NodeRig>& rig)
{
    return [rig] (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = rig->processMono (x[i]);
    };
}

std::vector<float> noise (int n, unsigned seed, float level = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-level, level);
    std::vector<float> v ((size_t)n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// The stage's analog prototype, bilinear-transformed with the cutoff prewarped, which the
// trapezoidal state-variable stage realises exactly.
double theoryDb (int response, int stages, double q, double hz, double cutoffHz, double sampleRate)
{
    const auto omega = std::tan (pi * hz / sampleRate) / std::tan (pi * cutoffHz / sampleRate);
    const std::complex<double> s (0.0, omega);
    const auto den = s * s + s / q + 1.0;
    const auto h = response == 0 ? 1.0 / den : s * s / den;
    return test::toDb (std::pow (std::abs (h), stages));
}

//==============================================================================
// Position, envelope and key offsets place the cutoff where 20 x 900^position x 2^octaves puts
// it: a basic row at resonance 0 is a cascade of Q 0.7 stages there.
TEST (FilterNode, CutoffPlacesTheResponse)
{
    struct Case
    {
        int model, slope;
        float position, envAmount, envLevel, keyOctaves;
        double cutoffHz; // 20 x 900^position x 2^octaves
        double toneRatio;
    };
    const Case cases[] = {
        {lpModel, 1, 0.62f, 0.5f, 0.0f, 0.0f, 1357.25, 1.0},  // -6.2 dB at the cutoff
        {lpModel, 1, 0.62f, 0.5f, 0.0f, 0.0f, 1357.25, 2.0},  // an octave above: about -24 dB
        {lpModel, 1, 0.62f, 0.5f, 0.0f, 0.0f, 1357.25, 0.25}, // two octaves below: passes
        {lpModel, 3, 0.62f, 0.5f, 0.0f, 0.0f, 1357.25, 2.0},  // 48 dB slope
        {hpModel, 0, 0.62f, 0.5f, 0.0f, 0.0f, 1357.25, 0.5},
        {lpModel, 1, 0.5f, 0.75f, 0.5f, 0.0f, 1697.06, 1.0}, // envelope +1.5 octaves
        {lpModel, 1, 0.5f, 0.5f, 0.8f, -1.0f, 300.0, 1.0},   // key tracking -1 octave
        {hpModel, 1, 0.5f, 0.25f, 1.0f, 1.0f, 150.0, 1.0},   // envelope -3, key +1
    };

    for (const auto& c : cases)
    {
        auto rig = std::make_shared<NodeRig> (c.model, c.slope);
        rig->values.cutoffValue = c.position;
        rig->values.envValue = c.envAmount;
        rig->block.envelopeLevel = c.envLevel;
        rig->block.keyTrackOctaves = c.keyOctaves;

        const auto hz = c.cutoffHz * c.toneRatio;
        const auto measured = test::measureGainDb (monoNode (rig), hz, 48000.0);
        const auto expected =
            theoryDb (filterModels[c.model].response, c.slope + 1, 0.7, hz, c.cutoffHz, 48000.0);

        SCOPED_TRACE (testing::Message()
                      << filterModels[c.model].name << " slope " << c.slope << " at " << hz);
        EXPECT_NEAR (rig->node.cutoffHz, c.cutoffHz, c.cutoffHz * 1.0e-4);
        EXPECT_NEAR (measured, expected, 0.15);

        // An octave above a 24 dB low-pass lies about 24 dB down; two octaves below passes.
        if (c.model == lpModel && c.slope == 1 && c.toneRatio == 2.0)
        {
            EXPECT_NEAR (measured, -24.0, 2.0);
        }
        if (c.toneRatio == 0.25)
        {
            EXPECT_GT (measured, -0.2);
        }
    }
}

// The working cutoff of the filters and the note comb's tuning from the cutoff knob, the
// envelope and velocity offsets and key tracking (which the comb ignores), with the 20 Hz and
// 18 kHz limits.
TEST (FilterNode, OctaveOffsetsAndLimits)
{
    struct Case
    {
        float position, envAmount, envLevel, velocityAmount, velocity, keyOctaves;
        float cutoffHz, combHz; // note 440 Hz
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.7f, 0.5f, 0.9f, 0.0f, 600.0f, 440.0f},       // neutral amounts
        {0.5f, 0.75f, 0.5f, 0.5f, 0.9f, 0.0f, 1697.06f, 1244.51f},  // envelope +1.5 octaves
        {0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 75.0f, 55.0f},         // velocity -3 octaves
        {0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f, 1697.06f, 1244.51f},   // velocity +1.5 octaves
        {0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 1200.0f, 440.0f},      // key tracking: filters only
        {0.75f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 3286.34f, 1760.0f},   // +24 semitones on the comb
        {0.25f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 109.545f, 110.0f},    // -24 semitones
        {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 18000.0f, 3604480.0f}, // top clamp
        {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, -2.0f, 20.0f, 0.0537109f},   // bottom clamp
    };

    for (const auto& c : cases)
    {
        NodeRig rig (noteCombModel);
        rig.block.noteHz = 440.0f;
        rig.values.cutoffValue = c.position;
        rig.values.envValue = c.envAmount;
        rig.values.velocityValue = c.velocityAmount;
        rig.block.envelopeLevel = c.envLevel;
        rig.block.velocity = c.velocity;
        rig.block.keyTrackOctaves = c.keyOctaves;
        rig.processMono (0.0f);

        SCOPED_TRACE (testing::Message() << "position " << c.position << " key " << c.keyOctaves);
        EXPECT_NEAR (rig.node.cutoffHz, c.cutoffHz, c.cutoffHz * 1.0e-4);
        EXPECT_NEAR (rig.node.noteCombHz, c.combHz, c.combHz * 1.0e-4);
    }
}

// Nodes refreshed one after another through one share take the bits each would compute alone:
// the share stands in only for the same inputs (cutoff position, octave total, cutoff and rate).
TEST (FilterNode, RefreshesThroughAShareMatchTheirOwn)
{
    struct Case
    {
        float position, envLevel, keyOctaves;
        double sampleRate;
    };
    const Case cases[] = {
        {0.5f, 0.3f, 0.0f, 48000.0},  // computes every value
        {0.5f, 0.3f, 0.0f, 48000.0},  // takes every value from the share
        {0.5f, 0.3f, 0.0f, 44100.0},  // the same cutoff at another rate
        {0.5f, 0.3f, 1.0f, 48000.0},  // the position's only
        {0.7f, 0.3f, 0.0f, 44100.0},  // another position, the same octaves
        {0.5f, 0.8f, -0.5f, 48000.0}, // another level
        {0.5f, 0.3f, 0.0f, 48000.0},  // back to the first after the share moved on
    };
    constexpr int count = (int)std::size (cases);
    std::vector<NodeRig> shared, alone;
    for (const auto& c : cases)
        for (auto* rigs : {&shared, &alone})
        {
            auto& rig = rigs->emplace_back (lpModel, 1, c.sampleRate);
            rig.values.cutoffValue = c.position;
            rig.block.envelopeLevel = c.envLevel;
            rig.block.keyTrackOctaves = c.keyOctaves;
            rig.block.velocity = 0.6f;
        }

    FilterRefreshShare share;
    const auto bits = [] (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    };
    for (int n = 0; n < 3 * filterRefreshInterval; ++n)
        for (int i = 0; i < count; ++i)
        {
            // The level and the cutoff move from refresh to refresh, alike for every node.
            for (auto* rig : {&shared[(size_t)i], &alone[(size_t)i]})
            {
                rig->block.envelopeLevel = cases[i].envLevel + 0.01f * (float)(n / filterRefreshInterval);
                rig->values.cutoffValue = cases[i].position - 0.02f * (float)(n / filterRefreshInterval);
            }
            auto& a = shared[(size_t)i];
            auto& b = alone[(size_t)i];
            refreshFilterNodeSample (a.node, a.block, a.values, &share);
            refreshFilterNodeSample (b.node, b.block, b.values);

            SCOPED_TRACE (testing::Message() << "node " << i << " sample " << n);
            ASSERT_EQ (bits (a.node.cutoffHz), bits (b.node.cutoffHz));
            ASSERT_EQ (bits (a.node.main.gTarget), bits (b.node.main.gTarget));
            ASSERT_EQ (bits (a.node.main.kTarget), bits (b.node.main.kTarget));
            ASSERT_EQ (bits (a.node.main.g), bits (b.node.main.g));
        }
}

// Coefficients are refreshed every 16 samples (the cutoff is read only then) and ramp to their
// new targets over the next 16; a model change refreshes at once.
TEST (FilterNode, RefreshesEverySixteenSamplesAndRamps)
{
    NodeRig rig (lpModel);
    for (int i = 0; i < 50; ++i) // refreshes at samples 0, 16, 32 and 48
        rig.processMono (0.1f);
    EXPECT_EQ (rig.values.cutoffReads, 4);

    const auto oldG = rig.node.main.g;
    rig.values.cutoffValue = 0.8f;
    const auto newG = (float)std::tan (pi * 20.0 * std::pow (900.0, 0.8) / 48000.0);
    for (int i = 50; i < 64; ++i)
        rig.processMono (0.1f);
    EXPECT_EQ (rig.node.main.g, oldG);
    EXPECT_EQ (rig.values.cutoffReads, 4);

    rig.processMono (0.1f); // sample 64 refreshes and takes the first ramp step
    EXPECT_EQ (rig.values.cutoffReads, 5);
    for (int i = 65; i < 79; ++i)
        rig.processMono (0.1f);
    EXPECT_GT (rig.node.main.g, oldG);
    EXPECT_LT (rig.node.main.g, newG * 0.99f);
    rig.processMono (0.1f); // the 16th step lands on the target
    EXPECT_NEAR (rig.node.main.g, newG, newG * 1.0e-5f);

    rig.processMono (0.1f); // sample 80: the regular refresh
    EXPECT_EQ (rig.values.cutoffReads, 6);
    rig.block.model = velvetModel;
    rig.processMono (0.1f);
    EXPECT_EQ (rig.values.cutoffReads, 7);
}

// The note start clears the states but keeps the model's set-up, so a high-pass stays one.
TEST (FilterNode, NoteStartKeepsTheModelSetUp)
{
    auto rig = std::make_shared<NodeRig> (hpModel, 0);
    for (int i = 0; i < 2000; ++i)
        rig->processMono (0.3f * std::sin ((float)i * 0.05f));

    resetFilterNode (rig->node);
    EXPECT_EQ (rig->node.stage[0].state[0], 0.0f);
    EXPECT_EQ (rig->node.sweep, 1.0f);
    EXPECT_EQ (rig->node.cachedModel, hpModel);

    const auto measured = test::measureGainDb (monoNode (rig), 200.0, 48000.0);
    EXPECT_NEAR (measured, theoryDb (2, 1, 0.7, 200.0, 1357.25, 48000.0), 0.15);
}

// Switching between cascade models keeps the stage states. "Furnace Half" at amount 0 is the
// same two-stage low-pass as "LP" 24 dB, so the switch must not change a single sample; a
// switch to a different low-pass must not jump.
TEST (FilterNode, CascadeModelSwitchKeepsStageStates)
{
    const auto input = noise (4000, 7u);

    NodeRig steady (lpModel, 1), switched (lpModel, 1);
    steady.values.amountValue = switched.values.amountValue = 0.0f;

    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i == 2003)
            switched.block.model = furnaceHalfModel;
        const auto a = steady.processMono (input[i]);
        const auto b = switched.processMono (input[i]);
        ASSERT_EQ (a, b) << "sample " << i;
    }

    NodeRig rig (lpModel, 1);
    float previous = 0.0f, largestStep = 0.0f, stepAtSwitch = 0.0f;
    for (int i = 0; i < 6000; ++i)
    {
        if (i == 4001)
            rig.block.model = velvetModel;
        const auto y = rig.processMono (0.5f * std::sin (2.0f * (float)pi * 100.0f * (float)i / 48000.0f));
        const auto step = std::abs (y - previous);
        if (i > 2000 && i < 4000)
            largestStep = std::max (largestStep, step);
        if (i >= 4001 && i < 4010)
            stepAtSwitch = std::max (stepAtSwitch, step);
        previous = y;
    }
    EXPECT_LT (stepAtSwitch, 2.0f * largestStep);
}

// A model with a sweep starts its side pair amountScale(amount) x sweepSemitones below its
// steady tuning; the offset decays with the row's time constant and is cut once the sweep
// falls below 1e-4. The decay follows a sample-rate change.
TEST (FilterNode, ChimeSweepStartsBelowAndDecays)
{
    // The geometric mean of the two side frequencies cancels their detune.
    const auto offsetSemitones = [] (const NodeRig& rig)
    {
        const auto mean = std::sqrt ((double)rig.node.sideHz[0] * (double)rig.node.sideHz[1]);
        return 12.0 * std::log2 (mean / (600.0 * 1.5));
    };

    struct Case
    {
        float amount;
        double sampleRate;
        double startSemitones; // 2 x amountScale(amount) below
    };
    const Case cases[] = {{0.5f, 48000.0, -2.0}, {1.0f, 48000.0, -6.0}, {0.25f, 96000.0, -1.0}};

    NodeRig rig (chimeModel);
    rig.values.cutoffValue = 0.5f; // 600 Hz, side pair at 900 Hz
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount << " at " << c.sampleRate);
        clearFilterNode (rig.node);
        resetFilterNode (rig.node);
        rig.block.sampleRate = c.sampleRate;
        rig.values.amountValue = c.amount;

        rig.processMono (0.0f);
        EXPECT_NEAR (offsetSemitones (rig), c.startSemitones, 0.01);

        const auto timeConstant = (int)std::lround (0.22 * c.sampleRate);
        for (int i = 1; i < timeConstant; ++i)
            rig.processMono (0.0f);
        EXPECT_NEAR (rig.node.sweep, std::exp (-1.0), 1.0e-3);
        EXPECT_NEAR (offsetSemitones (rig), c.startSemitones * std::exp (-1.0), 0.015);

        // Below 1e-4 after ln(1e4) time constants, 2.03 s.
        for (int i = timeConstant; i < (int)(2.0 * c.sampleRate); ++i)
            rig.processMono (0.0f);
        EXPECT_GT (rig.node.sweep, 0.0f);
        for (int i = (int)(2.0 * c.sampleRate); i < (int)(2.05 * c.sampleRate); ++i)
            rig.processMono (0.0f);
        EXPECT_EQ (rig.node.sweep, 0.0f);
        EXPECT_NEAR (offsetSemitones (rig), 0.0, 0.015);
    }
}

//==============================================================================
// An impulse through the note comb: the first echo arrives after sampleRate / frequency samples
// (the left channel tuned down by half the detune, the right up), with the feedback's sign and
// the loop's damping.
TEST (FilterNode, NoteCombTuningFeedbackAndDamping)
{
    struct Case
    {
        float position, resonance, amount, drive, envAmount, envLevel, keyOctaves;
        int echoLeft, echoRight;
        float ratioLeft, ratioRight; // echo / direct: fb x (1 - frac) x (1 - 0.95 sqrt(drive))
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 109, 109, 0.9f, 0.9f},           // 440 Hz
        {0.75f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 27, 27, 0.72f, 0.72f},          // 1760 Hz
        {0.5f, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 110, 107, 0.6351f, 0.16049f},    // 20 cents apart
        {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 109, 109, -0.9f, -0.9f},         // negative feedback
        {0.5f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f, 109, 109, 0.045f, 0.045f},       // full damping
        {0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 109, 109, 0.23625f, 0.23625f}, // half feedback
        {0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f / 6.0f, 0.0f, 54, 54, 0.45f, 0.45f},    // envelope +1 oct
        {0.5f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 109, 109, 0.9f, 0.9f},           // key ignored
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "position " << c.position << " res " << c.resonance << " amount "
                                         << c.amount << " drive " << c.drive);
        TestPool pool (2);
        NodeRig rig (noteCombModel);
        rig.pool = &pool.view;
        rig.block.noteHz = 440.0f;
        rig.block.envelopeLevel = c.envLevel;
        rig.block.keyTrackOctaves = c.keyOctaves;
        rig.values.cutoffValue = c.position;
        rig.values.resonanceValue = c.resonance;
        rig.values.amountValue = c.amount;
        rig.values.driveValue = c.drive;
        rig.values.envValue = c.envAmount;

        std::vector<float> left, right;
        for (int i = 0; i < 200; ++i)
        {
            auto l = i == 0 ? 1.0f : 0.0f, r = l;
            rig.process (l, r);
            left.push_back (l);
            right.push_back (r);
        }

        const auto firstEcho = [] (const std::vector<float>& y)
        {
            for (size_t i = 1; i < y.size(); ++i)
                if (y[i] != 0.0f)
                    return (int)i;
            return -1;
        };

        const auto direct = 1.0f - std::abs ((c.resonance * 2.0f - 1.0f) * 0.99f);
        EXPECT_FLOAT_EQ (left[0], direct);
        EXPECT_EQ (firstEcho (left), c.echoLeft);
        EXPECT_EQ (firstEcho (right), c.echoRight);
        EXPECT_NEAR (left[(size_t)c.echoLeft] / direct, c.ratioLeft, 1.0e-3f);
        EXPECT_NEAR (right[(size_t)c.echoRight] / direct, c.ratioRight, 1.0e-3f);
    }
}

// At resonance 0.5 the comb has no feedback and passes its input exactly; so does a comb that
// found the pool exhausted, until a slot comes free.
TEST (FilterNode, NoteCombPassesThroughWithoutFeedbackOrSlot)
{
    const auto input = noise (3000, 11u);

    {
        TestPool pool (1);
        NodeRig rig (noteCombModel);
        rig.pool = &pool.view;
        rig.values.resonanceValue = 0.5f;
        rig.values.amountValue = 1.0f;
        rig.values.driveValue = 0.7f;
        for (auto x : input)
            ASSERT_EQ (rig.processMono (x), x);
        EXPECT_NE (rig.node.noteComb.buffer, nullptr);
    }

    TestPool pool (2);
    pool.fill();
    NodeRig rig (noteCombModel);
    rig.pool = &pool.view;
    rig.values.resonanceValue = 0.9f;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (rig.processMono (input[(size_t)i]), input[(size_t)i]);
    EXPECT_EQ (rig.node.noteComb.buffer, nullptr);

    // A freed slot is taken within a refresh interval, and the comb sounds from then on.
    pool.view.release (1);
    int claimedAt = -1;
    for (int i = 1000; i < 1100 && claimedAt < 0; ++i)
    {
        rig.processMono (input[(size_t)i]);
        if (rig.node.noteComb.buffer != nullptr)
            claimedAt = i;
    }
    ASSERT_GE (claimedAt, 1000);
    EXPECT_LT (claimedAt, 1000 + filterRefreshInterval);
    EXPECT_EQ (rig.node.noteComb.slot, 1);

    bool differs = false;
    for (int i = claimedAt + 1; i < 3000; ++i)
        differs = differs || rig.processMono (input[(size_t)i]) != input[(size_t)i];
    EXPECT_TRUE (differs);
}

// Each node claims its own slot on first use and keeps it across notes; the release gives it
// back, and whoever claims it next starts from a silent line.
TEST (FilterNode, NoteCombSlotClaimAndRelease)
{
    TestPool pool (3);
    NodeRig a (noteCombModel), b (noteCombModel), c (noteCombModel), cascade (lpModel);
    a.pool = b.pool = c.pool = cascade.pool = &pool.view;
    a.values.resonanceValue = b.values.resonanceValue = c.values.resonanceValue = 1.0f;
    const auto input = noise (300, 3u);

    for (int i = 0; i < 500; ++i)
        cascade.processMono (0.5f);
    EXPECT_EQ (pool.view.countClaimed(), 0); // only the note comb draws from the pool

    for (auto x : input)
        a.processMono (x);
    b.processMono (1.0f);
    EXPECT_EQ (a.node.noteComb.slot, 0);
    EXPECT_EQ (b.node.noteComb.slot, 1);
    EXPECT_EQ (pool.view.countClaimed(), 2);

    resetFilterNode (a.node);
    EXPECT_EQ (a.node.noteComb.slot, 0);
    for (int i = 0; i < 2 * noteCombLength; ++i)
        ASSERT_EQ (a.node.noteComb.buffer[i], 0.0f);

    for (auto x : input)
        a.processMono (x);
    releaseNoteComb (a.node, pool.view);
    EXPECT_EQ (a.node.noteComb.buffer, nullptr);
    EXPECT_EQ (pool.flags[0].load(), 0);
    EXPECT_EQ (pool.flags[1].load(), 1);

    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (c.processMono (0.0f), 0.0f);
    EXPECT_EQ (c.node.noteComb.slot, 0);

    releaseNoteComb (b.node, pool.view);
    releaseNoteComb (c.node, pool.view);
    EXPECT_EQ (pool.view.countClaimed(), 0);
}

//==============================================================================
// The Vowel model's formants move with the cutoff's octave offsets: one octave up at twice the
// frequency gives the same gain.
TEST (FilterNode, VowelFollowsTheOctaveOffsets)
{
    const auto gainAt = [] (double hz, float keyOctaves)
    {
        auto rig = std::make_shared<NodeRig> (vowelModel);
        rig->values.cutoffValue = 0.5f; // "A"
        rig->block.keyTrackOctaves = keyOctaves;
        return test::measureGainDb (monoNode (rig), hz, 48000.0);
    };

    const auto f1 = gainAt (650.0, 0.0f);
    EXPECT_NEAR (gainAt (1300.0, 1.0f), f1, 1.0);
    EXPECT_GT (f1, gainAt (1300.0, 0.0f) + 3.0);
}

// The peak follower decays by the voice's factor and takes the louder channel at once.
TEST (FilterNode, PeakFollowerDecays)
{
    NodeRig rig (noteCombModel); // no pool: the audio passes unchanged
    rig.block.peakDecay = 0.999f;

    auto l = 0.8f, r = -0.2f;
    rig.process (l, r);
    EXPECT_FLOAT_EQ (rig.node.peak, 0.8f);

    for (int i = 0; i < 100; ++i)
    {
        l = r = 0.0f;
        rig.process (l, r);
    }
    EXPECT_NEAR (rig.node.peak, 0.8 * std::pow (0.999, 100.0), 1.0e-5);

    l = 0.1f;
    r = -0.9f;
    rig.process (l, r);
    EXPECT_FLOAT_EQ (rig.node.peak, 0.9f);
}

// Full resonance with the cutoff at the top stays bounded at the lowest and highest rates, for
// every kind of row and oversampling, without allocating.
TEST (FilterNode, FullResonanceAtTheTopStaysBounded)
{
    const int models[] = {0, 2, 4, 9, 10, 14, 20, 22, 23, 28, 39, 40, 41, 42};
    const double rates[] = {22050.0, 192000.0};
    const int factors[] = {1, 4};
    const auto input = noise (22050, 5u, 0.5f);

    for (auto sampleRate : rates)
        for (auto factor : factors)
            for (auto model : models)
            {
                SCOPED_TRACE (testing::Message()
                              << filterModels[model].name << " at " << sampleRate << " x" << factor);
                TestPool pool (1);
                NodeRig rig (model, 3, sampleRate);
                rig.pool = &pool.view;
                rig.block.oversampling = factor;
                rig.block.envelopeLevel = 1.0f;
                rig.block.keyTrackOctaves = 2.0f;
                rig.values = FixedValues{};
                rig.values.cutoffValue = 1.0f;
                rig.values.envValue = 1.0f;
                rig.values.resonanceValue = 1.0f;
                rig.values.characterValue = 1.0f;
                rig.values.amountValue = 1.0f;
                rig.values.driveValue = 1.0f;

                float largest = 0.0f;
                test::AllocationGuard::resetViolations();
                {
                    test::AllocationGuard guard;
                    for (auto x : input)
                    {
                        auto l = x, r = -x;
                        rig.process (l, r);
                        largest = std::max ({largest, std::abs (l), std::abs (r)});
                        if (!std::isfinite (l) || !std::isfinite (r))
                            largest = INFINITY;
                    }
                }
                EXPECT_EQ (test::AllocationGuard::violations(), 0);
                EXPECT_LT (largest, 100.0f);
                EXPECT_LE (rig.node.cutoffHz, std::min (18000.0, 0.45 * sampleRate) * 1.0001);
                EXPECT_GE (rig.node.cutoffHz, std::min (18000.0, 0.45 * sampleRate) * 0.9999);
            }
}

// A missing character or amount is used as its listed value; the others still take modulation
// on top of theirs. The node then treats the amount of 0.5 as scale 1.
TEST (FilterNode, MissingParametersUseTheirFallbacks)
{
    const std::atomic<float> bound{0.8f};

    EXPECT_FLOAT_EQ (filterNodeValue (nullptr, FilterNodeFallbacks::amount, 0.3f, false), 0.5f);
    EXPECT_FLOAT_EQ (filterNodeValue (nullptr, FilterNodeFallbacks::character, 0.3f, false), 0.0f);
    EXPECT_FLOAT_EQ (filterNodeValue (nullptr, FilterNodeFallbacks::cutoff, 0.1f), 0.72f);
    EXPECT_FLOAT_EQ (filterNodeValue (nullptr, FilterNodeFallbacks::resonance, -0.2f), 0.0f);
    EXPECT_FLOAT_EQ (filterNodeValue (&bound, FilterNodeFallbacks::amount, 0.3f, false), 1.0f);
    EXPECT_FLOAT_EQ (filterNodeValue (&bound, FilterNodeFallbacks::amount, -0.1f, false), 0.7f);

    EXPECT_FLOAT_EQ (amountScale (filterNodeValue (nullptr, FilterNodeFallbacks::amount, 0.4f, false)), 1.0f);
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
//==============================================================================
// The voice runs a node over a stretch in spans between refreshes, falling back to single
// samples where a refresh is due, the amount moves or the input is gated off. Both walks must
// give the same bits, states and peak: with ramps under way, a sweep decaying, silence that
// lets the peak fall below the gate and an amount that moves inside a span.
struct SpanCase
{
    int model, slope, oversampling;
    float drive, resonance;
    float peakDecay = 0.0f; // 0: the rig's; a fast one closes the gate inside a span
    bool mono = false;      // both channels the same signal (the drives then pair up)
};

class FilterNodeSpans : public ::testing::TestWithParam<SpanCase>
{
};

TEST_P (FilterNodeSpans, SpansRenderWhatSingleSamplesRender)
{
    const auto c = GetParam();
    TestPool poolA (2), poolB (2);
    NodeRig single (c.model, c.slope), spans (c.model, c.slope);
    single.pool = &poolA.view;
    spans.pool = &poolB.view;
    for (auto* rig : {&single, &spans})
    {
        rig->block.oversampling = c.oversampling;
        rig->block.noteHz = 220.0f;
        rig->values.driveValue = c.drive;
        rig->values.resonanceValue = c.resonance;
        if (c.peakDecay > 0.0f)
            rig->block.peakDecay = c.peakDecay;
    }

    constexpr int length = 64, stretches = 60;
    const auto input = noise (length * stretches, 11);
    int spanSamples = 0;
    for (int s = 0; s < stretches; ++s)
    {
        float left[2][length], right[2][length], amounts[length];
        const float cutoff = 0.3f + 0.5f * (float)(s % 7) / 7.0f;
        for (int i = 0; i < length; ++i)
        {
            const int t = s * length + i;
            // Silent stretches 20..29 let the node ring out past the gate.
            const float x = s >= 20 && s < 30 ? 0.0f : input[(size_t)t];
            left[0][i] = left[1][i] = x;
            right[0][i] = right[1][i] = c.mono ? x : -0.5f * x;
            amounts[i] = s % 3 == 2 && i >= 40 ? 0.8f : 0.5f;
        }

        single.values.cutoffValue = spans.values.cutoffValue = cutoff;
        for (int i = 0; i < length; ++i)
        {
            single.block.envelopeLevel = (float)i / (float)length;
            single.values.amountValue = amounts[i];
            if (left[0][i] != 0.0f || right[0][i] != 0.0f || single.node.peak > 1.0e-5f)
                single.process (left[0][i], right[0][i]);
        }

        for (int i = 0; i < length;)
        {
            if (!(left[1][i] != 0.0f || right[1][i] != 0.0f || spans.node.peak > 1.0e-5f))
            {
                ++i;
                continue;
            }
            const int run = runFilterNodeSpan (spans.node, spans.block, 0.0f, c.drive, amounts + i, 1, left[1] + i,
                                               right[1] + i, length - i, *spans.pool);
            spanSamples += run;
            if (run > 0)
            {
                i += run;
                continue;
            }
            spans.block.envelopeLevel = (float)i / (float)length;
            spans.values.amountValue = amounts[i];
            spans.process (left[1][i], right[1][i]);
            ++i;
        }

        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (left[0][i], left[1][i]) << "stretch " << s << " sample " << i;
            ASSERT_EQ (right[0][i], right[1][i]) << "stretch " << s << " sample " << i;
        }
        ASSERT_EQ (single.node.peak, spans.node.peak) << "stretch " << s;
        ASSERT_EQ (single.node.main.g, spans.node.main.g) << "stretch " << s;
    }
    // Most samples ran in spans.
    EXPECT_GT (spanSamples, length * stretches / 2);
}

INSTANTIATE_TEST_SUITE_P (Models, FilterNodeSpans,
                          ::testing::Values (SpanCase{lpModel, 1, 1, 0.0f, 0.3f}, SpanCase{lpModel, 3, 2, 0.6f, 0.8f},
                                             SpanCase{hpModel, 0, 1, 0.3f, 0.5f},
                                             SpanCase{velvetModel, 1, 1, 0.0f, 0.4f},
                                             SpanCase{chimeModel, 2, 4, 0.5f, 0.6f},
                                             SpanCase{furnaceHalfModel, 1, 2, 0.8f, 0.2f},
                                             SpanCase{noteCombModel, 0, 1, 0.4f, 0.7f},
                                             SpanCase{vowelModel, 0, 2, 0.5f, 0.5f},
                                             // Undriven, unoversampled rows take the two-lane span:
                                             // each response, one to four stages, a dry share.
                                             SpanCase{lpModel, 0, 1, 0.0f, 0.9f}, SpanCase{bpModel, 2, 1, 0.0f, 0.5f},
                                             SpanCase{hpModel, 3, 1, 0.0f, 0.7f},
                                             SpanCase{notchModel, 1, 1, 0.0f, 0.6f},
                                             SpanCase{lpModel, 1, 1, 0.0f, 0.3f, 0.5f},
                                             SpanCase{notchModel, 1, 1, 0.0f, 0.6f, 0.5f},
                                             // Unoversampled side-pair rows take the side span:
                                             // ladder, loss, a swept notch, side HP under an LP
                                             // cascade, drives on both ends, four stages.
                                             SpanCase{clearLadderModel, 1, 1, 0.0f, 0.7f},
                                             SpanCase{clearLadderLossModel, 1, 1, 0.4f, 0.5f},
                                             SpanCase{hollowModel, 1, 1, 0.0f, 0.6f},
                                             SpanCase{seesawModel, 1, 1, 0.0f, 0.4f},
                                             SpanCase{chimeModel, 2, 1, 0.5f, 0.6f},
                                             SpanCase{undertowDeepModel, 1, 1, 0.3f, 0.8f},
                                             SpanCase{clearLadderModel, 1, 1, 0.0f, 0.7f, 0.5f},
                                             // A rising sweep, so the side frequencies retune
                                             // both ways between spans and inside them.
                                             SpanCase{oracleModel, 1, 1, 0.0f, 0.5f},
                                             // The vowel bank's span: undriven, driven, oversampled.
                                             SpanCase{vowelModel, 0, 1, 0.0f, 0.5f}, SpanCase{vowelModel, 0, 1, 0.6f, 0.8f},
                                             SpanCase{vowelModel, 0, 4, 0.0f, 0.3f},
                                             // The hold span: the cutoff moves the hold rate from
                                             // stretch to stretch, so hold periods fall both on and
                                             // across span edges; driven, oversampled, deep.
                                             SpanCase{gritModel, 1, 1, 0.0f, 0.5f}, SpanCase{gritModel, 0, 2, 0.6f, 0.8f},
                                             SpanCase{gritDeepModel, 1, 1, 0.4f, 0.3f},
                                             SpanCase{gritModel, 1, 1, 0.0f, 0.5f, 0.5f},
                                             // Side pairs with a shape between stages: fold with
                                             // both drives, a swept wrap, mono, a closing gate.
                                             SpanCase{kilnModel, 1, 1, 0.5f, 0.6f}, SpanCase{latticeModel, 1, 1, 0.3f, 0.7f},
                                             SpanCase{kilnModel, 1, 1, 0.8f, 0.4f, 0.0f, true},
                                             SpanCase{chimeModel, 2, 1, 0.5f, 0.6f, 0.0f, true},
                                             SpanCase{kilnModel, 1, 1, 0.5f, 0.6f, 0.5f},
                                             // Unoversampled rows shaped between the stages take
                                             // the shaped span: each shape in use, driven and
                                             // undriven, a notch's dry share, four stages.
                                             SpanCase{rustModel, 1, 1, 0.3f, 0.6f}, SpanCase{tallowModel, 1, 1, 0.0f, 0.8f},
                                             SpanCase{cleaverModel, 1, 1, 0.5f, 0.4f}, SpanCase{paneModel, 1, 1, 0.2f, 0.6f},
                                             SpanCase{bleachDeepModel, 1, 1, 0.0f, 0.3f, 0.5f},
                                             SpanCase{rustModel, 1, 1, 0.3f, 0.6f, 0.0f, true}));
} // namespace
} // namespace vantorel
