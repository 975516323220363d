/*
 * Turns host audio and MIDI into output, one chunk at a time. Notes pass through the note engine
 * into pipelineMidi, which feeds the modulation sources and then, after chords and scale, the
 * voices by way of synthMidi. The voices' sound is spread over the main buffer and the lane
 * buffers, which later stages pick up: the effect bus, the master filter and the direct lane.
 * Several stages keep their last result and compare a parameter generation to decide whether to
 * redo it. The steps share buffers, smoothers and flags, so their order in processChunk matters.
 */
#include "processor/VantorelProcessor.h"

#include "engine/core/ModDestinations.h"
#include "engine/effects/EqualPowerPan.h"
#include "engine/effects/OutputMeters.h"
#include "platform/DiagnosticLog.h"

// The audio callback. Each block runs the engine in a fixed order; a block longer than the
// prepared size is cut into chunks of at most that size so no buffer is ever overrun.

namespace
{
// About -160 dB relative to full scale.
constexpr float silenceThreshold = 1.0e-8f;


bool isQuiet (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return true;
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (buffer.getMagnitude (c, 0, n) >= silenceThreshold)
            return false;
    return true;
}

// Takes the smaller channel count and length, so buffers of different shapes can be mixed;
// destination channels beyond the common ones are left as they are.
void addInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    if (source.hasBeenCleared())
        return;
    const int channels = juce::jmin (destination.getNumChannels(), source.getNumChannels());
    const int n = juce::jmin (numSamples, destination.getNumSamples(), source.getNumSamples());
    for (int c = 0; c < channels; ++c)
        destination.addFrom (c, 0, source, c, 0, n, 1.0f);
}

// JUCE drops the cleared flag when a write pointer is taken, so a buffer untouched since its last
// clear is not zeroed again.
void clearIfNeeded (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! buffer.hasBeenCleared())
        buffer.clear();
}
} // namespace

void VantorelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return; // JUCE's VST3 wrapper sends empty blocks: nothing is consumed or advanced

    // Covers calls before preparation. The loop below also steps by this size, and with a step of
    // zero it would never end.
    if (preparedBlockSize <= 0)
    {
        buffer.clear();
        return;
    }

    if (numSamples <= preparedBlockSize)
    {
        processChunk (buffer, midi);
        return;
    }

    // With a prepared size of 512, a block of 1200 becomes chunks at 0, 512 and 1024, of 512, 512
    // and 176 samples.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        chunkMidi.clear();
        // The half-open range puts an event in a single chunk, with its position made relative to
        // that chunk: sample 600 becomes 88 in the chunk that starts at 512.
        for (const auto event : midi)
            if (event.samplePosition >= start && event.samplePosition < start + length)
                chunkMidi.addEvent (event.data, event.numBytes, event.samplePosition - start);

        processChunk (chunk, chunkMidi);
    }
}

void VantorelProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const juce::AudioProcessLoadMeasurer::ScopedTimer timer (loadMeasurer, buffer.getNumSamples());

    const auto gate = loadGate.beginBlock();
    if (gate == vantorel::LoadGate::Block::silent)
    {
        renderSilentChunk (buffer);
        return;
    }

    // Shares its samples with buffer, so whatever is written to main is already in the host's
    // first output bus.
    auto main = getBusBuffer (buffer, false, 0);
    const int n = main.getNumSamples();
    // Taken once, so the effects and the output mix work from the same routes throughout the
    // chunk.
    const auto& plan = routePlans.latchForBlock();

    beginChunk (midi, n);
    // Input and output share these channels, so the input must be saved before renderVoices clears
    // main.
    const int capturedChannels = captureExternalInput (main, n);
    runNoteEngine (midi, n);
    computeModulation (n);
    renderVoices (main, n);
    mixExternalInput (main, capturedChannels, n);
    runEffects (main, plan, n);
    mixToOutput (main, plan, n);
    masterChain.processOutputStage (main, n);

    // While a load waits, the old sound fades out; every bus follows the main output.
    const auto fade = gate == vantorel::LoadGate::Block::fading ? loadGate.nextFade (n, currentSampleRate)
                                                                : vantorel::LoadGate::Fade {};
    if (gate == vantorel::LoadGate::Block::fading)
        fade.apply (main, n);

    publishMeters (main, n);
    auditChunk (main, n);
    copyMainReturn (main, n);
    copyExtraOutputs (buffer, n);
    // Starts past the main channels, which have had their fade already and would otherwise get it
    // twice.
    if (gate == vantorel::LoadGate::Block::fading)
        fade.apply (buffer, n, main.getNumChannels());
    guardNonFiniteOutput (buffer, n);
    loadGate.endBlock();
}

