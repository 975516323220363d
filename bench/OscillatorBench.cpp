#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/WavetableOscillator.h"
#include "engine/wavetables/WavetableBank.h"
#include "engine/wavetables/WavetableCatalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>

// One wavetable oscillator over 64-sample stretches: the plain read (no morph, fixed position),
// the general path (a phase morph) and a position that moves every sample (as under an LFO), at
// 1 and 4 x 4 unison slots, with the wide (AVX2) reads of the plain path on and off. Cost per
// slot-sample.

namespace
{
constexpr int stretch = 64;

void renderOscillator (benchmark::State& state)
{
    const int voices = (int)state.range (0);
    const int layers = (int)state.range (1);
    const bool morph = state.range (2) != 0;
    const bool wide = state.range (3) != 0;
    const bool moving = state.range (4) != 0;
    if (wide && !vantorel::wideSlotReadsAvailable())
    {
        state.SkipWithError ("no AVX2 on this processor");
        return;
    }
    auto& bank = vantorel::WavetableBank::instance();
    const auto* table = bank.getOrBuild (moving ? vantorel::firstPartialSeriesBank : 2);

    vantorel::VoiceRandom shared (1), voice (2);
    vantorel::WavetableOscillator osc;
    vantorel::UnisonSettings u;
    u.voices = voices;
    u.layers = layers;
    u.spreadCents = 20.0f;
    osc.configureUnison (u, 0, 0, 440.0f, 48000.0f, shared, voice);
    osc.setIncrements (1.0f, 440.0f, 48000.0f, 1.0f);
    osc.setStartPhase (0.0f, true, 48000.0f);
    osc.beginBlock (table, 48000.0f);

    float level[stretch], position[stretch], amount[stretch], rate[stretch], width[stretch], glide[stretch];
    float left[stretch], right[stretch];
    std::fill (level, level + stretch, 0.5f);
    std::fill (position, position + stretch, 0.5f);
    std::fill (amount, amount + stretch, morph ? 0.3f : 0.0f);
    std::fill (rate, rate + stretch, 0.0f);
    std::fill (width, width + stretch, 0.0f);
    std::fill (glide, glide + stretch, 1.0f);
    // A slow triangle (a quarter frame of the 512 a sample), as an LFO on the position moves it.
    float sweep = 0.3f, direction = 0.0005f;
    const auto moveOn = [&]
    {
        for (int n = 0; n < stretch; ++n)
        {
            if (sweep > 0.7f || sweep < 0.3f)
                direction = -direction;
            sweep += direction;
            position[n] = sweep;
        }
    };
    if (moving)
        moveOn();

    vantorel::OscillatorRenderInputs in;
    in.level = level;
    in.position = position;
    in.morphAmount = amount;
    in.morphRateStep = rate;
    in.morphWidth = width;
    in.glide = glide;
    in.morphType = morph ? 1 : 0;
    in.subSampleLimit = 1;
    in.wide = wide;
    vantorel::OscillatorRenderOutputs out{left, right};

    for (auto _ : state)
    {
        osc.render (in, 0, stretch, out, voice);
        if (moving)
            moveOn();
        benchmark::DoNotOptimize (left[0]);
    }
    state.counters["per_slot_sample"] =
        benchmark::Counter ((double)state.iterations() * stretch * voices * layers,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Three skipped oscillators of one voice (off, nothing modulating from them) over 256-sample
// stretches: only their phases run on, one slot each or 4 unison slots, steady or under a
// per-sample pitch (a falling envelope). Cost per slot-sample.
void renderSkippedOscillators (benchmark::State& state)
{
    constexpr int length = 256;
    const int voices = (int)state.range (0);
    const bool pitched = state.range (1) != 0;
    const bool wide = state.range (2) != 0;
    if (wide && !vantorel::wideSlotReadsAvailable())
    {
        state.SkipWithError ("no AVX2 on this processor");
        return;
    }
    vantorel::VoiceRandom shared (1), voice (2);
    vantorel::WavetableOscillator oscillators[3];
    vantorel::OscillatorRenderInputs inputs[3];
    vantorel::OscillatorRenderOutputs outputs[3];
    float level[length], glide[length], pitch[length], left[3][length], right[3][length];
    std::fill (level, level + length, 0.0f);
    std::fill (glide, glide + length, 1.0f);
    for (int n = 0; n < length; ++n)
        pitch[n] = 1.0f + 3.0f * (float)(length - n) / (float)length;
    for (int i = 0; i < 3; ++i)
    {
        auto& osc = oscillators[i];
        vantorel::UnisonSettings u;
        u.voices = voices;
        u.spreadCents = 20.0f;
        osc.configureUnison (u, 0, 0, 110.0f * (float)(i + 1), 48000.0f, shared, voice);
        osc.setIncrements (1.0f, 110.0f * (float)(i + 1), 48000.0f, 1.0f);
        osc.setStartPhase (0.0f, true, 48000.0f);
        osc.beginBlock (vantorel::WavetableBank::instance().getOrBuild (2), 48000.0f);
        auto& in = inputs[i];
        in.level = level;
        in.glide = glide;
        in.steadyGlide = !pitched;
        in.pitchFactor = pitched ? pitch : nullptr;
        in.skipped = true;
        in.wide = wide;
        outputs[i] = {left[i], right[i]};
    }
    for (auto _ : state)
    {
        vantorel::WavetableOscillator::renderTogether (oscillators, inputs, outputs, 3, length, voice);
        benchmark::DoNotOptimize (left[2][0]);
    }
    state.counters["per_slot_sample"] =
        benchmark::Counter ((double)state.iterations() * length * 3 * voices,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (renderSkippedOscillators)->ArgsProduct ({{1, 4}, {0, 1}, {0, 1}});
BENCHMARK (renderOscillator)->ArgsProduct ({{1, 4}, {1, 4}, {0, 1}, {0, 1}, {0}});
BENCHMARK (renderOscillator)->ArgsProduct ({{1, 4}, {1, 4}, {0}, {0, 1}, {1}});
