/*
 * Turns readable sound settings into normalised parameter values on one processor. Most setters
 * build a parameter id from a prefix and a slot or layer number, then go through value, which
 * takes a 0 to 1 position, or set, which takes text in the parameter's own units. Both look the id
 * up through parameter, so a misspelt id ends the program instead of being skipped. Nothing is
 * buffered: a later call overwrites an earlier one, so broad setters such as amp and filter belong
 * before finer adjustments. Most methods return the recipe so that calls can be chained.
 */
#include "SoundRecipe.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace vantorel::bankgen
{
namespace
{
// Exits with status 2, so callers need no error path and a half-built sound goes no further.
[[noreturn]] void fail (const juce::String& message)
{
    std::cerr << "recipe error: " << message << std::endl;
    std::exit (2);
}

// Equal frequency ratios become equal distances, and results outside the range are clamped. With
// 0.01 to 60 Hz, 4 Hz gives log(400) / log(6000), about 0.69. A value of zero lands on 0.
float logPosition (float value, float lo, float hi)
{
    return juce::jlimit (0.0f, 1.0f, std::log (value / lo) / std::log (hi / lo));
}

// Text for the parameter's own parser: 0.375 becomes "375.00 ms" and 1.5 becomes "1.500 s".
juce::String seconds (float s)
{
    return s < 1.0f ? juce::String (s * 1000.0f, 2) + " ms" : juce::String (s, 3) + " s";
}

const char* const ampPrefixes[] = {"osc1-amp", "osc2-amp", "osc3-amp", "sub-amp", "noise-amp", "noise2-amp", "noise3-amp"};
} // namespace

SoundRecipe::SoundRecipe (VantorelProcessor& p) : processor (p) {}

juce::RangedAudioParameter& SoundRecipe::parameter (const juce::String& id) const
{
    auto* p = processor.getParameterState().getParameter (id);
    if (p == nullptr)
        fail ("no parameter " + id);
    return *p;
}

// Reads the current state, so the answer depends on what was applied before, such as a pattern's
// legato setting.
float SoundRecipe::normalised (const juce::String& id) const
{
    return parameter (id).getValue();
}

// Out-of-range numbers are clamped without an error; only an unknown id fails.
SoundRecipe& SoundRecipe::value (const juce::String& id, float v)
{
    parameter (id).setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, v));
    return *this;
}

SoundRecipe& SoundRecipe::set (const juce::String& id, const juce::String& text)
{
    auto& p = parameter (id);
    const auto v = p.getValueForText (text);

    // Choices must name an entry exactly: the reader would otherwise pick entry 0 quietly.
    if (auto* names = choiceNamesFor (id); names != nullptr)
        if (std::find (names->begin(), names->end(), text) == names->end())
            fail (id + " has no choice " + text);

    p.setValueNotifyingHost (v);
    return *this;
}

SoundRecipe& SoundRecipe::on (const juce::String& id, bool isOn)
{
    return value (id, isOn ? 1.0f : 0.0f);
}

// Maps -100.99 to +100.99 semitones linearly onto 0 to 1: 0 gives 0.5 and 12 gives about 0.559.
SoundRecipe& SoundRecipe::tune (int n, float semitones)
{
    return value ("osc" + juce::String (n) + "-pitch", (semitones + 100.99f) / 201.98f);
}

SoundRecipe& SoundRecipe::lfoRate (int n, float hz)
{
    return value ("lfo" + juce::String (n) + "-rate", logPosition (hz, 0.01f, 60.0f));
}

SoundRecipe& SoundRecipe::noiseRate (const juce::String& layer, float hz)
{
    return value (layer + "-rate", logPosition (hz, 0.25f, 500.0f));
}

// Linear from -12 dB at 0 to 0 dB at 1, so -3 dB gives 0.75.
SoundRecipe& SoundRecipe::ceiling (float dB)
{
    return value ("limiter-ceiling", (dB + 12.0f) / 12.0f);
}

