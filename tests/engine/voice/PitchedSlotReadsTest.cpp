#include "engine/voice/PitchedSlotReads.h"
#include "engine/voice/WavetableOscillator.h"
#include "engine/wavetables/WavetableBank.h"
#include "engine/wavetables/WavetableCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vantorel;

namespace
{
struct PitchedStretch
{
    static constexpr int length = maxVoiceStretch;
    float level[length], position[length], amount[length], rate[length], width[length], glide[length];
    float pitch[length], left[length], right[length];

    PitchedStretch()
    {
        std::fill (level, level + length, 0.8f);
        std::fill (position, position + length, 0.0f);
        std::fill (amount, amount + length, 0.0f);
        std::fill (rate, rate + length, 0.0f);
        std::fill (width, width + length, 0.0f);
        std::fill (glide, glide + length, 1.0f);
        std::fill (pitch, pitch + length, 1.0f);
    }

    OscillatorRenderInputs inputs (int type) const
    {
        OscillatorRenderInputs in;
        in.level = level;
        in.position = position;
        in.morphAmount = amount;
        in.morphRateStep = rate;
        in.morphWidth = width;
        in.glide = glide;
        in.pitchFactor = pitch;
        in.morphType = type;
        in.subSampleLimit = 4;
        in.polarity = -1.0f;
        return in;
    }
};

WavetableOscillator pitchedOscillator (int voices, int layers, float frequency)
{
    VoiceRandom shared (21), voice (22);
    WavetableOscillator osc;
    UnisonSettings u;
    u.voices = voices;
    u.layers = layers;
    u.spreadCents = 40.0f;
    u.detuneCents = layers > 1 ? 12.0f : 0.0f;
    u.width = 1.0f;
    u.startMode = unisonStartReset;
    osc.configureUnison (u, 0, 0, frequency, 48000.0f, shared, voice);
    osc.setIncrements (1.0f, frequency, 48000.0f, 1.0f);
    osc.setStartPhase (0.0f, true, 48000.0f);
    return osc;
}
} // namespace

// A pitch envelope falling over several octaves (the mip level and its blend move sample by
// sample) and then holding, glide, unison, frame positions between frames and at the ends, held and per-sample
// inputs, stretches of 1 to 256 samples: the pitched path gives the general path's bits, and
// stretches it does not fit (a morph amount, a frame jump) fall back untouched.
TEST (PitchedSlotReads, EverySampleIsWhatTheGeneralPathGives)
{
    struct Case
    {
        int bank, voices, layers, type;
        float frequency, position, octaves;
        bool held;
    };
    const Case cases[] = {
        {2, 1, 1, 0, 55.0f, 0.0f, 3.0f, false},                        // a kick's drop, nearest frame
        {firstPartialSeriesBank, 1, 1, 0, 110.0f, 0.37f, 2.0f, false}, // frames crossfaded
        {firstPartialSeriesBank, 3, 2, 11, 220.0f, 0.8f, 0.5f, true},  // unison, held, a morph at 0
        {3, 4, 1, 16, 1760.0f, 1.0f, 4.0f, false},                     // top levels, last frame
        {3, 2, 1, 18, 30.0f, 0.5f, -1.0f, true},                       // a rising pitch
        {firstPartialSeriesBank, 2, 1, 0, 440.0f, 0.6f, 0.0f, false},  // a factor that holds
    };
    const int lengths[] = {256, 1, 37, 64, 256, 200, 256, 19, 256, 128};

    for (const auto& c : cases)
    {
        const auto* table = WavetableBank::instance().getOrBuild (c.bank);
        ASSERT_NE (table, nullptr);
        auto fast = pitchedOscillator (c.voices, c.layers, c.frequency);
        auto general = pitchedOscillator (c.voices, c.layers, c.frequency);
        fast.beginBlock (table, 48000.0f);
        general.beginBlock (table, 48000.0f);
        VoiceRandom v1 (3), v2 (3);
        PitchedStretch a, b;
        auto inA = a.inputs (c.type);
        auto inB = b.inputs (c.type);
        inA.held = inB.held = c.held;
        inB.pitchedSlots = false; // the general path
        OscillatorRenderOutputs outA{a.left, a.right}, outB{b.left, b.right};

        int age = 0;
        for (int block = 0; block < (int)std::size (lengths); ++block)
        {
            const int length = lengths[block];
            for (int n = 0; n < length; ++n, ++age)
            {
                // The drop ends at sample 500, after which the factor holds at 1.
                const float fall = std::max (0.0f, 1.0f - (float)age / 500.0f);
                const float exponent = c.octaves * fall * fall;
                a.pitch[n] = b.pitch[n] = std::exp2 (exponent);
                a.glide[n] = b.glide[n] = block == 3 ? 1.0f + 0.002f * (float)n : 1.0f;
                a.level[n] = b.level[n] = 0.8f - 0.001f * (float)n;
                a.position[n] = b.position[n] = block == 5 && !c.held ? 0.0f : c.position;
                a.amount[n] = b.amount[n] = block == 6 ? 0.5f : 0.0f;
            }
            // Factors of 1 over the whole stretch are marked as the voice marks them.
            inA.pitchOnes = std::all_of (a.pitch, a.pitch + length, [] (float p) { return p == 1.0f; });
            // Block 5 jumps the frame (unless the last frame is already 0), block 6 morphs.
            const bool falls = block == 6 || (block == 5 && !c.held && c.position * (float)(table->frames - 1) > 1.0f);

            if (falls)
                EXPECT_FALSE (renderPitchedSlots (fast, inA, 0, length, outA)) << block;
            else
                ASSERT_TRUE (renderPitchedSlots (fast, inA, 0, length, outA)) << "bank " << c.bank << " block " << block;
            if (falls)
                fast.render (inA, 0, length, outA, v1);
            general.render (inB, 0, length, outB, v2);

            for (int n = 0; n < length; ++n)
            {
                ASSERT_EQ (a.left[n], b.left[n]) << "bank " << c.bank << " block " << block << " n " << n;
                ASSERT_EQ (a.right[n], b.right[n]) << "bank " << c.bank << " block " << block << " n " << n;
            }
            for (int i = 0; i < fast.activeCount; ++i)
            {
                const int k = fast.activeSlots[i];
                ASSERT_EQ (fast.phase[k], general.phase[k]) << block;
                ASSERT_EQ (fast.slotState[k].increment, general.slotState[k].increment) << block;
                ASSERT_EQ (fast.slotState[k].lastFramePos, general.slotState[k].lastFramePos) << block;
                ASSERT_EQ (fast.slotState[k].lastOut, general.slotState[k].lastOut) << block;
                ASSERT_EQ (fast.slotState[k].previousOut, general.slotState[k].previousOut) << block;
                ASSERT_EQ (fast.slotState[k].frameFade, general.slotState[k].frameFade) << block;
            }
            ASSERT_EQ (fast.previousOutput, general.previousOutput) << block;
            ASSERT_EQ (fast.lastLeft, general.lastLeft) << block;
        }
    }
}
