/*
 * Renders a held four-note chord twice for each case, with the blockReuse path off and then on,
 * and wants both outputs equal sample for sample. A HeldCase brings the change: setUp runs before
 * the processor is prepared, and strike runs between two blocks through a Rig, where it can set
 * parameters, add MIDI or alter the rate and block size. Both renders start from a new processor
 * prepared the same way, since any other difference between them would break the exact comparison.
 */
#include "engine/wavetables/WavetableBank.h"
#include "processor/SeededRender.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A held oscillator takes again the slot reads it prepared for the stretch before, as long as
// nothing they came from has moved. Every way the reads can move is struck against a chord held
// over steady blocks: the render with the reuse must give the bits of one that prepares the
// reads afresh every stretch.

namespace
{
constexpr double baseRate = 48000.0;
constexpr int baseBlock = 256;
constexpr int numBlocks = 16;
constexpr int eventBlock = 8; // every case strikes here, after steady blocks

using seededrender::set;

// What strike may touch. A new blockSize already applies to the block that follows, so a case that
// changes it must also prepare the processor for it.
struct Rig
{
    VantorelProcessor& processor;
    juce::MidiBuffer& midi;
    double rate = baseRate;
    int blockSize = baseBlock;
};

struct HeldCase
{
    std::string name;
    std::function<void (Rig&)> strike; // before block eventBlock
    std::function<void (VantorelProcessor&)> setUp = [] (VantorelProcessor&) {};
};

std::vector<float> render (const HeldCase& c, bool reuse)
{
    VantorelProcessor processor;
    auto paths = processor.getVoicePaths();
    paths.blockReuse = reuse;
    processor.setVoicePaths (paths);
    processor.setNonRealtime (true);
    set (processor, "osc1-on", 1.0f);
    set (processor, "osc2-on", 1.0f);
    set (processor, "osc1-level", 0.7f);
    set (processor, "osc2-level", 0.5f);
    set (processor, "osc2-pitch", 0.5006f);
    set (processor, "osc1-wave", 7.5f / 73.0f); // a table of many frames: the position picks rows
    set (processor, "osc1-position", 0.3f);
    set (processor, "osc1-amp-sustain", 1.0f);
    set (processor, "osc2-amp-sustain", 1.0f);
    // Comes after the common settings, so a case can override them, and before the tables are
    // fetched, so the wave indices read there are the ones the render starts with.
    c.setUp (processor);
    for (int o = 0; o < 3; ++o)
        vantorel::WavetableBank::instance().getOrBuild (processor.getOscWaveIndex (o));
    seededrender::prepareSeeded (processor, baseRate, baseBlock);

    std::vector<float> out;
    juce::MidiBuffer midi;
    Rig rig {processor, midi};
    for (int b = 0; b < numBlocks; ++b)
    {
        // Cleared before strike, which may add its own events to this block.
        midi.clear();
        if (b == 0)
            for (const int key : {45, 52, 57, 64})
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.7f), 0);
        if (b == eventBlock)
            c.strike (rig);
        juce::AudioBuffer<float> block (2, rig.blockSize);
        block.clear();
        processor.processBlock (block, midi);
        // Each block goes in as its left channel, then its right, not interleaved. Sixteen blocks
        // of 256 give 8192 values; the "block size" case gives 8 * 512 + 8 * 192 = 5632.
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), block.getReadPointer (ch), block.getReadPointer (ch) + rig.blockSize);
    }
    return out;
}

TEST (HeldOscillatorReads, EveryChangeReachesTheReadsOfAHeldVoice)
{
    const std::vector<HeldCase> cases = {
        {"frame position", [] (Rig& r) { set (r.processor, "osc1-position", 0.55f); }},
        {"a small position step within a frame", [] (Rig& r) { set (r.processor, "osc1-position", 0.3004f); }},
        {"pitch", [] (Rig& r) { set (r.processor, "osc1-pitch", 0.62f); }},
        {"unison layout", [] (Rig& r) { set (r.processor, "osc1-unison", 0.5f); }},
        {"another wave", [] (Rig& r) { set (r.processor, "osc1-wave", 20.5f / 73.0f); }},
        {"route to the position added",
         [] (Rig& r) { EXPECT_TRUE (r.processor.setRouteAmount ("lfo1", "osc1-position", 0.4f)); }},
        {"route to the pitch added",
         [] (Rig& r) { EXPECT_TRUE (r.processor.setRouteAmount ("lfo1", "osc1-pitch", 0.3f)); }},
        {"bend", [] (Rig& r) { r.midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0); }},
        {"bend within the block", [] (Rig& r) { r.midi.addEvent (juce::MidiMessage::pitchWheel (1, 4000), 100); }},
        {"glide to a new note",
         [] (Rig& r) { r.midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.7f), 10); },
         [] (VantorelProcessor& p)
         {
             // Set up front rather than in strike, so the new note is the only thing that changes
             // at eventBlock.
             set (p, "porta-amount", 0.5f);
             set (p, "porta-always", 1.0f);
         }},
        // Four voices, all held: the new note takes one of them.
        {"new note on a stolen voice",
         [] (Rig& r) { r.midi.addEvent (juce::MidiMessage::noteOn (1, 76, 0.9f), 30); },
         [] (VantorelProcessor& p) { set (p, "voice-count", 0.0f); }},
        {"sample rate",
         [] (Rig& r)
         {
             r.rate = 44100.0;
             r.processor.setPlayConfigDetails (2, 2, r.rate, r.blockSize);
             r.processor.prepareToPlay (r.rate, r.blockSize);
         }},
        {"block size",
         [] (Rig& r)
         {
             // Kept in the rig as well, because render sizes its next buffers from it.
             r.blockSize = 96;
             r.processor.setPlayConfigDetails (2, 2, r.rate, r.blockSize);
             r.processor.prepareToPlay (r.rate, r.blockSize);
         }},
    };

    for (const auto& c : cases)
    {
        const auto reference = render (c, false);
        const auto reused = render (c, true);
        // Ends the test before the loop could read past the end of a shorter vector.
        ASSERT_EQ (reference.size(), reused.size()) << c.name;
        double signal = 0.0;
        int differing = 0;
        for (size_t n = 0; n < reference.size(); ++n)
        {
            // Two silent renders would be equal too, so the energy has to show that the chord
            // sounded. A NaN sample also fails, as it is unequal even to itself.
            signal += (double)reference[n] * reference[n];
            differing += reference[n] != reused[n] ? 1 : 0;
        }
        EXPECT_GT (signal, 1.0e-3) << c.name << " is silent";
        EXPECT_EQ (differing, 0) << c.name;
    }
}
} // namespace
