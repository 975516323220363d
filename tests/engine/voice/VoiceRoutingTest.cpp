/*
 * Renders notes through a real synthesiser and checks what arrives on five outputs: the host block
 * and four lane buffers that the engine fills beside it. The fixture points the engine at its own
 * lane and return buffers; a test then commits a graph, sets parameters and renders, and the
 * blocks are joined into one capture. Where a test checks a level ratio, the oscillator's own
 * level drops out. Tests that compare two renders sample by sample reseed the voices before each
 * one. The last test uses no fixture: it builds its own rigs and edits a compiled plan by hand.
 */
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

#include "engine/modulation/ModulationRouter.h"
#include "engine/voice/SteadySourceRoutes.h"

#include <array>
#include <atomic>
#include <vector>

// The voice's signal graph: what each lane receives for a given plan and set of sends.

namespace
{
using vantorel::Graph;
using vantorel::test::rmsOf;
using vantorel::test::VoiceRig;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

enum Lane
{
    // busA to direct must keep the order of the engine's four lane buffers counted from
    // laneBusAInput, because render copies laneBlocks[k] to lane busA + k. hostOut stands apart:
    // it is the block handed to the synthesiser.
    hostOut = 0, busA, busB, master, direct, numLanes
};

struct Capture
{
    std::array<juce::AudioBuffer<float>, numLanes> lanes;

    // Reads channel 0 only, so a fault confined to the right channel does not show in the level
    // tests.
    float rms (int lane, int from, int length) const { return rmsOf (lanes[(size_t)lane], 0, from, length); }
};

class VoiceRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Attack and decay at zero with full sustain hold the note at one level, so the RMS of a
        // later window stands for the whole note.
        rig.set ("osc1-wave", 0.0f); // a sine at position 0
        rig.set ("osc1-position", 0.0f);
        rig.set ("osc1-amp-attack", 0.0f);
        rig.set ("osc1-amp-decay", 0.0f);
        rig.set ("osc1-amp-sustain", 1.0f);
        // With the other sources off, whatever reaches a lane comes from oscillator 1 or from a
        // return.
        for (auto* id : {"osc2-on", "osc3-on", "sub-on", "noise-on", "noise2-on", "noise3-on"})
            rig.set (id, 0.0f);
        // A filter send takes its share away from the dry signal, so these two must be zero for
        // route-osc1-f1 alone to decide what is left.
        for (auto* id : {"route-osc1-f2", "route-osc1-f3"})
            rig.set (id, 0.0f);

        for (int k = 0; k < 3; ++k)
            returns[(size_t)k].setSize (2, blockSize);
        // setSize does not promise zeroed samples, and the returns have to be silent unless a test
        // fills them.
        for (auto& r : returns)
            r.clear();
        rig.engine.laneBuffers[vantorel::laneMainReturn] = &returns[0];
        rig.engine.laneBuffers[vantorel::laneBusAReturn] = &returns[1];
        rig.engine.laneBuffers[vantorel::laneBusBReturn] = &returns[2];
        // The engine keeps plain pointers to these buffers, so they are sized once here and must
        // not be resized or moved while the rig renders.
        for (int k = 0; k < 4; ++k)
        {
            laneBlocks[(size_t)k].setSize (2, blockSize);
            rig.engine.laneBuffers[vantorel::laneBusAInput + k] = &laneBlocks[(size_t)k];
        }
    }

    // The one amount applies to every route in the list. The graph is committed and latched at
    // once, so the next render already runs along it; no processor block is needed in between.
    void use (std::initializer_list<std::array<int, 2>> routes, float amount = 1.0f)
    {
        Graph graph;
        for (const auto& r : routes)
            graph.add (r[0], r[1], amount);
        rig.processor->useGraph (graph);
    }

    // Renders the MIDI in host blocks and keeps the host output and the four lanes.
    Capture render (int numSamples, const juce::MidiBuffer& midi)
    {
        Capture c;
        for (auto& b : c.lanes)
        {
            b.setSize (2, numSamples);
            // Lets a lane read as exact zero when nothing is written to it.
            b.clear();
        }
        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The last block may be short: 14400 samples make 56 blocks of 256 and one of 64. The
            // lane buffers keep their full size and only the first n samples are copied.
            const int n = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> block (2, n);
            block.clear();
            // Leftovers must go before each block, including those of rig.render, which does not
            // clear the lanes. Otherwise a lane that gets no signal would repeat old audio and
            // fail the exact zero checks.
            for (auto& b : laneBlocks)
                b.clear();
            juce::MidiBuffer blockMidi;
            // Positions are rebased to the block: an event at sample 300 falls in the block
            // starting at 256 and is passed on at 44.
            for (const auto m : midi)
                if (m.samplePosition >= start && m.samplePosition < start + n)
                    blockMidi.addEvent (m.getMessage(), m.samplePosition - start);
            rig.synth.renderNextBlock (block, blockMidi, 0, n);

            for (int ch = 0; ch < 2; ++ch)
            {
                c.lanes[hostOut].copyFrom (ch, start, block, ch, 0, n);
                for (int k = 0; k < 4; ++k)
                    c.lanes[(size_t)(busA + k)].copyFrom (ch, start, laneBlocks[(size_t)k], ch, 0, n);
            }
        }
        return c;
    }

    // The note is never released, so a test that plays a second one first calls allNotesOff and
    // renders a little audio that it throws away.
    Capture playNote (int numSamples, int at = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), at);
        return render (numSamples, midi);
    }

    VoiceRig rig{4, sampleRate};
    std::array<juce::AudioBuffer<float>, 3> returns;
    std::array<juce::AudioBuffer<float>, 4> laneBlocks;
};

