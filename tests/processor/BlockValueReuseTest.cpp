#include "engine/voice/VantorelVoice.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/SeededRender.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The voices' block set-up shares what all of them read alike (one copy per render call for the
// voices without routes of their own) and skips work whose inputs repeat (unison layouts, the
// sub's set-up, pitch factors, silent noise clocks, level rows). A parameter the host changes
// between blocks must reach every held voice in that block: the processor renders a held chord
// while parameters change between blocks, with the reuse on and off in the same run, and the two
// renders must match bit for bit.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 20;

struct Change
{
    int block; // set before this block
    const char* id;
    float value;
};

struct Route
{
    const char* source;
    const char* destination;
    float amount;
};

struct ReuseCase
{
    std::string name;
    std::vector<Change> changes;
    std::vector<Route> routes {}; // routes of the voices' own (trackers, envelopes)
};

using seededrender::set;

juce::AudioBuffer<float> render (const ReuseCase& c, bool reuse)
{
    VantorelProcessor processor;
    auto paths = processor.getVoicePaths();
    paths.blockReuse = reuse;
    processor.setVoicePaths (paths);
    processor.setNonRealtime (true);
    for (const char* o : {"osc1", "osc2", "osc3"})
    {
        set (processor, juce::String (o) + "-on", 1.0f);
        set (processor, juce::String (o) + "-level", 0.6f);
    }
    set (processor, "osc2-pitch", 0.5006f);
    set (processor, "osc3-pitch", 0.4994f);
    set (processor, "filter-on", 1.0f);
    set (processor, "filter-env", 0.6f);
    set (processor, "filter-sustain", 0.5f);
    for (const auto& r : c.routes)
        EXPECT_TRUE (processor.setRouteAmount (r.source, r.destination, r.amount)) << r.source << " > " << r.destination;
    for (int o = 0; o < 3; ++o)
        vantorel::WavetableBank::instance().getOrBuild (processor.getOscWaveIndex (o));
    seededrender::prepareSeeded (processor, sampleRate, blockSize);

    juce::AudioBuffer<float> out (2, blockSize * numBlocks);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        for (const auto& change : c.changes)
            if (change.block == b)
                set (processor, change.id, change.value);

        // Six held keys (groups of four and alone), one struck late within a block, one
        // released, and the wheel moved mid-block.
        juce::MidiBuffer midi;
        if (b == 0)
            for (const int key : {40, 47, 52, 59, 64, 71})
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.4f + 0.01f * (float)key), 0);
        if (b == 7)
            midi.addEvent (juce::MidiMessage::noteOn (1, 76, 0.9f), 131);
        if (b == 11)
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, 47), 60);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 11000), 200);
        }
        block.clear();
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }
    return out;
}