SoundRecipe& SoundRecipe::osc (int n, const juce::String& wave, float position, float level)
{
    const auto o = "osc" + juce::String (n);
    on (o + "-on");
    set (o + "-wave", wave);
    value (o + "-position", position);
    return value (o + "-level", level);
}

SoundRecipe& SoundRecipe::unison (int n, int voices, float spreadCents, float width)
{
    const auto o = "osc" + juce::String (n);
    set (o + "-unison", juce::String (voices));
    set (o + "-spread", juce::String (spreadCents));
    return value (o + "-width", width);
}

// Gives every listed layer the same envelope, whether or not it is switched on. Times are in
// seconds, sustain is a 0 to 1 position.
SoundRecipe& SoundRecipe::amp (float attack, float decay, float sustain, float release)
{
    for (const auto* prefix : ampPrefixes)
    {
        const juce::String p (prefix);
        set (p + "-attack", seconds (attack));
        set (p + "-decay", seconds (decay));
        value (p + "-sustain", sustain);
        set (p + "-release", seconds (release));
    }
    return *this;
}

SoundRecipe& SoundRecipe::filter (const juce::String& model, float hz, float resonance)
{
    on ("filter-on");
    set ("filter-type", model);
    set ("cutoff", juce::String (hz) + " Hz");
    value ("res", resonance);
    // Sends these sources to filter 1 alone, replacing any routing set earlier.
    for (const auto* source : {"osc1", "osc2", "osc3", "sub", "noise"})
        for (int f = 1; f <= 3; ++f)
            value ("route-" + juce::String (source) + "-f" + juce::String (f), f == 1 ? 1.0f : 0.0f);
    return *this;
}

SoundRecipe& SoundRecipe::filterEnv (float octaves, float attack, float decay, float sustain, float release)
{
    // The middle means no sweep and each octave moves it by a twelfth: 3 octaves gives 0.75, and
    // anything beyond 6 either way is clamped.
    value ("filter-env", 0.5f + octaves / 12.0f);
    set ("filter-attack", seconds (attack));
    set ("filter-decay", seconds (decay));
    value ("filter-sustain", sustain);
    return set ("filter-release", seconds (release));
}

SoundRecipe& SoundRecipe::modEnv (int n, float attack, float decay, float sustain, float release)
{
    const auto p = "modenv" + juce::String (n);
    set (p + "-attack", seconds (attack));
    set (p + "-decay", seconds (decay));
    value (p + "-sustain", sustain);
    return set (p + "-release", seconds (release));
}

SoundRecipe& SoundRecipe::lfo (int n, const juce::String& shape, float hz)
{
    set ("lfo" + juce::String (n) + "-wave", shape);
    return lfoRate (n, hz);
}

SoundRecipe& SoundRecipe::route (const juce::String& source, const juce::String& destination, float amount)
{
    // A refused route is fatal, since the sound would otherwise silently lack a modulation.
    if (! processor.setRouteAmount (source, destination, amount))
        fail ("route " + source + " -> " + destination + " refused");
    return *this;
}

SoundRecipe& SoundRecipe::macro (int n, const juce::String& name, float start)
{
    // Names are indexed from 0 while the parameter ids count from 1.
    processor.setMacroName (n - 1, name);
    return value ("macro" + juce::String (n), start);
}

SoundRecipe& SoundRecipe::fx (int slot, const juce::String& type, const juce::String& lane)
{
    const auto s = "fx-slot" + juce::String (slot);
    set (s, type);
    set (s + "-lane", lane);
    return on (s + "-on");
}

SoundRecipe& SoundRecipe::fxSet (int slot, const juce::String& suffix, const juce::String& text)
{
    return set ("fx-slot" + juce::String (slot) + "-" + suffix, text);
}

SoundRecipe& SoundRecipe::fxValue (int slot, const juce::String& suffix, float v)
{
    return value ("fx-slot" + juce::String (slot) + "-" + suffix, v);
}

SoundRecipe& SoundRecipe::pattern (const Pattern& p)
{
    processor.getSequenceStore().setSequence (p, false);
    return *this;
}
} // namespace vantorel::bankgen
