#include "VoiceTestRig.h"

#include "engine/voice/FilterModelTable.h"
#include "engine/voice/NoteFxList.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/SteadySourceRoutes.h"
#include "engine/voice/VoiceGroupRender.h"
#include "processor/VantorelProcessor.h"
#include "bench/BenchPatches.h"
#include "engine/modulation/Graph.h"
#include "engine/modulation/ModIds.h"
#include "engine/modulation/ModulationRouter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The voice's vector paths (the wide slot reads picked at run time) and its grouped render
// (voices' filters side by side in lanes) against the plain single-voice reference path,
// rendered in the same run over patches that reach every morph kind, unison 1 and 16, sync and
// cross-modulation, the sub-oscillator, noise, every filter model and slope, filter envelopes and
// a modulated cutoff, two and three filters in series and in parallel (a later cutoff
// modulated), the output stage's width, balance, decorrelation and sends, and every per-note
// slot type: the residual stays below -100 dB of the signal.

namespace
{
using vantorel::test::VoiceRig;

constexpr double sampleRate = 48000.0;

struct Setting
{
    std::string id;
    float value;
};

struct PathPatch
{
    std::string name;
    std::vector<Setting> settings;
    int noteFx = vantorel::fxEmpty; // a per-note slot's type
    std::vector<std::array<int, 2>> routes; // a signal graph of these routes; empty: the rig's own
    bool cutoffLfo = false;                 // a per-voice LFO on filter 1's cutoff
    bool steppedAmount = false;             // a stepped per-voice LFO on filter 1's amount
    bool steppedResonance = false;          // a stepped per-voice LFO on filter 1's resonance
    bool laterCutoffLfo = false;            // a per-voice LFO on filter 2's cutoff
    bool unmodulated = false;               // no modulation route at all (else every destination is live)
    bool mixGains = false;                  // source and filter output gains other than 1 (some inverted)
};

// A per-voice LFO on filter 1's cutoff, so the cutoff moves within every stretch (or on another
// destination, held for each of steps steps of its cycle). alone: only that destination is live.
struct CutoffLfo
{
    explicit CutoffLfo (const char* destination = "filter1-cutoff", int steps = 1, bool alone = false)
    {
        route.source = 0; // lfo1
        route.destination = vantorel::modDestinationIndex (destination);
        route.amount = 0.3f;
        route.bipolar = 1;
        start.assign (vantorel::numModDestinations + 1, 0);
        for (int d = route.destination + 1; d <= vantorel::numModDestinations; ++d)
            start[(size_t)d] = 1;
        modulation.lfoRoutes = {&route, 1, start.data(), order.data()};
        if (alone)
            for (int d = 0; d < vantorel::numModDestinations; ++d)
                active[(size_t)d] = d == route.destination ? 1 : 0;
        modulation.anyRoute = active.data();
        lfos[0] = {1, (float)sampleRate / 7.0f, 1.0f, steps};
        inputs.modulation = &modulation;
        inputs.voiceLfos = lfos;
    }

    vantorel::CompiledModRoute route;
    std::vector<std::int32_t> start, order{0};
    std::vector<std::uint8_t> active = std::vector<std::uint8_t> (vantorel::numModDestinations, 1);
    vantorel::VoiceModulationInputs modulation;
    vantorel::VoiceLfoSettings lfos[vantorel::numVoiceLfos]{};
    vantorel::VoiceEngineInputs inputs;
};

// No route reaches any destination: values hold still, as a patch without modulation plays.
struct NoRoutes
{
    NoRoutes()
    {
        modulation.anyRoute = none.data();
        inputs.modulation = &modulation;
    }

    std::vector<std::uint8_t> none = std::vector<std::uint8_t> (vantorel::numModDestinations, 0);
    vantorel::VoiceModulationInputs modulation;
    vantorel::VoiceEngineInputs inputs;
};

// The patch on a rig with its per-note slot lines, seeded; render plays midi.
struct PatchRig
{
    PatchRig (const PathPatch& patch, int voices, const vantorel::VoicePaths& paths = {})
        : rig{voices, sampleRate,
              patch.cutoffLfo          ? &cutoffLfo.inputs
              : patch.steppedAmount    ? &steppedAmount.inputs
              : patch.steppedResonance ? &steppedResonance.inputs
              : patch.laterCutoffLfo   ? &laterCutoff.inputs
                                       : (patch.unmodulated ? &noRoutes.inputs : nullptr)}
    {
        rig.engine.paths = paths;
        for (const auto& s : patch.settings)
            rig.set (s.id, s.value);
        if (!patch.routes.empty())
        {
            vantorel::Graph graph;
            for (const auto& r : patch.routes)
                graph.add (r[0], r[1], 1.0f);
            rig.processor->useGraph (graph);
        }

        if (patch.noteFx != vantorel::fxEmpty)
        {
            list.count = 1;
            list.slot[0] = 0;
            list.type[0] = patch.noteFx;
            rig.engine.noteFxList = &list;
            const int length = vantorel::noteFxLineLength (sampleRate);
            lines.assign (rig.voices.size() * 4 * (size_t)length, 0.0f);
            for (size_t i = 0; i < rig.voices.size(); ++i)
                rig.voices[i]->attachNoteFxLines (lines.data() + i * 4 * (size_t)length, length);
        }
        if (patch.mixGains)
        {
            for (size_t i = 0; i < gains.size(); ++i)
                gains[i] = (i % 3 == 1 ? -0.7f : 0.93f) - 0.011f * (float)i;
            rig.engine.sourceMixGains = gains.data();
        }
        rig.seedVoices (4321);
    }

    CutoffLfo cutoffLfo; // before the rig, whose voices read it
    CutoffLfo steppedAmount{"filter1-amount", 5};
    CutoffLfo steppedResonance{"filter1-res", 5, true};
    CutoffLfo laterCutoff{"filter2-cutoff"};
    NoRoutes noRoutes;
    VoiceRig rig;
    vantorel::NoteFxList list;
    std::vector<float> lines;
    std::array<float, 20> gains{}; // the source mix's layout: sources left, right, filter outputs
};

juce::AudioBuffer<float> renderPatch (const PathPatch& patch, bool wide, int blockSize = 256)
{
    vantorel::VoicePaths paths;
    paths.wideReads = wide;
    PatchRig p{patch, 4, paths};
    juce::MidiBuffer midi;
    for (const int key : {40, 55, 67})
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.9f), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), (int)(0.1 * sampleRate));
    }
    return p.rig.render ((int)(0.15 * sampleRate), midi, blockSize);
}