// A block while a load changes the stores: silence, with the meters and the monitor kept going
// and nothing else read.
void VantorelProcessor::renderSilentChunk (juce::AudioBuffer<float>& buffer)
{
    monitor.markCallbackStart();
    // Clears the whole buffer, extra buses included; the meters then run on silence, so the source
    // meters fall while the load lasts.
    buffer.clear();
    auto main = getBusBuffer (buffer, false, 0);
    publishMeters (main, main.getNumSamples());
    auditChunk (main, main.getNumSamples(), false);
}

void VantorelProcessor::beginChunk (juce::MidiBuffer& midi, int numSamples)
{
    monitor.markCallbackStart();

    // The exchange takes the request and withdraws it in one step, so one request gives one reset,
    // made on the audio thread before this chunk's notes.
    if (playbackResetRequested.exchange (false))
        resetPlaybackState();

    // Offline renders may not wait for the builder thread: every table in use is built now.
    if (isNonRealtime())
        vantorel::WavetableBank::instance().buildAll (oscWaveIndex);

    editorMidi.removeNextBlockOfMessages (midi, numSamples);
}

// Tempo, voice mode, the pattern hand-off, MIDI input, pattern, arpeggiator.
void VantorelProcessor::runNoteEngine (juce::MidiBuffer& midi, int numSamples)
{
    updateTempo();

    // The voice mode reads parameters only, and with no voice live the synthesiser's update
    // would only store the same values again: both wait for a change.
    const auto generation = vantorel::readGeneration (&parameterChanges.generation());
    const int poolSize = synthesiser.getNumVoices();
    // The pool size counts as an input too, because readVoiceMode takes it. A voice that may be
    // sounding forces the update whether or not a parameter changed.
    if (! voiceModeKept || generation != voiceModeGeneration || poolSize != voiceModeVoices
        || synthesiser.mayHaveSoundingVoices())
    {
        const auto voiceMode = notePipeline.readVoiceMode (poolSize);
        synthesiser.updateVoiceMode (voiceMode.mono, voiceMode.legato, voiceMode.voiceCap, voiceMode.priority);
        voiceModeKept = true;
        voiceModeGeneration = generation;
        voiceModeVoices = poolSize;
    }
    notePipeline.takePendingPattern (sequenceStore);
    notePipeline.runNoteSteps (midi, pipelineMidi, numSamples);
    // A position of -1 tells readers that no pattern is playing.
    patternPlayTick.store (notePipeline.isPatternPlaying() ? notePipeline.getPatternPosition() : -1.0,
                           std::memory_order_relaxed);
    for (int lane = 0; lane < 4; ++lane)
        lanePlayTicks[lane].store (notePipeline.getLanePosition (lane), std::memory_order_relaxed);
}

