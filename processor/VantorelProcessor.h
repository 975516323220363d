#pragma once

#include "engine/core/EngineState.h"
#include "engine/core/ProcessorBindings.h"
#include "engine/core/VoiceEngineInputs.h"
#include "engine/effects/BlockEffects.h"
#include "engine/effects/EffectRack.h"
#include "engine/effects/FxSlotConfig.h"
#include "engine/effects/FxSlotDelayLines.h"
#include "engine/effects/MasterChain.h"
#include "engine/effects/MasterFilter.h"
#include "engine/effects/SilenceTracker.h"
#include "engine/modulation/CurveShapeStore.h"
#include "engine/modulation/GlobalModulationSources.h"
#include "engine/modulation/Graph.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/modulation/ModulationRouter.h"
#include "engine/modulation/NotePipeline.h"
#include "engine/modulation/RoutePlan.h"
#include "engine/modulation/SequenceStore.h"
#include "engine/voice/EditorSnapshot.h"
#include "engine/voice/NoteFxList.h"
#include "engine/voice/ParameterValueCache.h"
#include "engine/voice/VantorelSynthesiser.h"
#include "engine/voice/VoiceMemoryPools.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/CallbackMonitor.h"
#include "processor/LoadGate.h"
#include "processor/ParameterChangeCounter.h"
#include "state/StateDocument.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The one object of a synthesizer instance: the composition root that owns every part of
// the engine and wires them together. Both deliverables create it through createPluginFilter.
class VantorelProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::AsyncUpdater
{
public:
    static constexpr int numVoices = 512;
    static constexpr int numModDestinations = vantorel::numModDestinations;
    static constexpr int midiStorageBytes = 6152;

    VantorelProcessor();
    ~VantorelProcessor() override;

    const juce::String getName() const override { return "Vantorel"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return editorFactory.load() != nullptr; }

