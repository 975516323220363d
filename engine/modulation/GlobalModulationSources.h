#pragma once

#include "engine/core/LastCall.h"
#include "engine/core/ProcessorBindings.h"
#include "engine/core/SettledInputs.h"
#include "engine/core/VoiceEngineInputs.h"
#include "engine/modulation/LfoTiming.h"
#include "engine/modulation/ModEnvelopeBank.h"
#include "engine/modulation/ModulationRouter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

// The global modulation sources of the matrix: six LFOs, eight mod envelopes, four key trackers,
// eight macros and the MIDI performance values, filled into one ModSourceBlock per block for the
// router. Per-sample storage is sized in prepare; nothing here allocates or locks on the audio
// thread.

namespace vantorel
{
class CurveShapeStore;

// What the block's sources read besides the parameters: transport, the previous block's
// modulation offsets, and the note pipeline's performance values.
struct ModulationSourceInputs
{
    double sampleRate = 44100.0;
    double bpm = 120.0;
    int transportState = 0;     // 0 free-running, 1 host playing with a position, 2 stopped
    double hostPosition = 0.0;  // quarter notes; -1 when unknown
    double blockPosition = 0.0; // keeps counting while the host is stopped
    const std::atomic<float>* offsets = nullptr;

    float velocity = 0.0f;
    float note = 0.5f;
    float aftertouch = 0.0f;
    bool aftertouchReceived = false;
    float modwheel = 0.0f;
    bool modwheelReceived = false;
    float expression = 1.0f;
    float controllers[4] {};
    bool arpSounding = false;
    bool sequencerSounding = false;
    float externalLevel = 0.0f;
    float lanes[4] {};

    // With both set, a block in which no parameter, route, tempo or rate moved keeps the LFO
    // settings of the block before.
    const ParameterGeneration* parameterGeneration = nullptr;
    const ModulationRouter* router = nullptr;
};

class GlobalModulationSources
{
public:
    // shared: the generator the LFOs' random shape shares with the arpeggiator.
    GlobalModulationSources (const GlobalBindings& globals, const ModulatorBindings& modulators,
                             const CurveShapeStore* curves, juce::Random& shared);

    // Message thread, before playback: per-sample storage for blocks of up to maxBlockSize.
    void prepare (double sampleRate, int maxBlockSize);

    // After a state load: LFO phases and states, envelopes, held-note count.
    void reset() noexcept;

    void setVoiceRandomSeed (juce::int64 seed) noexcept { voiceRandom.setSeed (seed); }

    // Audio thread, before the router compiles: the LFO settings and their per-voice flags.
    std::array<bool, numGlobalLfos> prepareLfos (const ModulationSourceInputs& in) noexcept;

    // Audio thread, after the router compiled: every source over n samples of the block, with
    // the note events of the synthesiser's MIDI. used[s]: the source feeds a global route.
    const ModSourceBlock& computeSources (const juce::MidiBuffer& synthMidi, int n, const ModulationSourceInputs& in,
                                          const std::array<bool, numModSources>& used) noexcept;

    static std::array<bool, numModSources> usedSources (const ModulationRouter& router) noexcept;

    //==============================================================================
    const ModSourceBlock& getBlock() const noexcept { return block; }
    const LfoSettings& getLfoSettings (int lfo) const noexcept { return lfoSettings[(size_t) lfo]; }
    const VoiceLfoSettings* getVoiceLfoSettings() const noexcept { return voiceLfos.data(); }
    float getLfoPhase (int lfo) const noexcept { return lfoPhases[(size_t) lfo].load (std::memory_order_relaxed); }
    const ModEnvelopeBank& getModEnvelopes() const noexcept { return envelopes; }
    int getHeldNoteCount() const noexcept { return heldCount; }
    float getLastRandom() const noexcept { return lastRandom; }

private:
    struct LfoState
    {
        float accumulator = 0.0f;
        float elapsed = 0.0f;
        bool movingUp = true;
        float heldRandom = 0.0f;
        float smoothState = 0.0f;
        float glide = 0.0f;
        float glideLeft = 0.0f;
        float outputPhase = 0.0f;
        bool perVoice = false;
    };

    // Each LFO's timings from its settings: most blocks move none of them, and each costs a pow
    // or an exp.
    struct LfoTimings
    {
        LastCall<double, float, bool, double> rate, rise;
        LastCall<float, float> delay;
        LastCall<float, float, float> smoothing;
    };

    void computeLfoSettings (const ModulationSourceInputs& in) noexcept;
    void computeTrackers (const ModulationSourceInputs& in) noexcept;
    bool keepTrackersAndMacros (const ModulationSourceInputs& in) noexcept;
    void blockRateSources (const ModulationSourceInputs& in) noexcept;
    void publishSources (int n, float c, const bool* perSampleLfo) noexcept;
    void computeMacros (const ModulationSourceInputs& in) noexcept;
    void syncLfoPhases (const ModulationSourceInputs& in) noexcept;
    float sampleLfoShape (int lfo, float phase, bool newCycle) noexcept;
    float stepLfo (int lfo, bool noteOn, bool firstNote, float secondsPerSample) noexcept;
    // n samples without a trigger: the same as n steps, with the settings read once.
    template <int direction>
    void runLfo (int lfo, float* out, int n, float secondsPerSample) noexcept;
    void runLfo (int lfo, float* out, int n, float secondsPerSample) noexcept;
    void advanceLfoBlock (int lfo, int n, float secondsPerSample) noexcept;

    const GlobalBindings& globals;
    const ModulatorBindings& modulators;
    const CurveShapeStore* curves;
    juce::Random& sharedRandom;
    juce::Random voiceRandom;

    ModEnvelopeBank envelopes;
    std::array<LfoSettings, numGlobalLfos> lfoSettings {};
    std::array<LfoState, numGlobalLfos> lfoStates {};
    std::array<LfoTimings, numGlobalLfos> lfoTimings {};
    std::array<VoiceLfoSettings, numGlobalLfos> voiceLfos {};
    std::array<std::atomic<float>, numGlobalLfos> lfoPhases {};
    SettledInputs lfoInputs;
    bool voiceLfosStale = true; // the voices' LFO settings follow the settings computed last
    // The trackers and macros take parameters, their routes' offsets, the note, the velocity and
    // the held state: values kept while none of those moved and no tracker has a drawn shape.
    SettledInputs trackerMacroInputs;
    float trackedNote = 0.0f, trackedVelocity = 0.0f;
    bool trackedHeld = false;
    float nodeLevelOffsets[16] {};
    float nodeCurveOffsets[16] {};
    bool nodeOffsetsActive = false;

    // Per-sample storage: 8 envelopes, 6 LFOs, voice random.
    int capacity = 0;
    std::vector<float> storage;
    float* envelopeSamples[ModEnvelopeBank::numEnvelopes] {};
    float* lfoSamples[numGlobalLfos] {};
    float* randomSamples = nullptr;

    // Samples of the envelope and random streams known to hold an idle block's values (zeros and
    // idleRandom), so a run of idle blocks writes them once.
    int idleStreamLength = 0;
    float idleRandom = 0.0f;

    ModSourceBlock block;
    int heldCount = 0;
    bool wasHeld = false;
    float lastRandom = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (GlobalModulationSources)
};
} // namespace vantorel