vantorel::VoicePaths grouping (bool grouped)
{
    vantorel::VoicePaths paths;
    paths.groups = grouped;
    return paths;
}

// Ten voices of the patch on these paths: five keys from the start (a group of four and one
// more), two that start within blocks at other refresh phases, one released early, one struck
// late into a free voice, one re-struck; the render calls split at every event. peaks
// (optional) gets the sources' peak sums over the render, counts how often the faster paths ran.
// Every oscillator into all three filters at full send, filters 2 and 3 on: their sums fed
// alike.
std::vector<Setting> threeFiltersFedAlike()
{
    return {{"filter2-on", 1.0f},    {"filter3-on", 1.0f},    {"filter2-cutoff", 0.4f}, {"filter3-res", 0.5f},
            {"route-osc1-f2", 1.0f}, {"route-osc2-f2", 1.0f}, {"route-osc3-f2", 1.0f},  {"route-osc1-f3", 1.0f},
            {"route-osc2-f3", 1.0f}, {"route-osc3-f3", 1.0f}, {"route-osc2-f1", 1.0f},  {"route-osc3-f1", 1.0f}};
}

// Their routes, filters 1 and 2 into the serial lane and filter 3 into third.
std::vector<std::array<int, 2>> intoThreeFilters (int third)
{
    using namespace vantorel;
    return {{moduleOsc1, moduleFilter1},     {moduleOsc2, moduleFilter1},     {moduleOsc3, moduleFilter1},
            {moduleOsc1, moduleFilter2},     {moduleOsc2, moduleFilter2},     {moduleOsc3, moduleFilter2},
            {moduleOsc1, moduleFilter3},     {moduleOsc2, moduleFilter3},     {moduleOsc3, moduleFilter3},
            {moduleFilter1, moduleFxSerial}, {moduleFilter2, moduleFxSerial}, {moduleFilter3, third},
            {moduleFxSerial, moduleOut}};
}

juce::AudioBuffer<float> renderHeldSet (const PathPatch& patch, const vantorel::VoicePaths& paths,
                                        std::vector<float>* peaks = nullptr,
                                        vantorel::VoicePathCounts* counts = nullptr)
{
    PatchRig p{patch, 10, paths};
    juce::MidiBuffer midi;
    const auto on = [&] (int key, float velocity, int at) { midi.addEvent (juce::MidiMessage::noteOn (1, key, velocity), at); };
    const auto off = [&] (int key, int at) { midi.addEvent (juce::MidiMessage::noteOff (1, key), at); };
    for (const int key : {36, 43, 52, 60, 64})
        on (key, 0.5f + 0.08f * (float)(key % 5), 0);
    on (67, 0.9f, 1000);
    on (71, 0.7f, 1037);
    off (43, 2500);
    on (74, 0.8f, 3301);
    on (60, 0.6f, 4100);
    for (const int key : {36, 52, 60, 64, 67, 71, 74})
        off (key, 6000);
    auto out = p.rig.render (7200, midi);
    if (peaks != nullptr)
    {
        peaks->clear();
        for (int s = 0; s < vantorel::numSignalSources; ++s)
            peaks->push_back (p.rig.engine.sourcePeakSums[s].load());
    }
    if (counts != nullptr)
        *counts = p.rig.counts;
    return out;
}

// Residual energy over signal energy, in dB; -inf for identical renders.
double residualDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other,
                   double& signal)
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
    return residual > 0.0 ? 10.0 * std::log10 (residual / signal) : -HUGE_VAL;
}

