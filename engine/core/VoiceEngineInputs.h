#pragma once

#include <cstdint>

// What the voices read each block beyond the engine state: the note engine's compiled per-voice
// route lists (with the activity flags, the mod-envelope use flags, the envelope node lists and
// the route-shaping globals) and the settings of the six per-voice LFOs. The processor owns
// one of these, fills the pointers once at construction and passes its address to every voice.

namespace vantorel
{
struct VoiceModulationInputs; // engine/modulation/ModulationRouter.h

constexpr int numVoiceLfos = 6;

// One global LFO as the voices run it when it is handed to them (random shape, per voice);
// published by the note engine every block.
struct VoiceLfoSettings
{
    std::uint8_t perVoice = 0;        // the voices run this generator
    float samplesPerCycle = 48000.0f; // sample rate / rate in Hz
    float smoothCoef = 1.0f;          // 1: no smoothing
    std::int32_t steps = 1;           // 1: no stepping
};

// Until the note engine publishes its own, the voices use these: every generator off.
extern const VoiceLfoSettings defaultVoiceLfoSettings[numVoiceLfos];

struct VoiceEngineInputs
{
    // ModulationRouter::getVoiceInputs(); null: no per-voice routes and every destination active.
    const VoiceModulationInputs* modulation = nullptr;
    // numVoiceLfos entries; null: defaultVoiceLfoSettings.
    const VoiceLfoSettings* voiceLfos = nullptr;
};
} // namespace vantorel
