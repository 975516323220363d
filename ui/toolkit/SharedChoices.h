#pragma once

#include "ui/toolkit/ParameterControl.h"

#include <atomic>
#include <thread>
#include <vector>

// Sampling a parameter's texts for its choices takes 513 text calls, and every editor builds
// hundreds of controls from the same parameters. The choices are derived once per process and
// kept by parameter ID; an entry whose parameter's name, step count or end texts differ from the
// parameter asked about is derived afresh. Safe on any thread: the value texts are plain
// functions of the value.

namespace vantorel
{
// deriveChoices (parameter), from the shared entry when there is one that fits.
ChoiceList sharedChoices (const juce::RangedAudioParameter& parameter);

// Fills the shared entries of the given parameters on a thread of its own, last first, while the
// caller builds controls from the first on. Destruction stops the thread after the parameter in
// hand and waits for it, so the parameters need only outlive this object.
class ChoicePrefetch
{
public:
    explicit ChoicePrefetch (std::vector<const juce::RangedAudioParameter*> parameters);
    ~ChoicePrefetch();

    // Waits until every entry is filled.
    void finish();

    ChoicePrefetch (const ChoicePrefetch&) = delete;
    ChoicePrefetch& operator= (const ChoicePrefetch&) = delete;

private:
    std::vector<const juce::RangedAudioParameter*> pending;
    std::atomic<bool> stopping { false };
    std::thread worker;
};

// The parameters of a processor whose controls may list choices (all but on/off switches).
std::vector<const juce::RangedAudioParameter*> choiceCandidates (const juce::AudioProcessor& processor);
} // namespace vantorel
