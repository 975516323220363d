/*
 * Builds the plug-in's processor, connects its parts and handles state, patches and editor
 * queries. The constructor binds the parameters, then hands pointers and callbacks to the effect
 * rack, voices and note pipeline, and last assembles the state parts. Saving and loading go
 * through those parts, which call back into the processor for what it owns. Among the callbacks is
 * changeBetweenBlocks, which runs a change behind a closed gate and clears what the old sound left
 * before reopening. The linked objects hold pointers into this one, so order matters both in
 * construction and in teardown.
 */
#include "processor/VantorelProcessor.h"

#include "engine/core/ModDestinations.h"
#include "engine/voice/VantorelSound.h"
#include "engine/voice/VantorelVoice.h"
#include "platform/DiagnosticLog.h"
#include "platform/TimerSlack.h"
#include "processor/ParameterLayout.h"
#include "processor/SettingsStore.h"

juce::AudioProcessor::BusesProperties VantorelProcessor::makeBusesProperties()
{
    // Only the main output starts enabled; the host has to switch on the external input and the
    // extra outputs.
    const auto stereo = juce::AudioChannelSet::stereo();
    return juce::AudioProcessor::BusesProperties()
        .withInput ("External Input", stereo, false)
        .withOutput ("Output", stereo, true)
        .withOutput ("Dry", stereo, false)
        .withOutput ("Bus A", stereo, false)
        .withOutput ("Bus B", stereo, false);
}