// In samples at 48 kHz: skip the first 0.1 s, then measure 0.2 s, long enough that the phase the
// sine starts at hardly moves the RMS.
constexpr int settle = 4800, window = 9600;

TEST_F (VoiceRouting, DryShareIsWhatTheFilterSendsLeave)
{
    // Filter 1 has no route onward, so the direct lane carries the dry share alone.
    use ({{vantorel::moduleOsc1, vantorel::moduleFilter1}, {vantorel::moduleOsc1, vantorel::moduleOut}});

    rig.set ("route-osc1-f1", 0.0f);
    const auto full = playNote (settle + window);
    const float fullLevel = full.rms (direct, settle, window);
    ASSERT_GT (fullLevel, 1.0e-3f);
    // Checked from sample 0, so even a click at the note's start would fail.
    EXPECT_EQ (full.rms (hostOut, 0, settle + window), 0.0f);

    rig.synth.allNotesOff (0, false);
    rig.render (blockSize);
    rig.set ("route-osc1-f1", 0.7f);
    const auto partial = playNote (settle + window);
    // A send of 0.7 leaves 1 - 0.7 = 0.3 of the source on the dry route.
    EXPECT_NEAR (partial.rms (direct, settle, window) / fullLevel, 0.3, 0.01);
}

TEST_F (VoiceRouting, ASourceRoutedToOneLaneAppearsOnlyThere)
{
    struct Case
    {
        int to;
        int lane;
    };
    // The serial module's lane is the host block itself, which is why its case expects hostOut.
    for (const Case c : {Case{vantorel::moduleOut, direct}, Case{vantorel::moduleMasterFilter, master},
                         Case{vantorel::moduleFxSerial, hostOut}})
    {
        SCOPED_TRACE (c.lane);
        rig.synth.allNotesOff (0, false);
        // Eight blocks, 2048 samples, are discarded so that the previous case's note cannot reach
        // the lanes that must now be exactly silent.
        rig.render (blockSize * 8);
        use ({{vantorel::moduleOsc1, c.to}});
        rig.set ("route-osc1-f1", 0.0f);
        const auto out = playNote (settle + window);
        for (int lane = 0; lane < numLanes; ++lane)
        {
            if (lane == c.lane)
                EXPECT_GT (out.rms (lane, settle, window), 1.0e-3f);
            else
                EXPECT_EQ (out.rms (lane, 0, settle + window), 0.0f) << "lane " << lane;
        }
    }
}

