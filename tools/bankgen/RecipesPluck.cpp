#include "RecipeKit.h"

// Plucks, by the way they are struck: a string excited by a pick (the per-note string
// resonator fed by a short burst), a muted string, a mallet on a bar, a struck bell, and the
// synth pluck whose resonant filter snaps shut. Each family brings its own macros; all of them
// brighten with velocity, sing with the wheel and take aftertouch.

namespace vantorel::bankgen
{
namespace
{
enum class Family { string, muted, mallet, bell, synth };

struct Pluck
{
    const char* name;
    const char* tags;
    const char* description;
    Family family;
    const char* wave;
    float position;
    float ring;   // seconds the note takes to die away
    float tone;   // 0 dark .. 1 bright
    int space;    // 0 dry, 1 room, 2 echo, 3 ping-pong, 4 chorus and room, 5 crushed, 6 hall
    bool sheen = false; // a bright pluck on a wave too dull for its name: an upper-mid lift
    float overtone = 12.0f; // semitones above the note of the bright ones' upper layer
};

using F = Family;

const Pluck rows[] = {
    {"Harp Drops", "Pluck|Bright|Clean", "Harp-like drops in a soft room", F::string, "Pluck Position", 0.6f, 1.4f, 0.85f, 1, true, 24.0f},
    {"Koto Rain", "Pluck|Wooden|Bright", "Koto pluck with a string body", F::string, "Stiff String", 0.6f, 0.9f, 0.95f, 2, true, 19.0f},
    {"Glass Pluck", "Pluck|Bright|Metallic", "Glassy pluck with a quarter-note echo", F::bell, "Metallic Glass", 0.4f, 0.5f, 0.8f, 2},
    {"Pizzicato", "Pluck|Short|Wooden", "Short plucked strings", F::muted, "Pluck Position", 0.6f, 0.25f, 0.5f, 1},
    {"Woodblock Pluck", "Wooden|Short|Dry", "Knocking wooden pluck", F::mallet, "Sine Warp", 0.4f, 0.12f, 0.5f, 0},
    {"Banjo Bright", "Pluck|Bright|Metallic", "Twangy, bright and quick", F::string, "Clavinet", 0.7f, 0.6f, 1.0f, 0},
    {"Steel Drum", "Metallic|Warm|Pluck", "Island steel pan", F::mallet, "FM Bell", 0.3f, 0.7f, 0.45f, 1},
    {"Zither", "Pluck|Wooden|Long", "Zither ringing through a resonator", F::string, "Stiff String", 0.5f, 2.6f, 0.6f, 6},
    {"Plucky", "Pluck|Analog|Hard", "Classic analog pluck", F::synth, "Saw Rolloff", 0.0f, 0.3f, 0.5f, 2},
    {"Bell Pluck", "Metallic|Bright|Pluck", "Bell tone, quickly damped", F::bell, "Tubular Bell", 0.5f, 0.5f, 0.9f, 3},
    {"Muted Guitar", "Pluck|Dry|Short", "Palm-muted string", F::muted, "Pluck Position", 0.5f, 0.15f, 0.35f, 0},
    {"Sitar Glint", "Metallic|Bright|Expressive", "Buzzing sitar-like pluck", F::string, "Formant Buzz", 0.5f, 1.2f, 0.9f, 1},
    {"Pebble", "Short|Clean|Pluck", "Tiny sine pebble", F::mallet, "Sine Warp", 0.2f, 0.15f, 0.4f, 1},
    {"Raindrop", "Bright|Short|Stereo", "Droplets bouncing across the stereo field", F::synth, "Sync Triangle", 0.6f, 0.15f, 0.95f, 3, true},
    {"Picked Nylon", "Warm|Wooden|Pluck", "Warm nylon string", F::string, "Pluck Position", 0.2f, 1.1f, 0.3f, 1},
    {"Thumb Piano", "Wooden|Warm|Short", "Thumb piano tines", F::mallet, "Twin Strike", 0.3f, 0.45f, 0.45f, 1},
    {"Lute", "Wooden|Soft|Pluck", "Soft early-music lute", F::string, "Pluck Position", 0.4f, 1.0f, 0.4f, 4},
    {"Harpsy", "Bright|Metallic|Pluck", "Harpsichord-flavoured pluck", F::string, "Harpsichord", 0.0f, 0.8f, 1.0f, 2, true},
    {"Dewdrop", "Soft|Airy|Pluck", "Soft drops in a wide echo", F::bell, "Sine Warp", 0.6f, 0.35f, 0.45f, 3},
    {"Tick Tock", "Short|Dry|Digital", "Clock-like digital tick", F::mallet, "Phase Pulse", 0.6f, 0.06f, 0.8f, 0},
    {"Pluck Pop", "Bright|Hard|Digital", "Poppy resonant pluck for hooks", F::synth, "Square Width", 0.5f, 0.25f, 0.9f, 2, true},
    {"Sparkle", "Shimmer|Bright|Pluck", "Sparkling crystal pluck", F::bell, "Crystal Chime", 0.5f, 0.7f, 0.8f, 3},
    {"Droplet Delay", "Pluck|Rhythmic|Stereo", "Ping-pong droplets on the beat", F::synth, "Folded Triangle", 0.3f, 0.2f, 0.6f, 3},
    {"Ice Pick", "Hard|Bright|Metallic", "Sharp metallic pick", F::bell, "Ring Modulated", 0.4f, 0.2f, 1.0f, 2},
    {"Spring Pluck", "Metallic|Lo-Fi|Pluck", "Boingy crushed spring", F::bell, "FM Feedback", 0.4f, 0.35f, 0.6f, 5},
    {"Twang", "Analog|Bright|Pluck", "Resonant twang with a pitch drop", F::synth, "Saw Rolloff", 0.5f, 0.4f, 0.9f, 2},
    {"Hook", "Hard|Digital|Pluck", "Hooky wavetable stab", F::synth, "Saw To Square", 0.5f, 0.3f, 0.6f, 4},
    {"Bounce", "Rhythmic|Analog|Pluck", "Bouncing square with a dotted echo", F::synth, "Square Width", 0.4f, 0.2f, 0.5f, 2},
    {"Nylon Dream", "Soft|Warm|Long", "Dreamy nylon with a long tail", F::string, "Pluck Position", 0.3f, 2.4f, 0.35f, 6},
    {"Chime Pluck", "Metallic|Shimmer|Pluck", "Chiming plucked bell", F::bell, "Fibonacci Bell", 0.5f, 0.8f, 0.7f, 1},
    {"Plink", "Short|Lo-Fi|Bright", "Tiny lo-fi plink", F::mallet, "Bit Crush", 0.6f, 0.1f, 1.0f, 5, true},
};

juce::String ms (float seconds) { return juce::String (seconds * 1000.0f) + " ms"; }

// The room, echo or colour behind the note; returns the slot whose mix the Space macro raises
// (0: none) and the mix's suffix.
int space (SoundRecipe& r, const Pluck& p, const char*& mix)
{
    const bool shortOne = juce::String (p.tags).contains ("Short");
    mix = "reverb-mix";
    switch (p.space)
    {
        case 1: kit::reverb (r, 3, "Small", shortOne ? 0.2f : 0.4f, 0.16f, 0.6f); return 3;
        case 2:
            mix = "delay-mix";
            kit::delay (r, 3, 0.375f, 0.3f, 0.2f);
            return 3;
        case 3:
            // Equal sides stay equal in a ping-pong delay: the right side's echo starts later
            // and the voices are spread, so that the echoes cross.
            mix = "delay-mix";
            kit::delay (r, 3, 0.25f, shortOne ? 0.2f : 0.4f, 0.28f, true);
            r.fxValue (3, "delay-offset-r", 0.75f);
            r.fxValue (3, "delay-width", 0.8f);
            r.value ("voice-stereo-width", 0.5f);
            return 3;
        case 4:
            kit::chorus (r, 2, 0.2f, 0.3f, 0.4f);
            kit::reverb (r, 3, "Medium", 0.5f, 0.2f);
            return 3;
        case 5: kit::crush (r, 2, "8 bits", 0.5f, 0.6f); return 0;
        case 6: kit::reverb (r, 3, "Large", 0.8f, 0.28f, 0.6f); return 3;
        default: return 0;
    }
}

// Bright plucks double their wave an octave up, as a string plucked near the bridge sounds
// its octave harmonic strongly; a dull wave is doubled higher still, on its third or fourth
// harmonic and from nearer the bridge.
bool brightLayer (SoundRecipe& r, const Pluck& p)
{
    if (p.tone < 0.8f)
        return false;
    r.osc (2, p.wave, p.overtone > 12.0f ? 0.9f : p.position, 0.65f);
    r.tune (2, p.overtone);
    return true;
}

// A pick into the per-note string: the wave is the pluck's attack, the string rings on behind
// it with its damping set by the tone; velocity opens the pick's filter.
void pickedString (SoundRecipe& r, const Pluck& p)
{
    r.osc (1, p.wave, p.position, 0.9f);
    const bool layered = brightLayer (r, p);
    r.amp (0.001f, juce::jmax (p.ring, 0.08f), 0.0f, p.ring * 0.5f);
    // The pick's filter shapes what the string is fed, so velocity colours the whole ring.
    r.filter ("LP", 800.0f + 8000.0f * p.tone, 0.1f);
    r.filterEnv (2.0f, 0.001f, p.ring * 0.3f, 0.2f, p.ring * 0.4f);
    r.value ("filter-key", 0.6f);

    r.fx (1, "STRING");
    r.fxValue (1, "string-tune", 0.25f);
    r.fxValue (1, "string-decay", juce::jlimit (0.2f, 0.95f, 0.3f + 0.25f * p.ring));
    r.fxValue (1, "string-damp", 0.5f + 0.5f * p.tone);
    r.fxValue (1, "string-excite", 0.35f);
    // The string itself would ring on for seconds after the note: its share follows an
    // envelope that dies with the pluck.
    r.fxValue (1, "string-mix", 0.0f);
    r.modEnv (2, 0.0f, p.ring * 1.5f, 0.0f, p.ring * 0.5f);
    r.route ("modenv2", "fx-slot1-string-mix", 0.3f);

    kit::brightnessByVelocity (r, 0.3f, 0.2f, p.wave, 0.3f);
    // A harder pick also leaves the string brighter (its loop filter opens, where it is not
    // fully open already) and feeds it more of the burst.
    kit::routeWithinRoom (r, "velocity", "fx-slot1-string-damp", 0.25f);
    r.route ("velocity", "fx-slot1-string-excite", 0.4f);
    // The string rings darker than the wave, so a harder pick that feeds it more would dull
    // a high layer's pluck: the layer comes up with it.
    if (layered && p.overtone > 12.0f)
        r.route ("velocity", "osc2-level", 0.5f);
    r.route ("modwheel", "filter1-cutoff", 0.25f);
    // Pressing into a held string lets it sing.
    r.route ("aftertouch", "lfo2-amount", 0.6f);

    r.macro (2, "Decay", 0.5f);
    r.route ("macro2", "fx-slot1-string-decay", 0.3f);
    r.route ("macro2", "osc1-amp-decay", 0.2f);
    // Where the string is plucked: near the bridge more burst and a brighter wave.
    r.macro (4, "Pick", 0.5f);
    r.route ("macro4", "fx-slot1-string-excite", 0.6f);
    r.route ("macro4", "osc1-position", 0.4f);
    r.route ("macro4", "filter1-env", 0.2f);
}

// A palm-muted string: the string resonator would ring on, so the pick alone under a low,
// fast-closing filter; the palm presses it from a short ring to a dead thud.
void mutedString (SoundRecipe& r, const Pluck& p)
{
    r.osc (1, p.wave, p.position, 0.95f);
    r.on ("sub-on").set ("sub-wave", "Sine").value ("sub-level", 0.6f);
    r.amp (0.001f, p.ring * 1.5f, 0.0f, 0.06f);
    r.filter ("Clear Ladder", 600.0f + 1500.0f * p.tone, 0.2f);
    r.filterEnv (2.5f, 0.001f, 0.08f, 0.0f, 0.05f);
    r.value ("filter-key", 0.8f);

    kit::brightnessByVelocity (r, 0.3f, 0.2f, p.wave, 0.3f);
    r.route ("modwheel", "filter1-cutoff", 0.4f);
    r.route ("modwheel", "filter1-res", 0.4f);
    r.route ("modwheel", "osc1-position", 0.4f);
    r.route ("aftertouch", "filter1-cutoff", 0.2f);

    r.macro (2, "Palm", 0.5f);
    r.route ("macro2", "filter1-cutoff", -0.25f);
    r.route ("macro2", "osc1-amp-decay", -0.15f);
    r.macro (4, "Pick", 0.5f);
    r.route ("macro4", "filter1-env", 0.3f);
    r.route ("macro4", "osc1-position", 0.4f);
}

// A mallet on a tuned bar: the fundamental with a partial two octaves up (one octave and a
// fifth for wood) that dies first, and a click of noise; harder strokes bring more of both.
void malletBar (SoundRecipe& r, const Pluck& p)
{
    const bool wood = juce::String (p.tags).contains ("Wooden");
    r.osc (1, p.wave, p.position, 0.95f);
    r.osc (2, p.tone >= 0.9f ? p.wave : "Sine Warp", 0.2f, 0.45f);
    r.tune (2, wood ? 19.0f : 24.0f);
    r.amp (0.001f, p.ring, 0.0f, p.ring * 0.5f);
    r.set ("osc2-amp-decay", ms (p.ring * 0.6f));
    r.on ("noise-on").set ("noise-type", "White").value ("noise-level", 0.25f);
    r.set ("noise-amp-decay", "12 ms").set ("noise-amp-sustain", "0").set ("noise-amp-release", "10 ms");
    r.filter ("LP", 1500.0f + 12000.0f * p.tone * p.tone, 0.1f);
    r.filterEnv (2.0f, 0.001f, p.ring * 0.5f, 0.0f, p.ring * 0.5f);
    r.value ("filter-key", 0.8f);

    // A harder stroke: a brighter bar (the wave's later frames), more overtone, more click.
    // Twin Strike's later frames are quieter as well as duller.
    if (juce::String (p.wave) == "Twin Strike")
        kit::brightnessByVelocity (r, 0.2f, 0.2f);
    else
        kit::brightnessByVelocity (r, 0.2f, 0.2f, p.wave, 0.3f);
    r.route ("velocity", "osc2-level", 0.4f);
    r.route ("velocity", "noise-level", p.space == 5 ? 0.5f : 0.3f);
    kit::wheelTremolo (r, 3, 6.0f, 0.5f);
    r.route ("modwheel", "filter1-cutoff", 0.2f);
    r.route ("aftertouch", "lfo3-amount", 0.6f);

    r.macro (2, "Decay", 0.5f);
    for (const char* a : {"osc1-amp-decay", "osc2-amp-decay", "filter1-decay"})
        r.route ("macro2", a, 0.2f);
    r.macro (4, "Hardness", 0.5f);
    r.route ("macro4", "osc1-position", 0.4f);
    r.route ("macro4", "osc2-level", 0.5f);
    r.route ("macro4", "filter1-env", 0.2f);
    // Through a crusher the click and the overtone carry the stroke: more of both, the
    // overtone ringing longer.
    if (p.space == 5)
    {
        r.route ("macro4", "noise-level", 0.6f);
        r.route ("macro4", "osc2-amp-decay", 0.2f);
    }
    else
        r.route ("macro4", "noise-level", 0.4f);
}

// A struck bell: an inharmonic wave with a second, detuned bell an octave up for the shimmer;
// the strike moves through the wave's brighter frames.
void struckBell (SoundRecipe& r, const Pluck& p)
{
    r.osc (1, p.wave, p.position, 0.8f);
    r.osc (2, "Crystal Chime", 0.3f, 0.25f);
    r.tune (2, 12.07f);
    r.amp (0.001f, p.ring, 0.0f, p.ring * 0.8f);
    r.set ("osc2-amp-decay", ms (p.ring * 1.5f));
    r.filter ("LP", 2000.0f + 8000.0f * p.tone, 0.15f);
    r.filterEnv (1.5f, 0.001f, p.ring * 0.5f, 0.2f, p.ring * 0.5f);
    r.value ("filter-key", 0.7f);

    // A harder strike moves the wave well on, but less on FM Feedback, whose later frames
    // measure darker.
    kit::brightnessByVelocity (r, 0.2f, 0.2f, p.wave, juce::String (p.wave) == "FM Feedback" ? 0.2f : 0.4f);
    r.route ("velocity", "osc2-level", 0.2f);
    kit::wheelTremolo (r, 3, 5.0f, 0.5f);
    r.route ("modwheel", "filter1-cutoff", 0.25f);
    r.route ("aftertouch", "lfo2-amount", 0.6f);

    r.macro (2, "Ring", 0.5f);
    for (const char* a : {"osc1-amp-decay", "osc2-amp-decay", "osc1-amp-release"})
        r.route ("macro2", a, 0.2f);
    r.macro (4, "Strike", 0.5f);
    r.route ("macro4", "osc1-position", 0.4f);
    r.route ("macro4", "osc2-level", 0.5f);
    r.route ("macro4", "filter1-env", 0.3f);
    r.route ("macro4", "osc1-level", 0.2f);
}

// The synth pluck: a bright wave under a resonant low-pass that snaps shut.
void synthPluck (SoundRecipe& r, const Pluck& p, int index)
{
    r.osc (1, p.wave, p.position, 0.95f);
    brightLayer (r, p);
    r.amp (0.001f, p.ring, 0.0f, p.ring * 0.6f);
    r.filter ("LP", 300.0f + 6000.0f * p.tone * p.tone, 0.3f + 0.3f * p.tone);
    r.filterEnv (kit::pick (index, 15, 3.0f, 4.5f), 0.001f, p.ring * 0.6f, 0.0f, p.ring * 0.5f);
    r.value ("filter-key", 0.8f);
    if (juce::String (p.name) == "Twang")
    {
        r.modEnv (1, 0.001f, 0.12f, 0.0f, 0.1f);
        r.route ("modenv1", "pitch", 0.05f);
    }

    // Saw To Square turns hollow towards its square frames.
    const bool hollowing = juce::String (p.wave) == "Saw To Square";
    // The filter is resonant: a higher cutoff would lift its peak off the harmonics, so harder
    // playing deepens the sweep and moves the wave instead.
    // Saw Rolloff's last frames are spikes with little energy: it moves less.
    const float along = hollowing ? -0.6f : (juce::String (p.wave) == "Saw Rolloff" ? 0.25f : 0.4f);
    kit::brightnessByVelocity (r, 0.0f, hollowing ? 0.5f : 0.3f, p.wave, along);
    r.route ("modwheel", "filter1-cutoff", 0.25f);
    r.route ("modwheel", "osc1-position", 0.25f);
    r.route ("aftertouch", "filter1-res", 0.3f);

    r.macro (2, "Decay", 0.5f);
    r.route ("macro2", "filter1-decay", 0.2f);
    r.route ("macro2", "osc1-amp-decay", 0.2f);
    // Snap: a deeper envelope from a lower, more resonant floor.
    r.macro (4, "Snap");
    r.route ("macro4", "filter1-env", 0.3f);
    r.route ("macro4", "filter1-cutoff", -0.15f);
    r.route ("macro4", "filter1-res", 0.25f);
}

void buildPluck (SoundRecipe& r, const Pluck& p, int index)
{
    kit::start (r);
    // Vibrato, brought in by the wheel and by aftertouch.
    r.lfo (2, "Sine", 5.0f);
    r.value ("lfo2-amount", 0.0f);
    r.route ("lfo2", "pitch", 0.02f);
    switch (p.family)
    {
        case F::string: pickedString (r, p); break;
        case F::muted: mutedString (r, p); break;
        case F::mallet: malletBar (r, p); break;
        case F::bell: struckBell (r, p); break;
        case F::synth: synthPluck (r, p, index); break;
    }
    r.route ("modwheel", "lfo2-amount", 1.0f);

    if (p.sheen)
        kit::presence (r, 4);
    kit::toneMacro (r, 1, 0.3f);
    const char* mix = nullptr;
    if (const int slot = space (r, p, mix); slot > 0)
        kit::spaceMacro (r, 3, slot, mix, 0.35f);
}
} // namespace

void addPluckSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Pluck", buildPluck);
}
} // namespace vantorel::bankgen
