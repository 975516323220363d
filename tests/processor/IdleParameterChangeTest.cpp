#include "engine/voice/VantorelVoice.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/SeededRender.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An idle block keeps what it derived from the parameters while none of them moves. A parameter
// changed during an idle stretch must still be heard from the next note on exactly as if it had
// been set before the stretch began.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int idleBlocks = 8;
constexpr int changeBlock = 5; // set before this idle block
constexpr int heardBlocks = 12;

struct Setting
{
    const char* id;
    float value;
};

struct IdleCase
{
    std::string name;
    std::vector<Setting> changes;
};

enum class When
{
    never,
    beforeIdle,
    duringIdle
};

using seededrender::set;

juce::AudioBuffer<float> render (const IdleCase& c, When when)
{
    VantorelProcessor processor;
    processor.setNonRealtime (true);
    set (processor, "osc1-on", 1.0f);
    set (processor, "osc1-level", 0.6f);
    set (processor, "filter-on", 1.0f);
    set (processor, "lfo1-trigger", 2.5f / 5.0f); // restarts with each note
    set (processor, "lfo2-trigger", 2.5f / 5.0f);
    EXPECT_TRUE (processor.setRouteAmount ("lfo1", "osc1-pitch", 0.3f));
    EXPECT_TRUE (processor.setRouteAmount ("lfo2", "filter1-cutoff", 0.4f));
    vantorel::WavetableBank::instance().getOrBuild (processor.getOscWaveIndex (0));
    seededrender::prepareSeeded (processor, sampleRate, blockSize);

    const auto apply = [&]
    {
        for (const auto& s : c.changes)
            set (processor, s.id, s.value);
    };
    if (when == When::beforeIdle)
        apply();

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer none;
    for (int b = 0; b < idleBlocks; ++b)
    {
        if (b == changeBlock && when == When::duringIdle)
            apply();
        block.clear();
        processor.processBlock (block, none);
    }

    juce::AudioBuffer<float> out (2, blockSize * heardBlocks);
    for (int b = 0; b < heardBlocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (const int key : {48, 55, 64})
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 17);
        block.clear();
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return out;
}

int countDiffering (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int differing = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < a.getNumSamples(); ++n)
            differing += a.getSample (ch, n) != b.getSample (ch, n) ? 1 : 0;
    return differing;
}

TEST (IdleParameterChange, ChangeDuringIdleIsHeardAsIfSetBefore)
{
    const std::vector<IdleCase> cases = {
        {"LFO rate and amount", {{"lfo1-rate", 0.8f}, {"lfo2-amount", 0.4f}}},
        {"LFO shape and steps", {{"lfo1-wave", 20.5f / 72.0f}, {"lfo1-levels", 0.5f}}},
        {"LFO polarity", {{"lfo1-unipolar", 1.0f}}},
        {"LFO delay, rise and start phase", {{"lfo1-delay", 0.3f}, {"lfo1-rise", 0.4f}, {"lfo2-phase", 0.25f}}},
        {"source pan and trim", {{"osc1-route-pan", 0.1f}, {"osc1-route-trim", 0.5f}}},
        {"source inverted", {{"osc1-route-invert", 1.0f}}},
        {"filter output pan and level", {{"filter1-out-pan", 0.85f}, {"filter1-out", 0.4f}}},
    };

    for (const auto& c : cases)
    {
        const auto untouched = render (c, When::never);
        const auto before = render (c, When::beforeIdle);
        const auto during = render (c, When::duringIdle);
        EXPECT_GT (before.getMagnitude (0, 0, before.getNumSamples()), 1.0e-3f) << c.name << " is silent";
        EXPECT_GT (countDiffering (untouched, before), 0) << c.name << " changes nothing";
        EXPECT_EQ (countDiffering (before, during), 0) << c.name;
    }
}
} // namespace