TEST_F (VoiceRouting, BusesTakeSourcesOnlyThroughTheirSends)
{
    // The route to bus A is there on purpose: with both sends at zero the bus must stay silent in
    // spite of it.
    use ({{vantorel::moduleOsc1, vantorel::moduleFxBusA}, {vantorel::moduleOsc1, vantorel::moduleOut}});
    rig.set ("route-osc1-f1", 0.0f);
    rig.set ("osc1-fx-send-a", 0.0f);
    rig.set ("osc1-fx-send-b", 0.0f);
    const auto none = playNote (settle + window);
    EXPECT_EQ (none.rms (busA, 0, settle + window), 0.0f);
    EXPECT_EQ (none.rms (busB, 0, settle + window), 0.0f);
    const float reference = none.rms (direct, settle, window);
    ASSERT_GT (reference, 1.0e-3f);

    rig.synth.allNotesOff (0, false);
    rig.render (blockSize * 8);
    // No route leads to bus B, yet the send alone delivers half the source there, while bus A,
    // which has the route, stays at zero.
    rig.set ("osc1-fx-send-b", 0.5f);
    const auto sent = playNote (settle + window);
    EXPECT_EQ (sent.rms (busA, 0, settle + window), 0.0f);
    EXPECT_NEAR (sent.rms (busB, settle, window) / reference, 0.5, 0.01);
}

TEST_F (VoiceRouting, ASwitchedOffFilterPassesItsInputAtTheInputScale)
{
    // Through the filter (off): a fifth at the filter input; straight: the whole source.
    rig.set ("filter-on", 0.0f);
    // A full send puts the whole source into the filter; the second render sets it to zero so that
    // the whole source goes out dry.
    rig.set ("route-osc1-f1", 1.0f);
    use ({{vantorel::moduleOsc1, vantorel::moduleFilter1}, {vantorel::moduleFilter1, vantorel::moduleOut}});
    const auto through = playNote (settle + window);

    rig.synth.allNotesOff (0, false);
    rig.render (blockSize * 8);
    rig.set ("route-osc1-f1", 0.0f);
    use ({{vantorel::moduleOsc1, vantorel::moduleOut}});
    const auto straight = playNote (settle + window);

    const float reference = straight.rms (direct, settle, window);
    ASSERT_GT (reference, 1.0e-3f);
    // The tolerance of 0.002 is one percent of the expected 0.2.
    EXPECT_NEAR (through.rms (direct, settle, window) / reference, 0.2, 0.002);
}

TEST_F (VoiceRouting, AFilterSendsItsOutputToABus)
{
    rig.set ("filter-on", 0.0f);
    rig.set ("route-osc1-f1", 1.0f);
    rig.set ("filter1-fx-send-a", 1.0f);
    // The graph has no route from filter 1 to bus A, so what arrives there comes through the
    // filter's own send.
    use ({{vantorel::moduleOsc1, vantorel::moduleFilter1}, {vantorel::moduleFilter1, vantorel::moduleOut}});
    const auto out = playNote (settle + window);
    const float direct1 = out.rms (direct, settle, window);
    ASSERT_GT (direct1, 1.0e-4f);
    // Both lanes take the same filter output at full gain, so the ratio is 1 whatever the filter's
    // input scale.
    EXPECT_NEAR (out.rms (busA, settle, window) / direct1, 1.0, 0.01);
}

TEST_F (VoiceRouting, FeedbackRoutesStayBounded)
{
    rig.set ("route-osc1-f1", 1.0f);
    rig.set ("filter1-feedback", 1.0f);
    rig.set ("filter2-on", 1.0f);
    rig.set ("filter2-feedback", 1.0f);
    Graph graph;
    graph.add (vantorel::moduleOsc1, vantorel::moduleFilter1, 1.0f);
    graph.add (vantorel::moduleFilter1, vantorel::moduleFilter2, 1.0f);
    graph.add (vantorel::moduleFilter2, vantorel::moduleFilter1, 1.0f); // back edge
    graph.add (vantorel::moduleFilter2, vantorel::moduleOut, 1.0f);
    graph.add (vantorel::moduleOut, vantorel::moduleFilter1, 1.0f); // reads the main return
    rig.processor->useGraph (graph);

    // Nothing rewrites the returns between blocks, so each block feeds the same constant 0.9 back
    // into the loop for the whole second.
    for (auto& r : returns)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                r.setSample (ch, i, 0.9f);

    const auto out = playNote ((int)sampleRate);
    float peak = 0.0f;
    for (int lane = 0; lane < numLanes; ++lane)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.lanes[(size_t)lane].getNumSamples(); ++i)
            {
                const float x = out.lanes[(size_t)lane].getSample (ch, i);
                // Has to come before the maximum: std::max (peak, NaN) returns peak, so a NaN
                // would vanish without failing the bound below.
                ASSERT_TRUE (std::isfinite (x));
                peak = std::max (peak, std::abs (x));
            }
    // Rules out a silent render, which would satisfy the upper bound without testing the loop.
    EXPECT_GT (peak, 1.0e-3f);
    EXPECT_LT (peak, 10.0f);
}

