#pragma once

#include "processor/VantorelProcessor.h"
#include "state/ChoiceLists.h"
#include "engine/modulation/Pattern.h"

#include <functional>
#include <vector>

// One factory sound as its recipe writes it: metadata, and the calls that set the processor up.
// Every setter goes through the processor's own parameters, matrix and stores; a name that the
// processor does not know stops the generator, so a typo never ships as a silent default.

namespace vantorel::bankgen
{
class SoundRecipe
{
public:
    explicit SoundRecipe (VantorelProcessor& processor);

    // A value as the parameter's own text reader takes it: "800 Hz", "35 ms", "Ladder", "-7".
    SoundRecipe& set (const juce::String& id, const juce::String& text);
    // The normalised value 0..1 (switches: 0 or 1).
    SoundRecipe& value (const juce::String& id, float normalised);
    SoundRecipe& on (const juce::String& id, bool isOn = true);
    SoundRecipe& off (const juce::String& id) { return on (id, false); }

    // Families whose parameters have no text reader.
    SoundRecipe& tune (int osc, float semitones);             // oscN-pitch, -101..+101 st
    SoundRecipe& lfoRate (int lfo, float hz);                 // lfoN-rate, 0.01..60 Hz
    SoundRecipe& noiseRate (const juce::String& layer, float hz); // 0.25..500 Hz
    SoundRecipe& ceiling (float dB);                          // limiter-ceiling, -12..0 dB

    // An oscillator on, with its wave (display name), position 0..1 and level 0..1.
    SoundRecipe& osc (int n, const juce::String& wave, float position, float level);
    SoundRecipe& unison (int n, int voices, float spreadCents, float width = 0.6f);
    // One ADSR on every amplitude envelope (oscillators, sub and noise layers); times in seconds.
    SoundRecipe& amp (float attack, float decay, float sustain, float release);
    // Filter 1: model name, cutoff in Hz, resonance 0..1; every oscillator, the sub and noise 1
    // go through it.
    SoundRecipe& filter (const juce::String& model, float hz, float resonance);
    // Filter 1's envelope: octaves of sweep (-6..+6) and its ADSR in seconds.
    SoundRecipe& filterEnv (float octaves, float attack, float decay, float sustain, float release);
    SoundRecipe& modEnv (int n, float attack, float decay, float sustain, float release);
    SoundRecipe& lfo (int n, const juce::String& shape, float hz);

    // A modulation route; amount -1..1 of the destination's span.
    SoundRecipe& route (const juce::String& source, const juce::String& destination, float amount);
    // Names macro 1..8 and sets where it starts (0..1); give it routes with route ("macroN", ...).
    SoundRecipe& macro (int n, const juce::String& name, float start = 0.0f);

    // Effect slot 1..6 switched on with the type's name ("DELAY"), in lane "Series", "A" or "B";
    // its parameters by suffix: fxSet (slot, "delay-mix", "30").
    SoundRecipe& fx (int slot, const juce::String& type, const juce::String& lane = "Series");
    SoundRecipe& fxSet (int slot, const juce::String& suffix, const juce::String& text);
    SoundRecipe& fxValue (int slot, const juce::String& suffix, float normalised);

    SoundRecipe& pattern (const Pattern& pattern);

    float normalised (const juce::String& id) const;
    VantorelProcessor& processor;

private:
    juce::RangedAudioParameter& parameter (const juce::String& id) const;
};

struct SoundDefinition
{
    juce::String name;
    juce::String path;        // "Factory/Bass", "Factory/Percussion/Kick", ...
    juce::String description;
    juce::StringArray tags;
    std::function<void (SoundRecipe&)> build;
};

using SoundList = std::vector<SoundDefinition>;

// The category files, each appending its folder's sounds in bank order.
void addBassSounds (SoundList&);
void addKeysSounds (SoundList&);
void addLeadSounds (SoundList&);
void addPadSounds (SoundList&);
void addPercussionSounds (SoundList&);
void addPluckSounds (SoundList&);
void addSequenceSounds (SoundList&);
void addTextureSounds (SoundList&);

SoundList allFactorySounds();
} // namespace vantorel::bankgen
