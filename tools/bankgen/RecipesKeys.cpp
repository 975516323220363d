#include "RecipeKit.h"

// Keys: the keyboard waves (tines, reeds, organs, mallets, harpsichord, clavinet) with a
// velocity-led filter, the room they are played in, and macros for tone, tremolo and space.

namespace vantorel::bankgen
{
namespace
{
struct Keys
{
    const char* name;
    const char* tags;
    const char* description;
    const char* wave1;
    float position1;
    const char* wave2; // null: one oscillator
    float interval2;
    float cutoff;  // Hz
    float decay;   // seconds of amplitude decay
    float sustain; // 0..1
    float release; // seconds
    int flavour;   // 0 room, 1 tremolo, 2 rotary, 3 chorus, 4 phaser, 5 tape, 6 dry, 7 hall
};

const Keys rows[] = {
    {"Tine Dream", "Warm|Soft|Clean", "Tine piano with a gentle tremolo", "Tine Piano", 0.4f, nullptr, 0, 4000, 2.5f, 0.2f, 0.5f, 1},
    {"Reed Room", "Warm|Analog|Expressive", "Reed piano that barks when played hard", "Reed Piano", 0.5f, nullptr, 0, 3500, 2.0f, 0.3f, 0.4f, 0},
    {"Glass Keys", "Bright|Shimmer|Digital", "Glassy digital piano with a long shine", "Metallic Glass", 0.3f, "Sine Warp", 12, 9000, 3.0f, 0.1f, 0.9f, 7},
    {"Parlour", "Wooden|Warm|Soft", "Soft upright in a small room", "Harpsichord", 0.1f, nullptr, 0, 2000, 2.5f, 0.05f, 0.5f, 3},
    {"Clav Strut", "Bright|Hard|Dry", "Funky clavinet, tight and percussive", "Clavinet", 0.5f, nullptr, 0, 6000, 0.6f, 0.2f, 0.1f, 6},
    {"Harpsi Court", "Bright|Metallic|Dry", "Plucked harpsichord for baroque lines", "Harpsichord", 0.5f, nullptr, 0, 10000, 1.5f, 0.0f, 0.3f, 6},
    {"Drawbar Soul", "Warm|Analog|Stereo", "Drawbar organ through a spinning speaker", "Organ Drawbars", 0.6f, nullptr, 0, 8000, 0.1f, 1.0f, 0.08f, 2},
    {"Chapel Stops", "Long|Airy|Soft", "Flue stops in a stone chapel", "Organ Stops", 0.3f, nullptr, 0, 5000, 0.1f, 1.0f, 0.6f, 7},
    {"Music Box Lane", "Bright|Metallic|Soft", "Tinkling music box comb", "Music Box", 0.5f, nullptr, 0, 12000, 1.8f, 0.0f, 1.0f, 0},
    {"Felt Room", "Soft|Warm|Dark", "Felted piano, close and muffled", "Sine Warp", 0.2f, "Stiff String", -12, 900, 3.0f, 0.05f, 0.6f, 5},
    {"Celesta Dust", "Bright|Shimmer|Airy", "Celesta with a sparkle of delay", "Crystal Chime", 0.4f, nullptr, 0, 12000, 1.5f, 0.0f, 1.0f, 5},
    {"Mallet Wood", "Wooden|Short|Clean", "Wooden mallets, dry and quick", "Pluck Position", 0.7f, nullptr, 0, 5000, 0.5f, 0.0f, 0.2f, 6},
    {"Vibe Haze", "Metallic|Soft|Stereo", "Vibraphone with motor tremolo", "Tubular Bell", 0.3f, "Sine Warp", 0, 7000, 3.0f, 0.1f, 1.0f, 1},
    {"Toy Parade", "Bright|Lo-Fi|Short", "Tiny toy piano, slightly out of tune", "Music Box", 0.8f, "Triangle Bright", 0.25f, 8000, 0.8f, 0.0f, 0.4f, 5},
    {"Electric Glow", "Warm|Stereo|Soft", "Tine piano spread by a wide chorus", "Tine Piano", 0.6f, nullptr, 0, 5000, 2.5f, 0.25f, 0.6f, 3},
    {"Suitcase", "Warm|Analog|Stereo", "Reed piano with a stereo autopan", "Reed Piano", 0.3f, nullptr, 0, 4000, 2.5f, 0.2f, 0.5f, 1},
    {"Bell Keys", "Bright|Metallic|Digital", "FM bells over a soft piano body", "FM Bell", 0.4f, "Tine Piano", 0, 8000, 2.0f, 0.15f, 0.8f, 0},
    {"Soft Ivory", "Soft|Clean|Warm", "Gentle acoustic-style piano", "Stiff String", 0.5f, "Sine Warp", 12, 4500, 3.0f, 0.05f, 0.6f, 7},
    {"Smoky Lounge", "Warm|Dark|Lo-Fi", "Late-night tines through worn tape", "Tine Piano", 0.2f, nullptr, 0, 2500, 2.5f, 0.25f, 0.5f, 5},
    {"Steel Tines", "Metallic|Bright|Hard", "Hard-struck tines with bite", "Tine Piano", 0.9f, "Ring Modulated", 0, 9000, 1.8f, 0.15f, 0.4f, 4},
    {"Crystal Hall", "Shimmer|Bright|Long", "Crystal keys in a large hall", "Crystal Chime", 0.2f, "Stretched Octaves", 0, 11000, 3.0f, 0.1f, 1.2f, 7},
    {"Bright Upright", "Bright|Wooden|Hard", "Bright upright for pop chords", "Stiff String", 0.8f, nullptr, 0, 9000, 2.0f, 0.1f, 0.4f, 0},
    {"Gospel Bars", "Warm|Loud|Analog", "Full drawbars with a fast rotor", "Organ Drawbars", 0.9f, nullptr, 0, 9000, 0.1f, 1.0f, 0.08f, 2},
    {"Jazz Club", "Warm|Soft|Dark", "Mellow organ for walking chords", "Organ Registration", 0.3f, nullptr, 0, 3500, 0.1f, 1.0f, 0.1f, 3},
    {"Tremolo Sunday", "Warm|Soft|Rhythmic", "Reed piano with a deep tremolo", "Twin Strike", 0.5f, nullptr, 0, 6000, 2.5f, 0.3f, 0.5f, 1},
    {"Pipe Dream", "Airy|Long|Soft", "Breathy pipe organ with a slow swell", "Organ Stops", 0.7f, "Sine Warp", 12, 6000, 0.1f, 1.0f, 0.8f, 7},
    {"Porch Light", "Warm|Wooden|Clean", "Plucked keys like a dulcimer on the porch", "Pluck Position", 0.3f, "Twin Strike", 0, 6000, 1.8f, 0.0f, 0.5f, 0},
    {"Honky Saloon", "Bright|Detuned|Wooden", "Detuned bar-room piano", "Twin Strike", 0.8f, "Stiff String", 0.2f, 7000, 2.0f, 0.05f, 0.4f, 4},
    {"Marimba Sun", "Wooden|Short|Warm", "Marimba bars, round and short", "Sine Warp", 0.2f, "Pluck Position", 24, 3500, 0.6f, 0.0f, 0.3f, 0},
    {"Kalimba Drops", "Wooden|Short|Bright", "Thumb piano with a little echo", "Twin Strike", 0.5f, nullptr, 0, 6000, 0.7f, 0.0f, 0.4f, 5},
    {"Rotary Sermon", "Loud|Warm|Stereo", "Percussive organ on a slow rotor", "Organ Registration", 0.8f, nullptr, 0, 7000, 0.1f, 1.0f, 0.1f, 2},
    {"Dusty Tape Keys", "Lo-Fi|Warm|Soft", "Keys bounced to an old cassette", "Clavinet", 0.3f, nullptr, 0, 1500, 2.0f, 0.2f, 0.4f, 5},
    {"Silver Chimes", "Metallic|Shimmer|Bright", "Chiming keys with a phaser shimmer", "Bell Shift", 0.5f, nullptr, 0, 10000, 2.5f, 0.05f, 1.0f, 4},
    {"Night Shift", "Dark|Soft|Stereo", "Dark tines for late sessions", "Tine Piano", 0.1f, "Sine Warp", -12, 1800, 2.5f, 0.2f, 0.6f, 3},
};

void buildKeys (SoundRecipe& r, const Keys& k, int index)
{
    kit::start (r);
    r.osc (1, k.wave1, k.position1, 0.7f);
    if (k.wave2 != nullptr)
    {
        r.osc (2, k.wave2, k.position1, 0.4f);
        r.tune (2, k.interval2);
    }
    r.filter ("LP", k.cutoff, 0.05f);
    r.filterEnv (1.0f, 0.001f, k.decay * 0.5f, 0.4f, k.release);
    r.value ("filter-key", 0.75f);
    r.amp (0.001f + kit::pick (index, 3, 0.0f, 0.004f), k.decay, k.sustain, k.release);
    r.route ("velocity", "filter1-cutoff", 0.25f);
    r.route ("velocity", "level", 0.2f);

    int space = 2;
    switch (k.flavour)
    {
        case 1:
            r.lfo (1, "Sine", kit::pick (index, 4, 3.5f, 6.0f));
            r.route ("lfo1", "stereo-pan", 0.35f);
            r.route ("lfo1", "level", 0.08f);
            break;
        case 2: kit::rotary (r, 1, 0.7f, 0.8f); break;
        case 3: kit::chorus (r, 1, 0.15f, 0.35f, 0.45f); break;
        case 4: kit::phaser (r, 1, 0.25f, 0.6f, 0.45f); break;
        case 5:
            kit::delay (r, 1, 0.28f, 0.25f, 0.18f, false, "Tape");
            kit::drift (r, 3, 0.25f, 0.2f);
            break;
        case 6: space = 0; break;
        default: break;
    }

    if (space > 0)
        kit::reverb (r, 2, k.flavour == 7 ? "Large" : "Medium", k.flavour == 7 ? 0.75f : 0.4f,
                     k.flavour == 7 ? 0.3f : 0.16f);

    kit::toneMacro (r, 1, 0.3f);
    r.macro (2, "Tremolo");
    r.lfo (2, "Sine", 5.0f);
    r.value ("lfo2-amount", 0.0f);
    r.route ("macro2", "lfo2-amount", 1.0f);
    r.route ("lfo2", "level", 0.12f);
    if (space > 0)
        kit::spaceMacro (r, 3, 2, "reverb-mix", 0.35f);
    r.macro (4, "Hammer");
    r.route ("macro4", "filter1-env", 0.2f);
    r.route ("modwheel", "lfo2-amount", 1.0f);
}
} // namespace

void addKeysSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Keys", buildKeys);
}
} // namespace vantorel::bankgen