TEST_F (VoiceRouting, ReturnsAreReadFromTheStartOfTheRenderCall)
{
    // A silent oscillator keeps the voice rendering; the only signal is the main return's
    // first sample, fed back into a switched-off filter and on to the direct lane.
    rig.set ("osc1-level", 0.0f);
    rig.set ("filter-on", 0.0f);
    use ({{vantorel::moduleFilter1, vantorel::moduleOut}, {vantorel::moduleOut, vantorel::moduleFilter1}}, 0.5f);
    // A single non-zero sample marks where reading starts: it comes out at the sample where the
    // voice's reading of the return begins.
    returns[0].setSample (0, 0, 0.5f);
    returns[0].setSample (1, 0, 0.5f);

    constexpr int noteAt = 100;
    // Exactly one block, because the returns are not cleared between blocks and the pulse would be
    // heard again in the next one.
    const auto out = playNote (blockSize, noteAt);
    const auto& lane = out.lanes[direct];
    // The sample 0.5 times the feedback route's amount 0.5 is 0.25; times 1.6 is 0.4; tanh gives
    // about 0.380, and the off filter's fifth makes about 0.076. The amount enters once, so the
    // route from filter 1 to the output adds no further 0.5.
    const float expected = 0.2f * std::tanh (0.5f * 0.5f * 1.6f);
    // The synthesiser starts the voice at sample 100 of the block, and the return's sample 0 lands
    // there: the voice counts return samples from its own render call, not from the block's start.
    EXPECT_NEAR (lane.getSample (0, noteAt), expected, 1.0e-6f);
    EXPECT_EQ (lane.getSample (0, 0), 0.0f);
    // The switched-off filter keeps no memory, so the pulse leaves no tail.
    for (int i = noteAt + 1; i < blockSize; ++i)
        ASSERT_EQ (lane.getSample (0, i), 0.0f) << i;
}
} // namespace

namespace
{
// A return route into filter 1 whose returned block stays silent adds exact zeros, but it makes
// the voice walk its filters a sample at a time; without it each node runs a stretch at once.
// Both walks must render the same bits on every lane.
struct WalkCase
{
    // Used in failure messages only; the test names are built from the case index, since gtest
    // names may not hold spaces or commas.
    const char* name;
    std::vector<std::array<int, 2>> routes;
    std::vector<std::pair<const char*, float>> settings;
};

class FilterWalks : public VoiceRouting, public ::testing::WithParamInterface<WalkCase>
{
};

TEST_P (FilterWalks, StretchAndSampleWalksRenderTheSame)
{
    using namespace vantorel;
    const auto& c = GetParam();
    rig.set ("osc1-wave", 1.5f / 73.0f); // a bright saw keeps every stage busy
    rig.set ("route-osc1-f1", 1.0f);
    rig.set ("filter-env", 0.8f);
    rig.set ("filter-sustain", 0.3f);
    // Applied after the common settings, so a case can override them. Each case gets a fresh
    // fixture, so nothing carries over to the next.
    for (const auto& s : c.settings)
        rig.set (s.first, s.second);

    const auto renderWith = [&] (bool silentReturn)
    {
        Graph graph;
        for (const auto& r : c.routes)
            graph.add (r[0], r[1], 1.0f);
        if (silentReturn)
            graph.add (moduleOut, moduleFilter1, 1.0f);
        rig.processor->useGraph (graph);
        // Both renders need the same seed, set before the note starts; otherwise random
        // differences between the voices would look like a difference between the walks.
        rig.seedVoices (7);

        juce::MidiBuffer midi;
        // Neither event sits on a block boundary: the note starts at sample 3 and ends at 184 of
        // the block starting at 2816, so the walks also meet uneven stretches.
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 3);
        midi.addEvent (juce::MidiMessage::noteOff (1, 57), 3000); // into the release tail
        auto out = render (9000, midi);
        rig.synth.allNotesOff (0, false);
        // Forty blocks, 10240 samples, let the release die away before the second render starts.
        rig.render (blockSize * 40);
        return out;
    };

