/*
 * Tests the envelope: its timing, bends, loop modes, parameter reading and the points its curve is
 * built from. makeStages and makeEnvelope start from times in seconds, while EnvelopeParams with
 * setupEnvelope starts from normalised parameter values. After that a test triggers, takes samples
 * with tick, and releases. Where process, advance or takeParkedLevel is under test, twin envelopes
 * get the same calls and one serves as the reference, so both must receive each trigger, release
 * and change of stages at the same sample. The EnvelopeCurve tests look at the points without
 * playing them.
 */
#include "engine/core/Envelope.h"

#include "engine/core/EnvelopeTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace vantorel
{
namespace
{
// The curve shapes as the formulas state them, independent of the code under test.
double expectedShape (double t, double c)
{
    if (c == 0.0)
        return t;
    // This has to come before the last return, which would turn a curve of -100 into a power of
    // 301.
    if (c <= -100.0)
        return 1.0 - std::pow (10.0, -3.0 * t);
    if (c > 0.0)
        return std::pow (t, 3.0 * c + 1.0);
    return 1.0 - std::pow (1.0 - t, 1.0 - 3.0 * c);
}

// Normalised value of a free time in seconds (inverse of 0.0005 x 199999.98^v).
float freeTimeValue (double seconds)
{
    // A time of 0.0005 s gives 0 and 100 s gives very nearly 1. For 50 ms the ratio is 100, and ln
    // 100 / ln 199999.98 is about 0.377. The time must be above zero for the logarithm to exist.
    return (float)(std::log (seconds / 0.0005) / std::log (199999.98));
}

// Holds the atomics whose addresses binding() hands out, so it must outlive the bindings made from
// it. A test moves a parameter by assigning to a member. The values of 0.5 are neutral: straight
// curves, no key tracking, and master time scales of 8^0 = 1.
struct EnvelopeParams
{
    std::atomic<float> delay{0.0f}, hold{0.0f};
    std::atomic<float> curveAttack{0.5f}, curveDecay{0.5f}, curveRelease{0.5f};
    std::atomic<float> keytrack{0.5f}, mode{0.0f}, sync{0.0f};
    std::atomic<float> masterAttack{0.5f}, masterDecay{0.5f}, masterSustain{0.5f}, masterRelease{0.5f};

    EnvelopeBinding binding()
    {
        EnvelopeBinding b;
        b.delay = &delay;
        b.hold = &hold;
        b.curveAttack = &curveAttack;
        b.curveDecay = &curveDecay;
        b.curveRelease = &curveRelease;
        b.keytrack = &keytrack;
        b.mode = &mode;
        b.sync = &sync;
        b.masterAttack = &masterAttack;
        b.masterDecay = &masterDecay;
        b.masterSustain = &masterSustain;
        b.masterRelease = &masterRelease;
        return b;
    }
};

// Times are in seconds and sustain runs from 0 to 1. The curves and the depth keep the defaults of
// EnvelopeStages, so a test that needs a bend or another depth sets it on the result.
EnvelopeStages makeStages (float delay, float attack, float hold, float decay, float sustain, float release,
                           int mode = envelopeSustain, bool through = false, bool noSustain = false)
{
    EnvelopeStages s;
    s.delay = delay;
    s.attack = attack;
    s.hold = hold;
    s.decay = decay;
    s.sustain = sustain;
    s.release = release;
    s.mode = mode;
    s.through = through;
    s.noSustain = noSustain;
    return s;
}

// Passes no nodes and no offsets, so the curve consists of the stage points alone. The result is
// idle until it is triggered.
Envelope makeEnvelope (const EnvelopeStages& stages, double sampleRate)
{
    Envelope e;
    e.setSampleRate (sampleRate);
    e.setStages (stages, nullptr, 0, nullptr);
    return e;
}

// Moves the envelope on by the given number of samples. A second call continues where the first
// stopped, so after a release the first element is the first released sample.
std::vector<float> render (Envelope& e, int samples)
{
    std::vector<float> out ((size_t)samples);
    for (auto& v : out)
        v = e.tick();
    return out;
}

// First index at or after `from` where the predicate holds, -1 when never.
template <typename Predicate> int firstIndex (const std::vector<float>& v, int from, Predicate p)
{
    for (int i = from; i < (int)v.size(); ++i)
        if (p (v[(size_t)i]))
            return i;
    return -1;
}

// The biggest jump between neighbouring samples, used to show that a level runs on without a
// break. It starts at index 1 at the earliest, as each step looks one sample back, and stops at
// the end of the data when `to` lies beyond it.
float largestStep (const std::vector<float>& v, int from, int to)
{
    float m = 0.0f;
    for (int i = std::max (1, from); i < to && i < (int)v.size(); ++i)
        m = std::max (m, std::abs (v[(size_t)i] - v[(size_t)i - 1]));
    return m;
}

//==============================================================================
TEST (Envelope, StageTimesMeasuredFromRenderedLevels)
{
    struct Case
    {
        float delay, attack, hold, decay, sustain, release;
    };

    const Case cases[] = {
        {0.0f, 0.01f, 0.0f, 0.02f, 0.5f, 0.03f},  {0.005f, 0.02f, 0.01f, 0.05f, 0.25f, 0.04f},
        {0.0f, 0.0f, 0.0f, 0.01f, 0.6f, 0.01f},   // instant attack
        {0.01f, 0.05f, 0.02f, 0.0f, 0.8f, 0.1f},  // instant decay
        {0.02f, 0.003f, 0.0f, 0.2f, 0.0f, 0.05f}, // decays to silence
    };

    // At this rate 1 ms is 10 samples. In the second case the delay ends near sample 50, the
    // attack near 250, the hold near 350 and the decay near 850.
    constexpr double sr = 10000.0;
    // A stage ends on a whole sample and a stage of no length still takes one, so the measured
    // ends may come slightly later than the plain sum of the times.
    constexpr float tolerance = 2.0f; // samples

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "delay " << c.delay << " attack " << c.attack << " hold "
                                         << c.hold << " decay " << c.decay << " sustain " << c.sustain);

        Envelope e = makeEnvelope (makeStages (c.delay, c.attack, c.hold, c.decay, c.sustain, c.release), sr);
        e.trigger();

        const float delayEnd = (float)(c.delay * sr);
        const float attackEnd = (float)((c.delay + c.attack) * sr);
        const float holdEnd = (float)((c.delay + c.attack + c.hold) * sr);
        const float decayEnd = (float)((c.delay + c.attack + c.hold + c.decay) * sr);
        // The key stays down for 500 samples after the decay, so the last held sample is well into
        // the sustain.
        const int releaseAt = (int)decayEnd + 500;

        auto held = render (e, releaseAt);
        EXPECT_TRUE (e.isActive());
        e.release();
        auto released = render (e, (int)(c.release * sr) + 100);

        // Silent through the delay.
        for (int i = 0; i + 1 < (int)delayEnd; ++i)
            ASSERT_EQ (held[(size_t)i], 0.0f) << i;

        // The attack reaches its peak at its time, passing half way at half time.
        const int peak = firstIndex (held, 0, [] (float v) { return v >= 1.0f - 1.0e-6f; });
        EXPECT_NEAR ((float)peak, attackEnd, tolerance);
        // Leaves out the instant attack, which has no half way and would make the tolerance divide
        // by zero. The tolerance is two samples' worth of the slope.
        if (c.attack * sr >= 20.0f)
        {
            EXPECT_NEAR (held[(size_t)(delayEnd + 0.5f * c.attack * sr)], 0.5f,
                         2.0f / (c.attack * (float)sr));
        }

        // Held at the top through the hold stage.
        for (int i = peak; i < (int)holdEnd - 2; ++i)
            ASSERT_EQ (held[(size_t)i], 1.0f) << i;

        // The decay reaches the sustain level at its time, then the level stays.
        const int atSustain = firstIndex (held, peak, [&] (float v) { return v <= c.sustain + 1.0e-6f; });
        EXPECT_NEAR ((float)atSustain, decayEnd, tolerance);
        if (c.decay * sr >= 20.0f)
        {
            // Stages of no length before it take a sample each.
            const float perSample = (1.0f - c.sustain) / (c.decay * (float)sr);
            // In the first case the decay falls by 0.5 over 200 samples, 0.0025 a sample, so the
            // level half way must be 0.75 within 0.01.
            EXPECT_NEAR (held[(size_t)(holdEnd + 0.5f * c.decay * sr)], 0.5f * (1.0f + c.sustain),
                         0.005f + 2.0f * perSample);
        }
        EXPECT_NEAR (held.back(), c.sustain, 1.0e-6f);

        // The release falls from the sustain level to 0 at its time and the envelope ends.
        const float releaseSamples = (float)(c.release * sr);
        EXPECT_NEAR (released[(size_t)(0.5f * releaseSamples)], 0.5f * c.sustain, 0.01f);
        // With a sustain of 0 the release begins in silence, so the first silent sample would say
        // nothing about its length.
        if (c.sustain > 0.0f)
        {
            const int silent = firstIndex (released, 0, [] (float v) { return v <= 0.0f; });
            EXPECT_NEAR ((float)silent, releaseSamples, tolerance);
        }
        EXPECT_FALSE (e.isActive());
        EXPECT_EQ (released.back(), 0.0f);
    }
}