void VantorelProcessor::renderVoices (juce::AudioBuffer<float>& main, int numSamples)
{
    synthMidi.clear();
    notePipeline.applyChordsAndScale (pipelineMidi, synthMidi);

    // The synthesiser adds to what is in the buffer, so it must start at zero; the external input
    // was saved earlier in the chunk.
    main.clear();
    // Relies on the numbering of the lanes: one numbered between these two is cleared as well, and
    // one outside the range has to be cleared elsewhere.
    for (int slot = vantorel::laneBusAInput; slot <= vantorel::laneDirectOutput; ++slot)
        clearIfNeeded (laneBuffers[slot]);

    // The engine uses these gains while it renders, so they are settled before renderNextBlock.
    updateSourceMix();
    // The voices' slot list reads slot parameters only.
    const vantorel::SettledKey noteFxKey { vantorel::readGeneration (&parameterChanges.generation()) };
    if (! noteFxInputs.unchanged (noteFxKey))
    {
        noteFxList = vantorel::buildNoteFxList (noteFxBinding);
        noteFxInputs.computed (noteFxKey, false);
    }

    synthesiser.renderNextBlock (main, synthMidi, 0, numSamples);

    editorSnapshot.publish (numSamples, isEditorOpen(), currentSampleRate);
    applyVoiceGain (main, numSamples);
}

// Runs after the voice gain and before the effects, so the input is not scaled by that gain but
// does pass through the slots and counts as sound when silence is judged.
void VantorelProcessor::mixExternalInput (juce::AudioBuffer<float>& main, int capturedChannels, int numSamples) noexcept
{
    for (int c = 0; c < juce::jmin (capturedChannels, main.getNumChannels()); ++c)
        main.addFrom (c, 0, externalCapture, c, 0, numSamples, 1.0f);
}

// The series slots, the effect bus and the master filter; skipped while the voices and the
// effects' tails are silent.
void VantorelProcessor::runEffects (juce::AudioBuffer<float>& main, const vantorel::RoutePlan& plan, int numSamples)
{
    const bool silent = voiceOutputIsSilent (main, numSamples);

    if (silenceTracker.shouldSkip (silent))
    {
        main.clear();
        effectRack.clearForSleep();
        // The returns are cleared as well, or the last samples of an old tail would stay in them
        // while the effects sleep.
        clearIfNeeded (laneBuffers[vantorel::laneBusAReturn]);
        clearIfNeeded (laneBuffers[vantorel::laneBusBReturn]);
        return;
    }

    runSeriesSlots (main, numSamples);

    FxSlotConfig rackConfig;
    readRackSlotConfig (rackConfig);
    const vantorel::RackBlock rackBlock { &plan, &laneBuffers[vantorel::laneBusAInput],
                                          &laneBuffers[vantorel::laneBusBInput], tempo.load (std::memory_order_relaxed),
                                          vantorel::oversamplingFactorFromValue (
                                              vantorel::paramOr (globals.oversampling, 0.0f)) };
    effectRack.processFxBus (main, numSamples, rackConfig, rackBlock);

    // This lane joins after the slots and the effect bus, so of these stages it gets the master
    // filter alone.
    addInto (main, laneBuffers[vantorel::laneMasterFilterInput], numSamples);
    masterFilter.processMasterFilter (main, numSamples);
    silenceTracker.trackSilence (silent, main, numSamples, effectRack.silenceSignals());
}

// The master filter reaches the output only through a route from "mflt" to "out"; the direct
// lane joins it, then the master level.
void VantorelProcessor::mixToOutput (juce::AudioBuffer<float>& main, const vantorel::RoutePlan& plan, int numSamples)
{
    if (! plan.hasRoute (vantorel::moduleMasterFilter, vantorel::moduleOut))
        main.clear();

    addInto (main, laneBuffers[vantorel::laneDirectOutput], numSamples);
    applyMasterLevel (main, numSamples);
}

void VantorelProcessor::auditChunk (const juce::AudioBuffer<float>& main, int numSamples, bool voicesMayPlay)
{
    // Counting voices takes the voice lock: only while the monitor can report, and not while a
    // load may hold it.
    const auto activeVoices = [this, voicesMayPlay] { return voicesMayPlay ? synthesiser.getNumActiveVoices() : 0; };
    clickAudit.auditClicks (main, numSamples, currentSampleRate, activeVoices, [this] { return clickAuditPatch(); });
    monitor.updateCallbackStatistics (numSamples, currentSampleRate, vantorel::diag::isLogging() ? activeVoices() : 0);
}