VantorelProcessor::VantorelProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      parameters (*this, nullptr, "PARAMS", vantorel::createParameterLayout())
{
    // Pages of the voices' block pools are first written beside the rest of the construction;
    // prepareToPlay waits for it, so the audio thread never takes a page's first touch.
    voicePools.touchInBackground();

    // A thread that cannot start degrades to building on demand; nothing here throws.
    wavetableClient = vantorel::WavetableBank::instance().attachClient (oscWaveIndex);

    try
    {
        // JUCE's loader thread polls every 10 ms whether or not a response is being built; it
        // inherits this slack, so its idle wakes can share other timers' interrupts.
        const vantorel::platform::ScopedTimerSlack slack (std::chrono::milliseconds (10));
        convolutionQueue = std::make_unique<juce::dsp::ConvolutionMessageQueue>();
    }
    catch (...)
    {
        // A null queue is the sign for the code below to create no convolutions, and the
        // constructor carries on without them.
        convolutionQueue.reset();
    }

    // Comes before the messages below, including those about the threads that may have failed to
    // start.
    vantorel::diag::initialise();
    vantorel::diag::log ("VantorelProcessor: constructed, capacity " + juce::String (numVoices) + " voices");
    diagnosticReports.startWriterIfLogging();

    if (wavetableClient == nullptr || ! wavetableClient->hasBuilderThread())
        vantorel::diag::log ("VantorelProcessor: no wavetable builder thread, tables are built on demand");

    // Each convolution keeps using the shared queue by reference, so the queue must exist first
    // and be destroyed last.
    if (convolutionQueue != nullptr)
        for (auto& convolution : convolutions)
            convolution = std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { 256 },
                                                                    *convolutionQueue);
    else
        vantorel::diag::log ("VantorelProcessor: no convolution loader thread, convolution slots pass through");

    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
        builtConvolutionSize[slot] = builtConvolutionTone[slot] = -1.0f;

    modMatrix.setPolaritySwitches (vantorel::PolaritySwitches::bind (parameters));
    modMatrix.onHostNotification = [this]
    { updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true)); };
    // A stored pattern moves the matrix revision, then the state revision; with notify the host
    // marks its project as changed.
    sequenceStore.onStored = [this] (bool notify, int noteCount)
    {
        modMatrix.bumpMatrixRevision();
        modMatrix.bumpStateRevision();
        if (notify)
            updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
        auto data = std::make_unique<juce::DynamicObject>();
        data->setProperty ("type", "sequencer");
        data->setProperty ("notes", noteCount);
        // The unique_ptr owns the object while its properties are set; release() then hands it to
        // the reference-counting var.
        vantorel::diag::logEvent ("structured-state", juce::var (data.release()));
    };
    modRouter.setGlobalShapeParameters (vantorel::GlobalShapeParameters::bind (parameters));

    bindVoiceParameters();
    bindGlobalParameters();
    bindModulatorParameters();
    resetModulationCells();
    reserveAudioThreadStorage();

    // The resources must be complete before effectRack.bind receives them.
    vantorel::RackResources resources;
    resources.lines = fxDelayLines;
    resources.blockEffects = blockEffects;
    resources.reverbs = slotReverbs;
    // These are plain pointers without ownership, and they are null when there is no loader queue.
    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
        resources.convolutions[slot] = convolutions[slot].get();
    // The lambda captures nothing and finds the processor through its context argument, so
    // requestContext must be this object.
    resources.requestConvolution = [] (void* context, int slot, float size, float damp) noexcept
    { static_cast<VantorelProcessor*> (context)->requestConvolutionResponse (slot, size, damp); };
    resources.requestContext = this;
    effectRack.bind (&globals, &rack, modMatrix.modulationOffsets(), &modRouter.getModulationBuffers(), resources);
    masterFilter.bind (&globals, modMatrix.modulationOffsets(), &modRouter.getModulationBuffers());
    masterChain.bind (&globals, modMatrix.modulationOffsets(), &externalInputLevel);

    engine.routePlans = routePlans.getPlans();
    engine.activeRoutePlan = routePlans.getLatchedIndex();
    engine.valueCache = &valueCache;
    engine.pathCounts = &voicePathCounts;
    engine.largeVoicePool = voicePools.largeMemory();
    engine.largeVoicePoolFlags = voicePools.largeFlags();
    engine.smallVoicePool = voicePools.smallMemory();
    engine.smallVoicePoolFlags = voicePools.smallFlags();

    voiceInputs.modulation = &modRouter.getVoiceInputs();
    voiceInputs.voiceLfos = modSources.getVoiceLfoSettings();

    // Channel 0 addresses all channels, and true lets the notes play their release.
    notePipeline.onAllNotesOff = [this] { synthesiser.allNotesOff (0, true); };
    // Asks for a later callback on the message thread instead of handling the request on the spot.
    notePipeline.onLearnRequested = [this] { triggerAsyncUpdate(); };
    notePipeline.setModulationOffsets (modMatrix.modulationOffsets());
    notePipeline.setVelocityCurveParameter (engine.velocityCurve);
    notePipeline.setChangeSources (&parameterChanges.generation(), &modRouter);

    synthesiser.addSound (new vantorel::VantorelSound());
    synthesiser.addVoicePool (numVoices, &engine, &voiceInputs);

    // The cap may be lower than the number of voices in the pool, but never above 128.
    synthesiser.setVoiceCap (juce::jmin (numVoices, 128));

    // The default signal graph from the routing parameters, kept in the state and compiled.
    signalGraph.buildFromLegacyParams (parameters);
    // The null undo manager means that storing the graph adds no undo step.
    parameters.state.setProperty (vantorel::patchGraphId, signalGraph.toString(), nullptr);
    routePlans.commitGraph (signalGraph);

    // The entries are matched by position, so their order has to follow the declaration of
    // StateDocumentParts.
    stateParts.reset (new vantorel::StateDocumentParts {
        parameters, modMatrix, curveShapes, sequenceStore,
        [this] (int macro) { return getMacroName (macro); },
        [this] (int macro, const juce::String& name) { setMacroName (macro, name); },
        [this] (int oscillator) { return getOscWaveIndex (oscillator); },
        [this] (int oscillator, int index)
        {
            // exchange stores the new index and returns the old one in a single atomic step, so
            // the comparison cannot miss a change made in between. The table is requested even
            // when the index is the same.
            const bool changed = oscWaveIndex[oscillator].exchange (index) != index;
            vantorel::WavetableBank::instance().request (index);
            return changed;
        },
        [this] (const vantorel::Graph& graph) { commitGraph (graph); },
        [this] { playbackResetRequested.store (true); },
        [this] (const std::function<void()>& change) { changeBetweenBlocks (change); },
        [] (int waveIndex) { vantorel::WavetableBank::instance().getOrBuild (waveIndex); } });

    // Taken last, when the bindings, the graph and stateParts are in place, because
    // capturePatchXml reads through stateParts. loadInitPatch applies this text again.
    initPatchXml = capturePatchXml();

    if (! bindingFailures.isEmpty())
        vantorel::diag::log ("VantorelProcessor: PARAMETER TABLE ERRORS - " + bindingFailures.joinIntoString (", "));
}

