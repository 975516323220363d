#pragma once

#include "SoundRecipe.h"

// The building blocks the category recipes share: a clean starting voice and the usual effect
// set-ups, each a few calls on a SoundRecipe.

namespace vantorel::bankgen::kit
{
// Oscillator 1 alone, no sub, every source into filter 1 (an open LP), a two-semitone bend.
void start (SoundRecipe& r);

// Effects, each in the given slot of the serial lane with its mix 0..1.
void reverb (SoundRecipe& r, int slot, const char* type, float size, float mix, float damp = 0.5f);
void delay (SoundRecipe& r, int slot, float seconds, float feedback, float mix, bool pingPong = false,
            const char* mode = "Digital");
void chorus (SoundRecipe& r, int slot, float rate, float depth, float mix);
void phaser (SoundRecipe& r, int slot, float rate, float depth, float mix, const char* stages = "4");
void flanger (SoundRecipe& r, int slot, float rate, float feedback, float mix);
void drive (SoundRecipe& r, int slot, const char* type, float amount, float mix = 1.0f);
void crush (SoundRecipe& r, int slot, const char* bits, float rate, float mix);
void rotary (SoundRecipe& r, int slot, float speed, float mix);
void eq (SoundRecipe& r, int slot, float lowDb, float midHz, float midDb, float highDb);
void widen (SoundRecipe& r, int slot, float width);
void drift (SoundRecipe& r, int slot, float depth, float rate);

// Vibrato from an LFO onto the pitch, brought in by the mod wheel.
void wheelVibrato (SoundRecipe& r, int lfo, float hz, float depth);

// Tremolo (level) or autopan from an LFO, its depth brought in by the mod wheel.
void wheelTremolo (SoundRecipe& r, int lfo, float hz, float depth, bool pan = false);

// Velocity into the brightness of a note: filter 1's cutoff and its envelope amount (0 leaves a
// route out). Not the wavetable position: on many tables a later frame is darker or quieter.
void brightnessByVelocity (SoundRecipe& r, float cutoff, float envelope);
// The same, and oscillator 1's wavetable position moved towards the wave's brighter frames.
void brightnessByVelocity (SoundRecipe& r, float cutoff, float envelope, const juce::String& wave, float position);

// Harder playing opens filter 1 and moves oscillator 1 towards its wave's later frames, which on
// the keyboard and pad tables carry more of the upper partials; `layer` raises the level of
// oscillators 2 and 3 where they play at least brighteningInterval above oscillator 1.
constexpr float brighteningInterval = 7.0f;
void velocityBrightens (SoundRecipe& r, float cutoff, float position, float layer = 0.0f);

// Harder playing brings in a second noise layer (`type`) through filter 1: the breath of a harder
// stroke. Opening a resonant filter alone can leave the sound darker, its peak moving above where
// the source has energy; a layer that grows with force brightens whatever the filter does.
void velocityAir (SoundRecipe& r, const juce::String& type, float amount);

// The sheen of a bright sound in an effect slot: a high shelf from 2 kHz and a lift of the upper
// mids, the lows a little down.
void presence (SoundRecipe& r, int slot);
// Its opposite for a dark sound: the highs shelved down from 2 kHz, the upper mids dipped. After
// the voices, so it costs no more with every note, as a steeper voice filter would.
void darken (SoundRecipe& r, int slot);

// A route from macro n to a parameter whose own value is lowered by what the route adds at the
// macro's start, so the sound plays as set until the macro moves (a time that grows from there
// instead of ringing past its release window).
void centredRoute (SoundRecipe& r, int macro, float start, const juce::String& id, float amount);

// A route from a one-way control (velocity, pressure, the wheel, a macro) that reaches only as
// far as the parameter `id` (also the destination's name) has room from where it sits, and none
// where it has no room: there the route would do nothing.
void routeWithinRoom (SoundRecipe& r, const juce::String& source, const juce::String& id, float amount);

// The effect slot the Tone macro's tilt uses; recipes keep their own effects in slots 1..5.
constexpr int toneSlot = 6;
// The tilt's share of the equaliser's gain span from the macro's 0 to its 1.
constexpr float tiltAmount = 0.3f;

// Named macros that most sounds carry: "Tone" opens filter 1 and tilts the spectrum, "Space"
// raises an effect's mix.
// Call it after the filter is set: with `centred` the cutoff is lowered by half the macro's sweep.
void toneMacro (SoundRecipe& r, int macro, float amount = 0.35f, bool centred = true);
void spaceMacro (SoundRecipe& r, int macro, int slot, const char* mixSuffix, float amount = 0.4f);
// "Tone" as the tilt alone, for a sound whose filter cutoff is not a brightness (a comb's is
// its pitch).
void tiltMacro (SoundRecipe& r, int macro);

// One sound per row of a category's table, filed at `path`, built by build (recipe, row, index).
template <typename Row, size_t count, typename Build>
void addRows (SoundList& list, const Row (&rows)[count], const juce::String& path, Build build)
{
    for (int index = 0; index < (int) count; ++index)
    {
        const auto& row = rows[index];
        list.push_back ({row.name, path, row.description, juce::StringArray::fromTokens (row.tags, "|", ""),
                         [row, index, build] (SoundRecipe& r) { build (r, row, index); }});
    }
}

// Deterministic variation: a value in lo..hi picked by a sound's index and a salt.
float pick (int index, int salt, float lo, float hi);
} // namespace vantorel::bankgen::kit