TEST (BlockValueReuse, ParametersChangedBetweenBlocksReachEveryHeldVoice)
{
    const std::vector<ReuseCase> cases = {
        {"pitch, wave and bend range",
         {{4, "osc2-pitch", 0.52f}, {6, "osc1-wave", 7.5f / 73.0f}, {9, "semitones", 0.6f},
          {12, "pitch-bend-range", 0.4f}, {14, "osc3-fixed", 1.0f}},
         {}},
        {"unison layout and spread",
         {{3, "osc1-unison", 0.5f}, {5, "osc1-spread", 0.4f}, {8, "unison-voices", 0.3f}, {10, "unison-detune", 0.6f},
          {13, "osc1-unison-random", 0.5f}, {15, "osc1-unison", 0.0f}},
         {}},
        {"sub-oscillator",
         {{2, "sub-on", 1.0f}, {2, "sub-level", 0.7f}, {5, "sub-tune", 0.7f}, {8, "sub-unison", 0.4f},
          {11, "sub-octave", 0.5f}}},
        {"envelopes while held",
         {{5, "osc1-amp-sustain", 0.3f}, {7, "filter-sustain", 0.9f}, {9, "osc2-amp-curve-decay", 0.8f},
          {12, "filter-release", 0.1f}}},
        {"envelope timing, key tracking and masters",
         {{3, "osc1-amp-keytrack", 0.9f}, {5, "master-env-sustain", 0.7f}, {7, "filter-keytrack", 0.2f},
          {9, "osc2-amp-hold", 0.3f}, {11, "master-env-release", 0.8f}, {13, "filter-mode", 0.3f}}},
        {"filter and zones",
         {{4, "filter-type", 0.3f}, {6, "filter-key", 0.9f}, {8, "filter-drive", 0.6f}, {10, "osc1-key-high", 0.45f},
          {13, "osc2-vel-low", 0.5f}}},
        {"switches",
         {{4, "osc3-on", 0.0f}, {6, "noise-on", 1.0f}, {6, "noise-level", 0.5f}, {9, "filter2-on", 1.0f},
          {12, "osc3-on", 1.0f}, {14, "filter-on", 0.0f}}},
        // A silent layer owes its clock at the step its reads give; a percussive type then strikes
        // where the clock has got to.
        {"silent noise layer, then heard",
         {{3, "noise-rate", 0.8f}, {5, "noise-rate", 0.3f}, {7, "noise-sync", 1.0f}, {8, "noise-sync", 0.0f},
          {9, "noise-type", 6.5f / 35.0f}, {12, "noise-on", 1.0f}, {12, "noise-level", 0.6f}}},
        // The routing a voice prepares serves the voices after it in the same render call.
        {"sends and filter values",
         {{3, "route-osc1-f1", 0.5f}, {5, "filter1-mix", 0.7f}, {7, "cutoff", 0.4f}, {9, "res", 0.6f},
          {11, "filter1-feedback", 0.3f}, {13, "osc2-fx-send-a", 0.5f}, {15, "filter1-fx-send-b", 0.4f}}},
        // The output stage's width, balance and decorrelation, read once per call for the voices.
        {"voice stereo output",
         {{2, "osc1-unison", 0.5f}, {3, "voice-stereo-width", 0.9f}, {5, "voice-stereo-balance", 0.2f}, {7, "voice-stereo-decorrelation", 0.4f},
          {9, "voice-stereo-width", 0.1f}, {11, "voice-stereo-decorrelation", 0.0f}, {13, "voice-stereo-balance", 0.5f}}},
        {"voice stereo output under a global route",
         {{3, "voice-stereo-width", 0.9f}, {5, "voice-stereo-balance", 0.2f}, {7, "voice-stereo-decorrelation", 0.4f}},
         {{"lfo1", "voice-stereo-balance", 0.4f}}},
        {"voices with routes of their own",
         {{4, "osc1-spread", 0.4f}, {6, "osc1-unison", 0.4f}, {9, "osc1-amp-sustain", 0.4f}, {12, "sub-on", 1.0f}},
         {{"track1", "osc1-pitch", 0.2f}, {"modenv1", "filter1-cutoff", 0.3f}}},
    };

    for (const auto& c : cases)
    {
        const auto reference = render (c, false);
        const auto reused = render (c, true);
        double signal = 0.0;
        int differing = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < reference.getNumSamples(); ++n)
            {
                const float x = reference.getSample (ch, n);
                signal += (double)x * x;
                differing += x != reused.getSample (ch, n) ? 1 : 0;
            }
        EXPECT_GT (signal, 1.0e-3) << c.name << " is silent";
        EXPECT_EQ (differing, 0) << c.name;
    }
}

// A block without pitch per sample reads every slot at its base increment. Nothing rewrites the
// increments there: the set-up leaves them on their bases, also on the steady blocks whose set-up
// it skips after the blocks with a pitch envelope.
TEST (BlockValueReuse, IncrementsRestOnTheirBasesOncePitchHoldsStill)
{
    VantorelProcessor processor;
    processor.setNonRealtime (true);
    set (processor, "osc1-on", 1.0f);
    set (processor, "osc2-on", 1.0f);
    set (processor, "osc1-unison", 0.5f);
    set (processor, "osc1-spread", 0.3f);
    set (processor, "osc2-pitch-env", 0.8f);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto& synth = processor.getSynthesiser();

    constexpr int steadyFrom = 3; // the pitch envelope's amount goes to zero before this block
    int pitchedDiffering = 0, steadyChecked = 0;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < 12; ++b)
    {
        if (b == steadyFrom)
            set (processor, "osc2-pitch-env", 0.5f);
        juce::MidiBuffer midi;
        if (b == 0)
            for (const int key : {45, 52, 57, 64, 69})
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
        block.clear();
        processor.processBlock (block, midi);

        for (int v = 0; v < synth.getNumVoices(); ++v)
        {
            const auto* voice = dynamic_cast<vantorel::VantorelVoice*> (synth.getVoice (v));
            if (voice == nullptr || !voice->isVoiceActive())
                continue;
            for (int i = 0; i < 2; ++i)
            {
                const auto& o = voice->getOscillator (i);
                for (int s = 0; s < o.activeCount; ++s)
                {
                    const int k = o.activeSlots[s];
                    const auto& slot = o.slotState[k];
                    const bool same = std::memcmp (&slot.increment, &slot.baseIncrement, sizeof (float)) == 0;
                    if (b < steadyFrom)
                        pitchedDiffering += same ? 0 : 1;
                    else
                    {
                        ++steadyChecked;
                        EXPECT_TRUE (same)
                            << "block " << b << ", voice " << v << ", oscillator " << i << ", slot " << k;
                    }
                }
            }
        }
    }
    EXPECT_GT (pitchedDiffering, 0); // the envelope did move the increments
    EXPECT_GT (steadyChecked, 0);
}
} // namespace