VantorelProcessor::~VantorelProcessor()
{
    // The listeners go first, so no parameter change can call into an object that is being taken
    // apart. The identifiers and counts must match the places where the listeners were added.
    for (int n = 1; n <= 3; ++n)
        parameters.removeParameterListener ("osc" + juce::String (n) + "-wave", this);
    for (int n = 1; n <= 6; ++n)
        parameters.removeParameterListener ("lfo" + juce::String (n) + "-unipolar", this);
    for (int n = 1; n <= 4; ++n)
        parameters.removeParameterListener ("track" + juce::String (n) + "-unipolar", this);
    for (int n = 1; n <= 8; ++n)
        parameters.removeParameterListener ("macro" + juce::String (n) + "-bipolar", this);
    for (int n = 1; n <= 4; ++n)
        parameters.removeParameterListener ("lane" + juce::String (n) + "-bipolar", this);

    // An update that was triggered but not yet delivered would otherwise arrive after the object
    // is gone.
    cancelPendingUpdate();

    // The convolutions refer to the queue, so they are destroyed before it.
    for (auto& convolution : convolutions)
        convolution.reset();
    convolutionQueue.reset();
    // The client was attached with oscWaveIndex, so it is released while that array still exists.
    wavetableClient.reset();
}

juce::AudioProcessorEditor* VantorelProcessor::createEditor()
{
    if (! vantorel::isRunningStandalone())
    {
        // The first editor acquires the shared settings; later ones reload them, so changes stored
        // in the meantime are picked up. The standalone application skips this.
        if (pluginSettings == nullptr)
            pluginSettings = vantorel::acquirePluginSettings();
        else
            vantorel::reloadSettings (*pluginSettings);
    }

    // Read once, so the null test and the call use the same pointer. Without a factory there is no
    // editor.
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

void VantorelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    vantorel::writeStateInformation (*stateParts, destData);
}

void VantorelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    vantorel::readStateInformation (*stateParts, data, sizeInBytes);
}

juce::String VantorelProcessor::capturePatchXml() const
{
    return vantorel::capturePatchXml (*stateParts);
}

bool VantorelProcessor::applyPatchXml (const juce::String& xml)
{
    return vantorel::applyPatchXml (*stateParts, xml);
}

bool VantorelProcessor::loadInitPatch()
{
    if (initPatchXml.isEmpty())
    {
        vantorel::diag::log ("loadInitPatch: there is no init patch to go back to");
        return false;
    }
    return applyPatchXml (initPatchXml);
}

// After a load the note pipeline starts from rest, and the arpeggio's random order repeats.
void VantorelProcessor::resetPlaybackState() noexcept
{
    notePipeline.reset();
    modSources.reset();
    noteRandom.setSeed (0x5eed);
    synthesiser.allNotesOff (0, true);
}

void VantorelProcessor::stopPlaybackForRender() noexcept
{
    // Withdraws a pending request first, as the reset it asks for is done right here.
    playbackResetRequested.store (false);
    resetPlaybackState();
    // resetPlaybackState lets notes ring out through their release; this second call cuts them off
    // at once.
    synthesiser.allNotesOff (0, false);
}

void VantorelProcessor::changeBetweenBlocks (const std::function<void()>& change)
{
    // Held for the whole change, so a second load waits until the gate is open again.
    const std::lock_guard<std::mutex> oneLoadAtATime (loadLock);
    // Passes the length of one block in seconds, for example 512 / 48000, about 0.0107. Before the
    // first prepare there is no sample rate to divide by, and 0 is passed.
    loadGate.close (currentSampleRate > 0.0 ? preparedBlockSize / currentSampleRate : 0.0);
    change();
    // Must run after the change, because it reads the new effect types, and before the gate opens.
    settleAfterLoad();
    loadGate.open();
}

