/*
 * Builds a report in two parts: which parameters and controls lack a counterpart, and how far each
 * parameter moves the sound of a short test note. writeReport compares the names on the message
 * thread, then gives a private processor to a worker thread, which measures, formats and writes
 * the file. The worker then posts its serial number back, so that the registry deletes it on the
 * message thread. The registry's list has no lock and relies on being used on that thread alone;
 * only liveWorkerThreads is shared between threads.
 */
#include "ui/settings/SelfAudit.h"

#include "processor/VantorelProcessor.h"
#include "ui/panel/PanelAudit.h"
#include "ui/settings/ReportFiles.h"
#include "ui/toolkit/ParameterControl.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace vantorel::audit
{
namespace
{
// Together these give 6 x 512 = 3072 samples, or 64 ms of sound per render.
constexpr double auditSampleRate = 48000.0;
constexpr int auditBlockSize = 512;
constexpr int auditBlocks = 6;
constexpr float floorDb = -144.0f;
// The two markers travel in the parameterId field of a DeltaEntry, in place of a real parameter's
// ID.
constexpr const char* silentMarker = "<silent render>";
constexpr const char* unreproducibleMarker = "<context not reproducible>";
constexpr const char* crlf = "\r\n";

// Counts threads currently inside run(), independently of the registry, so it still holds when the
// registry has been destroyed.
std::atomic<int> liveWorkerThreads { 0 };

juce::String oneDecimal (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f", (double) value);
    return text;
}

// A null parameter is skipped, so an ID that the processor does not know has no effect.
void setNotifying (juce::AudioProcessorParameter* parameter, float value)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (value);
}

// One running measurement. The worker renders; the message thread made its private processor
// and deletes it, after joining the thread.
class AuditWorker : public juce::Thread
{
public:
    AuditWorker (int serialNumber, std::unique_ptr<VantorelProcessor> privateProcessor, PendingReport report,
                 AuditOptions runOptions)
        : juce::Thread ("self-audit"), serial (serialNumber), processor (std::move (privateProcessor)),
          pending (std::move (report)), options (std::move (runOptions))
    {
    }

    // The join has to happen here, before the members are destroyed, because run() uses the
    // processor, the report and the options. The -1 waits without a time limit.
    ~AuditWorker() override
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    void run() override;

    const int serial;

private:
    std::unique_ptr<VantorelProcessor> processor;
    const PendingReport pending;
    const AuditOptions options;
};

// Every worker of the process. The framework deletes it on the message thread when it shuts
// down (before a plug-in module is unloaded); it stops and joins whatever still runs.
class AuditWorkers : public juce::DeletedAtShutdown
{
public:
    ~AuditWorkers() override
    {
        // All workers are told to stop before the first join, so they wind down side by side
        // rather than one after another.
        for (auto& worker : workers)
            worker->signalThreadShouldExit();
        workers.clear(); // each destructor joins its thread
        clearSingletonInstance();
    }

    void start (std::unique_ptr<VantorelProcessor> processor, PendingReport report, AuditOptions options)
    {
        // The worker is in the list before its thread starts, so its hand-back always has an entry
        // to find. Holding it by pointer keeps the thread object in place when the vector grows.
        workers.push_back (std::make_unique<AuditWorker> (++lastSerial, std::move (processor), std::move (report),
                                                          std::move (options)));
        workers.back()->startThread();
    }

    // A finished worker's hand-back, on the message thread.
    void reap (int serial)
    {
        workers.erase (std::remove_if (workers.begin(), workers.end(),
                                       [serial] (const auto& w) { return w->serial == serial; }),
                       workers.end());
    }

    int running() const noexcept { return (int) workers.size(); }

    JUCE_DECLARE_SINGLETON (AuditWorkers, false)

private:
    std::vector<std::unique_ptr<AuditWorker>> workers;
    int lastSerial = 0;
};

JUCE_IMPLEMENT_SINGLETON (AuditWorkers)

void AuditWorker::run()
{
    ++liveWorkerThreads;
    // Lowers the count on each way out of run(), including the early return.
    const struct Leaving { ~Leaving() { --liveWorkerThreads; } } leaving;

    // A stopped measurement returns only the entries it had so far. They are dropped below, so a
    // partial result never replaces the report.
    auto entries = measureAudioDelta (*processor, options, [this] { return threadShouldExit(); });
    if (threadShouldExit())
        return;

    replaceReportText (pending.reportFile, pending.reachabilityText + formatAudioDelta (entries));

    // The callback captures the number and not this, because the worker may already be deleted
    // when the message is handled. It also avoids creating a new registry if shutdown has removed
    // the old one.
    const int finished = serial;
    juce::MessageManager::callAsync (
        [finished]
        {
            if (auto* registry = AuditWorkers::getInstanceWithoutCreating())
                registry->reap (finished);
        });
}
} // namespace