std::vector<PathPatch> pathPatches()
{
    const auto choice = [] (int index, int count) { return VoiceRig::choice (index, count); };
    // Three detuned oscillators, a table with moving frames, filter 1 in the path.
    const std::vector<Setting> base = {
        {"osc2-on", 1.0f}, {"osc3-on", 1.0f}, {"osc1-position", 0.3f}, {"osc2-pitch", 0.5006f},
        {"osc3-pitch", 0.4994f}, {"osc1-wave", 1.5f / 73.0f}, {"osc2-wave", 5.5f / 73.0f},
    };
    const auto with = [&] (std::string name, std::vector<Setting> extra, int noteFx = vantorel::fxEmpty)
    {
        PathPatch p;
        p.name = std::move (name);
        p.settings = base;
        p.noteFx = noteFx;
        p.settings.insert (p.settings.end(), extra.begin(), extra.end());
        return p;
    };

    std::vector<PathPatch> patches;
    patches.push_back (with ("plain", {}));
    for (int m = 0; m < vantorel::numOscillatorMorphTypes; ++m)
        patches.push_back (with ("morph " + std::to_string (m),
                                 {{"osc1-morph-type", choice (m, vantorel::numOscillatorMorphTypes)},
                                  {"osc1-morph-amount", 0.6f},
                                  {"osc1-morph-width", 0.4f}}));
    patches.push_back (with ("unison 16", {{"osc1-unison", 1.0f}, {"unison-voices", 1.5f / 8.0f},
                                           {"osc1-spread", 0.3f}}));
    patches.push_back (with ("hard sync", {{"osc2-hard-sync", 1.0f}, {"osc2-pitch", 0.56f}}));
    patches.push_back (with ("cross-modulation", {{"osc2-xmod-source", choice (2, 3)}, {"osc2-xmod-depth", 0.5f}}));
    patches.push_back (with ("sub", {{"sub-on", 1.0f}, {"sub-level", 0.8f}}));
    patches.push_back (with ("noise", {{"noise-on", 1.0f}, {"noise-level", 0.7f}, {"noise2-on", 1.0f},
                                       {"noise2-level", 0.5f}}));
    for (int model = 0; model < vantorel::numFilterModels; ++model)
        patches.push_back (with ("filter model " + std::to_string (model),
                                 {{"filter-type", choice (model, vantorel::numFilterModels)},
                                  {"res", 0.5f},
                                  {"cutoff", 0.55f}}));
    for (int slope = 0; slope < 4; ++slope)
        patches.push_back (with ("filter slope " + std::to_string (slope),
                                 {{"filter-slope", choice (slope, 4)}, {"res", 0.6f}, {"cutoff", 0.5f}}));
    // Quick to its sustain, so the nodes hold still there and move again at the release.
    patches.push_back (with ("filter envelope to its sustain", {{"filter-env", 0.85f},
                                                                {"filter-attack", 0.02f},
                                                                {"filter-decay", 0.05f},
                                                                {"filter-sustain", 0.35f},
                                                                {"filter-release", 0.1f}}));
    patches.push_back (with ("modulated cutoff", {{"res", 0.5f}}));
    patches.back().cutoffLfo = true;
    patches.push_back (
        with ("width and balance", {{"voice-stereo-width", 0.85f}, {"voice-stereo-balance", 0.3f}}));
    patches.push_back (with ("decorrelation", {{"voice-stereo-decorrelation", 0.6f}}));
    patches.push_back (with ("filter mix and send", {{"filter1-mix", 0.6f}, {"filter1-fx-send-a", 0.5f}}));
    {
        using namespace vantorel;
        const std::vector<Setting> second = {
            {"filter2-on", 1.0f}, {"filter2-type", choice (5, numFilterModels)}, {"filter2-res", 0.4f}};
        patches.push_back (with ("filters in series", second));
        patches.back().routes = {{moduleOsc1, moduleFilter1},     {moduleOsc2, moduleFilter1},
                                 {moduleOsc3, moduleFilter1},     {moduleFilter1, moduleFilter2},
                                 {moduleFilter2, moduleFxSerial}, {moduleFxSerial, moduleOut}};
        patches.push_back (with ("filters in parallel", second));
        patches.back().routes = {{moduleOsc1, moduleFilter1},     {moduleOsc2, moduleFilter2},
                                 {moduleOsc3, moduleFilter1},     {moduleFilter1, moduleFxSerial},
                                 {moduleFilter2, moduleFxSerial}, {moduleFxSerial, moduleOut}};
        // All three filters, the later ones of other models and slopes, filter 2's cutoff
        // moving within every stretch and filter 3 at part mix with a send.
        const std::vector<Setting> three = {{"filter2-on", 1.0f},
                                            {"filter2-type", choice (3, numFilterModels)},
                                            {"filter2-res", 0.5f},
                                            {"filter2-slope", choice (2, 4)},
                                            {"filter3-on", 1.0f},
                                            {"filter3-type", choice (1, numFilterModels)},
                                            {"filter3-res", 0.6f},
                                            {"filter3-env", 0.8f},
                                            {"filter3-mix", 0.7f},
                                            {"filter3-fx-send-a", 0.4f}};
        patches.push_back (with ("three filters in series", three));
        patches.back().laterCutoffLfo = true;
        patches.back().routes = {{moduleOsc1, moduleFilter1},     {moduleOsc2, moduleFilter1},
                                 {moduleOsc3, moduleFilter1},     {moduleFilter1, moduleFilter2},
                                 {moduleFilter2, moduleFilter3},  {moduleFilter3, moduleFxSerial},
                                 {moduleFxSerial, moduleOut}};
        patches.push_back (with ("three filters in parallel", three));
        patches.back().laterCutoffLfo = true;
        patches.back().routes = {{moduleOsc1, moduleFilter1},     {moduleOsc2, moduleFilter2},
                                 {moduleOsc3, moduleFilter3},     {moduleOsc1, moduleFilter3},
                                 {moduleFilter1, moduleFxSerial}, {moduleFilter2, moduleFxSerial},
                                 {moduleFilter3, moduleOut},      {moduleFxSerial, moduleOut}};
    }
    // Every type that can run per note.
    const std::pair<int, const char*> slots[] = {
        {vantorel::fxDrive, "drive"},   {vantorel::fxCrush, "crush"}, {vantorel::fxRuin, "ruin"},
        {vantorel::fxRing, "ring"},     {vantorel::fxReson, "reson"}, {vantorel::fxShift, "shift"},
        {vantorel::fxString, "string"}, {vantorel::fxVowel, "vowel"}, {vantorel::fxSub, "octsub"},
        {vantorel::fxPunch, "punch"},   {vantorel::fxDrift, "drift"}};
    for (const auto& [type, name] : slots)
        patches.push_back (with (std::string ("per-note ") + name, {{std::string ("fx-slot1-") + name + "-mix", 1.0f}}, type));
    return patches;
}

TEST (VoicePaths, VectorPathsMatchThePlainReferenceOnEveryPatch)
{
    if (!vantorel::wideSlotReadsAvailable())
        GTEST_SKIP() << "this processor runs the plain path only";

    for (const auto& patch : pathPatches())
    {
        const auto reference = renderPatch (patch, false);
        const auto wide = renderPatch (patch, true);
        double signal = 0.0;
        const double db = residualDb (reference, wide, signal);
        EXPECT_GT (signal, 1.0e-3) << patch.name << " is silent";
        EXPECT_LT (db, -100.0) << patch.name;
    }
}

// Stretches whose lengths are no multiple of a register: the wide loops' scalar tails. The
// plain patch sends osc2 and osc3 through switched-off filters (the row sums of the filter
// pass); the parallel one adds a live second filter.
TEST (VoicePaths, VectorPathsMatchThePlainReferenceOnOddStretches)
{
    if (!vantorel::wideSlotReadsAvailable())
        GTEST_SKIP() << "this processor runs the plain path only";

    for (const auto& patch : pathPatches())
    {
        if (patch.name != "plain" && patch.name != "filters in parallel" && patch.name != "filter mix and send")
            continue;
        for (const int block : {61, 131})
        {
            const auto reference = renderPatch (patch, false, block);
            const auto wide = renderPatch (patch, true, block);
            double signal = 0.0;
            const double db = residualDb (reference, wide, signal);
            EXPECT_GT (signal, 1.0e-3) << patch.name << " is silent";
            EXPECT_LT (db, -100.0) << patch.name << ", blocks of " << block;
        }
    }
}
} // namespace

namespace
{
// Samples where two renders differ at all (a zero's sign aside).
int differingSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    int count = 0;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            count += a.getSample (c, n) != b.getSample (c, n) ? 1 : 0;
    return count;
}

