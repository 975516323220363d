#include "VoiceTestRig.h"

#include "engine/voice/FilterModelTable.h"
#include "engine/voice/NoteFxList.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/PlainSlotReads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The voice's vector paths (the wide slot reads picked at run time) against its plain reference
// path, rendered in the same run over patches that reach every morph kind, unison 1 and 16,
// sync and cross-modulation, the sub-oscillator, noise, every filter model and the per-note
// slots: the residual stays below -100 dB of the signal.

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
};

juce::AudioBuffer<float> renderPatch (const PathPatch& patch, bool wide)
{
    vantorel::setWideSlotReads (wide);
    VoiceRig rig{4, sampleRate};
    for (const auto& s : patch.settings)
        rig.set (s.id, s.value);

    vantorel::NoteFxList list;
    std::vector<float> lines;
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

    rig.seedVoices (4321);
    juce::MidiBuffer midi;
    for (const int key : {40, 55, 67})
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.9f), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, key), (int)(0.1 * sampleRate));
    }
    return rig.render ((int)(0.15 * sampleRate), midi);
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
        PathPatch p{std::move (name), base, noteFx};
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
    const std::pair<int, const char*> slots[] = {
        {vantorel::fxCrush, "crush"}, {vantorel::fxRing, "ring"}, {vantorel::fxShift, "shift"}, {vantorel::fxString, "string"}};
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
    vantorel::setWideSlotReads (true);
}
} // namespace