// The values are normalised, 0 to 1, because applyContext passes them to setValueNotifyingHost.
// "default" adds nothing to the base state that applyContext sets up.
const std::vector<RenderContext>& auditContexts()
{
    static const std::vector<RenderContext> contexts {
        { "default", {} },
        { "unison 4", { { "osc1-unison", 0.4375f } } },
        { "pre-filter 30%", { { "osc1-filter-cutoff", 0.3f } } },
    };
    return contexts;
}

// Returns as soon as the worker has started; the file appears later. The given processor is only
// asked for its parameter list, and the sound is measured on a fresh one, so the running
// instrument's settings stay untouched. The component tree and the report folder are read here,
// before the worker exists.
void writeReport (juce::AudioProcessor& processor, juce::Component& root, const AuditOptions& options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    PendingReport report { reportFolder().getChildFile (auditReportName),
                           describeReachability (compareReachability (processor, root)) };

    // Made here rather than on the worker: the processor's parameter-state timer and its
    // asynchronous updates must start and stop on the message thread.
    auto privateProcessor = std::make_unique<VantorelProcessor>();
    AuditWorkers::getInstance()->start (std::move (privateProcessor), std::move (report), options);
}

int runningAuditWorkers()
{
    auto* registry = AuditWorkers::getInstanceWithoutCreating();
    // The larger count covers both gaps: a worker that has finished but is not yet reaped is only
    // in the registry, while a thread that outlasts the registry's entry is only in the atomic.
    return std::max (registry != nullptr ? registry->running() : 0, liveWorkerThreads.load());
}

void collectControlledParameters (juce::Component& component, std::set<juce::String>& ids)
{
    for (auto* child : component.getChildren())
    {
        if (auto* control = dynamic_cast<ParameterControl*> (child))
        {
            // A control without a parameter enters the set as "<missing>", so it later shows up
            // among the controls that name no registered parameter.
            const auto id = control->parameter != nullptr ? control->parameter->getParameterID()
                                                          : juce::String ("<missing>");
            if (id.isNotEmpty())
                ids.insert (id);
        }
        // Not an else: a component may be a control and also own further parameters, and both are
        // collected. The set removes duplicates.
        if (auto* owner = dynamic_cast<OwnsParameters*> (child))
            for (const auto& id : owner->ownedParameterIds())
                if (id.isNotEmpty())
                    ids.insert (id);

        collectControlledParameters (*child, ids);
    }
}

// Takes the difference of the two sets in both directions. Parameters that carry no ID are left
// out, and the sets make the output sorted and free of repeats.
Reachability compareReachability (juce::AudioProcessor& processor, juce::Component& root)
{
    std::set<juce::String> controlled, registered;
    collectControlledParameters (root, controlled);
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            registered.insert (withId->getParameterID());

    Reachability result;
    for (const auto& id : registered)
        if (controlled.count (id) == 0)
            result.parametersWithoutControl.add (id);
    for (const auto& id : controlled)
        if (registered.count (id) == 0)
            result.controlsWithoutParameter.add (id);
    return result;
}