    // The editor lives in the layer above the processor: the plug-in's entry point installs how
    // to make one before it creates the first processor.
    using EditorFactory = juce::AudioProcessorEditor* (*) (VantorelProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept { editorFactory.store (factory); }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Init"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The sound as a state document: what hosts save, what the patch library stores.
    juce::String capturePatchXml() const;
    bool applyPatchXml (const juce::String& xml);
    bool loadInitPatch();
    const juce::String& getInitPatchXml() const noexcept { return initPatchXml; }
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    const juce::StringArray& getParameterBindingFailures() const noexcept { return bindingFailures; }

    // Editor-open flag: set and cleared by the editor, read by the audio thread.
    void setEditorOpen (bool isOpen) noexcept { editorOpen.store (isOpen, std::memory_order_relaxed); }
    bool isEditorOpen() const noexcept { return editorOpen.load (std::memory_order_relaxed); }

    // The sound the patch browser loaded or named last, kept across editor instances so a
    // reopened editor shows the same sound and edited mark. Message thread.
    bool loadedSoundKnown = false;
    bool loadedSoundEdited = false;
    juce::String loadedSoundName, loadedSoundShelf, loadedSoundFolder;

    // Notes and wheel moves from the editor's keyboard and wheels, played in the next block.
    void postNoteOn (int note, float velocity);
    void postNoteOff (int note);
    void postPitchBend (float value);
    void postModWheel (float value);
    // A note auditioned from the editor, played for lengthMs by the note pipeline.
    int queueEditorNote (int note, float velocity, int lengthMs) noexcept
    {
        return notePipeline.queueEditorNote (note, velocity, lengthMs);
    }
    vantorel::SequenceStore& getSequenceStore() noexcept { return sequenceStore; }

    // The pattern as the editor hands it over: stored only when it differs (sanitised) from the
    // current one; a stored pattern moves both revisions, logs, and with notify tells the host.
    void setSequence (const vantorel::Pattern& pattern, bool notify) { sequenceStore.setSequence (pattern, notify); }
    vantorel::Pattern getSequence() const { return sequenceStore.getSequence(); }

    // Pattern playback as the last block left it: the pattern position in ticks (-1 while the
    // pattern is not playing), each lane's position, and the tempo. Read without a lock.
    double getPatternPlayTick() const noexcept { return patternPlayTick.load (std::memory_order_relaxed); }
    double getLanePlayTick (int lane) const noexcept
    {
        return lane >= 0 && lane < 4 ? lanePlayTicks[lane].load (std::memory_order_relaxed) : 0.0;
    }
    double getPublishedTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    const vantorel::NotePipeline& getNotePipeline() const noexcept { return notePipeline; }

    // Macro names and polarity.
    void setMacroName (int index, const juce::String& name);
    juce::String getMacroName (int index) const;
    void toggleMacroPolarity (int index);

    // MIDI learn: the note engine records a request on the audio thread; the message thread
    // completes it.
    void requestMidiLearn (int slot, int controller) noexcept;
    int learnedCcNumber (int slot) const noexcept;
    void setLearnedCcNumber (int slot, int controller) noexcept;

    // Convolution responses: the effects section requests one per slot from the audio thread;
    // they are built on the message thread.
    void requestConvolutionResponse (int slot, float size, float tone) noexcept;
    static juce::AudioBuffer<float> makeConvolutionResponse (float size, float tone, double sampleRate);
    void rebuildConvolutionResponses();

    // Effect-slot parameter access through the bound tables.
    float getFxParam (int slot, int type, int index) const noexcept;
    float getFxParamModulated (int slot, int type, int index) const noexcept;
    bool isFxSlotOn (int slot) const noexcept;

    int getOscWaveIndex (int oscillator) const noexcept;
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    std::uint64_t getStateRevision() const noexcept { return modMatrix.getStateRevision(); }
    std::uint64_t getMatrixRevision() const noexcept { return modMatrix.getMatrixRevision(); }
    // Display-only changes (hovered sources, previewed routes); never makes the audio thread recompile.
    std::uint64_t getDisplayRevision() const noexcept { return modMatrix.getDisplayRevision(); }
    void bumpDisplayRevision() noexcept { modMatrix.bumpDisplayRevision(); }

    // The modulation source the user armed, 0..51; any other value is none. Written with one
    // exchange (a source dropped on a page, the editor showing a source), read on the editor's timers.
    std::atomic<int> armedModSource { -1 };

    bool setRouteBypassed (const juce::String& source, const juce::String& destination, bool bypassed)
    {
        return modMatrix.setRouteBypassed (source, destination, bypassed);
    }
    bool isRouteBypassed (const juce::String& source, const juce::String& destination) const noexcept
    {
        return modMatrix.isRouteBypassed (source, destination);
    }

    // The modulation matrix, the curve shapes and the signal graph the editor edits.
    vantorel::ModulationMatrix& getModulationMatrix() noexcept { return modMatrix; }
    vantorel::CurveShapeStore& getCurveShapes() noexcept { return curveShapes; }
    vantorel::RoutePlanStore& getRoutePlans() noexcept { return routePlans; }
    const vantorel::Graph& getSignalGraph() const noexcept { return signalGraph; }
    void commitGraph (const vantorel::Graph& graph);

    bool setRouteAmount (const juce::String& source, const juce::String& destination, float amount)
    {
        return modMatrix.setRouteAmount (source, destination, amount);
    }
    float getRouteAmount (const juce::String& source, const juce::String& destination) const noexcept
    {
        return modMatrix.getRouteAmount (source, destination);
    }
    bool setRouteShape (const juce::String& source, const juce::String& destination, vantorel::RouteShape shape)
    {
        return modMatrix.setRouteShape (source, destination, shape);
    }
    vantorel::RouteShape getRouteShape (const juce::String& source, const juce::String& destination) const noexcept
    {
        return modMatrix.getRouteShape (source, destination);
    }
    float getSourceValue (const juce::String& source) const noexcept { return modMatrix.getSourceValue (source); }
    float getModulatedValue (const juce::String& destination) const noexcept
    {
        return modMatrix.getModulatedValue (destination);
    }

    // Published for the editor.
    float getOutputLevel() const noexcept { return outputLevel.load (std::memory_order_relaxed); }
    float getExternalInputLevel() const noexcept { return externalInputLevel.load (std::memory_order_relaxed); }
    // The master chain's output peak after the limiter, and the limiter's gain reduction 0..1.
    float getOutputPeakLevel() const noexcept { return masterChain.outputPeak(); }
    float getLimiterGainReduction() const noexcept { return masterChain.gainReduction(); }
    float getSourceMeter (int source) const noexcept;
    float getBusMeter (int bus) const noexcept { return bus >= 0 && bus < 2 ? effectRack.busMeter (bus) : 0.0f; }
    bool isEffectsSectionAsleep() const noexcept { return silenceTracker.isAsleep(); }
    double getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }
    // Moves after every parameter change, from any thread, once the new value is stored.
    std::uint32_t getParameterGeneration() const noexcept
    {
        return parameterChanges.generation().load (std::memory_order_acquire);
    }
    double getPreviousTempo() const noexcept { return previousTempo.load (std::memory_order_relaxed); }
    // Fraction of the available block time the last callbacks used (1 = all of it).
    double getAudioLoad() const noexcept { return loadMeasurer.getLoadAsProportion(); }
    // The output peak of channel 0 or 1 since the last call; each peak reaches one reader.
    float takeOutputPeak (int channel) noexcept
    {
        return channel >= 0 && channel < 2 ? outputPeaks[channel].exchange (0.0f) : 0.0f;
    }
    // The audio thread's side: keeps the highest peak until it is taken.
    void raiseOutputPeak (int channel, float peak) noexcept;
    float takeDisplayValue (int destination) noexcept { return modMatrix.takeDisplayValue (destination); }

