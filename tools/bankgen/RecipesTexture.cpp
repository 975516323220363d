#include "RecipeKit.h"

// Textures: noise layers of the engine's noise types over a quiet wavetable bed, moved by slow
// LFOs and smeared in long reverbs. Macros for tone, motion, space and grain.

namespace vantorel::bankgen
{
namespace
{
struct Texture
{
    const char* name;
    const char* tags;
    const char* description;
    const char* noise;   // noise type of layer 1
    float noiseLevel;
    const char* wave;    // null: noise only
    float position;
    const char* model;
    float cutoff;
    float resonance;
    int flavour;         // 0 reverb, 1 delay wash, 2 crushed, 3 ring + reverb, 4 phaser, 5 resonator
};

const Texture rows[] = {
    {"Wind Tunnel", "Noisy|Airy|Evolving", "Howling wind through a resonant tube", "Wind Low", 0.8f, nullptr, 0, "BP", 800, 0.5f, 0},
    {"Rain Stick", "Noisy|Rhythmic|Airy", "Close rain patter", "Rain Close", 0.8f, nullptr, 0, "HP", 500, 0.1f, 0},
    {"Deep Space", "Dark|Long|Evolving", "Cold hum of deep space", "Brown", 0.4f, "Sine Warp", 0.3f, "LP", 600, 0.3f, 1},
    {"Static Field", "Noisy|Lo-Fi|Digital", "Radio static with a modulated drone", "Static AM", 0.7f, "Square Width", 0.5f, "LP", 3000, 0.2f, 2},
    {"Machine Room", "Metallic|Dark|Rhythmic", "Clanking machine room", "Room Tone", 0.6f, "Ring Modulated", 0.5f, "LP", 2000, 0.3f, 3},
    {"Underwater", "Dark|Deep|Evolving", "Muffled, bubbling underwater world", "Brown", 0.5f, "Tidal", 0.4f, "LP", 400, 0.5f, 4},
    {"Vinyl Dust", "Lo-Fi|Noisy|Warm", "Warm crackle of an old record", "Vinyl Crackle", 0.8f, "Sine Warp", 0.1f, "LP", 5000, 0.0f, 0},
    {"Geiger Field", "Noisy|Rhythmic|Digital", "Sparse clicks of a geiger counter", "Geiger", 0.8f, nullptr, 0, "HP", 300, 0.1f, 1},
    {"Cave Drip", "Dark|Airy|Long", "Drips echoing in a cave", "Dust Sparse", 0.8f, nullptr, 0, "BP", 1500, 0.6f, 1},
    {"Forest Floor", "Wooden|Airy|Noisy", "Rustle and creak of a forest", "Crackle Fine", 0.7f, "Pluck Position", 0.4f, "LP", 4000, 0.1f, 5},
    {"Radio Ghost", "Lo-Fi|Vocal|Evolving", "Voices lost between stations", "Static AM", 0.5f, "Formant Voice", 0.5f, "BP", 1500, 0.4f, 2},
    {"Tape Hiss Drone", "Lo-Fi|Warm|Long", "Drone sunk in tape hiss", "Tape Hiss", 0.5f, "Saw Rolloff", 0.3f, "LP", 1200, 0.2f, 0},
    {"Frozen Wind", "Airy|Bright|Noisy", "Icy high wind", "Blue", 0.6f, "Crystal Chime", 0.5f, "HP", 2000, 0.3f, 0},
    {"Industrial", "Metallic|Dirty|Hard", "Grinding factory texture", "Crackle Coarse", 0.7f, "Bit Crush", 0.5f, "Grit", 2500, 0.3f, 2},
    {"Thunderhead", "Dark|Big|Noisy", "Distant rolling thunder", "Cave Rumble", 0.8f, nullptr, 0, "LP", 500, 0.2f, 0},
    {"Whale Song", "Deep|Vocal|Long", "Deep calls across the ocean", "Brown", 0.2f, "Formant Width", 0.15f, "LP", 450, 0.3f, 1},
    {"Engine Hum", "Dark|Dirty|Deep", "Idling engine", "Bass Drone", 0.7f, "Saw Rolloff", 0.5f, "LP", 700, 0.3f, 4},
    {"Spectral Wash", "Evolving|Wide|Wavetable", "Wavetable wash smeared across the spectrum", "Pink", 0.3f, "Partial Sweep", 0.2f, "LP", 5000, 0.1f, 1},
    {"Broken Radio", "Lo-Fi|Dirty|Noisy", "Crushed, crackling radio", "Dust Dense", 0.7f, "Square Width", 0.5f, "BP", 2000, 0.5f, 2},
    {"Sand Storm", "Noisy|Wide|Evolving", "Grains of sand in a storm", "Grey", 0.8f, nullptr, 0, "BP", 3000, 0.3f, 4},
    {"Crystal Cave", "Shimmer|Bright|Long", "Glittering crystals in a cave", "Dust Sparse", 0.4f, "Crystal Chime", 0.5f, "LP", 8000, 0.1f, 5},
    {"Lost Signal", "Digital|Noisy|Evolving", "A signal fading in and out", "White", 0.5f, "FM Cluster", 0.5f, "BP", 2500, 0.5f, 3},
    {"Ritual Drone", "Dark|Long|Choir", "Low ritual chant drone", "Brown", 0.3f, "Vowel Path", 0.4f, "Vowel", 900, 0.5f, 0},
    {"Ice Field", "Bright|Airy|Metallic", "Creaking ice plains", "Crackle Fine", 0.5f, "Metallic Glass", 0.5f, "HP", 1500, 0.3f, 3},
    {"Ghost Ship", "Dark|Evolving|Wooden", "Creaking hull in the fog", "Wind Low", 0.5f, "Stiff String", 0.5f, "LP", 1500, 0.4f, 5},
    {"Dust Devil", "Noisy|Dirty|Rhythmic", "Swirling dust with a pulsing filter", "Dust Dense", 0.8f, nullptr, 0, "BP", 1200, 0.5f, 4},
    {"Bubbling Swamp", "Dark|Rhythmic|Noisy", "Popping bubbles in a swamp", "Popcorn", 0.8f, "Sine Warp", 0.2f, "LP", 1500, 0.4f, 1},
    {"Solar Wind", "Bright|Wide|Evolving", "Charged particles streaming past", "Violet", 0.4f, "Super Saw", 0.5f, "HP", 1000, 0.3f, 4},
    {"Abyss", "Deep|Dark|Long", "Bottomless low rumble", "Sub Boom", 0.7f, "Sine Warp", 0.0f, "LP", 300, 0.2f, 0},
    {"Clock Tower", "Metallic|Rhythmic|Long", "Ticking clockwork inside a tower", "Geiger", 0.5f, "Tubular Bell", 0.5f, "LP", 4000, 0.2f, 3},
};

void buildTexture (SoundRecipe& r, const Texture& t, int index)
{
    kit::start (r);
    if (t.wave != nullptr)
        r.osc (1, t.wave, t.position, 0.4f);
    else
        r.off ("osc1-on");
    r.on ("noise-on").set ("noise-type", t.noise).value ("noise-level", t.noiseLevel);
    r.value ("noise-width", 0.35f);
    r.filter (t.model, t.cutoff, t.resonance);
    r.amp (kit::pick (index, 16, 0.4f, 1.2f), 1.0f, 0.9f, kit::pick (index, 17, 1.5f, 2.5f));
    r.value ("voice-stereo-width", 0.3f);

    r.lfo (1, "Wander", kit::pick (index, 18, 0.05f, 0.2f));
    r.route ("lfo1", "filter1-cutoff", kit::pick (index, 19, 0.1f, 0.2f));
    r.lfo (2, "Sine", kit::pick (index, 20, 0.03f, 0.1f));
    r.route ("lfo2", "noise-level", 0.2f);
    // The position walks in crossfaded steps, as the pads' do: a held position between steps
    // reads cheaply, one that glides every sample costs the oscillator several times as much.
    r.lfo (3, "Stairs Up/Dn", kit::pick (index, 20, 0.03f, 0.1f));
    r.route ("lfo3", "osc1-position", 0.3f);

    int space = 3;
    const char* mix = "reverb-mix";
    switch (t.flavour)
    {
        case 1: kit::delay (r, 2, 0.45f, 0.55f, 0.3f, true, "Tape"); break;
        case 2: kit::crush (r, 1, "6 bits", 0.4f, 0.5f); break;
        case 3:
            r.fx (1, "RING");
            r.fxSet (1, "ring-freq", juce::String (kit::pick (index, 21, 80.0f, 600.0f)) + " Hz");
            r.fxValue (1, "ring-mix", 0.35f);
            break;
        case 4: kit::phaser (r, 1, 0.08f, 0.8f, 0.6f, "8"); break;
        case 5:
            r.fx (1, "RESON");
            r.fxSet (1, "reson-freq", juce::String (kit::pick (index, 22, 200.0f, 1500.0f)) + " Hz");
            r.fxValue (1, "reson-mix", 0.5f);
            break;
        default: break;
    }
    kit::reverb (r, space, "Large", 0.9f, kit::pick (index, 23, 0.3f, 0.45f), 0.5f);

    kit::toneMacro (r, 1, 0.3f);
    r.macro (2, "Motion", 0.5f);
    r.route ("macro2", "lfo1-amount", 0.5f);
    r.route ("macro2", "lfo2-amount", 0.5f);
    r.route ("macro2", "lfo3-amount", 0.5f);
    r.route ("macro2", "lfo1-rate", 0.3f);
    r.route ("macro2", "lfo2-rate", 0.3f);
    kit::spaceMacro (r, 3, space, mix, 0.3f);
    r.macro (4, "Grain");
    r.route ("macro4", "noise-level", 0.4f);
    r.route ("modwheel", "filter1-cutoff", 0.35f);
    r.route ("modwheel", "noise-level", 0.3f);
    kit::brightnessByVelocity (r, 0.25f, 0.0f);
}
} // namespace

void addTextureSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Texture", buildTexture);
}
} // namespace vantorel::bankgen