juce::String describeReachability (const Reachability& result)
{
    juce::String text;
    text << "REACHABILITY" << crlf;

    if (!result.controlsWithoutParameter.isEmpty())
    {
        text << "  controls naming a parameter that was never registered - these cannot move anything:" << crlf;
        for (const auto& id : result.controlsWithoutParameter)
            text << "    " << id << crlf;
    }

    if (result.controlsWithoutParameter.isEmpty() && result.parametersWithoutControl.isEmpty())
        return text << "  every registered parameter has a control, and every control names a real parameter." << crlf;

    if (!result.parametersWithoutControl.isEmpty())
    {
        text << "  registered with no control anywhere - the engine has these and the instrument does not offer them:"
             << crlf;
        for (const auto& id : result.parametersWithoutControl)
            text << "    " << id << crlf;
    }
    return text;
}

// Plays one note, 48 at velocity 102, from the first sample and never releases it. Output is
// resized to two channels and overwritten, so a buffer can be reused between renders.
void renderNote (VantorelProcessor& processor, juce::AudioBuffer<float>& output)
{
    // Every render starts from rest: no note of the last one still sounds or tails off, and its
    // modulators and randomness start where the last one's did.
    processor.stopPlaybackForRender();
    processor.prepareToPlay (auditSampleRate, auditBlockSize);
    output.setSize (2, auditBlockSize * auditBlocks, false, false, true);
    output.clear();

    juce::AudioBuffer<float> block (2, auditBlockSize);
    for (int b = 0; b < auditBlocks; ++b)
    {
        block.clear();
        // A fresh buffer per block, so the note-on is sent once and not repeated in later blocks.
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 102), 0);
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, auditBlockSize * b, block, channel, 0, auditBlockSize);
    }
}

// One level over all channels together, summed in double to keep precision. An empty buffer gives
// 0 instead of a division by zero.
float rmsLevel (const juce::AudioBuffer<float>& buffer)
{
    const auto count = (double) buffer.getNumChannels() * (double) buffer.getNumSamples();
    if (count <= 0.0)
        return 0.0f;

    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) samples[i] * (double) samples[i];
    }
    return (float) std::sqrt (sum / count);
}

// The level of the sample-by-sample difference, relative to the reference. A difference at a
// hundredth of the reference level gives -40 dB, a silent other gives 0 dB, and identical buffers
// give the floor of -144. Channels or samples that other lacks count as silence.
float relativeDifferenceDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    juce::AudioBuffer<float> difference (reference.getNumChannels(), reference.getNumSamples());
    for (int channel = 0; channel < reference.getNumChannels(); ++channel)
    {
        const auto* a = reference.getReadPointer (channel);
        const auto* b = channel < other.getNumChannels() ? other.getReadPointer (channel) : nullptr;
        auto* d = difference.getWritePointer (channel);
        for (int i = 0; i < reference.getNumSamples(); ++i)
            d[i] = a[i] - (b != nullptr && i < other.getNumSamples() ? b[i] : 0.0f);
    }

    const float referenceLevel = rmsLevel (reference);
    // A silent reference would make the division below meaningless, so it reports the floor.
    // Callers that need to tell silence from no change have to check the level themselves.
    if (referenceLevel <= 1e-9f)
        return floorDb;
    const float ratio = rmsLevel (difference) / referenceLevel;
    if (ratio <= 0.0f)
        return floorDb;
    return std::max (20.0f * std::log10 (ratio), floorDb);
}

// Everything returns to its default first, so a value moved for the previous measurement cannot
// leak into this one. The context's settings come last and therefore win over the three start
// values.
void applyContext (VantorelProcessor& processor, const RenderContext& context)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    auto& state = processor.getParameterState();
    for (auto* id : { "osc1-start", "osc2-start", "osc3-start" })
        setNotifying (state.getParameter (id), 0.5f);
    for (const auto& setting : context.settings)
        setNotifying (state.getParameter (setting.parameterId), setting.value);
}

// Picks the end farther from the default, so the move covers at least half of the normalised
// range: a default of 0.2 goes to 1, and 0.5 goes to 0.
float farEndValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.getDefaultValue() < 0.5f ? 1.0f : 0.0f;
}