    const auto stretch = renderWith (false);
    const auto perSample = renderWith (true);
    float level = 0.0f;
    for (int lane = 0; lane < numLanes; ++lane)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 9000; ++i)
            {
                const float a = stretch.lanes[(size_t)lane].getSample (ch, i);
                // Exact comparison without a tolerance; a NaN on either side fails as well.
                ASSERT_EQ (a, perSample.lanes[(size_t)lane].getSample (ch, i))
                    << c.name << " lane " << lane << " channel " << ch << " sample " << i;
                level = std::max (level, std::abs (a));
            }
    // Two silent renders would match too, so some lane has to carry signal.
    EXPECT_GT (level, 1.0e-3f) << c.name;
}

using vantorel::moduleFilter1;
using vantorel::moduleFilter2;
using vantorel::moduleFilter3;
using vantorel::moduleFxBusA;
using vantorel::moduleFxSerial;
using vantorel::moduleMasterFilter;
using vantorel::moduleOsc1;
using vantorel::moduleOsc2;
using vantorel::moduleOsc3;
using vantorel::moduleOut;

// Two more saws, osc2 into filter 2 and osc3 into filter 3 (the init routes), both filters off.
const std::vector<std::pair<const char*, float>> offFilterSources = {
    {"osc2-on", 1.0f},       {"osc3-on", 1.0f},       {"osc2-wave", 1.5f / 73.0f}, {"osc3-wave", 5.5f / 73.0f},
    {"osc2-pitch", 0.5006f}, {"route-osc2-f2", 1.0f}, {"route-osc3-f3", 1.0f},     {"filter2-on", 0.0f},
    {"filter3-on", 0.0f}};
// The case's own entries go last and settings are applied in order, so they win over a shared
// entry with the same id.
std::vector<std::pair<const char*, float>> withOffFilterSources (std::vector<std::pair<const char*, float>> more)
{
    auto settings = offFilterSources;
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

// Each graph feeds oscillator 1 into filter 1, the filter that the silent return route is added
// to. choice aims at the middle of an entry: choice (8, 43) is 8.5 / 43, about 0.198. Inserting a
// case renumbers the names of those after it.
INSTANTIATE_TEST_SUITE_P (
    Graphs, FilterWalks,
    ::testing::Values (
        WalkCase{"one filter", {{moduleOsc1, moduleFilter1}, {moduleFilter1, moduleOut}}, {}},
        WalkCase{"mix, drive and bus sends",
                 {{moduleOsc1, moduleFilter1}, {moduleFilter1, moduleOut}},
                 {{"filter1-mix", 0.6f}, {"filter-drive", 0.7f}, {"filter1-fx-send-a", 0.5f},
                  {"filter1-fx-send-b", 0.3f}}},
        // Filter 2 hears filter 1 in the same sample; a side-pair row on filter 2, another
        // switched off in the middle of a chain to the master lane.
        WalkCase{"forward chain",
                 {{moduleOsc1, moduleFilter1}, {moduleFilter1, moduleFilter2}, {moduleFilter2, moduleOut},
                  {moduleFilter1, moduleFxBusA}},
                 {{"filter2-on", 1.0f}, {"filter2-type", VoiceRig::choice (8, 43)}, {"filter2-res", 0.6f}}},
        WalkCase{"chain through a switched-off filter",
                 {{moduleOsc1, moduleFilter1}, {moduleFilter1, moduleFilter3}, {moduleFilter3, moduleMasterFilter},
                  {moduleOsc1, moduleOut}},
                 {{"filter3-on", 0.0f}, {"filter-type", VoiceRig::choice (14, 43)}, {"filter-slope", 0.9f}}},
        WalkCase{"oversampled drive, vowel row",
                 {{moduleOsc1, moduleFilter1}, {moduleFilter1, moduleOut}},
                 {{"filter-type", VoiceRig::choice (42, 43)}, {"filter-drive", 0.5f}, {"oversampling", 0.9f}}},
        // Switched-off filters pass their sources on at a fifth, beside the live filter, one of
        // them with a send as well.
        WalkCase{"sources into switched-off filters",
                 {{moduleOsc1, moduleFilter1}, {moduleOsc2, moduleFilter2}, {moduleOsc3, moduleFilter3},
                  {moduleFilter1, moduleFxSerial}, {moduleFilter2, moduleFxSerial}, {moduleFilter3, moduleOut},
                  {moduleFilter3, moduleFxBusA}, {moduleFxSerial, moduleOut}},
                 withOffFilterSources ({{"filter3-fx-send-a", 0.4f}})},
        // Filter 2 (off) hears its source and the live filter 1 at part mix in the same sample;
        // filter 3 (off) its source and filter 2; both go to two places.
        WalkCase{"switched-off filters fed by filters and sources",
                 {{moduleOsc1, moduleFilter1}, {moduleOsc2, moduleFilter2}, {moduleOsc3, moduleFilter3},
                  {moduleFilter1, moduleFilter2}, {moduleFilter2, moduleFilter3}, {moduleFilter2, moduleFxSerial},
                  {moduleFilter3, moduleFxSerial}, {moduleFilter3, moduleMasterFilter}, {moduleFxSerial, moduleOut}},
                 withOffFilterSources ({{"filter1-mix", 0.7f}})}),
    [] (const ::testing::TestParamInfo<WalkCase>& testCase) { return "case" + std::to_string (testCase.index); });
} // namespace