void VantorelProcessor::copyExtraOutputs (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const juce::AudioBuffer<float>* const auxiliary[3] { &effectRack.dryOut(), &effectRack.laneAOut(),
                                                        &effectRack.laneBOut() };
    vantorel::copyExtraOutputBuses (*this, buffer, numSamples, auxiliary);
}

// The main output was made finite by the limiter; the extra buses come straight from the
// effects. After a replaced block the effects' tails and the master filter start again, since an
// infinity or NaN held in a feedback line would otherwise silence them for good; it is logged
// once per processor.
void VantorelProcessor::guardNonFiniteOutput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const int mainChannels = getBusBuffer (buffer, false, 0).getNumChannels();
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    // A bad channel is cleared whole while its neighbours keep their sound. The counter below
    // rises by one per chunk, however many channels were replaced.
    bool extraReplaced = false;
    for (int ch = mainChannels; ch < buffer.getNumChannels(); ++ch)
        if (! vantorel::allFinite (buffer.getReadPointer (ch), n))
        {
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);
            extraReplaced = true;
        }
    if (extraReplaced)
        extraOutputReplacements.fetch_add (1, std::memory_order_relaxed);

    // A running count set against the last one dealt with, so a chunk with no new replacement
    // leaves the effects alone.
    const auto replaced = getReplacedNonFiniteBlocks();
    if (replaced == handledNonFiniteBlocks)
        return;
    handledNonFiniteBlocks = replaced;

    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
        resetEffectState (slot, lastRackType[slot]);
    masterFilter.prepare (currentSampleRate);

    // The flag is set only while logging is on, so a replacement that happens with the log off
    // does not use up the one report.
    if (! nonFiniteLogged && vantorel::diag::isLogging())
    {
        nonFiniteLogged = true;
        vantorel::DiagnosticReport report;
        report.kind = vantorel::DiagnosticReport::Kind::nonFinite;
        report.nonFinite = { replaced, numSamples, currentSampleRate };
        diagnosticReports.push (report);
    }
}

int VantorelProcessor::captureExternalInput (juce::AudioBuffer<float>& main, int numSamples)
{
    // Channels that get no input below must read as silence, not as the previous chunk.
    if (! externalCapture.hasBeenCleared())
        externalCapture.clear();

    auto* inputBus = getBus (true, 0);
    // A missing or disabled input bus gives zero channels, so whatever main holds is then not
    // taken for input.
    const int inputChannels = inputBus != nullptr && inputBus->isEnabled() ? inputBus->getNumberOfChannels() : 0;
    const int channels = juce::jmin (main.getNumChannels(), inputChannels, externalCapture.getNumChannels());
    const int n = juce::jmin (numSamples, externalCapture.getNumSamples());

    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        if (main.hasBeenCleared())
        {
            externalCapture.clear (c, 0, n);
            continue;
        }
        externalCapture.copyFrom (c, 0, main, c, 0, n);
        const float* x = externalCapture.getReadPointer (c);
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];
    }

    // Twice the RMS over all captured channels, held at 1: an RMS of 0.25 reads 0.5, and from 0.5
    // upward the level is full. The jmax keeps an empty chunk from dividing by zero.
    const float level = channels > 0 ? (float) juce::jlimit (0.0, 1.0, 2.0 * std::sqrt (sum / (channels * juce::jmax (n, 1))))
                                     : 0.0f;
    externalInputLevel.exchange (level);
    return channels;
}

void VantorelProcessor::updateTempo()
{
    notePipeline.updateTempo (getPlayHead(), wrapperType == wrapperType_Standalone);
    tempo.store (notePipeline.getBpm(), std::memory_order_relaxed);
}