// For each context, two renders of the same state give the noise figure, then each parameter is
// moved alone and compared with the first render. The processor's parameters are overwritten and
// not restored, so it should be one that nobody else is using. shouldStop is asked before each
// context and each parameter, and a stop returns what has been gathered.
std::vector<DeltaEntry> measureAudioDelta (VantorelProcessor& processor, const AuditOptions& options,
                                           const std::function<bool()>& shouldStop)
{
    std::vector<DeltaEntry> entries;
    processor.setNonRealtime (true); // missing wavetables are built inside the render
    processor.setRateAndBufferSizeDetails (auditSampleRate, auditBlockSize);
    processor.prepareToPlay (auditSampleRate, auditBlockSize);

    juce::AudioBuffer<float> a, b, c;
    renderNote (processor, c); // warm-up

    for (const auto& context : auditContexts())
    {
        if (shouldStop())
            return entries;

        applyContext (processor, context);
        renderNote (processor, a);
        renderNote (processor, b);
        const float noise = relativeDifferenceDb (a, b);

        // With no sound there is nothing to compare against, so the context gets one marker entry
        // and its parameters are skipped.
        if (rmsLevel (a) <= 1e-9f)
        {
            entries.push_back ({ silentMarker, context.name, 0.0f, 0.0f });
            continue;
        }
        // Above -40 dB, two identical renders differ by more than 1 % of the level. The parameters
        // are still measured, but formatAudioDelta prints no figures once it finds this marker.
        if (noise > -40.0f)
            entries.push_back ({ unreproducibleMarker, context.name, noise, noise });

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;
            // An empty onlyParameters list means that every ranged parameter is measured.
            if (!options.onlyParameters.isEmpty() && !options.onlyParameters.contains (ranged->getParameterID()))
                continue;
            if (shouldStop())
                return entries;

            // Applied anew for each parameter, which puts the previously moved one back.
            applyContext (processor, context);
            ranged->setValueNotifyingHost (farEndValue (*ranged));
            renderNote (processor, c);
            entries.push_back ({ ranged->getParameterID(), context.name, relativeDifferenceDb (a, c), noise });
        }
    }
    return entries;
}

// Entries are grouped by parameter, with one line per context. A single unreproducible context
// withholds the figures of all contexts, and the text then lists only the contexts at fault.
juce::String formatAudioDelta (const std::vector<DeltaEntry>& entries)
{
    juce::StringArray withheld;
    for (const auto& e : entries)
        if (e.parameterId == unreproducibleMarker)
            withheld.add (e.context + "  (two identical renders differ by " + oneDecimal (e.noise) + " dB)");

    juce::String text;
    // The leading line break sets this part off from the reachability text it is appended to.
    text << crlf;
    if (!withheld.isEmpty())
    {
        text << "AUDIO DELTA - WITHHELD" << crlf
             << "  Rendering the same patch twice does not produce the same audio, so" << crlf
             << "  nothing can be measured against it and no per-parameter figures are" << crlf
             << "  given for these states:" << crlf;
        for (const auto& line : withheld)
            text << "    " << line << crlf;
        return text;
    }

    text << "AUDIO DELTA" << crlf
         << "  how far the output moved when the control was taken to its far end," << crlf
         << "  against the engine's own per-note randomness. A control at or under" << crlf
         << "  its noise figure has not been shown to do anything in that state." << crlf;

    // Keeps the order in which IDs first appear, so parameters are listed in the order they were
    // measured.
    juce::StringArray order;
    for (const auto& e : entries)
        order.addIfNotAlreadyThere (e.parameterId);

    for (const auto& id : order)
    {
        // Looked up across all contexts before the heading is written, because the heading itself
        // says whether the parameter moved anything at all.
        bool anyMoved = false;
        for (const auto& e : entries)
            anyMoved = anyMoved || (e.parameterId == id && e.movedAboveNoise());

        text << crlf << "  " << id << (anyMoved ? "" : "   <- moved nothing, in any context") << crlf;
        for (const auto& e : entries)
        {
            if (e.parameterId != id)
                continue;
            text << "      " << e.context.paddedRight (' ', 24) << oneDecimal (e.delta) << " dB";
            if (!e.movedAboveNoise())
                text << "   (noise floor " << oneDecimal (e.noise) << " dB)";
            text << crlf;
        }
    }
    return text;
}
} // namespace vantorel::audit