namespace
{
// The output stage on the serial lane: width, balance and decorrelation of the voice's pair.
TEST_F (VoiceRouting, OutputStageWidthBalanceAndDecorrelation)
{
    rig.set ("route-osc1-f1", 0.0f);
    rig.set ("osc1-pan", 0.2f); // unequal channels
    use ({{vantorel::moduleOsc1, vantorel::moduleFxSerial}});

    const auto render = [this] (float width, float balance, float decorrelation)
    {
        rig.synth.allNotesOff (0, false);
        rig.render (blockSize);
        rig.set ("voice-stereo-width", width);
        rig.set ("voice-stereo-balance", balance);
        rig.set ("voice-stereo-decorrelation", decorrelation);
        // The same seed for each setting makes the oscillator repeat itself, so the captures can
        // be compared sample by sample with the plain one.
        rig.seedVoices (99);
        return playNote (settle).lanes[hostOut];
    };

    // Width and balance at 0.5 with no decorrelation are the neutral setting, which gives the
    // reference pair l and r.
    const auto plain = render (0.5f, 0.5f, 0.0f);
    ASSERT_GT (plain.getRMSLevel (0, 0, settle), 1.0e-3f);
    // With equal channels the mono check would pass even if width did nothing.
    ASSERT_GT (std::abs (plain.getRMSLevel (0, 0, settle) - plain.getRMSLevel (1, 0, settle)), 1.0e-4f);

    const auto mono = render (0.0f, 0.5f, 0.0f);
    const auto left = render (0.5f, 0.0f, 0.0f);
    const auto blended = render (0.5f, 0.5f, 1.0f);
    // Starts at 1 because the decorrelated value reads the sample before. For l = 0.4 and r = 0.2,
    // mono gives 0.3 on both channels, and balance 0 keeps 0.4 on the left and nothing on the
    // right.
    for (int i = 1; i < settle; ++i)
    {
        const float l = plain.getSample (0, i), r = plain.getSample (1, i);
        ASSERT_NEAR (mono.getSample (0, i), (l + r) * 0.5f, 1.0e-6f) << i;
        ASSERT_NEAR (mono.getSample (1, i), (l + r) * 0.5f, 1.0e-6f) << i;
        ASSERT_NEAR (left.getSample (0, i), l, 1.0e-6f) << i;
        ASSERT_NEAR (left.getSample (1, i), 0.0f, 1.0e-6f) << i;
        // A quarter of the way toward the other channel's previous sample.
        ASSERT_NEAR (blended.getSample (0, i), 0.75f * l + 0.25f * plain.getSample (1, i - 1), 1.0e-6f) << i;
        ASSERT_NEAR (blended.getSample (1, i), 0.75f * r + 0.25f * plain.getSample (0, i - 1), 1.0e-6f) << i;
    }
}
} // namespace