void VantorelProcessor::updateSourceMix() noexcept
{
    using namespace vantorel;

    // The gains read the mix parameters and the pan routes' offsets; an idle block keeps them.
    const SettledKey key { readGeneration (&parameterChanges.generation()), modRouter.getCompileCount() };
    if (sourceMixInputs.unchanged (key))
        return;
    // A routed pan can move while no parameter changes, so computed is told about routes and not
    // just given the key.
    bool routed = false;
    for (const int d : destSourcePans)
        routed = routed || modRouter.isRouted (d);
    for (const int d : destFilterOutputPans)
        routed = routed || modRouter.isRouted (d);
    sourceMixInputs.computed (key, routed);

    // One solo changes the rule for all sources: solo then decides and mute is ignored, so a
    // source that is both soloed and muted is heard.
    bool anySolo = false;
    for (const auto& source : globals.sourceMix)
        anySolo = anySolo || paramOr (source.solo, 0.0f) > 0.5f;

    for (int i = 0; i < numSignalSources; ++i)
    {
        const auto& source = globals.sourceMix[i];
        const bool audible = anySolo ? paramOr (source.solo, 0.0f) > 0.5f : paramOr (source.mute, 0.0f) <= 0.5f;
        float gain = audible ? juce::jlimit (0.0f, 1.0f, paramOr (source.trim, 1.0f)) : 0.0f;
        if (paramOr (source.invert, 0.0f) > 0.5f)
            gain = -gain;

        // The offset is added before the limit, so modulation cannot push the pan past an edge. A
        // result of 0.75 becomes 0.5 on the -1..1 scale handed to equalPowerPan.
        const float x = juce::jlimit (0.0f, 1.0f, paramOr (source.pan, 0.5f)
                                                      + modulationOffset (destSourcePans[i]));
        const auto [left, right] = vantorel::equalPowerPan ((x - 0.5f) * 2.0f);
        // The array holds the left gains of all sources, then their right gains, then three left
        // and three right filter gains. With N sources, filter j has its left gain at 2N + j and
        // its right at 2N + 3 + j; code that reads the array has to use the same layout.
        sourceMixGains[i] = left * gain;
        sourceMixGains[numSignalSources + i] = right * gain;
    }

    for (int j = 0; j < 3; ++j)
    {
        const auto& output = globals.filterOutputs[j];
        float gain = juce::jlimit (0.0f, 1.0f, paramOr (output.out, 1.0f));
        if (paramOr (output.invert, 0.0f) > 0.5f)
            gain = -gain;

        const float x = juce::jlimit (0.0f, 1.0f, paramOr (output.pan, 0.5f)
                                                      + modulationOffset (destFilterOutputPans[j]));
        const auto [left, right] = vantorel::equalPowerPan ((x - 0.5f) * 2.0f);
        sourceMixGains[2 * numSignalSources + j] = left * gain;
        sourceMixGains[2 * numSignalSources + 3 + j] = right * gain;
    }
}

void VantorelProcessor::applyVoiceGain (juce::AudioBuffer<float>& main, int numSamples)
{
    // The range 0..1 spans 0 to 24 dB: 0 gives a factor of 1, 0.5 gives 12 dB or about 3.98, and 1
    // gives about 15.8.
    const float target = voiceGainTarget ([] (float v) { return std::pow (10.0f, 0.05f * 24.0f * v); },
                                             juce::jlimit (0.0f, 1.0f, vantorel::paramOr (globals.voiceGain, 0.0f)));
    voiceGainSmoother.setTargetValue (target);
    if (smoothersStartAtTarget)
        voiceGainSmoother.setCurrentAndTargetValue (target);
    const float start = voiceGainSmoother.getCurrentValue();
    const float end = voiceGainSmoother.skip (numSamples);
    if (start == 1.0f && end == 1.0f)
        return;

    // Main and the four lanes get the same ramp, so the balance between them holds while the gain
    // moves.
    auto ramp = [&] (juce::AudioBuffer<float>& buffer, int n)
    {
        n = juce::jmin (n, buffer.getNumSamples());
        if (n > 0 && ! buffer.hasBeenCleared())
            buffer.applyGainRamp (0, n, start, end);
    };
    ramp (main, numSamples);
    ramp (laneBuffers[vantorel::laneMasterFilterInput], numSamples);
    ramp (laneBuffers[vantorel::laneDirectOutput], numSamples);
    ramp (laneBuffers[vantorel::laneBusAInput], numSamples);
    ramp (laneBuffers[vantorel::laneBusBInput], numSamples);
}

