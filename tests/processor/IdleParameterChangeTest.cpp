#include "engine/voice/VantorelVoice.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/SeededRender.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// An idle block keeps what it derived from the parameters while none of them moves, the note
// steps return at once while nothing is held or playing, and the output stage reads no setting
// once it has rested long enough. A parameter changed during an idle stretch must still be heard
// from the next note on exactly as if it had been set before the stretch began.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Long enough for the output stage's EQ and compressor to rest (0.25 s and 3.3 s of silence).
constexpr int idleBlocks = 720;
constexpr int changeBlock = 700; // set before this idle block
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

struct Heard
{
    juce::AudioBuffer<float> audio;
    double lanePositions[4] {};
};

enum class When
{
    never,
    beforeIdle,
    duringIdle
};

using seededrender::set;

// nudged: every idle block brings a controller nothing listens to, so no block finds the note
// steps at rest.
Heard render (const IdleCase& c, When when, bool nudged = false)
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
    EXPECT_TRUE (processor.setRouteAmount ("macro1", "filter1-res", 0.5f));
    EXPECT_TRUE (processor.setRouteAmount ("track1", "osc1-pan", 0.5f));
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
    for (int b = 0; b < idleBlocks; ++b)
    {
        if (b == changeBlock && when == When::duringIdle)
            apply();
        juce::MidiBuffer midi;
        if (nudged)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 85, 0), 3);
        block.clear();
        processor.processBlock (block, midi);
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

    Heard heard { out };
    for (int lane = 0; lane < 4; ++lane)
        heard.lanePositions[lane] = processor.getNotePipeline().getLanePosition (lane);
    return heard;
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
        {"macro", {{"macro1", 0.7f}, {"macro1-bipolar", 1.0f}}},
        {"key tracker", {{"track1-level", 0.3f}, {"track1-source", 0.5f}}},
        // The note steps.
        {"arpeggiator", {{"arp-on", 1.0f}, {"arp-mode", 0.3f}}},
        {"chord and scale", {{"chord-on", 1.0f}, {"scale-type", 0.2f}, {"scale-root", 0.3f}}},
        {"mono voice", {{"voice-mono", 1.0f}}},
        {"velocity curve", {{"velocity-curve", 0.9f}}},
        // The output stage.
        {"EQ", {{"eq-on", 1.0f}, {"eq-low", 0.9f}}},
        {"transient shaper", {{"transient-attack", 0.9f}}},
        {"compressor", {{"compressor-threshold", 0.3f}, {"compressor-ratio", 0.8f}}},
        {"stereo stage and trim", {{"ms-balance", 0.2f}, {"output-trim", 0.3f}}},
    };

    for (const auto& c : cases)
    {
        const auto untouched = render (c, When::never).audio;
        const auto before = render (c, When::beforeIdle).audio;
        const auto during = render (c, When::duringIdle).audio;
        EXPECT_GT (before.getMagnitude (0, 0, before.getNumSamples()), 1.0e-3f) << c.name << " is silent";
        EXPECT_GT (countDiffering (untouched, before), 0) << c.name << " changes nothing";
        EXPECT_EQ (countDiffering (before, during), 0) << c.name;
    }
}

// Lanes on their own clocks move through the stretch, and a lane switched to one during it moves
// from the next block on, just as when every block runs the note steps in full.
TEST (IdleParameterChange, LanesMoveThroughTheStretchAsWhenNoBlockRests)
{
    const std::vector<IdleCase> cases = {
        {"free-running lane", {{"lane1-trigger", 0.9f}, {"lane1-rate", 0.7f}}},
        {"note-clock lane", {{"lane3-trigger", 0.5f}, {"lane3-rate", 0.8f}}},
    };
    for (const auto& c : cases)
        for (const auto when : {When::beforeIdle, When::duringIdle})
        {
            const auto rested = render (c, when);
            const auto nudged = render (c, when, true);
            EXPECT_EQ (countDiffering (rested.audio, nudged.audio), 0) << c.name;
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ (rested.lanePositions[lane], nudged.lanePositions[lane]) << c.name << ", lane " << lane + 1;
        }

    // The free lane has moved on from where the untouched one stands.
    const auto untouched = render (cases[0], When::never);
    EXPECT_NE (untouched.lanePositions[0], render (cases[0], When::duringIdle).lanePositions[0]);
}
// The chord settings are kept between blocks without MIDI; one changed while a chord is held
// still stops the held notes at the next block.
TEST (IdleParameterChange, ChordSettingChangedWhileHeldStopsTheNotes)
{
    const auto heldRender = [] (bool change)
    {
        VantorelProcessor processor;
        processor.setNonRealtime (true);
        set (processor, "osc1-on", 1.0f);
        set (processor, "osc1-level", 0.6f);
        vantorel::WavetableBank::instance().getOrBuild (processor.getOscWaveIndex (0));
        seededrender::prepareSeeded (processor, sampleRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        for (int b = 0; b < 24; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            if (b == 8 && change)
                set (processor, "scale-type", 0.2f);
            block.clear();
            processor.processBlock (block, midi);
        }
        auto& synth = processor.getSynthesiser();
        int keysDown = 0;
        for (int v = 0; v < synth.getNumVoices(); ++v)
            keysDown += synth.getVoice (v)->isVoiceActive() && synth.getVoice (v)->isKeyDown() ? 1 : 0;
        return keysDown;
    };
    EXPECT_GT (heldRender (false), 0);
    EXPECT_EQ (heldRender (true), 0);
}
// The editor shows the macros and key trackers as the matrix publishes them: a change during an
// idle stretch shows from the next block on.
TEST (IdleParameterChange, MacroAndTrackerShownFromTheNextIdleBlock)
{
    const auto published = [] (bool changeFirst)
    {
        VantorelProcessor processor;
        processor.setNonRealtime (true);
        seededrender::prepareSeeded (processor, sampleRate, blockSize);
        const auto change = [&]
        {
            set (processor, "macro1", 0.7f);
            set (processor, "track1-level", 0.3f);
            set (processor, "track1-source", 0.5f); // velocity
        };
        if (changeFirst)
            change();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer none;
        for (int b = 0; b < 40; ++b)
        {
            if (b == 39 && ! changeFirst)
                change();
            block.clear();
            processor.processBlock (block, none);
        }
        auto& matrix = processor.getModulationMatrix();
        return std::pair<float, float> { matrix.sourceValue (vantorel::srcMacro1), matrix.sourceValue (vantorel::srcTrack1) };
    };
    const auto before = published (true);
    const auto during = published (false);
    EXPECT_FLOAT_EQ (before.first, 0.7f);
    EXPECT_FLOAT_EQ (before.second, -0.3f);
    EXPECT_EQ (during.first, before.first);
    EXPECT_EQ (during.second, before.second);
}
} // namespace