TEST (VoicePaths, GroupedVoicesMatchTheSingleVoiceReferenceOnEveryPatch)
{
    if (!vantorel::FilterLanes::available())
        GTEST_SKIP() << "this processor renders every voice alone";

    // A slow filter envelope retunes the nodes now and then while they share lanes, so the
    // refresh timing the lanes keep for a node is heard.
    auto patches = pathPatches();
    patches.push_back (patches.front());
    patches.back().name = "filter envelope";
    patches.back().settings.insert (patches.back().settings.end(),
                                    {{"filter-env", 0.4f}, {"filter-decay", 0.8f}, {"filter-sustain", 0.2f}});
    // The amount steps now and then within a stretch: the node re-voices on its own path for a
    // sample and takes its lanes again from the next.
    patches.push_back (patches.front());
    patches.back().name = "stepped filter amount";
    patches.back().steppedAmount = true;
    // Only the resonance of the refresh inputs moves, held between steps: the refreshes the
    // lanes run through must still stop where it steps.
    patches.push_back (patches.front());
    patches.back().name = "stepped filter resonance";
    patches.back().steppedResonance = true;
    // The cascade rows beyond the plainest, their cutoffs moving, at 1x and at 4x: the drives,
    // the shapes between the stages, the side pairs (swept ones too), the loss, the hold and the
    // comb take the lanes as steps of their loop; so do the note comb, its pitch moving, and the
    // vowel bank, its formants ramping.
    const std::pair<int, const char*> modelRows[] = {{11, "Hollow"}, {14, "Chime"}, {20, "Kiln"},
                                                     {22, "Lattice"}, {23, "Grit"}, {28, "Weave"},
                                                     {40, "Clear Ladder Loss"}, {10, "Furnace"},
                                                     {41, "Note Comb"}, {42, "Vowel"}};
    for (const auto& [model, rowName] : modelRows)
        for (const int factor : {0, 2})
        {
            patches.push_back (patches.front());
            auto& p = patches.back();
            p.name = std::string ("moving ") + rowName + (factor > 0 ? " at 4x" : " at 1x");
            p.settings.insert (p.settings.end(), {{"filter-type", VoiceRig::choice (model, vantorel::numFilterModels)},
                                                  {"res", 0.5f},
                                                  {"filter-amount", 0.7f},
                                                  {"oversampling", VoiceRig::choice (factor, 3)}});
            p.cutoffLfo = true;
        }
    // A held note comb repeats its refreshes in the lanes: they must still stop where the filter
    // envelope retunes the comb, though the main cutoff keeps its tangent.
    for (const auto& [name, envelope] : {std::pair{"held Note Comb", false},
                                         std::pair{"held Note Comb, filter envelope", true}})
    {
        patches.push_back (patches.front());
        auto& p = patches.back();
        p.name = name;
        p.unmodulated = true;
        p.settings.insert (p.settings.end(), {{"filter-type", VoiceRig::choice (41, vantorel::numFilterModels)},
                                              {"res", 0.7f},
                                              {"filter-amount", 0.7f}});
        if (envelope)
            p.settings.insert (p.settings.end(), {{"filter-env", 0.8f}, {"filter-decay", 0.3f}, {"filter-sustain", 0.4f}});
    }
    // Later filters whose inputs the lanes take at a fifth as they came, and whose stretches go
    // from the lanes straight into the one sum they feed: all three filters at full mix, fed
    // alike or in series, their outputs with other gains on each channel. Inputs fed alike are
    // one row until something else reads or adds to one of them: filter 1 into filter 3's, or
    // filter 2 at part mix and filter 3 off passing its input on.
    {
        using namespace vantorel;
        const auto threeOn = threeFiltersFedAlike();
        const auto intoThree = intoThreeFilters (moduleOut);
        const std::vector<std::array<int, 2>> inSeries = {
            {moduleOsc1, moduleFilter1},    {moduleOsc2, moduleFilter1},     {moduleOsc3, moduleFilter1},
            {moduleFilter1, moduleFilter2}, {moduleFilter2, moduleFilter3},  {moduleFilter3, moduleFxSerial},
            {moduleFxSerial, moduleOut}};
        auto oneIntoThree = intoThree;
        oneIntoThree.push_back ({moduleFilter1, moduleFilter3});
        const std::vector<Setting> none, partAndOff = {{"filter2-mix", 0.6f}, {"filter3-on", 0.0f}};
        for (const auto& [name, routes, more] :
             {std::tuple{"three filters fed alike, gains apart", intoThree, none},
              std::tuple{"three filters in series, gains apart", inSeries, none},
              std::tuple{"three filters fed alike, filter 1 into filter 3", oneIntoThree, none},
              std::tuple{"three filters fed alike, filter 2 at part mix, filter 3 off", intoThree, partAndOff}})
        {
            patches.push_back (patches.front());
            auto& p = patches.back();
            p.name = name;
            p.settings.insert (p.settings.end(), threeOn.begin(), threeOn.end());
            p.settings.insert (p.settings.end(), more.begin(), more.end());
            p.routes = routes;
            p.unmodulated = p.mixGains = true;
        }
    }
    std::uint64_t plainLanes = 0;
    for (const auto& patch : patches)
    {
        const auto reference = renderHeldSet (patch, grouping (false));
        vantorel::VoicePathCounts counts;
        const auto grouped = renderHeldSet (patch, grouping (true), nullptr, &counts);
        const auto lanesRun = counts.laneSamples;
        double signal = 0.0;
        const double db = residualDb (reference, grouped, signal);
        EXPECT_GT (signal, 1.0e-3) << patch.name << " is silent";
        EXPECT_LT (db, -100.0) << patch.name;
        // Today the grouped render gives the same samples.
        EXPECT_EQ (differingSamples (reference, grouped), 0) << patch.name;
        if (patch.name == "plain")
        {
            EXPECT_GT (lanesRun, 10000u) << "the plain patch's voices never shared lanes";
            plainLanes = lanesRun;
        }
        // A moving cutoff ramps its nodes all the time: the ramps run in the lanes too.
        if (patch.name == "modulated cutoff")
        {
            EXPECT_GT (lanesRun, plainLanes * 9 / 10) << "the ramping nodes left the lanes";
        }
        if (patch.name.rfind ("moving ", 0) == 0 || patch.name.rfind ("held ", 0) == 0)
        {
            EXPECT_GT (lanesRun, plainLanes * 8 / 10) << patch.name << ": the nodes left the lanes";
        }
    }
}