    const vantorel::EngineState& getEngineState() const noexcept { return engine; }
    // The voice engine's render paths (every one on by default; they give the same samples) and
    // how often the faster ones ran, for tests and benchmarks that compare them. Set the paths
    // before rendering, not while the audio thread renders.
    const vantorel::VoicePaths& getVoicePaths() const noexcept { return engine.paths; }
    void setVoicePaths (const vantorel::VoicePaths& paths) noexcept { engine.paths = paths; }
    const vantorel::VoicePathCounts& getVoicePathCounts() const noexcept { return voicePathCounts; }
    // The voices the editor shows (markers, envelope playheads), published about 30 times a second.
    const vantorel::EditorSnapshot& getEditorSnapshot() const noexcept { return editorSnapshot; }
    const vantorel::GlobalBindings& getGlobalBindings() const noexcept { return globals; }
    const vantorel::ModulatorBindings& getModulatorBindings() const noexcept { return modulators; }
    const vantorel::FxRackBindings& getFxRackBindings() const noexcept { return rack; }
    const juce::AudioBuffer<float>& getModulationBuffer() const noexcept { return modRouter.getModulationBuffers(); }
    const juce::AudioBuffer<float>& getLaneBuffer (int slot) const noexcept { return laneBuffers[slot]; }
    const vantorel::CallbackMonitor& getCallbackMonitor() const noexcept { return monitor; }
    const vantorel::ClickAudit& getClickAudit() const noexcept { return clickAudit; }
    // For offline renders that must start alike, while nothing else processes: every voice stops
    // at once, and the note engine, the modulators and the note randomness start again. The
    // effects' tails and the master stages are cleared by the prepareToPlay that follows.
    void stopPlaybackForRender() noexcept;
    // Blocks in which an infinity or a NaN was replaced by silence before reaching the host.
    std::uint32_t getReplacedNonFiniteBlocks() const noexcept
    {
        return masterChain.replacedBlocks() + extraOutputReplacements.load (std::memory_order_relaxed);
    }
    VantorelSynthesiser& getSynthesiser() noexcept { return synthesiser; }
    juce::AudioProcessLoadMeasurer& getLoadMeasurer() noexcept { return loadMeasurer; }

    // Controller numbers of the learn parameters: -1 is off.
    static float ccNumberToValue (int controller) noexcept;
    static int valueToCcNumber (float value) noexcept;

private:
    friend struct EditorReadouts; // what the modulator panels read of the published display data
    static inline std::atomic<EditorFactory> editorFactory { nullptr };
    static BusesProperties makeBusesProperties();

    // Binding, once, at construction.
    const std::atomic<float>* bindParameter (const juce::String& id);
    vantorel::EnvelopeBinding bindEnvelopeParameters (const juce::String& prefix);
    void bindVoiceParameters();
    void bindGlobalParameters();
    void bindModulatorParameters();
    void resetModulationCells();
    void reserveAudioThreadStorage();
    void listenTo (const juce::String& id);
    static int waveIndexFromValue (float value) noexcept;