bool VantorelProcessor::voiceOutputIsSilent (const juce::AudioBuffer<float>& main, int numSamples) const noexcept
{
    // The direct lane is not asked, since it bypasses the effects and mixToOutput adds it even
    // when they are skipped.
    return isQuiet (main, numSamples) && isQuiet (laneBuffers[vantorel::laneMasterFilterInput], numSamples)
        && isQuiet (laneBuffers[vantorel::laneBusAInput], numSamples)
        && isQuiet (laneBuffers[vantorel::laneBusBInput], numSamples);
}

void VantorelProcessor::computeModulation (int numSamples) noexcept
{
    // The slots' types and note switches are parameters only: kept while none moved.
    const vantorel::SettledKey slotKey { vantorel::readGeneration (&parameterChanges.generation()) };
    if (! perNoteSlotInputs.unchanged (slotKey))
    {
        FxSlotConfig config;
        readFxSlotConfig (config);
        std::array<int, vantorel::numFxSlots> types {};
        std::array<bool, vantorel::numFxSlots> switches {};
        for (std::size_t s = 0; s < types.size(); ++s)
        {
            types[s] = config.type[s];
            switches[s] = config.perNote[s] != 0;
        }
        // The mask goes into compileModRoutes below, so it must be current before the routes are
        // compiled.
        perNoteSlots = vantorel::perNoteSlotMask (types, switches);
        perNoteSlotInputs.computed (slotKey, false);
    }

    vantorel::ModulationSourceInputs inputs;
    notePipeline.fillSourceInputs (inputs);
    inputs.externalLevel = externalInputLevel.load (std::memory_order_relaxed);
    inputs.parameterGeneration = &parameterChanges.generation();
    inputs.router = &modRouter;

    // The order follows from what each step needs: the routes take the per-voice LFOs, the used
    // sources are read from the compiled routes, and the modulation is computed from those
    // sources. At this point pipelineMidi has the notes before chords and scale, which
    // renderVoices applies later.
    const auto perVoiceLfos = modSources.prepareLfos (inputs);
    modRouter.compileModRoutes (perNoteSlots, perVoiceLfos);
    const auto& sources = modSources.computeSources (pipelineMidi, numSamples, inputs,
                                                     vantorel::GlobalModulationSources::usedSources (modRouter));
    modRouter.computeModulation (sources, numSamples);
}

void VantorelProcessor::applyMasterLevel (juce::AudioBuffer<float>& main, int numSamples)
{
    // Modulation is added and limited first and the sum is then squared, so the fallback of 0.8
    // becomes a gain of 0.64 and 0.5 becomes 0.25.
    const float v = juce::jlimit (0.0f, 1.0f, vantorel::paramOr (globals.level, 0.8f)
                                                  + modulationOffset (vantorel::destLevel));
    masterLevelSmoother.setTargetValue (v * v);
    // A loaded sound starts at its own level, not on a glide from the old one.
    if (smoothersStartAtTarget)
        masterLevelSmoother.setCurrentAndTargetValue (v * v);
    // Cleared here because this is the last smoother in the chunk to read it; clearing it before
    // applyVoiceGain would make the voice gain glide from the old sound.
    smoothersStartAtTarget = false;
    const float start = masterLevelSmoother.getCurrentValue();
    const float end = masterLevelSmoother.skip (numSamples);
    if (! main.hasBeenCleared())
        main.applyGainRamp (0, juce::jmin (numSamples, main.getNumSamples()), start, end);
}

