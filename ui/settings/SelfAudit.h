#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

class VantorelProcessor;

// The self-audit: a developer report on a running editor. REACHABILITY compares the parameters
// the processor registers with those the editor's controls name; AUDIO DELTA measures, on a
// private processor in three fixed patch states, how far the sound moves when each parameter is
// taken to the far end of its range, against how far two identical renders already differ.
//
// The measurement runs on a worker thread of its own. Its private processor is made and deleted
// on the message thread (the processor's own timers and asynchronous updates belong there), and
// every worker still running when the framework shuts down is stopped and joined first, so no
// worker outlives the module that holds its code.

namespace vantorel::audit
{
struct Reachability
{
    juce::StringArray parametersWithoutControl;
    juce::StringArray controlsWithoutParameter;
};

struct PendingReport
{
    juce::File reportFile;
    juce::String reachabilityText;
};

struct ParameterSetting
{
    const char* parameterId;
    float value;
};

struct RenderContext
{
    const char* name;
    std::vector<ParameterSetting> settings;
};

struct DeltaEntry
{
    juce::String parameterId; // or "<silent render>" / "<context not reproducible>"
    juce::String context;
    float delta = 0.0f;
    float noise = 0.0f;

    bool movedAboveNoise() const noexcept { return delta > noise + 6.0f; }
};

// What a run measures; the whole parameter list unless narrowed (tests run a few).
struct AuditOptions
{
    juce::StringArray onlyParameters;
};

const std::vector<RenderContext>& auditContexts();

// Starts the audit: the reachability text at once, the measurement on its worker, which writes
// the report file when done. Returns at once. Message thread only.
void writeReport (juce::AudioProcessor& processor, juce::Component& root, const AuditOptions& options = {});

Reachability compareReachability (juce::AudioProcessor& processor, juce::Component& root);
void collectControlledParameters (juce::Component& component, std::set<juce::String>& ids);
juce::String describeReachability (const Reachability& result);

// The measurement on a prepared-by-nobody private processor; stops early (returning what it has)
// once shouldStop answers true.
std::vector<DeltaEntry> measureAudioDelta (VantorelProcessor& privateProcessor, const AuditOptions& options,
                                           const std::function<bool()>& shouldStop);
void renderNote (VantorelProcessor& processor, juce::AudioBuffer<float>& output);
float rmsLevel (const juce::AudioBuffer<float>& buffer);
float relativeDifferenceDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other);
void applyContext (VantorelProcessor& processor, const RenderContext& context);
float farEndValue (const juce::RangedAudioParameter& parameter);
juce::String formatAudioDelta (const std::vector<DeltaEntry>& entries);

// Workers still running or not yet handed back to the message thread.
int runningAuditWorkers();
} // namespace vantorel::audit