// Eight voices in two groups, every other one released at once with quick amplitude releases:
// the released voices' filters ring down in lanes beside held ones until their peaks fall below
// the gate's floor within a stretch, which the grouped render must find where the voice alone
// finds it (its samples stay as they came in from there on).
TEST (VoicePaths, ReleasedFiltersRingDownToTheirGatesInGroups)
{
    if (!vantorel::FilterLanes::available())
        GTEST_SKIP() << "this processor renders every voice alone";

    // A low, resonant cutoff rings longer than the peak follower holds, so the stages still
    // ring where the gate closes.
    auto patch = pathPatches().front();
    patch.settings.insert (patch.settings.end(), {{"cutoff", 0.15f}, {"res", 0.9f}});
    for (const char* o : {"osc1", "osc2", "osc3"})
        patch.settings.push_back ({std::string (o) + "-amp-release", 0.0f});
    const auto render = [&] (bool grouped, std::vector<int>& keysLeft)
    {
        PatchRig p{patch, 8, grouping (grouped)};
        juce::MidiBuffer midi;
        for (int k = 0; k < 8; ++k)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * k, 0.8f), 0);
            if (k % 2 == 1)
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + 3 * k), 1500);
        }
        auto out = p.rig.render ((int)(0.9 * sampleRate), midi);
        keysLeft = p.rig.soundingKeys();
        return out;
    };

    std::vector<int> aloneKeys, groupedKeys;
    const auto reference = render (false, aloneKeys);
    const auto grouped = render (true, groupedKeys);

    EXPECT_EQ (aloneKeys, (std::vector<int>{40, 46, 52, 58})) << "the released voices were still ringing";
    EXPECT_EQ (groupedKeys, aloneKeys);
    EXPECT_EQ (differingSamples (reference, grouped), 0);
}

// The processor benchmark's patch with the three saws routed into filter 1 and its envelope on,
// plus extra settings, prepared with every voice seeded; grouped, or every voice alone.
struct RoutedSaws
{
    explicit RoutedSaws (bool inGroups, std::initializer_list<std::pair<const char*, float>> extra = {})
    {
        namespace bench = vantorel::bench;
        processor.setVoicePaths (grouping (inGroups));
        processor.setNonRealtime (true);
        bench::setParameter (state, "voice-count", 1.0f);
        bench::setPatch (state, bench::threeSaws);
        for (const char* o : {"osc1", "osc2", "osc3"})
            for (int f = 1; f <= 3; ++f)
                bench::setParameter (state, "route-" + juce::String (o) + "-f" + juce::String (f), f == 1 ? 1.0f : 0.0f);
        bench::setParameter (state, "filter-on", 1.0f);
        bench::setParameter (state, "filter-env", 0.7f);
        bench::setParameter (state, "filter-sustain", 0.5f);
        for (const auto& [id, value] : extra)
            bench::setParameter (state, id, value);
        vantorel::Graph graph;
        graph.buildFromLegacyParams (state);
        processor.commitGraph (graph);
        processor.prepareToPlay (bench::sampleRate, bench::blockSize);
        auto& synth = processor.getSynthesiser();
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<vantorel::VantorelVoice*> (synth.getVoice (v)))
                voice->setRandomSeeds (1000 + 7919 * v);
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.getParameterState();
};

// The processor benchmark's patches (three saws into filter 1 with its envelope, and into all
// three filters side by side), sixteen held notes into the sustain: the grouped render gives the
// single-voice render's samples, and nearly every voice-sample of the sustained blocks runs each
// filter in lanes, as does the notes' first block once each first node has voiced on its own path.
TEST (VoicePaths, TheBenchmarkPatchesRenderInGroups)
{
    if (!vantorel::FilterLanes::available())
        GTEST_SKIP() << "this processor renders every voice alone";

    namespace bench = vantorel::bench;
    constexpr int voices = 16, attackBlocks = 40, sustainBlocks = 8;
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, float>> extra;
        int filters;
    };
    const Case cases[] = {
        {"filter 1", {}, 1},
        {"filters 1 to 3",
         {{"route-osc1-f2", 1.0f}, {"route-osc2-f2", 1.0f}, {"route-osc3-f2", 1.0f}, {"route-osc1-f3", 1.0f},
          {"route-osc2-f3", 1.0f}, {"route-osc3-f3", 1.0f}, {"filter2-on", 1.0f}, {"filter3-on", 1.0f},
          {"filter2-env", 0.7f}, {"filter3-env", 0.6f}, {"filter2-cutoff", 0.5f}, {"filter3-res", 0.3f}},
         3},
        // The same with each filter's output panned: mono voices whose stretches go from one
        // lane into two sums at gains apart.
        {"filters 1 to 3, outputs panned",
         {{"route-osc1-f2", 1.0f}, {"route-osc2-f2", 1.0f}, {"route-osc3-f2", 1.0f}, {"route-osc1-f3", 1.0f},
          {"route-osc2-f3", 1.0f}, {"route-osc3-f3", 1.0f}, {"filter2-on", 1.0f}, {"filter3-on", 1.0f},
          {"filter2-env", 0.7f}, {"filter3-env", 0.6f}, {"filter2-cutoff", 0.5f}, {"filter3-res", 0.3f},
          {"filter1-out-pan", 0.3f}, {"filter2-out-pan", 0.85f}, {"filter3-out-pan", 0.6f}},
         3},
    };
    for (const auto& c : cases)
    {
        std::uint64_t firstBlockLanes = 0;
        const auto render = [&] (bool grouped, std::uint64_t& sustainLanes)
        {
            RoutedSaws rig (grouped, c.extra);
            auto& processor = rig.processor;

            juce::MidiBuffer notes, none;
            for (int k = 0; k < voices; ++k)
                notes.addEvent (juce::MidiMessage::noteOn (1, 127 - k, (juce::uint8)100), 0);
            juce::AudioBuffer<float> out (2, (attackBlocks + sustainBlocks) * bench::blockSize);
            juce::AudioBuffer<float> block (2, bench::blockSize);
            for (int b = 0; b < attackBlocks + sustainBlocks; ++b)
            {
                const auto& counts = processor.getVoicePathCounts();
                if (b == attackBlocks)
                    sustainLanes = counts.laneSamples;
                const auto before = counts.laneSamples;
                block.clear();
                processor.processBlock (block, b == 0 ? notes : none);
                if (b == 0)
                    firstBlockLanes = counts.laneSamples - before;
                for (int ch = 0; ch < 2; ++ch)
                    out.copyFrom (ch, b * bench::blockSize, block, ch, 0, bench::blockSize);
            }
            sustainLanes = processor.getVoicePathCounts().laneSamples - sustainLanes;
            return out;
        };

        std::uint64_t aloneLanes = 0, groupedLanes = 0;
        const auto reference = render (false, aloneLanes);
        const auto grouped = render (true, groupedLanes);

        double signal = 0.0;
        EXPECT_LT (residualDb (reference, grouped, signal), -100.0) << c.name;
        EXPECT_GT (signal, 1.0e-3) << c.name;
        EXPECT_EQ (differingSamples (reference, grouped), 0) << c.name;
        EXPECT_EQ (aloneLanes, 0u) << c.name;
        const auto voiceSamples = (std::uint64_t)(voices * c.filters * sustainBlocks * bench::blockSize);
        EXPECT_GE (groupedLanes, voiceSamples * 95 / 100) << c.name << ": " << groupedLanes << " of " << voiceSamples;
        // The later filters' envelopes start ramps in the first block, which their nodes run
        // on their own paths; the first filter's shares the lanes throughout.
        const auto firstBlock = (std::uint64_t)(voices * bench::blockSize);
        EXPECT_GE (firstBlockLanes, firstBlock * 95 / 100) << c.name << ": " << firstBlockLanes << " of " << firstBlock;
    }
}
} // namespace