    // The audio callback, one chunk of at most the prepared block size.
    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // Its steps, in callback order.
    void beginChunk (juce::MidiBuffer& midi, int numSamples);
    void runNoteEngine (juce::MidiBuffer& midi, int numSamples);
    void renderVoices (juce::AudioBuffer<float>& main, int numSamples);
    void mixExternalInput (juce::AudioBuffer<float>& main, int capturedChannels, int numSamples) noexcept;
    void runEffects (juce::AudioBuffer<float>& main, const vantorel::RoutePlan& plan, int numSamples);
    void mixToOutput (juce::AudioBuffer<float>& main, const vantorel::RoutePlan& plan, int numSamples);
    void auditChunk (const juce::AudioBuffer<float>& main, int numSamples, bool voicesMayPlay = true);
    void renderSilentChunk (juce::AudioBuffer<float>& buffer);
    void copyExtraOutputs (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void guardNonFiniteOutput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    int captureExternalInput (juce::AudioBuffer<float>& main, int numSamples);
    void updateTempo();
    void updateSourceMix() noexcept;
    void computeModulation (int numSamples) noexcept;
    float modulationOffset (int destination) const noexcept { return modMatrix.modulationOffset (destination); }
    void applyVoiceGain (juce::AudioBuffer<float>& main, int numSamples);
    bool voiceOutputIsSilent (const juce::AudioBuffer<float>& main, int numSamples) const noexcept;
    void applyMasterLevel (juce::AudioBuffer<float>& main, int numSamples);
    void publishMeters (const juce::AudioBuffer<float>& main, int numSamples) noexcept;
    void copyMainReturn (const juce::AudioBuffer<float>& main, int numSamples) noexcept;
    vantorel::ClickAuditPatch clickAuditPatch() const noexcept;

    // Effect slots.
    using FxSlotConfig = vantorel::FxSlotConfig;
    void readFxSlotConfig (FxSlotConfig& config) const noexcept;
    void readRackSlotConfig (FxSlotConfig& config) const noexcept;
    void trackSlotTypes (const FxSlotConfig& rackConfig) noexcept;
    void runSeriesSlots (juce::AudioBuffer<float>& main, int numSamples) noexcept;
    void processFxSlot (int slot, int type, juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void resetEffectState (int slot, int type) noexcept;
    void prepareNoteFxLines (double sampleRate);

    juce::AudioProcessorValueTreeState parameters;
    vantorel::ParameterChangeCounter parameterChanges { parameters };

    // Modulation: the router reads the curve store when it is built.
    vantorel::ModulationMatrix modMatrix;
    vantorel::CurveShapeStore curveShapes { parameters, modMatrix };
    vantorel::ModulationRouter modRouter { modMatrix, &curveShapes };
    vantorel::Graph signalGraph;
    vantorel::RoutePlanStore routePlans;

    // Signal path.
    juce::AudioBuffer<float> externalCapture;
    juce::AudioBuffer<float> laneBuffers[vantorel::numLaneBuffers];
    juce::AudioBuffer<float> convolutionScratch;
    juce::MidiMessageCollector editorMidi;
    juce::MidiBuffer pipelineMidi, synthMidi, chunkMidi;
    std::atomic<float> sourcePeakSums[vantorel::numSignalSources] {};
    std::atomic<float> outputLevel { 0.0f };
    std::atomic<float> outputPeaks[2] {};
    std::atomic<float> externalInputLevel { 0.0f };
    std::atomic<float> sourceMeters[vantorel::numSignalSources] {};
    juce::SmoothedValue<float> voiceGainSmoother { 1.0f };
    vantorel::LastCall<float, float> voiceGainTarget;
    juce::SmoothedValue<float> masterLevelSmoother { 0.0f };
    juce::AudioProcessLoadMeasurer loadMeasurer;
    std::atomic<bool> editorOpen { false };
    int editorSnapshotCountdown = 0;
    float sourceMixGains[20] {};
    vantorel::SettledInputs sourceMixInputs;
    vantorel::SettledInputs perNoteSlotInputs;
    bool voiceModeKept = false;
    std::uint32_t voiceModeGeneration = 0;
    int voiceModeVoices = 0;
    std::uint32_t perNoteSlots = 0;
    // The slots that run inside the voices this block, and the voices' slot delay lines.
    vantorel::NoteFxListBinding noteFxBinding;
    vantorel::NoteFxList noteFxList;
    vantorel::SettledInputs noteFxInputs;
    std::vector<float> noteFxMemory;
    vantorel::DiagnosticReportQueue diagnosticReports;
    vantorel::CallbackMonitor monitor { diagnosticReports };
    vantorel::ClickAudit clickAudit { diagnosticReports };
    std::atomic<std::uint32_t> extraOutputReplacements { 0 };
    std::uint32_t handledNonFiniteBlocks = 0;
    bool nonFiniteLogged = false;

    // Parameters and editor services.
    juce::StringArray bindingFailures;
    vantorel::EngineState engine;
    vantorel::VoicePathCounts voicePathCounts;
    vantorel::GlobalBindings globals;
    vantorel::ModulatorBindings modulators;
    vantorel::FxRackBindings rack;
    juce::String macroNames[8];
    juce::CriticalSection macroNameLock;
    std::atomic<int> learnedCc[4] {};
    std::atomic<int> pendingLearnSlot { -1 };
    std::atomic<int> pendingLearnController { -1 };
    std::shared_ptr<juce::PropertiesFile> pluginSettings;
    std::atomic<float> requestedConvolutionSize[vantorel::numFxSlots] {};
    std::atomic<float> requestedConvolutionTone[vantorel::numFxSlots] {};
    float builtConvolutionSize[vantorel::numFxSlots] {};
    float builtConvolutionTone[vantorel::numFxSlots] {};
    std::atomic<bool> convolutionRequested { false };

    // The block's tempo, kept for the voices and the editor.
    std::atomic<double> tempo { 120.0 };
    std::atomic<double> previousTempo { 120.0 };
    std::atomic<double> patternPlayTick { -1.0 };
    std::atomic<double> lanePlayTicks[4] {};

    // Voice engine.
    VantorelSynthesiser synthesiser;
    vantorel::VoiceMemoryPools voicePools;
    vantorel::ParameterValueCache valueCache;
    vantorel::VoiceEngineInputs voiceInputs;

    // Note engine and global modulation sources.
    vantorel::SequenceStore sequenceStore;
    juce::Random noteRandom;
    vantorel::NotePipeline notePipeline { globals, noteRandom };
    vantorel::GlobalModulationSources modSources { globals, modulators, &curveShapes, noteRandom };
    vantorel::EditorSnapshot editorSnapshot { synthesiser, modMatrix, modRouter, modSources.getModEnvelopes() };

    // Effects and master section.
    vantorel::FxSlotDelayLines fxDelayLines[vantorel::numFxSlots];
    vantorel::BlockEffectSlot blockEffects[vantorel::numFxSlots];
    int lastRackType[vantorel::numFxSlots] {};
    vantorel::EffectRack effectRack;
    vantorel::MasterFilter masterFilter;
    vantorel::MasterChain masterChain;
    vantorel::SilenceTracker silenceTracker;
    vantorel::CombReverb slotReverbs[vantorel::numFxSlots];
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> convolutionQueue;
    std::unique_ptr<juce::dsp::Convolution> convolutions[vantorel::numFxSlots];

    // Wavetable bank: the wave indices must outlive the client that watches them.
    std::atomic<int> oscWaveIndex[3] {};
    std::unique_ptr<vantorel::WavetableBank::Client> wavetableClient;

    double currentSampleRate = 0.0;
    int preparedBlockSize = 0;

    // The state document's view of this processor, and the init patch captured at construction.
    std::unique_ptr<vantorel::StateDocumentParts> stateParts;
    juce::String initPatchXml;
    // A load asks the audio thread to bring the note pipeline to rest at its next block.
    std::atomic<bool> playbackResetRequested { false };
    void resetPlaybackState() noexcept;

    // A whole new sound reaches the audio thread in one step: its stores change while the gate
    // holds the audio thread silent, one load at a time.
    vantorel::LoadGate loadGate;
    std::mutex loadLock;
    void changeBetweenBlocks (const std::function<void()>& change);
    // While the gate is closed: the old sound's voices, effect tails and level glides end, so
    // the new sound starts from rest.
    void settleAfterLoad() noexcept;
    // Set while the gate is closed; the next block starts the level smoothers at their targets.
    bool smoothersStartAtTarget = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelProcessor)
};
