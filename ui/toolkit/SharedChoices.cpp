/*
 * Keeps one process-wide map from parameter ID to derived choices, guarded by a mutex.
 * sharedChoices fingerprints the parameter, looks for an entry that matches and, on a miss,
 * derives the choices and stores them. ChoicePrefetch runs that same function over its list on a
 * worker thread, so the worker and the controls meet only in the map.
 */
#include "ui/toolkit/SharedChoices.h"

#include <map>
#include <mutex>
#include <system_error>

namespace vantorel
{
namespace
{
constexpr int fingerprintTextLength = 32;

// What tells two parameters with one ID apart (tests and hosts may make their own).
struct Fingerprint
{
    juce::String name, lowest, highest;
    int steps = 0;

    bool operator== (const Fingerprint& other) const
    {
        return steps == other.steps && name == other.name && lowest == other.lowest && highest == other.highest;
    }
};

Fingerprint fingerprintOf (const juce::RangedAudioParameter& parameter)
{
    // The values follow the member order: name, lowest, highest, steps. The first three are
    // strings, so reordering the members would still compile but mix them up.
    return { parameter.getName (fingerprintTextLength), parameter.getText (0.0f, fingerprintTextLength),
             parameter.getText (1.0f, fingerprintTextLength), parameter.getNumSteps() };
}

struct Entry
{
    Fingerprint fingerprint;
    ChoiceList choices;
};

struct SharedEntries
{
    std::mutex lock;
    std::map<juce::String, Entry> byId;
};

SharedEntries& sharedEntries()
{
    static SharedEntries entries;
    return entries;
}

// The kept choices, or false when there is no entry that fits.
bool findEntry (const juce::String& id, const Fingerprint& fingerprint, ChoiceList& out)
{
    auto& entries = sharedEntries();
    const std::lock_guard<std::mutex> guard (entries.lock);
    const auto found = entries.byId.find (id);
    if (found == entries.byId.end() || !(found->second.fingerprint == fingerprint))
        return false;
    // Copied while the lock is held, because another thread may replace the entry right after.
    out = found->second.choices;
    return true;
}

void keepEntry (const juce::String& id, Fingerprint fingerprint, const ChoiceList& choices)
{
    auto& entries = sharedEntries();
    const std::lock_guard<std::mutex> guard (entries.lock);
    // Parameters that share an ID but not a fingerprint displace each other here, so asking for
    // them in turn derives the choices each time.
    entries.byId[id] = Entry { std::move (fingerprint), choices };
}
} // namespace

ChoiceList sharedChoices (const juce::RangedAudioParameter& parameter)
{
    auto fingerprint = fingerprintOf (parameter);
    ChoiceList choices;
    if (findEntry (parameter.paramID, fingerprint, choices))
        return choices;

    // Derived outside the lock, so lookups on other threads need not wait. Two threads may derive
    // the same parameter at once; the later store then replaces the earlier one.
    choices = deriveChoices (parameter);
    keepEntry (parameter.paramID, std::move (fingerprint), choices);
    return choices;
}

ChoicePrefetch::ChoicePrefetch (std::vector<const juce::RangedAudioParameter*> parameters)
    : pending (std::move (parameters))
{
    try
    {
        // pending and stopping are declared before worker, so both exist when the thread starts
        // reading them.
        worker = std::thread ([this]
                              {
                                  for (auto it = pending.rbegin(); it != pending.rend() && !stopping.load(); ++it)
                                      sharedChoices (**it);
                              });
    }
    catch (const std::system_error&)
    {
        // No thread: every control derives its own on first use.
    }
}

ChoicePrefetch::~ChoicePrefetch()
{
    stopping.store (true);
    if (worker.joinable())
        worker.join();
}

void ChoicePrefetch::finish()
{
    if (worker.joinable())
        worker.join();
    // After the worker's full run these calls find their entries; if no thread could start, the
    // choices are derived here, on the caller's thread.
    for (const auto* parameter : pending)
        sharedChoices (*parameter);
}

std::vector<const juce::RangedAudioParameter*> choiceCandidates (const juce::AudioProcessor& processor)
{
    std::vector<const juce::RangedAudioParameter*> candidates;
    for (const auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && dynamic_cast<const juce::AudioParameterBool*> (parameter) == nullptr)
            candidates.push_back (ranged);
    return candidates;
}
} // namespace vantorel