namespace
{
// A plan may hold one route twice (the graph never makes such a plan; a compiled one can be
// given it): the source then adds its share twice. Held notes without modulation routes route
// their steady oscillator in one pass, which reads a sum fed twice, so it must find the sum of
// the last stretch cleared, as the stage-by-stage routing does. Through a switched-off filter
// the doubled share is exactly twice the single one, sample for sample.
TEST (VoiceRoutingPlans, ARouteTwiceInThePlanAddsTwiceOnEitherRoutingPath)
{
    using namespace vantorel;
    const auto render = [] (bool steady, bool twice, std::uint64_t& onePass)
    {
        // All zeros tell the voice that no destination has a modulation route, which the one-pass
        // routing requires. These objects are declared before the rig so that they outlive the
        // voices that were given a pointer to them.
        std::vector<std::uint8_t> none (numModDestinations, 0);
        VoiceModulationInputs modulation;
        modulation.anyRoute = none.data();
        VoiceEngineInputs inputs;
        inputs.modulation = &modulation;
        VoiceRig rig{4, sampleRate, &inputs};
        rig.engine.paths.steadyRoutes = steady;
        for (auto* id : {"osc2-on", "osc3-on", "sub-on", "noise-on", "noise2-on", "noise3-on", "filter-on"})
            rig.set (id, 0.0f);
        rig.set ("osc1-wave", 1.5f / 73.0f);
        rig.set ("route-osc1-f1", 0.8f);

        Graph graph;
        graph.add (moduleOsc1, moduleFilter1, 1.0f);
        graph.add (moduleFilter1, moduleFxSerial, 1.0f);
        graph.add (moduleFxSerial, moduleOut, 1.0f);
        RoutePlan plans[2];
        RoutePlanStore::compile (graph, plans[0]);
        // The count is taken before the loop because the body raises routeCount. Testing the live
        // count would reach the appended copy, which also comes from oscillator 1, and copy it
        // again without end.
        for (int k = 0, count = plans[0].routeCount; twice && k < count; ++k)
            if (plans[0].routes[k].from == moduleOsc1)
                plans[0].routes[plans[0].routeCount++] = plans[0].routes[k];
        plans[0].revision = twice ? 2 : 1;
        const std::atomic<int> latched{0};
        // Replaces the processor's plans that the rig was bound to, because useGraph accepts only
        // a graph and could not deliver the doubled route. The latched index 0 selects plans[0].
        rig.engine.routePlans = plans;
        rig.engine.activeRoutePlan = &latched;
        rig.seedVoices (31);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 50, 0.9f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.7f), 0);
        auto out = rig.render (blockSize * 12, midi);
        // Shows whether the one pass really ran; equal output alone could come from both renders
        // going stage by stage.
        onePass = rig.counts.routedSources;
        return out;
    };

    std::uint64_t onePass = 0, unused = 0;
    const auto once = render (false, false, unused);
    const auto stageByStage = render (false, true, unused);
    const auto steady = render (true, true, onePass);
    if (!steadySourceRoutesAvailable())
        GTEST_SKIP() << "this processor routes stage by stage only";

    // Comes after the skip, since on a processor without the one pass this count may rightly be
    // zero.
    EXPECT_GT (onePass, 0u) << "the steady oscillators never took the one pass";
    ASSERT_GT (once.getRMSLevel (0, 0, once.getNumSamples()), 1.0e-3f);
    int differing = 0, notTwice = 0;
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < once.getNumSamples(); ++n)
        {
            differing += steady.getSample (c, n) != stageByStage.getSample (c, n) ? 1 : 0;
            // Doubling a binary float is exact, so the comparison needs no tolerance. Counting
            // mismatches gives one figure instead of a failure for each sample.
            notTwice += stageByStage.getSample (c, n) != 2.0f * once.getSample (c, n) ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (notTwice, 0);
}
} // namespace