void VantorelProcessor::settleAfterLoad() noexcept
{
    // The fade has silenced them; their release would play the old notes through the new sound.
    synthesiser.allNotesOff (0, false);

    // The effect tails of the old types, and a clean start for the new ones; the audio thread
    // then finds no type change left to reset.
    FxSlotConfig config;
    readRackSlotConfig (config);
    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
    {
        // Both types are reset: the old one to drop its tail, the new one because it may still
        // hold sound from earlier use. lastRackType is updated only afterwards, since the first
        // reset needs the old value.
        resetEffectState (slot, lastRackType[slot]);
        resetEffectState (slot, config.type[slot]);
        lastRackType[slot] = config.type[slot];
    }
    effectRack.clearForSleep();
    masterFilter.prepare (currentSampleRate);
    // Falls back to 44100 Hz when a state is loaded before the host has given a sample rate.
    silenceTracker.prepare (currentSampleRate > 0.0 ? currentSampleRate : 44100.0);
    for (auto& lane : laneBuffers)
        lane.clear();
    smoothersStartAtTarget = true;
}

bool VantorelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    // A disabled main output equals neither set, so it is refused, while the main input below may
    // be disabled.
    if (mainOut != juce::AudioChannelSet::stereo() && mainOut != juce::AudioChannelSet::mono())
        return false;

    const auto mainIn = layouts.getMainInputChannelSet();
    if (! mainIn.isDisabled() && mainIn != juce::AudioChannelSet::stereo() && mainIn != juce::AudioChannelSet::mono())
        return false;

    // Starts at 1 because bus 0 is the main output checked above. The others must be stereo or
    // off.
    for (int bus = 1; bus < layouts.outputBuses.size(); ++bus)
    {
        const auto& set = layouts.outputBuses.getReference (bus);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

int VantorelProcessor::getOscWaveIndex (int oscillator) const noexcept
{
    // An index outside 0..2 gives 0. Relaxed order is enough, as the value stands alone and guards
    // no other data.
    return oscillator >= 0 && oscillator < 3 ? oscWaveIndex[oscillator].load (std::memory_order_relaxed) : 0;
}

float VantorelProcessor::getSourceMeter (int source) const noexcept
{
    return source >= 0 && source < vantorel::numSignalSources ? sourceMeters[source].load (std::memory_order_relaxed)
                                                               : 0.0f;
}

float VantorelProcessor::getFxParam (int slot, int type, int index) const noexcept
{
    if (slot < 0 || slot >= vantorel::numFxSlots || type <= 0 || type >= vantorel::numFxTypes || index < 0
        || index >= vantorel::fxParamCount (type))
        return 0.0f;

    // Element 0 of a slot's row is the cell that isFxSlotOn reads, so effect parameters start at
    // 1. With a type offset of 10, index 2 is element 13.
    return vantorel::paramOr (rack.slots[slot][1 + vantorel::fxParamOffset (type) + index], 0.0f);
}

float VantorelProcessor::getFxParamModulated (int slot, int type, int index) const noexcept
{
    // The range check is repeated here because the destination is computed from these numbers
    // before getFxParam can reject them.
    if (slot < 0 || slot >= vantorel::numFxSlots || type <= 0 || type >= vantorel::numFxTypes || index < 0
        || index >= vantorel::fxParamCount (type))
        return 0.0f;

    // Destinations do not count the row's element 0, so the extra 1 used in getFxParam is absent.
    const int destination = vantorel::fxDestinationIndex (slot, vantorel::fxParamOffset (type) + index);
    const float offset = modulationOffset (destination);
    // The limit applies to the sum, so 0.9 with an offset of 0.3 gives 1.
    return juce::jlimit (0.0f, 1.0f, getFxParam (slot, type, index) + offset);
}

bool VantorelProcessor::isFxSlotOn (int slot) const noexcept
{
    // A slot whose cell is not bound counts as off, and so does a value of exactly 0.5.
    return slot >= 0 && slot < vantorel::numFxSlots && rack.slots[slot][0] != nullptr
        && rack.slots[slot][0]->load (std::memory_order_relaxed) > 0.5f;
}

void VantorelProcessor::commitGraph (const vantorel::Graph& graph)
{
    // The copy is stored first and the plans are compiled from it, so signalGraph is the graph
    // last handed to routePlans.
    signalGraph = graph;
    routePlans.commitGraph (signalGraph);
}
