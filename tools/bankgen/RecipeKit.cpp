/*
 * Writes settings, effects and routes straight into the recipe passed in and keeps no state of its
 * own. Numbers given to value and fxValue are normalised, while set and fxSet take text such as
 * "120 Hz". toneMacro, centredRoute, routeWithinRoom and velocityBrightens read values back from
 * the recipe, so they must come after the calls that set those values.
 */
#include "RecipeKit.h"

#include <algorithm>
#include <cmath>

namespace vantorel::bankgen::kit
{
namespace
{
juce::String ms (float s) { return juce::String (s * 1000.0f) + " ms"; }

float semitonesOf (SoundRecipe& r, int osc)
{
    // Maps 0..1 onto -100.99..+100.99 semitones, so 0.5 is no shift and seven semitones are about
    // 0.035 of the span.
    return r.normalised ("osc" + juce::String (osc) + "-pitch") * 201.98f - 100.99f;
}
} // namespace

void start (SoundRecipe& r)
{
    r.off ("sub-on");
    r.value ("osc1-level", 0.7f);
    r.filter ("LP", 18000.0f, 0.0f);
    r.value ("filter-env", 0.5f);
    r.value ("pitch-bend-range", 2.0f / 24.0f);
    r.route ("velocity", "level", 0.1f);
}

void reverb (SoundRecipe& r, int slot, const char* type, float size, float mix, float damp)
{
    r.fx (slot, "REVERB");
    r.fxSet (slot, "reverb-type", type);
    r.fxValue (slot, "reverb-size", size);
    r.fxValue (slot, "reverb-mix", mix);
    r.fxValue (slot, "reverb-damp", damp);
    r.fxSet (slot, "reverb-lo-cut", "120 Hz");
}

void delay (SoundRecipe& r, int slot, float seconds, float feedback, float mix, bool pingPong, const char* mode)
{
    r.fx (slot, "DELAY");
    r.fxSet (slot, "delay-time", ms (seconds));
    r.fxValue (slot, "delay-feedback", feedback);
    r.fxValue (slot, "delay-mix", mix);
    r.fxValue (slot, "ping-pong", pingPong ? 1.0f : 0.0f);
    r.fxSet (slot, "delay-mode", mode);
    r.fxSet (slot, "delay-hi-cut", "6 kHz");
    r.fxSet (slot, "delay-lo-cut", "150 Hz");
}

void chorus (SoundRecipe& r, int slot, float rate, float depth, float mix)
{
    r.fx (slot, "CHORUS");
    r.fxValue (slot, "chorus-rate", rate);
    r.fxValue (slot, "chorus-depth", depth);
    r.fxValue (slot, "chorus-mix", mix);
}

void phaser (SoundRecipe& r, int slot, float rate, float depth, float mix, const char* stages)
{
    r.fx (slot, "PHASER");
    r.fxValue (slot, "phaser-rate", rate);
    r.fxValue (slot, "phaser-depth", depth);
    r.fxValue (slot, "phaser-mix", mix);
    r.fxSet (slot, "phaser-stages", stages);
    r.fxValue (slot, "phaser-feedback", 0.4f);
}

void flanger (SoundRecipe& r, int slot, float rate, float feedback, float mix)
{
    r.fx (slot, "FLANGER");
    r.fxValue (slot, "flanger-rate", rate);
    r.fxValue (slot, "flanger-feedback", feedback);
    r.fxValue (slot, "flanger-mix", mix);
}

void drive (SoundRecipe& r, int slot, const char* type, float amount, float mix)
{
    r.fx (slot, "DRIVE");
    r.fxSet (slot, "drive-type", type);
    r.fxValue (slot, "drive", amount);
    r.fxValue (slot, "drive-mix", mix);
    r.fxSet (slot, "drive-lo-cut", "30 Hz");
}

void crush (SoundRecipe& r, int slot, const char* bits, float rate, float mix)
{
    r.fx (slot, "CRUSH");
    r.fxSet (slot, "crush-bits", bits);
    r.fxValue (slot, "crush-rate", rate);
    r.fxValue (slot, "crush-mix", mix);
}

void rotary (SoundRecipe& r, int slot, float speed, float mix)
{
    r.fx (slot, "ROTARY");
    r.fxValue (slot, "rotary-speed", speed);
    r.fxValue (slot, "rotary-mix", mix);
}

// The shelf frequencies are left alone here: a caller that needs one sets it after this call, as
// presence and darken do.
void eq (SoundRecipe& r, int slot, float lowDb, float midHz, float midDb, float highDb)
{
    r.fx (slot, "EQ");
    r.fxSet (slot, "eq-low-gain", juce::String (lowDb));
    r.fxSet (slot, "eq-mid-freq", juce::String (midHz) + " Hz");
    r.fxSet (slot, "eq-mid-gain", juce::String (midDb));
    r.fxSet (slot, "eq-high-gain", juce::String (highDb));
}

void widen (SoundRecipe& r, int slot, float width)
{
    r.fx (slot, "STEREO");
    r.fxValue (slot, "stereo-width", width);
    r.fxValue (slot, "stereo-bass-mono", 0.5f);
}

void drift (SoundRecipe& r, int slot, float depth, float rate)
{
    r.fx (slot, "DRIFT");
    r.fxValue (slot, "drift-depth", depth);
    r.fxValue (slot, "drift-rate", rate);
}

void wheelVibrato (SoundRecipe& r, int lfo, float hz, float depth)
{
    const auto l = "lfo" + juce::String (lfo);
    r.lfo (lfo, "Sine", hz);
    // With its own amount at 0 the LFO moves nothing at rest; the wheel's route of 1 lifts it to
    // its full amount, and depth sets how far the pitch then swings.
    r.value (l + "-amount", 0.0f);
    r.route ("modwheel", l + "-amount", 1.0f);
    r.route (l, "pitch", depth);
}

void toneMacro (SoundRecipe& r, int macro, float amount, bool centred)
{
    // The filter alone is not heard when its cutoff lies above what the voice plays, so a tilt
    // in the last effect slot goes with it: treble up and bass down as the macro rises, flat at
    // its starting half-way point.
    const auto m = "macro" + juce::String (macro);
    r.macro (macro, "Tone", 0.5f);
    // The route's destination is "filter1-cutoff", but the setting is named "cutoff". With an
    // amount of 0.35 and a cutoff of 0.8, centring stores 0.625; the macro adds 0.175 at half-way,
    // back to 0.8, and spans 0.625 to 0.975.
    r.route (m, "filter1-cutoff", amount);
    // The macro starts half-way: the cutoff set below by half its sweep, so that the sound
    // plays at the cutoff its recipe names.
    if (centred)
        r.value ("cutoff", r.normalised ("cutoff") - 0.5f * amount);
    tiltMacro (r, macro);
}

void tiltMacro (SoundRecipe& r, int macro)
{
    const auto m = "macro" + juce::String (macro);
    r.macro (macro, "Tone", 0.5f);
    r.fx (toneSlot, "EQ");
    r.fxSet (toneSlot, "eq-high-freq", "3000 Hz");
    r.fxSet (toneSlot, "eq-low-freq", "250 Hz");
    // Each gain is stored off centre by what its route adds at half-way. With 0.3 the highs run
    // from 0.35 through 0.5 to 0.65 as the macro rises, the lows from 0.65 through 0.5 to 0.35.
    r.fxValue (toneSlot, "eq-high-gain", 0.5f - 0.5f * tiltAmount);
    r.fxValue (toneSlot, "eq-low-gain", 0.5f + 0.5f * tiltAmount);
    r.route (m, "fx-slot" + juce::String (toneSlot) + "-eq-high-gain", tiltAmount);
    r.route (m, "fx-slot" + juce::String (toneSlot) + "-eq-low-gain", -tiltAmount);
}

void brightnessByVelocity (SoundRecipe& r, float cutoff, float envelope)
{
    if (cutoff != 0.0f)
        r.route ("velocity", "filter1-cutoff", cutoff);
    if (envelope != 0.0f)
        r.route ("velocity", "filter1-env", envelope);
}

void brightnessByVelocity (SoundRecipe& r, float cutoff, float envelope, const juce::String& wave, float position)
{
    brightnessByVelocity (r, cutoff, envelope);
    // These tables run from their brightest frame to their darkest.
    static const juce::StringArray darkening {"Harpsichord", "Organ Stops", "Twin Strike", "Clavinet", "Bell Shift"};
    // The caller must pass the wave oscillator 1 plays, as it is not looked up here: "Clavinet"
    // with 0.3 routes -0.3, a name not in the list +0.3.
    r.route ("velocity", "osc1-position", darkening.contains (wave) ? -position : position);
}

void routeWithinRoom (SoundRecipe& r, const juce::String& source, const juce::String& id, float amount)
{
    const float from = r.normalised (id);
    // A value of 0.9 with +0.3 has 0.1 left, which is routed; from 0.97 only 0.03 is left and no
    // route is made. Downwards, 0.2 with -0.5 gives -0.2.
    const float room = amount > 0.0f ? std::min (amount, 1.0f - from) : std::max (amount, -from);
    // Less than this of the span is not heard.
    if (std::abs (room) >= 0.05f)
        r.route (source, id, room);
}

void velocityBrightens (SoundRecipe& r, float cutoff, float position, float layer)
{
    r.route ("velocity", "filter1-cutoff", cutoff);
    r.route ("velocity", "osc1-position", position);
    if (layer <= 0.0f)
        return;
    // Only a layer that sits a fifth or more above oscillator 1 adds partials above it: raising
    // a detuned twin or a layer below only makes the note louder, or darker.
    for (int n = 2; n <= 3; ++n)
    {
        const auto o = "osc" + juce::String (n);
        // Set both oscillators before this: a layer an octave up qualifies, a twin detuned by 0.1
        // semitones does not. Its level may already be near full, hence the limit to its room.
        if (r.normalised (o + "-on") > 0.5f && semitonesOf (r, n) - semitonesOf (r, 1) >= brighteningInterval)
            routeWithinRoom (r, "velocity", o + "-level", layer);
    }
}

void velocityAir (SoundRecipe& r, const juce::String& type, float amount)
{
    // Stored at level 0, the layer is heard only through the velocity route; earlier settings of
    // the second noise's type and level are replaced.
    r.on ("noise2-on").set ("noise2-type", type).value ("noise2-level", 0.0f);
    r.value ("route-noise2-f1", 1.0f).value ("route-noise2-f2", 0.0f);
    r.route ("velocity", "noise2-level", amount);
}

void centredRoute (SoundRecipe& r, int macro, float start, const juce::String& id, float amount)
{
    r.route ("macro" + juce::String (macro), id, amount);
    // A value of 0.6 with amount 0.4 and start 0.5 is stored as 0.4, and the macro's 0.2 brings it
    // back. This holds only while the lowered value stays within 0..1, and start must match the
    // macro's own, which is not set here.
    r.value (id, juce::jlimit (0.0f, 1.0f, r.normalised (id) - start * amount));
}

void presence (SoundRecipe& r, int slot)
{
    eq (r, slot, -3.0f, 3000.0f, 4.0f, 9.0f);
    r.fxSet (slot, "eq-high-freq", "2000 Hz");
}

void darken (SoundRecipe& r, int slot)
{
    eq (r, slot, 2.0f, 2500.0f, -3.0f, -9.0f);
    r.fxSet (slot, "eq-high-freq", "2000 Hz");
}

void wheelTremolo (SoundRecipe& r, int lfo, float hz, float depth, bool pan)
{
    const auto l = "lfo" + juce::String (lfo);
    r.lfo (lfo, "Sine", hz);
    r.value (l + "-amount", 0.0f);
    r.route ("modwheel", l + "-amount", 1.0f);
    r.route (l, pan ? "stereo-pan" : "level", depth);
}

void spaceMacro (SoundRecipe& r, int macro, int slot, const char* mixSuffix, float amount)
{
    r.macro (macro, "Space");
    // The suffix must name a setting of the effect in that slot: slot 2 with "reverb-mix" gives
    // "fx-slot2-reverb-mix".
    r.route ("macro" + juce::String (macro), "fx-slot" + juce::String (slot) + "-" + mixSuffix, amount);
}

float pick (int index, int salt, float lo, float hi)
{
    // A small integer hash: the same sound always gets the same value.
    auto h = ((unsigned) index * 2654435761u) ^ ((unsigned) salt * 40503u + 0x9e3779b9u);
    // The shifts bring high bits down into the low ones, which a multiplication cannot do.
    // Unsigned overflow wraps by definition, so large products are fine. Changing a constant
    // changes the values sounds already get.
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // A remainder of 0 gives lo and 9999 gives hi, so both ends can occur.
    return lo + (hi - lo) * (float) (h % 10000u) / 9999.0f;
}
} // namespace vantorel::bankgen::kit
