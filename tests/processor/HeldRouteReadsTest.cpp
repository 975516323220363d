/*
 * Renders each patch with the heldReads path off and on, and measures the difference as energy
 * relative to the per-sample render. A RoutePatch lists routes and extra settings laid over a
 * common patch of three oscillators and a filter; render plays a chord through it, release
 * included, and residualDb gives the figure that the test limits. The comparison is by level and
 * not by bits, so small rounding differences between the two ways are allowed.
 */
#include "engine/voice/VantorelVoice.h"
#include "engine/voice/VoiceModulation.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/SeededRender.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// A route whose value holds over the block (a macro) is read once per render call instead of
// sample by sample. Both ways render the same patches in the same run: routes onto pitch,
// levels, pan, the pre-filter, envelope times, sends and the output stage, alone and beside
// a moving LFO route; the held reads must match the per-sample reads within -100 dB.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 24;

struct Route
{
    const char* source;
    const char* destination;
    float amount;
};

struct RoutePatch
{
    std::string name;
    std::vector<Route> routes;
    std::vector<std::pair<const char*, float>> settings;
};

// Takes normalised values, 0 to 1. An id the processor does not know is passed over without a
// failure, unlike a route, whose result render checks.
void set (VantorelProcessor& p, const juce::String& id, float value)
{
    if (auto* parameter = p.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (value);
}

juce::AudioBuffer<float> render (const RoutePatch& patch, bool held)
{
    VantorelProcessor processor;
    auto paths = processor.getVoicePaths();
    paths.heldReads = held;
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
    set (processor, "filter-env", 0.7f);
    // Nothing moves the macros after this, which is what makes their routes held ones; the lfo1
    // routes are the moving ones.
    set (processor, "macro1", 0.7f);
    set (processor, "macro2", 0.3f);
    // Laid over the values above, so a patch can replace them, and done before preparing, so the
    // first block already has them.
    for (const auto& [id, value] : patch.settings)
        set (processor, id, value);
    for (const auto& r : patch.routes)
        EXPECT_TRUE (processor.setRouteAmount (r.source, r.destination, r.amount)) << r.source << " > " << r.destination;
    // The tables are built on a background thread; until then an oscillator plays a stand-in.
    for (int o = 0; o < 3; ++o)
        vantorel::WavetableBank::instance().getOrBuild (processor.getOscWaveIndex (o));
    seededrender::prepareSeeded (processor, sampleRate, blockSize);

    juce::AudioBuffer<float> out (2, blockSize * numBlocks);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        // The chord starts at sample 17 and ends at sample 101 of block 16, so notes begin and end
        // inside a block. The last eight blocks take in the release.
        if (b == 0)
            for (const int key : {45, 57, 64})
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 17);
        if (b == numBlocks - 8)
            for (const int key : {45, 57, 64})
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 101);
        block.clear();
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }
    return out;
}

double residualDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other, double& signal)
{
    double residual = 0.0;
    signal = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (int n = 0; n < reference.getNumSamples(); ++n)
        {
            const double x = reference.getSample (c, n), d = x - other.getSample (c, n);
            signal += x * x;
            residual += d * d;
        }
    // -100 dB is an energy ratio of 1e-10. Equal renders leave no residual and give minus infinity
    // without a log of zero; a residual against a silent reference gives plus infinity and fails
    // the limit.
    return residual > 0.0 ? 10.0 * std::log10 (residual / signal) : -HUGE_VAL;
}

TEST (HeldRouteReads, AHeldRouteSoundsAsItsPerSampleRead)
{
    // In "held beside moving", osc1-pitch and osc2-level each take a macro and lfo1 at once, so a
    // held and a moving read meet on one destination. "envelope times" sets osc1's sustain to 0.3,
    // so the level has room to fall and the route to its decay can be heard.
    const std::vector<RoutePatch> patches = {
        {"pitch", {{"macro1", "pitch", 0.2f}, {"macro2", "osc2-pitch", -0.3f}}, {}},
        {"levels and pan", {{"macro1", "osc1-level", -0.4f}, {"macro2", "osc3-pan", 0.5f}}, {}},
        {"pre-filter", {{"macro1", "osc1-filter-cutoff", -0.6f}, {"macro2", "osc2-filter-mix", -0.5f}}, {}},
        {"envelope times",
         {{"macro1", "osc1-amp-decay", 0.3f}, {"macro2", "filter1-decay", -0.2f}, {"macro1", "osc2-amp-attack", 0.2f}},
         {{"osc1-amp-sustain", 0.3f}}},
        {"filter and output",
         {{"macro1", "filter1-cutoff", -0.3f}, {"macro2", "voice-stereo-width", 0.4f}, {"macro1", "voice-stereo-balance", 0.2f},
          {"macro2", "voice-stereo-decorrelation", 0.5f}},
         {}},
        {"held beside moving",
         {{"macro1", "osc1-pitch", 0.1f}, {"lfo1", "osc1-pitch", 0.05f}, {"lfo1", "osc2-level", 0.3f},
          {"macro2", "osc2-level", -0.2f}, {"macro1", "osc3-pan", 0.3f}},
         {}},
        {"glide", {{"macro1", "porta-amount", 0.4f}}, {}},
    };

    for (const auto& patch : patches)
    {
        const auto reference = render (patch, false);
        const auto held = render (patch, true);
        double signal = 0.0;
        const double db = residualDb (reference, held, signal);
        // Two silent renders would give minus infinity and meet the limit below, so the energy is
        // checked as well.
        EXPECT_GT (signal, 1.0e-3) << patch.name << " is silent";
        EXPECT_LT (db, -100.0) << patch.name;
    }
}
} // namespace