namespace
{
// Steady oscillators' pre-filter, pan, gains, peaks and sends in one pass against the stages one
// after another, in the same run: the same samples and source peaks. Without modulation routes, so the values hold
// still, and with mix gains; the cases reach every mix of pre-filtered and plain oscillators, one to three of them,
// pans, every kind of destination the oscillators send to, and a ring, which routes sample by
// sample.
TEST (VoicePaths, SteadyOscillatorsRouteInOnePassAsStageByStage)
{
    if (!vantorel::wideSlotReadsAvailable())
        GTEST_SKIP() << "this processor routes stage by stage only";

    using namespace vantorel;
    std::vector<PathPatch> patches;
    for (auto& p : pathPatches())
        for (const char* name : {"plain", "unison 16", "hard sync", "cross-modulation", "sub", "noise",
                                 "filter mix and send", "filters in series", "filters in parallel",
                                 "per-note drive"})
            if (p.name == name)
            {
                patches.push_back (p);
                patches.back().unmodulated = patches.back().mixGains = true;
            }
    const auto variation = [&] (std::string name, std::vector<Setting> extra)
    {
        auto p = patches.front();
        p.name = std::move (name);
        p.settings.insert (p.settings.end(), extra.begin(), extra.end());
        patches.push_back (p);
    };
    variation ("pre-filter on some oscillators",
               {{"osc1-filter-mix", 0.0f}, {"osc2-filter-mix", 0.45f}, {"osc2-filter-cutoff", 0.35f}});
    variation ("no pre-filter", {{"osc1-filter-mix", 0.0f}, {"osc2-filter-mix", 0.0f}, {"osc3-filter-mix", 0.0f}});
    variation ("pans", {{"osc1-pan", 0.15f}, {"osc2-pan", 0.8f}, {"osc3-filter-cutoff", 0.6f}, {"osc1-filter-mix", 0.7f}});
    variation ("two oscillators", {{"osc3-on", 0.0f}, {"osc2-filter-mix", 0.0f}});
    variation ("one oscillator", {{"osc2-on", 0.0f}, {"osc3-on", 0.0f}});
    // Attacks that stay below the audible level for a while: a note's first stretch starts silent.
    variation ("slow attacks", {{"osc1-amp-attack", 0.6f}, {"osc1-amp-curve-attack", 0.95f},
                                {"osc2-amp-curve-attack", 0.9f}, {"osc3-amp-attack", 0.5f}, {"osc3-filter-mix", 0.0f}});
    variation ("ring", {{"ring-level", 0.4f}});
    // The benchmark's routing: every oscillator into filter 1 at full send.
    variation ("three into filter 1", {{"route-osc2-f1", 1.0f}, {"route-osc3-f1", 1.0f}, {"route-osc2-f2", 0.0f},
                                       {"route-osc3-f3", 0.0f}, {"osc2-pan", 0.3f}});
    patches.back().routes = {{moduleOsc1, moduleFilter1},     {moduleOsc2, moduleFilter1},
                             {moduleOsc3, moduleFilter1},     {moduleFilter1, moduleFxSerial},
                             {moduleFxSerial, moduleOut}};
    variation ("sends and lanes", {{"route-osc2-f1", 0.5f}, {"route-osc3-f1", 0.7f}, {"route-osc1-f1", 0.6f},
                                   {"osc1-fx-send-a", 0.4f}, {"osc3-fx-send-b", 0.7f}, {"osc2-fx-send-a", 0.2f},
                                   {"osc2-filter-mix", 0.0f}});
    patches.back().routes = {{moduleOsc1, moduleFilter1},  {moduleOsc1, moduleOut},
                             {moduleOsc2, moduleFxSerial}, {moduleOsc2, moduleFilter1},
                             {moduleOsc3, moduleFilter1},  {moduleOsc3, moduleMasterFilter},
                             {moduleFilter1, moduleFxSerial}, {moduleFxSerial, moduleOut}};
    // Every oscillator into all three filters: sums fed alike, and one fed apart.
    const auto intoThree = intoThreeFilters (moduleFxSerial);
    const auto threeOn = threeFiltersFedAlike();
    variation ("three filters fed alike", threeOn);
    patches.back().routes = intoThree;
    auto apart = threeOn;
    apart.push_back ({"route-osc2-f2", 0.5f});
    variation ("three filters, the second fed apart", apart);
    patches.back().routes = intoThree;
    // Into filter 1 alone, each oscillator pre-filtered: a group's voices route side by side.
    const std::vector<std::array<int, 2>> intoFilter1 = {{moduleOsc1, moduleFilter1}, {moduleOsc2, moduleFilter1},
                                                         {moduleOsc3, moduleFilter1}, {moduleFilter1, moduleFxSerial},
                                                         {moduleFxSerial, moduleOut}};
    std::vector<std::string> sideBySide = {"three into filter 1"};
    const auto intoFilter1Variation = [&] (std::string name, std::vector<Setting> extra)
    {
        extra.insert (extra.end(), {{"route-osc2-f1", 1.0f}, {"route-osc3-f1", 1.0f}, {"route-osc2-f2", 0.0f},
                                    {"route-osc3-f3", 0.0f}});
        sideBySide.push_back (name);
        variation (std::move (name), extra);
        patches.back().routes = intoFilter1;
    };
    intoFilter1Variation ("three into filter 1, part mixes",
                          {{"osc1-filter-mix", 0.6f}, {"osc2-filter-mix", 0.45f}, {"osc3-filter-cutoff", 0.4f}});
    intoFilter1Variation ("two into filter 1", {{"osc3-on", 0.0f}, {"osc2-pan", 0.7f}});
    intoFilter1Variation ("one into filter 1, part mix",
                          {{"osc2-on", 0.0f}, {"osc3-on", 0.0f}, {"osc1-filter-mix", 0.8f}});

    for (const auto& patch : patches)
    {
        std::vector<float> stagePeaks, onePassPeaks, alonePeaks;
        VoicePaths stages, eachAlone;
        stages.steadyRoutes = false;
        // And every voice's pass on its own, as a voice outside a group routes.
        eachAlone.routesSideBySide = false;
        VoicePathCounts counts;
        const auto stageByStage = renderHeldSet (patch, stages, &stagePeaks);
        const auto onePass = renderHeldSet (patch, {}, &onePassPeaks, &counts);
        const auto alone = renderHeldSet (patch, eachAlone, &alonePeaks);
        const auto run = counts.routedSources;
        const auto ranSideBySide = counts.sideBySideRoutes;

        double signal = 0.0;
        residualDb (stageByStage, onePass, signal);
        EXPECT_GT (signal, 1.0e-3) << patch.name << " is silent";
        EXPECT_EQ (differingSamples (stageByStage, onePass), 0) << patch.name;
        EXPECT_EQ (stagePeaks, onePassPeaks) << patch.name << ": the sources' peaks";
        EXPECT_EQ (differingSamples (stageByStage, alone), 0) << patch.name << ", each voice alone";
        EXPECT_EQ (stagePeaks, alonePeaks) << patch.name << ", each voice alone: the sources' peaks";
        if (std::find (sideBySide.begin(), sideBySide.end(), patch.name) != sideBySide.end())
        {
            EXPECT_GT (ranSideBySide, 0u) << patch.name << " never routed voices side by side";
        }
        EXPECT_GT (onePassPeaks[sourceOsc1], 0.0f) << patch.name;
        if (patch.name == "ring")
        {
            EXPECT_EQ (run, 0u) << "a ring routes sample by sample";
        }
        else
        {
            EXPECT_GT (run, 0u) << patch.name << " never took the one pass";
        }
    }
}

// The processor benchmark's patch with these settings over it, notes struck and released within
// blocks (so render calls split into stretches of many lengths), grouped or every voice alone;
// counts: how often the faster paths ran (the lanes, the output stages written from them).
juce::AudioBuffer<float> renderProcessorSet (const std::vector<Setting>& settings, bool grouped,
                                             vantorel::VoicePathCounts& counts)
{
    namespace bench = vantorel::bench;
    constexpr int blocks = 40;
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    processor.setVoicePaths (grouping (grouped));
    processor.setNonRealtime (true);
    auto& state = processor.getParameterState();
    bench::setParameter (state, "voice-count", 1.0f);
    bench::setPatch (state, bench::threeSaws);
    for (const char* o : {"osc1", "osc2", "osc3"})
        for (int f = 1; f <= 3; ++f)
            bench::setParameter (state, "route-" + juce::String (o) + "-f" + juce::String (f), f == 1 ? 1.0f : 0.0f);
    bench::setParameter (state, "filter-on", 1.0f);
    bench::setParameter (state, "filter-env", 0.7f);
    bench::setParameter (state, "filter-sustain", 0.5f);
    for (const auto& s : settings)
        bench::setParameter (state, s.id, s.value);
    vantorel::Graph graph;
    graph.buildFromLegacyParams (state);
    processor.commitGraph (graph);
    processor.prepareToPlay (bench::sampleRate, bench::blockSize);
    auto& synth = processor.getSynthesiser();
    for (int v = 0; v < synth.getNumVoices(); ++v)
        if (auto* voice = dynamic_cast<vantorel::VantorelVoice*> (synth.getVoice (v)))
            voice->setRandomSeeds (1000 + 7919 * v);

    // Twelve keys, two to a block at odd offsets; every third released a few blocks on.
    std::vector<juce::MidiBuffer> midi ((size_t)blocks);
    for (int k = 0; k < 12; ++k)
    {
        const int key = 48 + 5 * k, at = (37 * k + 11) % bench::blockSize;
        midi[(size_t)(k / 2)].addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8)(70 + 4 * k)), at);
        if (k % 3 == 2)
            midi[(size_t)(k / 2 + 6)].addEvent (juce::MidiMessage::noteOff (1, key), (at + 101) % bench::blockSize);
    }
    juce::AudioBuffer<float> out (2, blocks * bench::blockSize);
    juce::AudioBuffer<float> block (2, bench::blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        block.clear();
        processor.processBlock (block, midi[(size_t)b]);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * bench::blockSize, block, c, 0, bench::blockSize);
    }
    counts = processor.getVoicePathCounts();
    return out;
}