void VantorelProcessor::raiseOutputPeak (int channel, float peak) noexcept
{
    if (channel < 0 || channel >= 2)
        return;
    // Raise the held peak without losing one the editor has not read yet.
    float held = outputPeaks[channel].load (std::memory_order_relaxed);
    // A failed exchange reloads held, so the test is repeated against the present value: if held
    // drops from 0.4 to 0 while 0.6 is being stored, the next try still stores 0.6. A peak at or
    // below the held one changes nothing.
    while (peak > held && ! outputPeaks[channel].compare_exchange_weak (held, peak))
    {
    }
}

void VantorelProcessor::publishMeters (const juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    double sum = 0.0;
    if (main.getNumChannels() > 0 && ! main.hasBeenCleared())
    {
        const float* x = main.getReadPointer (0);
        for (int i = 0; i < numSamples; ++i)
            sum += (double) x[i] * x[i];
    }
    // Channel 0 alone feeds this level, scaled so that an RMS of 0.4 shows as full.
    const float rms = (float) std::sqrt (sum / juce::jmax (1, numSamples));
    outputLevel.exchange (juce::jlimit (0.0f, 1.0f, rms * 2.5f));

    for (int channel = 0; channel < 2; ++channel)
    {
        // A mono output feeds both peaks from channel 0; with no channels the index is -1 and the
        // peak is 0.
        const int source = juce::jmin (channel, main.getNumChannels() - 1);
        raiseOutputPeak (channel, source >= 0 && ! main.hasBeenCleared() ? main.getMagnitude (source, 0, numSamples)
                                                                         : 0.0f);
    }

    previousTempo.store (tempo.load (std::memory_order_relaxed), std::memory_order_relaxed);

    for (int k = 0; k < vantorel::numSignalSources; ++k)
    {
        const float p = juce::jlimit (0.0f, 1.0f, sourcePeakSums[k].exchange (0.0f));
        const float current = sourceMeters[k].load (std::memory_order_relaxed);
        // A higher peak shows at once; otherwise the meter falls by 12 percent per chunk, from 1.0
        // to 0.88 to about 0.77.
        sourceMeters[k].exchange (p > current ? p : current * 0.88f);
    }
}

void VantorelProcessor::copyMainReturn (const juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    // Written after the chunk has been rendered, so a reader of this lane during rendering gets
    // earlier output.
    auto& mainReturn = laneBuffers[vantorel::laneMainReturn];
    const int n = juce::jmin (numSamples, mainReturn.getNumSamples());
    if (main.getNumChannels() == 0 || n <= 0)
        return;

    if (main.hasBeenCleared())
    {
        clearIfNeeded (mainReturn);
        return;
    }

    // The jmin repeats main's last channel, so a mono output fills a stereo return.
    for (int c = 0; c < mainReturn.getNumChannels(); ++c)
        mainReturn.copyFrom (c, 0, main, juce::jmin (c, main.getNumChannels() - 1), 0, n);
}

vantorel::ClickAuditPatch VantorelProcessor::clickAuditPatch() const noexcept
{
    using vantorel::paramOr;
    // A snapshot of the settings for the click audit; the four filter values come from the first
    // of the three filters.
    vantorel::ClickAuditPatch patch;
    patch.unisonVoices = paramOr (globals.unisonVoices, 0.0f);
    patch.unisonDetune = paramOr (engine.unisonDetune, 0.18f);
    patch.unisonWidth = paramOr (engine.unisonWidth, 0.5f);
    patch.mono = paramOr (globals.voiceMono, 0.0f) > 0.5f;
    patch.legato = paramOr (globals.voiceLegato, 0.0f) > 0.5f;
    patch.retrigger = paramOr (engine.voiceRetrigger, 1.0f) > 0.5f;
    patch.filterAttack = paramOr (engine.filters[0].attack, 0.02f);
    patch.filterDecay = paramOr (engine.filters[0].decay, 0.3f);
    patch.filterSustain = paramOr (engine.filters[0].sustain, 0.5f);
    patch.filterRelease = paramOr (engine.filters[0].release, 0.3f);
    return patch;
}
