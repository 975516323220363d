#include "RecipeKit.h"

// Textures, held chords that live on their own: five designs. A cloud of sparse noise grains
// over a quiet drone; a wavetable scanned slowly through its frames; field recordings of wind,
// rain and rumble with gusts in the filter; noise and waves ringing in a tuned comb; and a
// crushed, crackling lo-fi bed. Every one has a long room and a Tone macro; the second macro
// is the design's own, the fourth its space.

namespace vantorel::bankgen
{
namespace
{
enum class Family { grains, scan, field, resonator, lofi };

struct Texture
{
    const char* name;
    const char* tags;
    const char* description;
    Family family;
    const char* noise;   // noise type of layer 1
    float noiseLevel;
    const char* wave;    // null: noise only
    float position;
    float cutoff;        // Hz
};

const Texture rows[] = {
    {"Wind Tunnel", "Noisy|Airy|Evolving", "Howling wind through a resonant tube", Family::field, "Wind Low", 1.0f, nullptr, 0, 900},
    {"Rain Stick", "Noisy|Rhythmic|Airy", "Close rain patter", Family::field, "Rain Close", 1.0f, nullptr, 0, 4000},
    {"Deep Space", "Dark|Long|Evolving", "Cold hum of deep space", Family::scan, "Brown", 0.3f, "Sine Warp", 0.3f, 500},
    {"Static Field", "Noisy|Lo-Fi|Digital", "Radio static with a modulated drone", Family::lofi, "Static AM", 0.7f, "Square Width", 0.5f, 3000},
    {"Machine Room", "Metallic|Dark|Rhythmic", "Clanking machine room", Family::resonator, "Room Tone", 0.7f, "Ring Modulated", 0.5f, 700},
    {"Underwater", "Dark|Deep|Evolving", "Muffled, bubbling underwater world", Family::scan, "Brown", 0.4f, "Tidal", 0.4f, 450},
    {"Vinyl Dust", "Lo-Fi|Noisy|Warm", "Warm crackle of an old record", Family::lofi, "Vinyl Crackle", 0.9f, "Sine Warp", 0.1f, 2000},
    {"Geiger Field", "Noisy|Rhythmic|Digital", "Sparse clicks of a geiger counter", Family::grains, "Geiger", 1.0f, "Sine Warp", 0.2f, 5000},
    {"Cave Drip", "Dark|Airy|Long", "Drips echoing in a cave", Family::grains, "Dust Sparse", 0.6f, "Sine Warp", 0.1f, 250},
    {"Forest Floor", "Wooden|Airy|Noisy", "Rustle and creak of a forest", Family::field, "Crackle Fine", 0.8f, "Pluck Position", 0.4f, 3500},
    {"Radio Ghost", "Lo-Fi|Vocal|Evolving", "Voices lost between stations", Family::lofi, "Static AM", 0.35f, "Formant Voice", 0.5f, 1400},
    {"Tape Hiss Drone", "Lo-Fi|Warm|Long", "Drone sunk in tape hiss", Family::lofi, "Tape Hiss", 0.15f, "Saw Rolloff", 0.3f, 700},
    {"Frozen Wind", "Airy|Bright|Noisy", "Icy high wind", Family::field, "Blue", 0.8f, "Crystal Chime", 0.5f, 6000},
    {"Industrial", "Metallic|Dirty|Hard", "Grinding factory texture", Family::resonator, "Crackle Coarse", 0.8f, "Bit Crush", 0.5f, 2500},
    {"Thunderhead", "Dark|Big|Noisy", "Distant rolling thunder", Family::field, "Cave Rumble", 1.0f, nullptr, 0, 400},
    {"Whale Song", "Deep|Vocal|Long", "Deep calls across the ocean", Family::scan, "Brown", 0.2f, "Formant Width", 0.15f, 700},
    {"Engine Hum", "Dark|Dirty|Deep", "Idling engine", Family::resonator, "Bass Drone", 0.8f, "Saw Rolloff", 0.5f, 500},
    {"Spectral Wash", "Evolving|Wide|Wavetable", "Wavetable wash smeared across the spectrum", Family::scan, "Pink", 0.25f, "Partial Sweep", 0.2f, 4000},
    {"Broken Radio", "Lo-Fi|Dirty|Noisy", "Crushed, crackling radio", Family::lofi, "Dust Dense", 0.8f, "Square Width", 0.5f, 2500},
    {"Sand Storm", "Noisy|Wide|Evolving", "Grains of sand in a storm", Family::grains, "Grey", 0.9f, nullptr, 0, 3000},
    {"Crystal Cave", "Shimmer|Bright|Long", "Glittering crystals in a cave", Family::resonator, "Dust Sparse", 0.6f, "Crystal Chime", 0.5f, 7000},
    {"Lost Signal", "Digital|Noisy|Evolving", "A signal fading in and out", Family::lofi, "White", 0.4f, "FM Cluster", 0.5f, 2500},
    {"Ritual Drone", "Dark|Long|Choir", "Low ritual chant drone", Family::scan, "Brown", 0.25f, "Vowel Path", 0.4f, 500},
    {"Ice Field", "Bright|Airy|Metallic", "Creaking ice plains", Family::resonator, "Crackle Fine", 0.6f, "Metallic Glass", 0.5f, 6000},
    {"Ghost Ship", "Dark|Evolving|Wooden", "Creaking hull in the fog", Family::resonator, "Wind Low", 0.6f, "Stiff String", 0.5f, 600},
    {"Dust Devil", "Noisy|Dirty|Rhythmic", "Swirling dust with a pulsing filter", Family::grains, "Dust Dense", 1.0f, nullptr, 0, 1800},
    {"Bubbling Swamp", "Dark|Rhythmic|Noisy", "Popping bubbles in a swamp", Family::grains, "Popcorn", 0.7f, "Sine Warp", 0.2f, 300},
    {"Solar Wind", "Bright|Wide|Evolving", "Charged particles streaming past", Family::scan, "Violet", 0.3f, "Super Saw", 0.5f, 6000},
    {"Abyss", "Deep|Dark|Long", "Bottomless low rumble", Family::field, "Sub Boom", 0.8f, "Sine Warp", 0.0f, 300},
    {"Clock Tower", "Metallic|Rhythmic|Long", "Ticking clockwork inside a tower", Family::resonator, "Geiger", 0.7f, "Tubular Bell", 0.5f, 4000},
};

bool tagged (const Texture& t, const char* word) { return juce::StringArray::fromTokens (t.tags, "|", "").contains (word); }

// Sparse grains: the Grain macro makes them denser and higher; a slow LFO wanders the filter
// (the grains' own pitch held still: a noise layer whose pitch moves costs several times more).
void grains (SoundRecipe& r, const Texture& t, int index)
{
    r.filter ("LP", t.cutoff, tagged (t, "Dark") ? 0.5f : 0.2f);
    r.lfo (1, "Wander", kit::pick (index, 18, 0.08f, 0.2f));
    r.route ("lfo1", "filter1-cutoff", 0.1f);
    kit::delay (r, 2, 0.31f, 0.5f, 0.25f, true, "Tape");
    r.fxValue (2, "delay-offset-r", 0.7f);
    r.macro (2, "Grain", 0.4f);
    r.route ("macro2", "noise-rate", 0.4f);
    r.route ("macro2", "noise-freq", 0.3f);
    r.route ("macro2", "filter1-res", 0.35f);
    r.route ("macro2", "filter1-cutoff", 0.15f);
}

// A wavetable walked through its frames in crossfaded steps (a held position between steps
// reads cheaply); Scan deepens and quickens the walk.
void scan (SoundRecipe& r, const Texture& t, int index)
{
    r.filter ("LP", t.cutoff, 0.2f);
    // A chant sits an octave below the keys, where its vowels stay dark.
    if (tagged (t, "Choir"))
        r.tune (1, -12.0f);
    r.lfo (1, "Stairs Up/Dn", kit::pick (index, 20, 0.05f, 0.12f));
    r.value ("lfo1-amount", 0.4f);
    r.route ("lfo1", "osc1-position", 0.5f);
    r.lfo (3, "Wander", kit::pick (index, 18, 0.05f, 0.15f));
    r.route ("lfo3", "filter1-cutoff", 0.12f);
    kit::chorus (r, 2, 0.1f, 0.4f, 0.4f);
    r.macro (2, "Scan", 0.4f);
    r.route ("macro2", "lfo1-amount", 0.6f);
    r.route ("macro2", "lfo1-rate", 0.3f);
    r.route ("macro2", "osc1-position", 0.3f);
}

// Wind, rain and rumble: gusts are a wandering resonant filter; Gusts makes them stronger.
void field (SoundRecipe& r, const Texture& t, int index)
{
    const bool dark = tagged (t, "Dark") || tagged (t, "Deep");
    r.filter ("LP", t.cutoff, dark ? 0.2f : 0.45f);
    r.lfo (1, "Wander", kit::pick (index, 18, 0.1f, 0.3f));
    r.value ("lfo1-amount", 0.4f);
    r.route ("lfo1", "filter1-cutoff", 0.25f);
    r.lfo (2, "Sine", kit::pick (index, 20, 0.05f, 0.12f));
    r.route ("lfo2", "noise-level", 0.07f);
    kit::widen (r, 2, 0.7f);
    r.macro (2, "Gusts", 0.4f);
    r.route ("macro2", "lfo1-amount", 0.6f);
    r.route ("macro2", "filter1-res", 0.3f);
}

// Noise and a wave struck through a comb tuned to the played notes: metal that rings on. The
// comb's cutoff is its pitch (the note at the middle, an octave every eighth of the range), so
// it stays put; bright ones ring two octaves up, and the row's cutoff sets how long the highs
// last in the loop.
void resonator (SoundRecipe& r, const Texture& t, int index)
{
    const bool bright = tagged (t, "Bright");
    r.filter ("Note Comb", t.cutoff, 0.55f);
    // The comb rings each voice's noise in one loop: a second, decorrelated side would double
    // the noise's cost for width the voice spread and the room already give. The room tone
    // keeps both sides: a lone stream of it carries an offset that a dark loop lifts too close
    // to the clean bound.
    if (juce::String (t.noise) != "Room Tone")
        r.value ("noise-width", 0.0f);
    r.value ("cutoff", 0.5f + (bright ? 2.0f : 0.0f) / 8.0f);
    r.value ("filter-drive", juce::jlimit (0.0f, 0.9f, 1.0f - t.cutoff / 8000.0f));
    r.lfo (3, "Stairs Up/Dn", kit::pick (index, 20, 0.04f, 0.1f));
    r.route ("lfo3", "osc1-position", 0.3f);
    if (tagged (t, "Dirty"))
        kit::drive (r, 2, "Hard", 0.35f, 0.6f);
    else
        kit::chorus (r, 2, 0.1f, 0.35f, 0.35f);
    r.macro (2, "Ring", 0.4f);
    r.route ("macro2", "filter1-res", 0.4f);
    r.route ("macro2", "filter1-character", 0.3f);
}

// A wave and a crackle through a bit crusher and a worn tape's wow; Crush lowers its rate and
// raises its mix.
void lofi (SoundRecipe& r, const Texture& t, int index)
{
    r.filter ("LP", t.cutoff * (tagged (t, "Vocal") ? 0.75f : 1.0f), 0.2f);
    kit::drift (r, 5, 0.2f, 0.3f);
    r.lfo (3, "Sine", kit::pick (index, 20, 0.05f, 0.12f));
    r.route ("lfo3", "filter1-cutoff", 0.1f);
    const bool gentle = tagged (t, "Warm") || tagged (t, "Vocal");
    kit::crush (r, 2, gentle ? "10 bits" : "6 bits", gentle ? 0.7f : 0.45f, gentle ? 0.25f : 0.45f);
    r.macro (2, "Crush", 0.4f);
    r.route ("macro2", "fx-slot2-crush-rate", -0.35f);
    r.route ("macro2", "fx-slot2-crush-mix", 0.4f);
}

void buildTexture (SoundRecipe& r, const Texture& t, int index)
{
    kit::start (r);
    if (t.wave != nullptr)
        r.osc (1, t.wave, t.position, t.noiseLevel > 0.7f ? 0.35f : 0.7f);
    else
        r.off ("osc1-on");
    r.on ("noise-on").set ("noise-type", t.noise).value ("noise-level", t.noiseLevel);
    r.value ("noise-width", 0.35f);
    r.amp (kit::pick (index, 16, 0.4f, 1.2f), 1.0f, 1.0f, kit::pick (index, 17, 1.5f, 2.5f));
    r.value ("voice-stereo-width", 0.3f);

    switch (t.family)
    {
        case Family::grains: grains (r, t, index); break;
        case Family::scan: scan (r, t, index); break;
        case Family::field: field (r, t, index); break;
        case Family::resonator: resonator (r, t, index); break;
        case Family::lofi: lofi (r, t, index); break;
    }
    kit::reverb (r, 3, "Large", 0.9f, kit::pick (index, 23, 0.3f, 0.4f), 0.5f);
    // Dark sounds lose their highs after the voices too; deep ones carry a sine an octave below.
    // A deep comb needs neither: damped as hard as it is, its drone has nearly all its energy
    // below 200 Hz, and the sine and the shelf would cost a sixth of its render.
    const bool deepComb = t.family == Family::resonator && tagged (t, "Deep");
    if (tagged (t, "Dark") && ! deepComb)
        kit::darken (r, 5);
    if (tagged (t, "Deep") && ! deepComb)
        r.on ("sub-on").set ("sub-wave", "Sine").value ("sub-level", 0.6f);

    // A comb's cutoff is its pitch: there the Tone macro tilts alone, and velocity, pressure
    // and the wheel work on its feedback and damping instead.
    const bool comb = t.family == Family::resonator;
    if (comb)
        kit::tiltMacro (r, 1);
    else
        kit::toneMacro (r, 1, 0.3f);
    kit::spaceMacro (r, 4, 3, "reverb-mix", 0.35f);
    // Harder playing opens the filter and breathes a noise into it; pressure opens it further
    // while the chord is held; the wheel brightens, thickens and trembles.
    if (! comb)
        kit::brightnessByVelocity (r, tagged (t, "Dark") ? 0.1f : 0.35f, 0.0f);
    // A low comb is damped hard, so its colour is in the loop: harder playing damps it less,
    // where a second noise layer per voice would cost more than it adds. A wooden hull's creak
    // is too gentle a loop for that and keeps its air.
    if (comb && t.cutoff <= 3000.0f && ! tagged (t, "Wooden"))
        r.route ("velocity", "filter1-drive", -0.5f);
    else if (t.family != Family::lofi)
        kit::velocityAir (r, tagged (t, "Bright") || tagged (t, "Airy") ? "White" : "Pink", 0.3f);
    r.route ("aftertouch", comb ? "filter1-res" : "filter1-cutoff", 0.2f);
    r.route ("modwheel", comb ? "filter1-drive" : "filter1-cutoff", comb ? -0.35f : 0.35f);
    kit::routeWithinRoom (r, "modwheel", "noise-level", 0.3f);
    if (! comb)
        r.route ("modwheel", "filter1-res", 0.3f);
    kit::wheelTremolo (r, 4, 5.0f, 0.35f);
}
} // namespace

void addTextureSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Texture", buildTexture);
}
} // namespace vantorel::bankgen