// The benchmark patch's voices are mono (centred pans, unison 1): their filters run in one lane
// each, the voice alone's samples all the same.
TEST (VoicePaths, MonoVoicesRunTheirFiltersInOneLane)
{
    if (!vantorel::FilterLanes::available())
        GTEST_SKIP() << "this processor renders every voice alone";

    vantorel::VoicePathCounts aloneCounts, groupedCounts;
    const auto reference = renderProcessorSet ({}, false, aloneCounts);
    const auto grouped = renderProcessorSet ({}, true, groupedCounts);
    const auto lanes = groupedCounts.laneSamples;
    const auto mono = groupedCounts.monoLaneSamples;

    EXPECT_EQ (differingSamples (reference, grouped), 0);
    EXPECT_GT (lanes, 100000u);
    EXPECT_GE (mono, lanes * 95 / 100) << mono << " of " << lanes;
}

// Where filter 1 goes into the serial lane alone, the grouped render writes the voices' output
// stages straight from its lanes, a run of neighbours in one pass; a voice off the stage's plain
// path (a decorrelation, a fade after a steal among four voices) takes its stretch out of the
// lanes and its own stage, between its neighbours. Each gives the single-voice samples.
TEST (VoicePaths, GroupedOutputStagesMatchTheSingleVoiceReference)
{
    if (!vantorel::FilterLanes::available())
        GTEST_SKIP() << "this processor renders every voice alone";

    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        bool fromLanes; // some output stages are written from the lanes
    };
    const Case cases[] = {
        {"width and balance", {{"voice-stereo-width", 0.85f}, {"voice-stereo-balance", 0.3f}}, true},
        {"decorrelation", {{"voice-stereo-decorrelation", 0.6f}}, false},
        {"steals among four voices", {{"voice-count", 0.0f}}, true},
    };
    for (const auto& c : cases)
    {
        vantorel::VoicePathCounts alone, together;
        const auto reference = renderProcessorSet (c.settings, false, alone);
        const auto grouped = renderProcessorSet (c.settings, true, together);
        const auto aloneWritten = alone.laneOutputSamples, groupedWritten = together.laneOutputSamples;
        double signal = 0.0;
        EXPECT_LT (residualDb (reference, grouped, signal), -100.0) << c.name;
        EXPECT_GT (signal, 1.0e-3) << c.name;
        EXPECT_EQ (differingSamples (reference, grouped), 0) << c.name;
        EXPECT_EQ (aloneWritten, 0u) << c.name;
        if (c.fromLanes)
        {
            EXPECT_GT (groupedWritten, 0u) << c.name;
        }
    }
}
} // namespace

