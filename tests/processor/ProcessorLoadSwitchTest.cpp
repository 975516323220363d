#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// A loaded sound reaches the audio thread in one step. Two sounds that differ in two stores, a
// hard-left pan (parameters) against a centre pan pushed hard right by a macro route (the
// matrix), are loaded again and again while another thread plays a chord block after block.
// A block rendered while only some stores had changed would sit in the middle; a switch without
// a fade would jump.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int chord[] = { 60, 64, 67 };

struct BlockStats
{
    double left = 0.0, right = 0.0;
    float peak = 0.0f;
    float largestStep = 0.0f; // between neighbouring samples, the previous block's last one included

    double energy() const { return left + right; }
    double rightShare() const { return right / std::max (energy(), 1.0e-30); }
};

// Plays the chord, and plays it again whenever a block came out silent (a load ends the notes).
struct ChordPlayer
{
    VantorelProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    bool lastSilent = true;
    float lastSample[2] {};

    BlockStats renderBlock()
    {
        juce::MidiBuffer midi;
        if (lastSilent)
            for (const int note : chord)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);

        BlockStats stats;
        for (int c = 0; c < 2; ++c)
        {
            const float* x = buffer.getReadPointer (c);
            double sum = 0.0;
            float previous = lastSample[c];
            for (int i = 0; i < blockSize; ++i)
            {
                sum += (double) x[i] * x[i];
                stats.peak = std::max (stats.peak, std::abs (x[i]));
                stats.largestStep = std::max (stats.largestStep, std::abs (x[i] - previous));
                previous = x[i];
            }
            lastSample[c] = previous;
            (c == 0 ? stats.left : stats.right) = sum;
        }
        lastSilent = stats.energy() < 1.0e-12;
        return stats;
    }
};

struct Reference
{
    double rightShare = 0.0, energy = 0.0;
    float peak = 0.0f, largestStep = 0.0f;
};

struct LoadSwitch : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();

    // hardRight: the centre pan and the route that moves it; otherwise hard left, no route.
    static juce::String makeSound (bool hardRight)
    {
        VantorelProcessor maker;
        auto set = [&maker] (const char* id, float value)
        {
            auto* parameter = maker.getParameterState().getParameter (id);
            EXPECT_NE (parameter, nullptr) << id;
            if (parameter != nullptr)
                parameter->setValueNotifyingHost (value);
        };
        set ("osc1-on", 1.0f);
        set ("osc1-wave", 0.5f / 73.0f); // sine
        set ("osc1-amp-attack", 0.15f); // about 3 ms: the notes themselves start without a click
        set ("osc1-amp-sustain", 1.0f);
        set ("osc1-pan", hardRight ? 0.5f : 0.0f);
        set ("macro1", hardRight ? 1.0f : 0.0f);
        if (hardRight)
        {
            EXPECT_TRUE (maker.setRouteAmount ("macro1", "osc1-pan", 0.5f));
        }
        return maker.capturePatchXml();
    }

    // The sound played alone: its pan and its largest level and step, after the first blocks.
    // The chord starts several times, as it does between the loads below, so that the peaks of
    // the notes' different starting phases are all in the reference.
    Reference playAlone (const juce::String& sound)
    {
        constexpr int starts = 8, blocksPerStart = 200, settling = 20;
        Reference reference;
        double left = 0.0, right = 0.0;
        for (int start = 0; start < starts; ++start)
        {
            EXPECT_TRUE (processor->applyPatchXml (sound));
            ChordPlayer player { *processor };
            for (int block = 0; block < blocksPerStart; ++block)
            {
                const auto stats = player.renderBlock();
                reference.peak = std::max (reference.peak, stats.peak);
                reference.largestStep = std::max (reference.largestStep, stats.largestStep);
                if (block >= settling)
                {
                    left += stats.left;
                    right += stats.right;
                }
            }
        }
        reference.rightShare = right / std::max (left + right, 1.0e-30);
        reference.energy = (left + right) / (double) (starts * (blocksPerStart - settling));
        return reference;
    }
};
} // namespace

TEST_F (LoadSwitch, EveryBlockPlaysOneWholeSoundAndTheSwitchDoesNotClick)
{
    processor->prepareToPlay (sampleRate, blockSize);
    const juce::String sounds[2] { makeSound (false), makeSound (true) };
    juce::MemoryBlock states[2];
    Reference references[2];
    for (int s = 0; s < 2; ++s)
    {
        references[s] = playAlone (sounds[s]);
        ASSERT_TRUE (processor->applyPatchXml (sounds[s]));
        processor->getStateInformation (states[s]);
    }
    ASSERT_GT (references[0].energy, 1.0e-4);
    ASSERT_GT (references[1].energy, 1.0e-4);
    ASSERT_LT (references[0].rightShare, 0.05);
    ASSERT_GT (references[1].rightShare, 0.95);

    std::vector<BlockStats> blocks;
    blocks.reserve (2000000);
    std::atomic<bool> stop { false };
    std::thread audio (
        [&]
        {
            ChordPlayer player { *processor };
            while (! stop.load() && blocks.size() < blocks.capacity())
                blocks.push_back (player.renderBlock());
        });

    // Host states and patch loads (the browser's and the edit history's path) in turn.
    constexpr int loads = 40;
    for (int i = 0; i < loads; ++i)
    {
        const int sound = (i + 1) % 2;
        if ((i / 2) % 2 == 0)
            processor->setStateInformation (states[sound].getData(), (int) states[sound].getSize());
        else
            EXPECT_TRUE (processor->applyPatchXml (sounds[sound]));
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }
    stop.store (true);
    audio.join();

    int played[2] {}, mixed = 0;
    float peak = 0.0f, largestStep = 0.0f;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const auto& stats = blocks[b];
        peak = std::max (peak, stats.peak);
        largestStep = std::max (largestStep, stats.largestStep);
        // The last samples of a fade are too quiet to tell the pan apart from the reverb floor.
        if (stats.energy() < 1.0e-3 * std::min (references[0].energy, references[1].energy))
            continue;
        bool matched = false;
        for (int s = 0; s < 2; ++s)
            if (std::abs (stats.rightShare() - references[s].rightShare) < 0.1)
            {
                ++played[s];
                matched = true;
            }
        if (! matched && ++mixed <= 5)
            ADD_FAILURE() << "block " << b << " of " << blocks.size() << " mixes the sounds: right share "
                          << stats.rightShare();
    }
    EXPECT_EQ (mixed, 0);
    EXPECT_GT (played[0], loads / 2);
    EXPECT_GT (played[1], loads / 2);

    const float loudest = std::max (references[0].peak, references[1].peak);
    const float steepest = std::max (references[0].largestStep, references[1].largestStep);
    EXPECT_LE (peak, 1.1f * loudest);
    EXPECT_LE (largestStep, 1.5f * steepest);

    // With no blocks coming, a load does not wait for them, and the next block plays it.
    ASSERT_TRUE (processor->applyPatchXml (sounds[1]));
    ChordPlayer player { *processor };
    BlockStats last;
    for (int block = 0; block < 30; ++block)
        last = player.renderBlock();
    EXPECT_NEAR (last.rightShare(), references[1].rightShare, 0.1);
}