// Plays attack, decay and release with one curve each time and compares them with expectedShape at
// a quarter, half and three quarters of each segment, so the mapping from parameter to curve and
// the bend itself are both covered.
TEST (Envelope, CurvesBendTheSegmentsAsTheirShapes)
{
    struct Case
    {
        float curveValue; // normalised parameter value
        double curve;     // what it stands for
    };

    // The values fit two straight ranges and one special step: from 0.5 up the curve is 2(v -
    // 0.5), from 0.01 to 0.5 it climbs from -1 to 0, so 0.255, the middle, is -0.5, and 0 itself
    // selects the exponential shape.
    const Case cases[] = {
        {0.5f, 0.0},                    // Lin
        {1.0f, 1.0},                    // slow start
        {0.75f, 0.5},   {0.01f, -1.0},  // fast start
        {0.255f, -0.5}, {0.0f, -100.0}, // Exp
    };

    constexpr double sr = 48000.0;
    constexpr double attack = 0.1, decay = 0.2, release = 0.15, sustain = 0.4;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "curve value " << c.curveValue);

        EnvelopeParams params;
        params.curveAttack = c.curveValue;
        params.curveDecay = c.curveValue;
        params.curveRelease = c.curveValue;
        const auto binding = params.binding();

        EnvelopeSetup setup;
        // The order is attack, decay, sustain, release. The three times are normalised values, but
        // the sustain is the level itself.
        setup.values = {freeTimeValue (attack), freeTimeValue (decay), (float)sustain,
                        freeTimeValue (release)};

        Envelope e;
        e.setSampleRate (sr);
        setupEnvelope (e, binding, setup);
        // The sample positions below are worked out from these times, so the test stops here if
        // the setup gave others.
        ASSERT_NEAR (e.stages.attack, attack, 1.0e-5);
        ASSERT_NEAR (e.stages.curveAttack, c.curve, 1.0e-5);

        e.trigger();
        auto held = render (e, (int)((attack + decay) * sr) + 1000);
        e.release();
        auto released = render (e, (int)(release * sr) + 100);

        for (double t : {0.25, 0.5, 0.75})
        {
            const auto attackIndex = (size_t)(t * attack * sr);
            EXPECT_NEAR (held[attackIndex], expectedShape (t, c.curve), 1.0e-4) << "attack at " << t;

            // The attack ends on the first whole sample at or after its time, and the hold of no
            // length takes one more sample before the decay starts.
            const auto decayStart = (size_t)std::ceil (e.stages.attack * sr) + 1;
            const auto decayIndex = decayStart + (size_t)(t * decay * sr);
            // A falling segment uses the same shape, measured from its own start. With curve 1
            // half way through, the level is 1 - 0.6 x 0.0625 = 0.9625.
            EXPECT_NEAR (held[decayIndex], 1.0 + (sustain - 1.0) * expectedShape (t, c.curve), 1.0e-4)
                << "decay at " << t;

            const auto releaseIndex = (size_t)(t * release * sr);
            // The release covers the way from the sustain level to 0: with curve 1 half way, 0.4 x
            // (1 - 0.0625) = 0.375.
            EXPECT_NEAR (released[releaseIndex], sustain * (1.0 - expectedShape (t, c.curve)), 1.0e-4)
                << "release at " << t;
        }
    }

    // The edge values of the shape itself.
    EXPECT_NEAR (expectedShape (0.5, 1.0), 0.0625, 1.0e-12);
    EXPECT_NEAR (expectedShape (0.5, -1.0), 0.9375, 1.0e-12);
    // The exact value is 1 - 10^-1.5, about 0.9684.
    EXPECT_NEAR (expectedShape (0.5, -100.0), 0.968, 0.001);
}

// The attack lasts 192000 samples, long enough for a small error made at each sample to add up
// beyond the tolerance. The level is compared with the closed formula at every 997th sample.
TEST (Envelope, ExponentialShapeStaysExactOverALongSegment)
{
    constexpr double sr = 48000.0, attack = 4.0;
    auto stages = makeStages (0.0f, (float)attack, 0.0f, 1.0f, 1.0f, 1.0f);
    stages.curveAttack = -100.0f;
    Envelope e = makeEnvelope (stages, sr);
    e.trigger();

    // Ten samples fewer than the attack, so that what is compared belongs to the attack alone.
    const auto out = render (e, (int)(attack * sr) - 10);
    for (size_t j = 0; j < out.size(); j += 997)
        ASSERT_NEAR (out[j], expectedShape ((double)j / (attack * sr), -100.0), 2.0e-6) << j;
}

