#include "RecipeKit.h"

// Plucks: a fast attack and a filter that snaps shut, so the note speaks and decays, often with
// a rhythmic delay behind it. Macros for tone, decay, space and snap.

namespace vantorel::bankgen
{
namespace
{
struct Pluck
{
    const char* name;
    const char* tags;
    const char* description;
    const char* wave1;
    float position1;
    const char* wave2;
    float interval2;
    const char* model;
    float cutoff;
    float resonance;
    float decay;   // seconds
    int flavour;   // 0 delay, 1 reverb, 2 string resonator, 3 dry, 4 chorus, 5 ping-pong, 6 crushed
};

const Pluck rows[] = {
    {"Harp Drops", "Pluck|Bright|Clean", "Harp-like drops in a soft room", "Pluck Position", 0.85f, "Stiff String", 12, "LP", 3000, 0.1f, 1.2f, 1},
    {"Koto Rain", "Pluck|Wooden|Bright", "Koto pluck with a string body", "Pluck Position", 0.7f, nullptr, 0, "LP", 4000, 0.2f, 0.6f, 2},
    {"Glass Pluck", "Pluck|Bright|Metallic", "Glassy pluck with a quarter-note echo", "Metallic Glass", 0.4f, nullptr, 0, "LP", 2500, 0.3f, 0.4f, 0},
    {"Pizzicato", "Pluck|Short|Wooden", "Short plucked strings", "Saw Rolloff", 0.2f, nullptr, 0, "LP", 1200, 0.1f, 0.2f, 1},
    {"Woodblock Pluck", "Wooden|Short|Dry", "Knocking wooden pluck", "Sine Warp", 0.4f, "Pluck Position", 19, "BP", 1500, 0.3f, 0.12f, 3},
    {"Banjo Bright", "Pluck|Bright|Metallic", "Twangy, bright and quick", "Clavinet", 0.7f, nullptr, 0, "LP", 6000, 0.2f, 0.35f, 3},
    {"Steel Drum", "Metallic|Warm|Pluck", "Island steel pan", "FM Bell", 0.3f, "Sine Warp", 12, "LP", 4000, 0.1f, 0.7f, 1},
    {"Zither", "Pluck|Wooden|Long", "Zither ringing through a resonator", "Stiff String", 0.5f, nullptr, 0, "LP", 3500, 0.1f, 1.2f, 2},
    {"Plucky", "Pluck|Analog|Hard", "Classic analog pluck", "Saw Rolloff", 0.0f, nullptr, 0, "Clear Ladder", 500, 0.4f, 0.25f, 0},
    {"Bell Pluck", "Metallic|Bright|Pluck", "Bell tone, quickly damped", "Tubular Bell", 0.5f, nullptr, 0, "LP", 5000, 0.1f, 0.5f, 5},
    {"Muted Guitar", "Pluck|Dry|Short", "Palm-muted string", "Pluck Position", 0.5f, nullptr, 0, "LP", 900, 0.2f, 0.15f, 3},
    {"Sitar Glint", "Metallic|Bright|Expressive", "Buzzing sitar-like pluck", "Formant Buzz", 0.5f, nullptr, 0, "Chime", 2500, 0.5f, 0.9f, 2},
    {"Pebble", "Short|Clean|Pluck", "Tiny sine pebble", "Sine Warp", 0.2f, nullptr, 0, "LP", 3000, 0.0f, 0.1f, 5},
    {"Raindrop", "Bright|Short|Stereo", "Droplets bouncing across the stereo field", "Triangle Bright", 0.5f, nullptr, 0, "LP", 6000, 0.2f, 0.12f, 5},
    {"Picked Nylon", "Warm|Wooden|Pluck", "Warm nylon string", "Pluck Position", 0.2f, nullptr, 0, "LP", 1800, 0.1f, 1.0f, 1},
    {"Thumb Piano", "Wooden|Warm|Short", "Thumb piano tines", "Twin Strike", 0.3f, nullptr, 0, "LP", 3500, 0.1f, 0.5f, 1},
    {"Lute", "Wooden|Soft|Pluck", "Soft early-music lute", "Pluck Position", 0.4f, "Saw Rolloff", 12, "LP", 2200, 0.1f, 0.9f, 4},
    {"Harpsy", "Bright|Metallic|Pluck", "Harpsichord-flavoured pluck", "Harpsichord", 0.3f, nullptr, 0, "LP", 8000, 0.1f, 0.6f, 0},
    {"Dewdrop", "Soft|Airy|Pluck", "Soft drops in a wide echo", "Sine Warp", 0.6f, "Triangle Bright", 12, "LP", 5000, 0.0f, 0.3f, 5},
    {"Tick Tock", "Short|Dry|Digital", "Clock-like digital tick", "Phase Pulse", 0.6f, nullptr, 0, "HP", 600, 0.2f, 0.06f, 3},
    {"Pluck Pop", "Bright|Hard|Digital", "Poppy resonant pluck for hooks", "Square Width", 0.5f, nullptr, 0, "Velvet", 400, 0.6f, 0.2f, 0},
    {"Sparkle", "Shimmer|Bright|Pluck", "Sparkling crystal pluck", "Crystal Chime", 0.5f, nullptr, 0, "LP", 9000, 0.1f, 0.6f, 5},
    {"Droplet Delay", "Pluck|Rhythmic|Stereo", "Ping-pong droplets on the beat", "Triangle Bright", 0.2f, nullptr, 0, "LP", 2500, 0.3f, 0.2f, 5},
    {"Ice Pick", "Hard|Bright|Metallic", "Sharp metallic pick", "Ring Modulated", 0.4f, nullptr, 0, "HP", 800, 0.3f, 0.15f, 0},
    {"Spring Pluck", "Metallic|Lo-Fi|Pluck", "Boingy crushed spring", "FM Feedback", 0.4f, nullptr, 0, "LP", 3000, 0.4f, 0.3f, 6},
    {"Twang", "Analog|Bright|Pluck", "Resonant twang with a pitch drop", "Saw Rolloff", 0.5f, nullptr, 0, "LP", 700, 0.6f, 0.35f, 0},
    {"Hook", "Hard|Digital|Pluck", "Hooky wavetable stab", "Saw To Square", 0.5f, nullptr, 0, "LP", 1500, 0.4f, 0.25f, 4},
    {"Bounce", "Rhythmic|Analog|Pluck", "Bouncing square with a dotted echo", "Square Width", 0.4f, nullptr, 0, "Clear Ladder", 800, 0.4f, 0.18f, 0},
    {"Nylon Dream", "Soft|Warm|Long", "Dreamy nylon with a long tail", "Pluck Position", 0.3f, "Sine Warp", 12, "LP", 2500, 0.1f, 1.4f, 4},
    {"Chime Pluck", "Metallic|Shimmer|Pluck", "Chiming plucked bell", "Fibonacci Bell", 0.5f, nullptr, 0, "LP", 6000, 0.1f, 0.8f, 1},
    {"Plink", "Short|Lo-Fi|Bright", "Tiny lo-fi plink", "Bit Crush", 0.5f, nullptr, 0, "LP", 5000, 0.2f, 0.1f, 6},
};

void buildPluck (SoundRecipe& r, const Pluck& p, int index)
{
    kit::start (r);
    r.osc (1, p.wave1, p.position1, 0.95f);
    if (p.wave2 != nullptr)
    {
        r.osc (2, p.wave2, p.position1, 0.35f);
        r.tune (2, p.interval2);
    }
    r.filter (p.model, p.cutoff, p.resonance);
    r.filterEnv (kit::pick (index, 15, 2.5f, 4.0f), 0.001f, p.decay * 0.6f, 0.0f, p.decay * 0.5f);
    r.value ("filter-key", 0.8f);
    r.amp (0.001f, p.decay, 0.0f, p.decay * 0.6f);
    kit::brightnessByVelocity (r, 0.2f, 0.2f, p.wave1, 0.2f);

    int space = 0;
    const char* mix = "delay-mix";
    switch (p.flavour)
    {
        case 0: kit::delay (r, 2, 0.375f, 0.35f, 0.22f); space = 2; break;
        case 1: kit::reverb (r, 2, "Medium", 0.5f, 0.25f); space = 2; mix = "reverb-mix"; break;
        case 2:
            r.fx (1, "RESON");
            r.fxSet (1, "reson-freq", "900 Hz");
            r.fxValue (1, "reson-mix", 0.3f);
            kit::reverb (r, 2, "Small", 0.3f, 0.15f);
            space = 2;
            mix = "reverb-mix";
            break;
        case 4:
            kit::chorus (r, 1, 0.2f, 0.3f, 0.4f);
            kit::reverb (r, 2, "Medium", 0.5f, 0.2f);
            space = 2;
            mix = "reverb-mix";
            break;
        case 5:
            // A ping-pong delay keeps equal sides equal: the right side's echo starts later and
            // the voices are spread, so the echoes do cross.
            kit::delay (r, 2, 0.25f, 0.45f, 0.3f, true);
            r.fxValue (2, "delay-offset-r", 0.75f);
            r.fxValue (2, "delay-width", 0.8f);
            r.value ("voice-stereo-width", 0.5f);
            space = 2;
            break;
        case 6: kit::crush (r, 1, "8 bits", 0.5f, 0.6f); break;
        default: break;
    }

    if (juce::String (p.name) == "Twang")
    {
        r.modEnv (1, 0.001f, 0.12f, 0.0f, 0.1f);
        r.route ("modenv1", "pitch", 0.05f);
    }

    kit::toneMacro (r, 1, 0.3f);
    r.macro (2, "Decay", 0.5f);
    r.route ("macro2", "filter1-decay", 0.15f);
    for (const char* a : {"osc1-amp-decay", "osc2-amp-decay"})
        r.route ("macro2", a, 0.15f);
    if (space > 0)
        kit::spaceMacro (r, 3, space, mix, 0.35f);
    r.macro (4, "Snap");
    r.route ("macro4", "filter1-env", 0.3f);
    r.route ("macro4", "filter1-cutoff", -0.15f);
    r.route ("macro4", "filter1-res", 0.25f);
    r.route ("modwheel", "filter1-cutoff", 0.25f);
    r.route ("modwheel", "osc1-position", 0.25f);
}
} // namespace

void addPluckSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Pluck", buildPluck);
}
} // namespace vantorel::bankgen