namespace
{
// Eight notes of the processor benchmark's patch held into the sustain while the host moves
// filter 1's parameters between blocks, grouped or every voice alone. A node's record of its last refresh carries
// over from one render call to the next, so each change must end the refreshes the lanes run
// through where it reaches the node, as it does for the voice alone.
TEST (VoicePaths, GroupedFiltersFollowParameterChangesBetweenBlocks)
{
    if (!vantorel::FilterLanes::available())
        GTEST_SKIP() << "this processor renders every voice alone";

    namespace bench = vantorel::bench;
    struct Change
    {
        int block;
        Setting setting;
    };
    const auto choice = [] (int index, int count) { return VoiceRig::choice (index, count); };
    // Into the filter envelope's sustain first, where the refreshes read the same level.
    const Change changes[] = {
        {42, {"cutoff", 0.45f}},
        {44, {"res", 0.75f}},
        {46, {"filter-amount", 0.8f}},
        {48, {"filter-key", 0.9f}},
        {50, {"filter-env", 0.2f}},
        {52, {"filter-character", 0.6f}},
        {54, {"filter-slope", choice (3, 4)}},
        {56, {"filter-type", choice (0, vantorel::numFilterModels)}},
        {58, {"cutoff", 0.3f}},
    };
    constexpr int blocks = 62;
    const auto render = [&] (bool grouped, std::uint64_t& lanes)
    {
        RoutedSaws rig (grouped);
        auto& processor = rig.processor;
        auto& state = rig.state;

        juce::MidiBuffer notes, none;
        for (int k = 0; k < 8; ++k)
            notes.addEvent (juce::MidiMessage::noteOn (1, 40 + 5 * k, (juce::uint8)(60 + 7 * k)), 0);
        juce::AudioBuffer<float> out (2, blocks * bench::blockSize);
        juce::AudioBuffer<float> block (2, bench::blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (const auto& c : changes)
                if (c.block == b)
                    bench::setParameter (state, c.setting.id, c.setting.value);
            block.clear();
            processor.processBlock (block, b == 0 ? notes : none);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * bench::blockSize, block, c, 0, bench::blockSize);
        }
        lanes = processor.getVoicePathCounts().laneSamples;
        return out;
    };

    std::uint64_t aloneLanes = 0, groupedLanes = 0;
    const auto reference = render (false, aloneLanes);
    const auto grouped = render (true, groupedLanes);

    double signal = 0.0;
    EXPECT_LT (residualDb (reference, grouped, signal), -100.0);
    EXPECT_GT (signal, 1.0e-3);
    EXPECT_EQ (differingSamples (reference, grouped), 0);
    EXPECT_GT (groupedLanes, (std::uint64_t)8 * 4 * bench::blockSize) << "the voices never shared lanes";
}

// Eight notes of the processor benchmark's patch held into the filter envelope's sustain, where
// the lanes run through the refreshes of a level row that holds, a new sustain level, then a
// quick filter release within blocks and at their starts: the new level and the release's first
// levels move the cutoff, the release's while the row the sustain left still names the
// sustain level.
TEST (VoicePaths, GroupedFiltersLeaveTheirSustainWhereTheVoiceAloneDoes)
{
    if (!vantorel::FilterLanes::available())
        GTEST_SKIP() << "this processor renders every voice alone";

    namespace bench = vantorel::bench;
    constexpr int blocks = 56;
    const auto render = [&] (bool grouped)
    {
        RoutedSaws rig (grouped, {{"filter-release", 0.0f}, {"cutoff", 0.35f}});
        auto& processor = rig.processor;
        auto& state = rig.state;

        std::vector<juce::MidiBuffer> midi ((size_t)blocks);
        for (int k = 0; k < 8; ++k)
        {
            const int key = 40 + 5 * k;
            midi[0].addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8)(60 + 7 * k)), 0);
            midi[(size_t)(44 + k % 3)].addEvent (juce::MidiMessage::noteOff (1, key), k % 2 == 0 ? 0 : 77 * k % 256);
        }
        juce::AudioBuffer<float> out (2, blocks * bench::blockSize);
        juce::AudioBuffer<float> block (2, bench::blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            // A new sustain level while the notes hold.
            if (b == 40)
                bench::setParameter (state, "filter-sustain", 0.2f);
            block.clear();
            processor.processBlock (block, midi[(size_t)b]);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * bench::blockSize, block, c, 0, bench::blockSize);
        }
        return out;
    };

    const auto reference = render (false);
    const auto grouped = render (true);

    double signal = 0.0;
    EXPECT_LT (residualDb (reference, grouped, signal), -100.0);
    EXPECT_GT (signal, 1.0e-3);
    EXPECT_EQ (differingSamples (reference, grouped), 0);
}
} // namespace