// Each row gives a mode with its two flags and what must follow from them. Through turns Loop into
// a single pass but leaves Loop Free looping while the key is down, and Loop Free goes on looping
// after the release only when noSustain is set. The flags of the row then choose which checks run.
TEST (Envelope, LoopAndThroughModes)
{
    constexpr double sr = 10000.0;
    // delay 10 ms, attack 10 ms, decay 20 ms, sustain 0.5, release 20 ms.
    struct Case
    {
        const char* name;
        int mode;
        bool through, noSustain;
        bool loopsWhileHeld;
        bool endsWhileHeld;
        bool loopsAfterRelease;
    };

    const Case cases[] = {
        {"Sustain", envelopeSustain, false, false, false, false, false},
        {"Loop", envelopeLoop, false, false, true, false, false},
        {"Loop Free", envelopeLoopFree, false, false, true, false, false},
        {"Through", envelopeSustain, true, false, false, true, false},
        {"Loop Through", envelopeLoop, true, false, false, true, false},
        {"Loop Free Through", envelopeLoopFree, true, false, true, false, false},
        {"Loop Free one-shot", envelopeLoopFree, false, true, true, false, true},
        {"one-shot", envelopeSustain, false, true, false, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Envelope e = makeEnvelope (
            makeStages (0.01f, 0.01f, 0.0f, 0.02f, 0.5f, 0.02f, c.mode, c.through, c.noSustain), sr);
        e.trigger();
        const auto held = render (e, 2000);

        // Count the returns to the peak while the key is down: one per cycle of 30 ms after the first.
        int peaks = 0;
        // Counts arrivals at the top, so several samples in a row at 1 make one peak.
        for (size_t i = 1; i < held.size(); ++i)
            if (held[i] >= 1.0f - 1.0e-6f && held[i - 1] < 1.0f - 1.0e-6f)
                ++peaks;

        if (c.loopsWhileHeld)
        {
            // The first peak comes near sample 200. Each further cycle is an attack and a decay,
            // 300 samples, without the delay, so 2000 samples hold about 1 + 6 = 7 peaks.
            EXPECT_NEAR (peaks, 1 + (2000 - 200) / 300, 1);
            // Looping starts from the end of the delay, but from the current level: never back to 0.
            EXPECT_GT (*std::min_element (held.begin() + 400, held.end()), 0.49f);
            // The attack rises by at most about 0.01 a sample, so a fall from 0.5 straight to 0 at
            // the loop point would stand out.
            EXPECT_LT (largestStep (held, 1, 2000), 0.06f);
        }
        else
        {
            EXPECT_EQ (peaks, 1);
        }

        if (c.endsWhileHeld)
        {
            // Delay, attack, decay and release run through without a stop: 60 ms.
            const int end = firstIndex (held, 300, [] (float v) { return v <= 0.0f; });
            EXPECT_NEAR (end, 600, 2);
            EXPECT_FALSE (e.isActive());
            // The envelope has already ended, so there is no release left to test.
            continue;
        }

        if (!c.loopsWhileHeld)
        {
            EXPECT_NEAR (held.back(), 0.5f, 1.0e-6f);
        }

        e.release();
        const auto released = render (e, 3000);
        if (c.loopsAfterRelease)
        {
            EXPECT_TRUE (e.isActive());
            // The last 1000 samples span more than three cycles of 300, so a peak in them shows
            // that the loop is still running long after the release.
            EXPECT_GT (*std::max_element (released.begin() + 2000, released.end()), 0.99f);
        }
        else
        {
            // The release starts from the level the loop had and ends after 20 ms.
            EXPECT_NEAR (released[0], held.back(), 0.06f);
            EXPECT_NEAR (firstIndex (released, 0, [] (float v) { return v <= 0.0f; }), 200, 2);
            EXPECT_FALSE (e.isActive());
        }
    }
}

// Interrupts the envelope in each stage and checks that the next segment starts from the level
// reached, so there is no jump. A row takes one of three ways: a release alone, a release followed
// by a new trigger, or a new trigger with the key still down.
TEST (Envelope, ReleaseAndRetriggerContinueFromTheCurrentLevel)
{
    constexpr double sr = 10000.0;

    struct Case
    {
        const char* name;
        float delay;
        int releaseAt;   // sample of the key release
        int retriggerAt; // samples after the release, -1 for none
    };

    const Case cases[] = {
        {"release during the attack", 0.0f, 50, -1}, {"release during the delay", 0.02f, 100, -1},
        {"release during the decay", 0.0f, 150, -1}, {"retrigger during the release", 0.0f, 600, 100},
        {"retrigger with a delay", 0.01f, 600, 100}, {"retrigger while sustaining", 0.0f, 100000, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // attack 10 ms, decay 20 ms, sustain 0.6, release 30 ms.
        Envelope e = makeEnvelope (makeStages (c.delay, 0.01f, 0.0f, 0.02f, 0.6f, 0.03f), sr);
        e.trigger();

        // A release at 100000 stands for no release at all: the envelope is held for 1000 samples,
        // well past the 300 of attack and decay, and then triggered again below.
        const int heldSamples = std::min (c.releaseAt, 1000);
        std::vector<float> out = render (e, heldSamples);
        if (c.releaseAt > heldSamples)
        {
            // Retrigger from the sustain level: the new attack rises from 0.6, not from 0.
            const float before = out.back();
            e.trigger();
            const auto again = render (e, 200);
            EXPECT_NEAR (again[0], before, 1.0e-6f);
            EXPECT_LT (largestStep (again, 1, 200), 0.05f);
            EXPECT_GE (*std::min_element (again.begin(), again.begin() + 90), before - 1.0e-6f);
            // The attack keeps its full time of 100 samples although it has only the way from 0.6
            // to 1 to cover.
            EXPECT_NEAR (firstIndex (again, 0, [] (float v) { return v >= 1.0f - 1.0e-6f; }), 100, 2);
            continue;
        }

        const float before = out.back();
        e.release();
        std::vector<float> released;
        int endsAfter = -1;
        for (int i = 0; i < 1000; ++i)
        {
            released.push_back (e.tick());
            // Remembers the first sample after which the envelope is idle; the loop runs on so
            // that the whole tail is checked for jumps.
            if (endsAfter < 0 && !e.isActive())
                endsAfter = i;
        }
        EXPECT_NEAR (released[0], before, 0.05f);
        EXPECT_LT (largestStep (released, 1, 1000), 0.05f);

        // The row released during the delay starts at level 0 and must still stay active for the
        // full 300 samples.
        if (c.retriggerAt < 0)
        {
            // The whole release time, from wherever it started.
            EXPECT_NEAR (endsAfter, 300, 2);
            continue;
        }

        // The first envelope has run out its release by now, so a new one repeats the row up to
        // the release and is triggered again part of the way down.
        Envelope r = makeEnvelope (makeStages (c.delay, 0.01f, 0.0f, 0.02f, 0.6f, 0.03f), sr);
        r.trigger();
        render (r, c.releaseAt);
        r.release();
        const auto falling = render (r, c.retriggerAt);
        const float level = falling.back();
        // 100 of 300 samples into the release the level is about 0.6 x 2/3 = 0.4. Were it close to
        // 0, an attack that wrongly restarted from 0 would pass the checks below.
        ASSERT_GT (level, 0.1f);
        r.trigger();
        // With its delay of 10 ms the row's peak is due near sample 200, without one near 100, so
        // 400 samples cover both.
        const auto again = render (r, 400);
        EXPECT_NEAR (again[0], level, 0.01f);
        EXPECT_LT (largestStep (again, 1, 400), 0.05f);
        // The peak comes after the delay and the attack.
        EXPECT_NEAR (firstIndex (again, 0, [] (float v) { return v >= 1.0f - 1.0e-6f; }),
                     (int)((c.delay + 0.01f) * sr), 2);
    }
}

// A parked envelope hands its level without the curve (taken once per park): new stages or a new
// park must give the level process holds, bit for bit.
TEST (Envelope, AParkedLevelIsTheOneProcessHolds)
{
    constexpr double sr = 10000.0;
    // Rows differ in sustain and depth only, the two settings that change the held level while the
    // times stay the same.
    const auto stagesWith = [] (float sustain, float depth)
    {
        auto s = makeStages (0.0f, 0.01f, 0.0f, 0.02f, sustain, 0.03f);
        s.depth = depth;
        return s;
    };
    // Both go through the same steps. One is asked for its parked level and the other renders a
    // block, which gives the reference.
    Envelope taken = makeEnvelope (stagesWith (0.6f, 1.0f), sr);
    Envelope processed = taken;
    const auto park = [] (Envelope& e)
    {
        e.trigger();
        // Attack and decay need about 300 samples here, so the limit of 2000 only stops an
        // envelope that never comes to hold.
        for (int i = 0; i < 2000 && !e.holding; ++i)
            e.tick();
    };

    struct Step
    {
        const char* name;
        std::function<void (Envelope&)> apply;
    };
    // The steps build on each other, so their order counts: the fourth repeats the stages of the
    // third, and the fifth changes them 40 samples into a release before it triggers again.
    const Step steps[] = {
        {"parked", park},
        {"a new sustain", [&] (Envelope& e) { e.setStages (stagesWith (0.3f, 1.0f), nullptr, 0, nullptr); }},
        {"a new depth", [&] (Envelope& e) { e.setStages (stagesWith (0.3f, 0.55f), nullptr, 0, nullptr); }},
        {"the same stages again", [&] (Envelope& e) { e.setStages (stagesWith (0.3f, 0.55f), nullptr, 0, nullptr); }},
        {"released, new stages, parked again",
         [&] (Envelope& e)
         {
             e.release();
             for (int i = 0; i < 40; ++i)
                 e.tick();
             e.setStages (stagesWith (0.8f, 0.55f), nullptr, 0, nullptr);
             park (e);
         }},
        {"a zero sustain", [&] (Envelope& e) { e.setStages (stagesWith (0.0f, 1.0f), nullptr, 0, nullptr); }},
    };
    for (const auto& step : steps)
    {
        step.apply (taken);
        step.apply (processed);
        // Changing the stages of a parked envelope must leave it parked, otherwise there would be
        // no held level to compare.
        ASSERT_TRUE (taken.holding) << step.name;
        float out[16];
        processed.process (out, 16);
        // Asked twice, so that an answer kept from the first call is checked as well as the one
        // first worked out.
        for (int call = 0; call < 2; ++call)
        {
            // A level outside the envelope's range, so a call that returned true without writing
            // would be noticed.
            float level = -1.0f;
            ASSERT_TRUE (taken.takeParkedLevel (level)) << step.name;
            std::uint32_t a, b;
            std::memcpy (&a, &level, 4);
            std::memcpy (&b, &out[15], 4);
            EXPECT_EQ (a, b) << step.name << ", call " << call;
            EXPECT_EQ (taken.output, processed.output) << step.name;
        }
    }
}

// Runs three envelopes side by side. process must match ticking exactly, sample by sample. advance
// gives only the state after a step, so its segment and holding flag must be equal, while level
// and position may differ slightly.
TEST (Envelope, AdvanceAndProcessEqualTicking)
{
    constexpr double sr = 10000.0;
    struct Case
    {
        EnvelopeStages stages;
        int releaseAfter; // samples, -1 never
        std::vector<int> steps;
    };

    // A different bend in each segment, with the exponential one in the decay, so that skipping
    // ahead is tested on curves as well as on straight lines.
    auto curved = makeStages (0.005f, 0.02f, 0.01f, 0.03f, 0.4f, 0.05f);
    curved.curveAttack = 0.7f;
    curved.curveDecay = -100.0f;
    curved.curveRelease = -1.5f;

    const Case cases[] = {
        {makeStages (0.0f, 0.01f, 0.0f, 0.02f, 0.5f, 0.03f), 400, {1, 7, 100, 99, 1, 64, 256, 300, 500}},
        {curved, 700, {3, 50, 50, 200, 17, 256, 1, 1, 400}},
        {makeStages (0.01f, 0.01f, 0.0f, 0.02f, 0.5f, 0.02f, envelopeLoop),
         1500,
         {256, 256, 256, 256, 256, 256, 512}},
        {makeStages (0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f), 5, {1, 1, 2, 3, 4}}, // zero-length segments
        {makeStages (0.0f, 0.01f, 0.0f, 0.01f, 0.5f, 0.01f, envelopeLoopFree, false, true),
         -1,
         {37, 256, 1000}},
    };

    for (size_t n = 0; n < std::size (cases); ++n)
    {
        SCOPED_TRACE (n);
        const auto& c = cases[n];
        Envelope ticked = makeEnvelope (c.stages, sr);
        Envelope advanced = makeEnvelope (c.stages, sr);
        Envelope processed = makeEnvelope (c.stages, sr);
        ticked.trigger();
        advanced.trigger();
        processed.trigger();

        int elapsed = 0;
        bool released = false;
        for (int steps : c.steps)
        {
            // The release waits for the next boundary between steps. In the first case 400 is
            // passed when the steps add up to 528, so all three envelopes are released there,
            // before the step of 300.
            if (!released && c.releaseAfter >= 0 && elapsed >= c.releaseAfter)
            {
                ticked.release();
                advanced.release();
                processed.release();
                released = true;
            }

            std::vector<float> block ((size_t)steps);
            processed.process (block.data(), steps);
            for (int i = 0; i < steps; ++i)
                ASSERT_EQ (block[(size_t)i], ticked.tick()) << "sample " << i << " after " << elapsed;
            ASSERT_EQ (processed.segment, ticked.segment);
            ASSERT_EQ (processed.position, ticked.position);
            ASSERT_EQ (processed.output, ticked.output);

            advanced.advance (steps);
            elapsed += steps;

            ASSERT_EQ (advanced.segment, ticked.segment) << "after " << elapsed;
            ASSERT_EQ (advanced.holding, ticked.holding) << "after " << elapsed;
            ASSERT_NEAR (advanced.output, ticked.output, 1.0e-4f) << "after " << elapsed;
            ASSERT_NEAR (advanced.position, ticked.position, 1.0e-6) << "after " << elapsed;
        }
    }

    // An envelope that was never triggered stays silent and idle when advanced, and so does one
    // advanced by no samples.
    Envelope idle;
    idle.advance (100);
    EXPECT_EQ (idle.output, 0.0f);
    idle.advance (0);
    EXPECT_FALSE (idle.isActive());
}

// A straight segment that goes on past the samples advances inline; a refreshed sample rate makes
// advance take its step again through the general loop, so the two must agree to the bit.
TEST (Envelope, StraightAdvanceGivesTheGeneralStepsBits)
{
    // Compares the stored bytes, so that even a difference in the last bit or in the sign of a
    // zero fails. It serves both the float levels and the double positions.
    const auto sameBits = [] (auto a, auto b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    struct Case
    {
        EnvelopeStages stages;
        double sampleRate;
        int releaseAfter; // samples, -1 never
        std::vector<int> steps;
    };
    const Case cases[] = {
        // Steps ending one short of, on and one past a segment's end (0.02 s at 10 kHz: 200 samples).
        {makeStages (0.0f, 0.02f, 0.0f, 0.02f, 0.4f, 0.02f),
         10000.0,
         1200,
         {2, 197, 2, 198, 199, 200, 201, 3, 256, 256, 2, 2}},
        {makeStages (0.003f, 0.0117f, 0.002f, 0.9f, 0.7f, 0.31f),
         44100.0,
         30000,
         {256, 255, 1, 37, 256, 4096, 256, 100, 7, 256, 9000}},
        {makeStages (0.0f, 0.004f, 0.0f, 0.005f, 1.0f, 0.0f), 48000.0, 700, {2, 3, 256, 256, 256, 2, 256}},
        {makeStages (0.01f, 0.01f, 0.0f, 0.02f, 0.5f, 0.02f, envelopeLoop),
         48000.0,
         5000,
         {256, 256, 255, 257, 256, 1024, 256, 2}},
        {makeStages (0.0f, 0.01f, 0.0f, 0.01f, 0.5f, 0.01f, envelopeLoopFree, false, true),
         96000.0,
         -1,
         {37, 256, 1000, 2, 480, 481}},
    };

    for (size_t n = 0; n < std::size (cases); ++n)
    {
        SCOPED_TRACE (n);
        const auto& c = cases[n];
        Envelope inline_ = makeEnvelope (c.stages, c.sampleRate);
        Envelope general = makeEnvelope (c.stages, c.sampleRate);
        inline_.trigger();
        general.trigger();
        int elapsed = 0;
        bool released = false;
        // The list is played three times while elapsed runs on, so later rounds meet the segments
        // at other offsets. The first list adds up to 1518 samples, and its release, due at 1200,
        // falls at 1258 in the first round.
        for (int repeat = 0; repeat < 3; ++repeat)
            for (int steps : c.steps)
            {
                if (!released && c.releaseAfter >= 0 && elapsed >= c.releaseAfter)
                {
                    inline_.release();
                    general.release();
                    released = true;
                }
                // Called before each step with the same rate, so the values stay the same and only
                // the way they are computed differs.
                general.setSampleRate (c.sampleRate); // the step is taken afresh: no inline step
                inline_.advance (steps);
                general.advance (steps);
                elapsed += steps;
                ASSERT_EQ (inline_.segment, general.segment) << "after " << elapsed;
                ASSERT_EQ (inline_.holding, general.holding) << "after " << elapsed;
                ASSERT_TRUE (sameBits (inline_.output, general.output)) << "after " << elapsed;
                ASSERT_TRUE (sameBits (inline_.position, general.position)) << "after " << elapsed;
                ASSERT_TRUE (sameBits (inline_.startLevel, general.startLevel)) << "after " << elapsed;
            }
    }
}

// Segments of millions of samples: the block run's unchecked stretch must end where the ticked
// position, with every add's rounding, first reaches the segment's end.
TEST (Envelope, LongSegmentsProcessAsTheyTick)
{
    struct Case
    {
        double sampleRate;
        EnvelopeStages stages;
        int block;
    };
    // One long exponential decay and one long bent attack, so that the block run is also checked
    // on segments that are not straight.
    auto exponential = makeStages (0.0f, 0.0f, 0.0f, 9.0f, 0.25f, 1.0f);
    exponential.curveDecay = -100.0f;
    auto bent = makeStages (0.0f, 2.5f, 0.0f, 0.0f, 1.0f, 1.0f);
    bent.curveAttack = 0.6f;
    const Case cases[] = {
        {192000.0, makeStages (0.0f, 20.0f, 0.0f, 0.1f, 0.5f, 0.1f), 256},  // step ~2.6e-7
        {96000.0, makeStages (0.5f, 3.7f, 0.0f, 1.0f / 3.0f, 0.2f, 0.1f), 255},
        {44100.0, exponential, 512},
        {48000.0, bent, 100},
        {48000.0, makeStages (0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.1f), 48000}, // the segment ends on a block's end
    };

    for (size_t n = 0; n < std::size (cases); ++n)
    {
        SCOPED_TRACE (n);
        const auto& c = cases[n];
        Envelope ticked = makeEnvelope (c.stages, c.sampleRate);
        Envelope processed = makeEnvelope (c.stages, c.sampleRate);
        ticked.trigger();
        processed.trigger();

        // The hold is left out because it is 0 in each case. The extra 10 ms takes the run past
        // the decay and into the sustain, where the last check expects it to be holding.
        const double seconds = c.stages.delay + c.stages.attack + c.stages.decay + 0.01;
        const int total = (int)(seconds * c.sampleRate);
        std::vector<float> block ((size_t)c.block);
        for (int elapsed = 0; elapsed < total; elapsed += c.block)
        {
            processed.process (block.data(), c.block);
            for (int i = 0; i < c.block; ++i)
                ASSERT_EQ (block[(size_t)i], ticked.tick()) << "sample " << elapsed + i;
            ASSERT_EQ (processed.segment, ticked.segment) << "after " << elapsed;
            // Positions are compared without a tolerance. Over millions of additions a different
            // way of rounding would shift the position, and with it the sample on which the
            // segment ends.
            ASSERT_EQ (processed.position, ticked.position) << "after " << elapsed;
        }
        EXPECT_TRUE (ticked.holding);
    }
}

// Straight segments from any position at any step: the block run's levels and position, bit for
// bit, as the ticks leave them, where the step's rounding changes between powers of two, lies
// exactly half-way between two spacings, or carries the position across one.
TEST (Envelope, StraightSegmentsProcessAsTheyTickFromAnyPosition)
{
    struct Case
    {
        double step, start;
        float depth;
    };
    // The first cases are chosen by hand for their rounding. Between 2^-7 and 2^-6 neighbouring
    // doubles are 2^-59 apart, so the 2^-60 in the first step is exactly half of that, and each
    // addition has to break a tie.
    std::vector<Case> cases = {
        {0x1p-20 + 0x1p-60, 0.0, 1.0f},       // half-way in [2^-7, 2^-6)
        {0x1p-20 + 0x1p-60, 0x1p-7, 0.7f},
        {0x1.8p-30, 0.0, 1.0f},               // few bits: exact adds for a while
        {1.0 / 3.0 * 0x1p-12, 0.49, 1.0f},    // across 0.5
        {0x1p-10, 0.5 - 0x1p-10, 1.0f},       // onto a power of two exactly
        {0x1p-33, 0.999999, 0.5f},            // the smallest step the unchecked run takes
        {1.0 / (0.01 * 48000.0), 0.0, 1.0f},  // a plain 10 ms attack at 48 kHz
        {1.0 / (20.0 * 192000.0), 0.25, 0.8f},
    };
    // A fixed seed gives the same draws on each run, so a failing case can be repeated by its
    // number.
    std::uint64_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The product wraps modulo 2^64, as unsigned arithmetic does. Its top 53 bits scaled by
        // 2^-53 give a double from 0 up to but not including 1.
        return (double)(seed >> 11) * 0x1p-53;
    };
    // The step is spread evenly over its exponent, from 2^-4 down to just above 2^-33. Each third
    // case starts at 0 and the others anywhere in the segment. The braces fix the order in which
    // the numbers are drawn.
    for (int k = 0; k < 300; ++k)
        cases.push_back ({std::exp2 (-4.0 - 29.0 * next()), k % 3 == 0 ? 0.0 : next(), (float)(0.1 + next())});

    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    for (size_t n = 0; n < cases.size(); ++n)
    {
        SCOPED_TRACE (n);
        const auto& c = cases[n];
        auto stages = makeStages (0.0f, 50.0f, 0.0f, 1.0f, 0.4f, 0.1f);
        stages.depth = c.depth;
        Envelope ticked = makeEnvelope (stages, 48000.0);
        ticked.trigger();
        ticked.tick(); // into the attack
        // Marks the current segment as the cached one, so that the increment written next stands
        // in place of the one that the 50 s attack would give.
        ticked.cachedSegment = ticked.segment;
        ticked.increment = c.step;
        ticked.position = c.start;
        // Copied only after the step and position are set, so that both envelopes start from the
        // same state.
        Envelope processed = ticked;

        // These add up to 906 samples. A step of 2^-4 crosses the whole attack in 16, so the
        // larger steps also carry the comparison over the end of the segment.
        const int blocks[] = {256, 1, 100, 512, 37};
        for (int b : blocks)
        {
            std::vector<float> block ((size_t)b);
            processed.process (block.data(), b);
            for (int i = 0; i < b; ++i)
            {
                const float expected = ticked.tick();
                ASSERT_TRUE (sameBits (block[(size_t)i], expected)) << "sample " << i << ": " << block[(size_t)i]
                                                                    << " vs " << expected;
            }
            ASSERT_EQ (processed.segment, ticked.segment);
            ASSERT_EQ (processed.position, ticked.position);
            ASSERT_TRUE (sameBits (processed.output, ticked.output));
        }
    }
}

//==============================================================================
TEST (Envelope, ReadsStageSettingsFromTheParameters)
{
    struct Case
    {
        const char* name;
        float keytrack, masterAttack, masterDecay, masterSustain, masterRelease, sync, mode;
        float delay, hold;
        int note;
        // Matters to the synced rows. At 90 bpm a beat is 2/3 s, so "1/64", a sixteenth of a beat,
        // is 1/24 s, and the delay value 1 is 32 beats, about 21.3 s.
        double bpm;
        // In the capped row the value 1 already stands for 100 s, and the master's factor of 8
        // must not take it further.
        float attackValue;
        // Expected
        double attack, delaySeconds, holdSeconds;
        float sustain;
        // The parameter values 0.25 and 0.5 give modes 1 and 2. Through has no number of its own:
        // 0.8 and 1 both give mode 0 with the flag set.
        int stageMode;
        bool through;
    };

    const float a50 = freeTimeValue (0.05); // 50 ms
    // Key tracking k scales times by 2^(-(note - 60)(2k - 1) / 12), so note 72 turns 50 ms into 25
    // ms at k 1 and into 100 ms at k 0. A master time m scales by 8^(2m - 1): 0 divides by 8, and
    // 1 makes 0.4 s of 50 ms. A master sustain of 0.25 halves 0.7 to 0.35, and one of 1 takes it
    // to 1.
    const Case cases[] = {
        {"neutral", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 60, 120.0, a50, 0.05, 0.0, 0.0,
         0.7f, 0, false},
        {"key tracking up an octave", 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 72, 120.0, a50,
         0.025, 0.0, 0.0, 0.7f, 0, false},
        {"negative key tracking", 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 72, 120.0, a50, 0.1,
         0.0, 0.0, 0.7f, 0, false},
        {"key tracking off ignores the note", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 100,
         120.0, a50, 0.05, 0.0, 0.0, 0.7f, 0, false},
        {"master scales", 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 60, 120.0, a50, 0.05 / 8.0,
         0.0, 0.0, 1.0f, 0, false},
        {"delay and hold scale with the attack", 0.5f, 1.0f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f,
         freeTimeValue (0.01), freeTimeValue (0.02), 60, 120.0, a50, 0.4, 0.08, 0.16, 0.35f, 0, false},
        {"capped at 100 s", 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 60, 120.0, 1.0f, 100.0, 0.0,
         0.0, 0.7f, 0, false},
        // Synced, a delay or hold of 0 is the shortest division, "1/64", like any other time.
        {"synced quarter note", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 60, 120.0, 0.5f, 0.5,
         0.03125, 0.03125, 0.7f, 0, false},
        {"synced at 90 bpm", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 60, 90.0, 0.0f, 1.0 / 24.0,
         32.0 * 60.0 / 90.0, 1.0 / 24.0, 0.7f, 0, false},
        {"Loop", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.25f, 0.0f, 0.0f, 60, 120.0, a50, 0.05, 0.0, 0.0, 0.7f,
         1, false},
        {"Loop Free", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 60, 120.0, a50, 0.05, 0.0, 0.0,
         0.7f, 2, false},
        {"Through", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.8f, 0.0f, 0.0f, 60, 120.0, a50, 0.05, 0.0, 0.0,
         0.7f, 0, true},
        {"Through at the top", 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 60, 120.0, a50, 0.05,
         0.0, 0.0, 0.7f, 0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EnvelopeParams p;
        p.keytrack = c.keytrack;
        p.masterAttack = c.masterAttack;
        p.masterDecay = c.masterDecay;
        p.masterSustain = c.masterSustain;
        p.masterRelease = c.masterRelease;
        p.sync = c.sync;
        p.mode = c.mode;
        p.delay = c.delay;
        p.hold = c.hold;
        // Each curve gets a value of its own, so two that were swapped would be noticed: 0 gives
        // -100, 1 gives 1 and 0.255 gives -0.5.
        p.curveAttack = 0.0f;
        p.curveDecay = 1.0f;
        p.curveRelease = 0.255f;

        const float decayValue = freeTimeValue (0.2), releaseValue = freeTimeValue (0.3);
        const auto s = readEnvelopeStages (p.binding(), c.attackValue, decayValue, 0.7f, releaseValue, c.note,
                                           false, c.bpm);

        EXPECT_NEAR (s.attack, c.attack, c.attack * 1.0e-4);
        EXPECT_NEAR (s.delay, c.delaySeconds, c.delaySeconds * 1.0e-4 + 1.0e-9);
        EXPECT_NEAR (s.hold, c.holdSeconds, c.holdSeconds * 1.0e-4 + 1.0e-9);
        EXPECT_NEAR (s.sustain, c.sustain, 1.0e-6f);
        EXPECT_EQ (s.mode, c.stageMode);
        EXPECT_EQ (s.through, c.through);
        EXPECT_FALSE (s.noSustain);
        EXPECT_EQ (s.depth, 1.0f);
        EXPECT_EQ (s.curveAttack, -100.0f);
        EXPECT_FLOAT_EQ (s.curveDecay, 1.0f);
        EXPECT_NEAR (s.curveRelease, -0.5f, 1.0e-5f);

        // Only free times follow this formula. In a synced row the decay and release are divisions
        // of the beat.
        if (c.sync == 0.0f)
        {
            // For note 72 and key tracking 1 this is 2^-1, so the decay of 0.2 s becomes 0.1 s and
            // the release of 0.3 s becomes 0.15 s.
            const double kf = std::pow (2.0, (c.note - 60) * -(2.0 * c.keytrack - 1.0) / 12.0);
            EXPECT_NEAR (s.decay, 0.2 * kf * std::pow (8.0, 2.0 * c.masterDecay - 1.0), 1.0e-4);
            EXPECT_NEAR (s.release, 0.3 * kf * std::pow (8.0, 2.0 * c.masterRelease - 1.0), 1.0e-4);
        }
    }

    // Nothing bound: no delay or hold, linear curves, the sustain mode; the flag is passed on.
    const auto s = readEnvelopeStages (EnvelopeBinding{}, 0.0f, 0.0f, 0.3f, 0.0f, 90, true, 120.0);
    EXPECT_EQ (s.delay, 0.0f);
    // A value of 0 means no time at all, not the 0.0005 s that the exponential formula would give
    // there.
    EXPECT_EQ (s.attack, 0.0f);
    EXPECT_EQ (s.hold, 0.0f);
    EXPECT_EQ (s.decay, 0.0f);
    EXPECT_FLOAT_EQ (s.sustain, 0.3f);
    EXPECT_EQ (s.curveAttack, 0.0f);
    EXPECT_EQ (s.curveDecay, 0.0f);
    EXPECT_EQ (s.curveRelease, 0.0f);
    EXPECT_EQ (s.mode, 0);
    EXPECT_TRUE (s.noSustain);
}

// Measures the peak in the rendered samples, so the setup, the tempo and the playing are checked
// together. In the first case a beat lasts 0.4 s, and 0.75 beat of attack after 0.0625 beat of
// delay puts the peak at 0.325 s, sample 15600.
TEST (Envelope, SyncedAttackPlaysTheDivisionAtTheTempo)
{
    struct Case
    {
        float attackValue;
        double bpm;
        double seconds;
    };

    // Synced, the unset delay (value 0) is the shortest division too, "1/64", so the peak
    // comes after that delay and the attack.
    const Case cases[] = {
        {11.5f / 24.0f, 150.0, (0.75 + 0.0625) * 60.0 / 150.0}, // "1/8D"
        {0.5f, 120.0, 0.5 + 0.03125},                           // "1/4"
        {0.0f, 100.0, 2.0 * 0.0625 * 0.6},                      // "1/64"
    };

    constexpr double sr = 48000.0;
    for (const auto& c : cases)
    {
        EnvelopeParams p;
        p.sync = 1.0f;
        const auto binding = p.binding();
        EnvelopeSetup setup;
        setup.values = {c.attackValue, 0.5f, 1.0f, 0.5f};
        setup.bpm = c.bpm;

        Envelope e;
        e.setSampleRate (sr);
        setupEnvelope (e, binding, setup);
        e.trigger();
        const auto out = render (e, (int)(c.seconds * sr) + 100);
        EXPECT_NEAR (firstIndex (out, 0, [] (float v) { return v >= 1.0f - 1.0e-6f; }), c.seconds * sr, 2.0)
            << c.attackValue << " at " << c.bpm;
    }
}

// Calls setupEnvelope again and again on one envelope, as happens between blocks, and checks that
// each call picks up the modulation and the parameters as they are then.
TEST (Envelope, SetupAppliesModulationAndFollowsParameterChanges)
{
    EnvelopeParams p;
    const auto binding = p.binding();
    EnvelopeSetup setup;
    setup.values = {0.2f, 0.3f, 0.6f, 0.4f};
    // Modulation is added to the normalised value before it becomes a time: the attack is read at
    // 0.2 + 0.1 = 0.3, not lengthened by 0.1 s.
    setup.modulation.attack = 0.1f;
    setup.modulation.decay = 5.0f; // clamps to 1
    setup.modulation.sustain = -0.2f;
    setup.modulation.release = 0.1f;
    setup.modulation.curveAttack = 0.5f; // 0.5 + 0.5 = 1: curve 1

    Envelope e;
    EXPECT_EQ (setupEnvelope (e, binding, setup), 0);
    EXPECT_NEAR (e.stages.attack, freeRateFromValue (0.3f), 1.0e-6f);
    // A normalised decay of 1 is the longest free time, 100 s.
    EXPECT_NEAR (e.stages.decay, 100.0f, 1.0e-3f);
    EXPECT_NEAR (e.stages.sustain, 0.4f, 1.0e-6f);
    EXPECT_NEAR (e.stages.release, freeRateFromValue (0.5f), 1.0e-6f);
    EXPECT_FLOAT_EQ (e.stages.curveAttack, 1.0f);
    // The points are the start and then the ends of delay, attack, hold and decay, so without
    // nodes the sustain point has index 4.
    EXPECT_EQ (e.curve.sustainIndex, 4);

    // One-shot: sustain and release keep their given values, and there is no sustain point.
    setup.noSustain = true;
    setupEnvelope (e, binding, setup);
    EXPECT_NEAR (e.stages.sustain, 0.6f, 1.0e-6f);
    EXPECT_NEAR (e.stages.release, freeRateFromValue (0.4f), 1.0e-6f);
    EXPECT_EQ (e.curve.sustainIndex, -1);
    EXPECT_TRUE (e.stages.noSustain);

    // A parameter moved between blocks is read again.
    setup.noSustain = false;
    p.mode = 0.3f;
    p.delay = freeTimeValue (0.01);
    // The return value is the stage mode: 0 for the earlier calls and now 1, since 0.3 selects
    // Loop.
    EXPECT_EQ (setupEnvelope (e, binding, setup), 1);
    EXPECT_EQ (e.curve.loopMode, 1);
    EXPECT_NEAR (e.stages.delay, 0.01f, 1.0e-5f);
    // At 1 the master lifts the sustain to the top, although the value and its modulation come to
    // only 0.4.
    p.masterSustain = 1.0f;
    setupEnvelope (e, binding, setup);
    EXPECT_FLOAT_EQ (e.stages.sustain, 1.0f);

    // A running envelope keeps running across a setup.
    e.setSampleRate (1000.0);
    // Five samples at 1000 Hz lie within the delay of 10 ms, so the setup below meets the envelope
    // in the middle of a stage. It must neither restart it nor lose the held key.
    e.trigger();
    for (int i = 0; i < 5; ++i)
        e.tick();
    const int segment = e.segment;
    setupEnvelope (e, binding, setup);
    EXPECT_EQ (e.segment, segment);
    EXPECT_TRUE (e.keyHeld);
}

// The slots sit on both sides of each change of defaults, 7 and 8, 10 and 11, 13 and 14, so a
// range that is off by one is noticed. The values are normalised, in the order attack, decay,
// sustain, release.
TEST (Envelope, StageDefaultsOfTheVoiceSlots)
{
    struct Case
    {
        int slot;
        EnvelopeStageValues v;
    };

    const Case cases[] = {
        {0, {0.0f, 0.35f, 1.0f, 0.25f}}, {7, {0.0f, 0.35f, 1.0f, 0.25f}}, {8, {0.02f, 0.3f, 0.5f, 0.3f}},
        {10, {0.02f, 0.3f, 0.5f, 0.3f}}, {11, {0.0f, 0.35f, 1.0f, 0.0f}}, {13, {0.0f, 0.35f, 1.0f, 0.0f}},
        {14, {0.0f, 0.0f, 1.0f, 1.0f}},  {17, {0.0f, 0.0f, 1.0f, 1.0f}},
    };

    for (const auto& c : cases)
    {
        const auto v = envelopeStageDefaults (c.slot);
        EXPECT_EQ (v.attack, c.v.attack) << c.slot;
        EXPECT_EQ (v.decay, c.v.decay) << c.slot;
        EXPECT_EQ (v.sustain, c.v.sustain) << c.slot;
        EXPECT_EQ (v.release, c.v.release) << c.slot;
    }
}

//==============================================================================
TEST (EnvelopeCurve, BuildsSixStagePointsWithNodesInsideTheirStages)
{
    // The stage ends fall at 0.1, 0.3, 0.3, 0.6 and 1.0 s; the hold has no length, so it shares
    // its time with the end of the attack.
    const auto stages = makeStages (0.1f, 0.2f, 0.0f, 0.3f, 0.5f, 0.4f);

    {
        const EnvelopeCurve fresh;
        EXPECT_EQ (fresh.count, 0);
        EXPECT_EQ (fresh.sustainIndex, -1);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (fresh.stageEnd[k], k);
    }

    {
        // No nodes, attack and hold of no length: still the start and five stage ends.
        const EnvelopeCurve c (makeStages (0.0f, 0.0f, 0.0f, 0.3f, 0.5f, 0.4f), nullptr, 0, nullptr, nullptr);
        ASSERT_EQ (c.count, 6);
        const float xs[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 0.7f};
        const float ys[] = {0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f};
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_FLOAT_EQ (c.points[i].x, xs[i]) << i;
            EXPECT_FLOAT_EQ (c.points[i].y, ys[i]) << i;
            EXPECT_EQ (c.points[i].slot, -1);
            EXPECT_EQ (c.stageEnd[i], i);
        }
        EXPECT_EQ (c.sustainIndex, 4);
        // The loop runs from the end of the delay to the end of the decay, so a repeat skips the
        // delay.
        EXPECT_EQ (c.loopStart, 1);
        EXPECT_EQ (c.loopEnd, 4);
    }

    // One node half way through the attack, two in the decay (one bound to slot 2), one in the release.
    const CurvePoint nodes[] = {
        {0.3f, 0.8f, 0.5f, -1}, // stage 2 at u 0.5: 0.1 + 0.1
        {0.65f, 0.9f, 1.0f, 2}, // stage 4 at u 0.25: 0.3 + 0.075
        {0.7f, 0.6f, -2.9f, 2}, // stage 4 at u 0.5
        {0.9f, 0.2f, 0.0f, 17}, // stage 5, a slot out of range takes no offsets
    };
    float levels[numEnvelopeNodeSlots]{};
    float curves[numEnvelopeNodeSlots]{};
    levels[2] = 0.3f;  // 0.9 + 0.3 clamps to 1
    curves[2] = -0.2f; // doubled: 1 - 0.4 and -2.9 - 0.4 (clamped to -3)

    const EnvelopeCurve c (stages, nodes, 4, levels, curves);
    ASSERT_EQ (c.count, 10);
    struct Expected
    {
        float x, y, curve;
        int slot;
    };
    // A node's x counts the five stages as equal fifths. The node at 0.65 lies a quarter of the
    // way through the fourth fifth, the decay, and so lands at 0.3 + 0.25 x 0.3 = 0.375 s.
    const Expected expected[] = {
        {0.0f, 0.0f, 0.0f, -1}, {0.1f, 0.0f, 0.0f, -1},  {0.2f, 0.8f, 0.5f, -1},  {0.3f, 1.0f, 0.0f, -1},
        {0.3f, 1.0f, 0.0f, -1}, {0.375f, 1.0f, 0.6f, 2}, {0.45f, 0.9f, -3.0f, 2}, {0.6f, 0.5f, 0.0f, -1},
        {0.8f, 0.2f, 0.0f, 17}, {1.0f, 0.0f, 0.0f, -1},
    };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_NEAR (c.points[i].x, expected[i].x, 1.0e-6f) << i;
        EXPECT_NEAR (c.points[i].y, expected[i].y, 1.0e-6f) << i;
        EXPECT_NEAR (c.points[i].curve, expected[i].curve, 1.0e-6f) << i;
        EXPECT_EQ (c.points[i].slot, expected[i].slot) << i;
    }
    // Gives the index of the point that ends each stage. A node pushes the later ends back: the
    // attack's node is point 2, so the attack ends at 3, and two nodes in the decay move its end
    // to 7.
    const int ends[] = {0, 1, 3, 4, 7, 9};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (c.stageEnd[k], ends[k]) << k;
    EXPECT_EQ (c.sustainIndex, 7);
    EXPECT_EQ (c.loopStart, 1);

    // Offsets given as an inactive record are not applied.
    EnvelopeCurve plain;
    NodeOffsets inactive;
    inactive.levelOffsets[2] = 0.3f;
    plain.build (stages, nodes, 4, &inactive);
    EXPECT_NEAR (plain.points[5].y, 0.9f, 1.0e-6f);
    // Writing an offset does not switch the record on; updateActive does, here because slot 2
    // holds 0.3.
    inactive.updateActive();
    EXPECT_TRUE (inactive.active);
    plain.build (stages, nodes, 4, &inactive);
    EXPECT_NEAR (plain.points[5].y, 1.0f, 1.0e-6f);

    // A node out of order ends its stage's run: the later nodes of the list are not placed.
    const CurvePoint unordered[] = {{0.7f, 0.6f, 0.0f, -1}, {0.3f, 0.8f, 0.0f, -1}};
    // The list is walked once. The node at 0.7 waits until the decay takes it, and by then the
    // attack, where 0.3 belongs, is already built. That leaves the six stage points and one node.
    const EnvelopeCurve u (stages, unordered, 2, nullptr, nullptr);
    EXPECT_EQ (u.count, 7);
    EXPECT_EQ (u.sustainIndex, 5);
}

// All 70 nodes have an x from 0.2 to 0.269 and so belong to the attack. The list is full before
// the attack is done, and both the attack's end and the sustain point come to index 64.
TEST (EnvelopeCurve, DropsPointsBeyondSixtyFour)
{
    std::vector<CurvePoint> nodes;
    for (int i = 0; i < 70; ++i)
        nodes.push_back ({0.2f + 0.001f * (float)i, 0.5f, 0.0f, -1});

    const EnvelopeCurve c (makeStages (0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 1.0f), nodes.data(), (int)nodes.size(),
                           nullptr, nullptr);
    EXPECT_EQ (c.count, maxEnvelopePoints);
    EXPECT_EQ (c.stageEnd[1], 1);
    EXPECT_EQ (c.stageEnd[2], 64);
    EXPECT_EQ (c.sustainIndex, 64);

    // The envelope still runs through what it kept and ends.
    Envelope e;
    e.setSampleRate (100.0);
    e.setStages (makeStages (0.0f, 1.0f, 0.0f, 1.0f, 0.5f, 1.0f), nodes.data(), (int)nodes.size(), nullptr);
    e.trigger();
    // The stages last 300 samples at 100 Hz. The key is never released, yet the envelope is
    // expected to finish within 400 samples and not to hold.
    for (int i = 0; i < 400 && e.isActive(); ++i)
        ASSERT_TRUE (std::isfinite (e.tick()));
    EXPECT_FALSE (e.isActive());
}

TEST (Envelope, FailureCasesStayFinite)
{
    // No depth: silent, no division by zero.
    auto stages = makeStages (0.0f, 0.01f, 0.0f, 0.01f, 0.5f, 0.01f);
    stages.depth = 0.0f;
    Envelope e = makeEnvelope (stages, 1000.0);
    e.trigger();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (e.tick(), 0.0f);
    e.release();
    // A trigger during the release starts from the level still sounding, and with no depth that
    // level has to be 0.
    e.trigger();
    EXPECT_EQ (e.startLevel, 0.0f);

    // Negative and not-a-number times count as no time; a sample rate of 0 as 1 Hz.
    auto broken = makeStages (-1.0f, std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.0f, 2.0f, -1.0f);
    Envelope b = makeEnvelope (broken, 0.0);
    b.trigger();
    // None of the stages before the sustain has a length here, so 20 samples are enough to pass
    // through all of them.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (std::isfinite (b.tick()));
    EXPECT_EQ (b.curve.points[4].y, 1.0f); // sustain clamped
    // A negative release time counts as none too, so the envelope must be idle within the 20
    // samples that follow.
    b.release();
    for (int i = 0; i < 20; ++i)
        b.tick();
    EXPECT_FALSE (b.isActive());
}
} // namespace
} // namespace vantorel
