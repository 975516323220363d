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
    {"Crystal Hall", "Shimmer|Bright|Long", "Crystal keys in a large hall", "Stretched Octaves", 0.2f, "Crystal Chime", 12, 11000, 3.0f, 0.1f, 1.2f, 7},
    {"Bright Upright", "Bright|Wooden|Hard", "Bright upright for pop chords", "Stiff String", 0.8f, nullptr, 0, 9000, 2.0f, 0.1f, 0.4f, 0},
    {"Gospel Bars", "Warm|Loud|Analog", "Full drawbars with a fast rotor", "Organ Drawbars", 0.9f, nullptr, 0, 9000, 0.1f, 1.0f, 0.08f, 2},
    {"Jazz Club", "Warm|Soft|Dark", "Mellow organ for walking chords", "Organ Registration", 0.3f, nullptr, 0, 3500, 0.1f, 1.0f, 0.1f, 3},
    {"Tremolo Sunday", "Warm|Soft|Rhythmic", "Reed piano with a deep tremolo", "Twin Strike", 0.5f, nullptr, 0, 6000, 2.5f, 0.3f, 0.5f, 1},
    {"Pipe Dream", "Airy|Long|Soft", "Breathy pipe organ with a slow swell", "Organ Stops", 0.7f, "Sine Warp", 12, 6000, 0.1f, 1.0f, 0.8f, 7},
    {"Porch Light", "Warm|Wooden|Clean", "Plucked keys like a dulcimer on the porch", "Pluck Position", 0.3f, "Twin Strike", 0, 6000, 1.8f, 0.0f, 0.5f, 0},
    {"Honky Saloon", "Bright|Detuned|Wooden", "Detuned bar-room piano", "Stiff String", 0.9f, "Clavinet", 0.25f, 7000, 2.0f, 0.05f, 0.4f, 4},
    {"Marimba Sun", "Wooden|Short|Warm", "Marimba bars, round and short", "Sine Warp", 0.2f, "Pluck Position", 24, 3500, 0.6f, 0.0f, 0.3f, 0},
    {"Kalimba Drops", "Wooden|Short|Bright", "Thumb piano with a little echo", "Twin Strike", 0.5f, nullptr, 0, 6000, 0.7f, 0.0f, 0.4f, 5},
    {"Rotary Sermon", "Loud|Warm|Stereo", "Percussive organ on a slow rotor", "Organ Registration", 0.8f, nullptr, 0, 7000, 0.1f, 1.0f, 0.1f, 2},
    {"Dusty Tape Keys", "Lo-Fi|Warm|Soft", "Keys bounced to an old cassette", "Clavinet", 0.3f, nullptr, 0, 1500, 2.0f, 0.2f, 0.4f, 5},
    {"Silver Chimes", "Metallic|Shimmer|Bright", "Chiming keys with a phaser shimmer", "Bell Shift", 0.5f, nullptr, 0, 10000, 2.5f, 0.05f, 1.0f, 4},
    {"Night Shift", "Dark|Soft|Stereo", "Dark tines for late sessions", "Tine Piano", 0.1f, "Sine Warp", -12, 1800, 2.5f, 0.2f, 0.6f, 3},
};

enum class Family { tine, reed, bell, organ, clav, hammered };

// The design follows the instrument the first wave models.
Family familyOf (const Keys& k)
{
    const juce::String w (k.wave1);
    if (w == "Tine Piano") return Family::tine;
    if (w == "Reed Piano") return Family::reed;
    if (w.startsWith ("Organ")) return Family::organ;
    if (w == "Clavinet" || w == "Harpsichord") return Family::clav;
    if (w.contains ("Bell") || w.contains ("Chime") || w.contains ("Glass") || w == "Music Box"
        || w == "Stretched Octaves")
        return Family::bell;
    return Family::hammered;
}

void effects (SoundRecipe& r, const Keys& k, int index, int& space)
{
    space = 2;
    switch (k.flavour)
    {
        case 1: break; // the tremolo itself, on the wheel
        case 2: kit::rotary (r, 1, 0.3f, 0.8f); break;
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
                     k.flavour == 7 ? 0.3f : 0.16f + kit::pick (index, 30, 0.0f, 0.06f));
}

// A layer an octave up whose level follows velocity, so harder playing is brighter where the
// first wave has no brighter frames to move to; it takes oscillator 2 when that is free, or
// else turns the octave layer already there into one that velocity brings in.
void octaveByVelocity (SoundRecipe& r, const char* wave)
{
    if (r.normalised ("osc2-on") < 0.5f)
    {
        r.osc (2, wave, 0.5f, 0.05f);
        r.tune (2, 12.0f);
    }
    else
        r.value ("osc2-level", 0.15f);
    r.route ("velocity", "osc2-level", 0.4f);
}

void buildKeys (SoundRecipe& r, const Keys& k, int index)
{
    kit::start (r);
    const auto family = familyOf (k);
    const juce::String tags (k.tags);
    const bool bright = tags.contains ("Bright"), dark = tags.contains ("Dark"), shortOne = tags.contains ("Short");
    const float ring = shortOne ? 0.8f : juce::jmax (k.decay, 1.0f);
    // Bright sounds sit on the brighter frames of their wave, dark ones on the darker. Most
    // tables brighten towards their later frames; these two run the other way.
    const bool reversed = juce::StringArray {"Harpsichord", "Twin Strike"}.contains (k.wave1);
    const float towardsBright = reversed ? -1.0f : 1.0f;
    const float brightest = reversed ? 0.1f : 0.85f, darkest = reversed ? 0.85f : 0.15f;
    // Each sound keeps something of its own frame, so that two bright or two dark ones of the
    // same wave stay apart.
    const float position = bright ? juce::jmap (0.5f, k.position1, brightest)
                                  : dark ? (reversed ? juce::jmax (k.position1, darkest) : juce::jmin (k.position1, 0.2f))
                                  : k.position1;
    r.osc (1, k.wave1, position, 1.0f);
    if (k.wave2 != nullptr)
    {
        r.osc (2, k.wave2, k.position1, 0.4f);
        r.tune (2, k.interval2);
    }
    // Bright keys other than bells carry a clavinet an octave up, unless their second layer is
    // already one; where that layer is a clavinet detuned against the first, the octave takes
    // oscillator 3.
    if (bright && family != Family::bell)
    {
        const bool clavinet = juce::String (k.wave2 != nullptr ? k.wave2 : "") == "Clavinet";
        const int octave = clavinet && k.interval2 < kit::brighteningInterval ? 3 : clavinet ? 0 : 2;
        if (octave > 0)
        {
            r.osc (octave, "Clavinet", 0.85f, 0.4f);
            r.tune (octave, 12.0f);
        }
    }
    const float brightCut = bright ? 4.0f : dark ? 0.6f : 1.0f;
    // Bright keys get a presence shelf on top of their open filter.
    if (bright)
        kit::presence (r, 5);
    const float release = shortOne ? 0.3f : k.release;
    r.value ("filter-key", 0.75f);
    int space = 2;
    effects (r, k, index, space);

    switch (family)
    {
        case Family::tine:
        {
            // Tines: a bright strike that mellows while the note rings on after the key is let go;
            // harder playing opens the strike further. The wheel brings in the amp's tremolo.
            r.filter ("LP", 700.0f * brightCut, 0.1f);
            r.filterEnv (3.0f, 0.001f, 0.9f, 0.25f, 0.8f);
            r.amp (0.001f, ring + 1.0f, 0.18f, juce::jmax (release, 0.8f));
            kit::velocityBrightens (r, 0.3f, 0.25f, 0.3f);
            kit::wheelTremolo (r, 2, kit::pick (index, 4, 3.5f, 5.5f), 0.35f, k.flavour == 1);
            r.macro (2, "Bark");
            r.route ("macro2", "filter1-drive", 0.7f);
            r.route ("macro2", "osc1-position", 0.3f);
            break;
        }
        case Family::reed:
        {
            // Reeds: soft playing is round, hard playing drives the filter until it barks.
            r.filter ("Velvet", 600.0f * brightCut, 0.2f);
            r.filterEnv (3.5f, 0.001f, 0.6f, 0.3f, 0.6f);
            r.amp (0.001f, ring + 0.5f, 0.25f, juce::jmax (release, 0.6f));
            // The bark comes from the envelope; a routed filter drive would double the render.
            kit::velocityBrightens (r, 0.15f, 0.3f);
            kit::wheelTremolo (r, 2, kit::pick (index, 4, 4.0f, 6.0f), 0.35f, true);
            r.macro (2, "Bark");
            r.route ("macro2", "filter1-drive", 0.8f);
            break;
        }
        case Family::bell:
        {
            // Bells: an inharmonic partial above the body, no sustain, a long ring; the strike
            // is brighter the harder it is. The wheel adds a slow vibrato.
            if (k.wave2 == nullptr)
            {
                r.osc (2, "Sine Warp", 0.2f, 0.25f);
                r.tune (2, 19.02f + kit::pick (index, 31, 0.0f, 5.0f));
            }
            r.filter ("LP", 1200.0f * juce::jmin (brightCut, 2.0f), 0.05f);
            r.filterEnv (3.0f, 0.001f, 1.5f, 0.2f, 1.5f);
            r.amp (0.001f, shortOne ? 0.6f : ring + 2.0f, 0.0f, shortOne ? 0.3f : juce::jmax (release, 1.6f));
            // The strike climbs the wave's frames, so they start low enough to leave it room;
            // the partial above the body grows with it, a detuned twin does not.
            r.value ("osc1-position", juce::jmin (position, 0.6f));
            kit::velocityBrightens (r, 0.35f, 0.4f, 0.4f);
            kit::wheelTremolo (r, 2, 5.0f, 0.3f);
            r.macro (2, "Shimmer");
            r.route ("macro2", "osc2-level", 0.4f);
            r.route ("macro2", "osc1-position", position > 0.5f ? -0.4f : 0.4f);
            break;
        }
        case Family::organ:
        {
            // Organs: steady tone, a key click that harder playing makes louder; the wheel speeds
            // the rotor where there is one and adds vibrato everywhere.
            r.on ("noise-on").set ("noise-type", "White").value ("noise-level", 0.1f);
            r.on ("noise-oneshot");
            r.filter ("LP", (dark ? 600.0f : 2000.0f) * (bright ? 2.0f : 1.0f), 0.05f);
            r.filterEnv (0.5f, 0.001f, 0.2f, 0.8f, 0.1f);
            r.amp (0.004f, 0.2f, 1.0f, juce::jmax (release, 0.1f));
            r.set ("noise-amp-decay", "25 ms").value ("noise-amp-sustain", 0.0f);
            // Harder playing clicks louder and opens the pipes' filter.
            // The flue stops' frames darken either way from where they sit: an upper rank
            // carries the force with them.
            kit::velocityBrightens (r, dark ? 0.1f : 0.2f, juce::String (k.wave1) == "Organ Stops" || dark ? 0.0f : 0.3f);
            octaveByVelocity (r, "Organ Drawbars");
            r.route ("velocity", "noise-level", 0.3f);
            kit::wheelTremolo (r, 2, 6.5f, 0.3f);
            if (k.flavour == 2)
            {
                r.fxValue (1, "rotary-mix", 0.5f);
                r.route ("modwheel", "fx-slot1-rotary-speed", 0.6f);
            }
            r.macro (2, "Drawbars");
            r.route ("macro2", "osc1-position", position > 0.5f ? -0.45f : 0.45f);
            break;
        }
        case Family::clav:
        {
            // Clavinet and harpsichord: a snapping resonant filter, short decay; the wheel
            // sweeps an auto-wah.
            r.filter ("LP", 700.0f * brightCut, 0.35f);
            r.filterEnv (3.5f, 0.001f, 0.35f, 0.3f, 0.15f);
            r.amp (0.001f, juce::jmax (k.decay, 0.8f), juce::jmin (k.sustain, 0.2f), juce::jmax (release, 0.15f));
            // Its resonant peak rises above the strings' partials as the filter opens, so the
            // octave string carries the force.
            kit::velocityBrightens (r, 0.3f, 0.0f);
            octaveByVelocity (r, "Clavinet");
            r.lfo (2, "Sine", 2.5f);
            r.value ("lfo2-amount", 0.0f);
            r.route ("modwheel", "lfo2-amount", 1.0f);
            r.route ("lfo2", "filter1-cutoff", 0.25f);
            r.macro (2, "Snap");
            r.route ("macro2", "filter1-res", 0.45f);
            r.route ("macro2", "filter1-drive", 0.6f);
            break;
        }
        case Family::hammered:
        {
            // Pianos and mallets: a hammer that brightens with force and mellows as the note
            // dies; the wheel opens the lid.
            r.filter ("LP", 500.0f * brightCut, 0.05f);
            r.filterEnv (4.0f, 0.001f, k.decay * 0.5f, 0.25f, release);
            r.amp (0.001f, ring + 1.0f, juce::jmin (k.sustain, 0.1f), juce::jmax (release, shortOne ? 0.2f : 0.5f));
            // The twin-strike table loses level whichever way its frames move: there the filter
            // and the second layer carry the velocity.
            const bool twin = juce::String (k.wave1) == "Twin Strike";
            kit::velocityBrightens (r, 0.35f, twin ? 0.0f : 0.25f * towardsBright, 0.3f);
            if (twin)
                octaveByVelocity (r, "Tine Piano");
            kit::wheelTremolo (r, 2, 5.5f, 0.3f);
            r.macro (2, "Hammer");
            r.route ("macro2", "filter1-drive", 0.5f);
            r.route ("macro2", "osc1-position", position > 0.5f ? -0.4f : 0.4f);
            break;
        }
    }
    kit::toneMacro (r, 1, 0.3f);
    r.route ("velocity", "level", 0.2f);
    // Pressure on a held chord opens the filter and deepens the wheel's tremolo or wah.
    r.route ("aftertouch", "filter1-cutoff", 0.15f);
    r.route ("aftertouch", "lfo2-amount", 0.5f);
    // Stereo sounds without a stereo effect of their own get a gentle chorus.
    if ((tags.contains ("Stereo") || tags.contains ("Wide")) && k.flavour != 2 && k.flavour != 3)
        kit::chorus (r, 4, 0.2f, 0.3f, 0.35f);
    if (space > 0)
        kit::spaceMacro (r, 3, 2, "reverb-mix", 0.35f);
}
} // namespace

void addKeysSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Keys", buildKeys);
}
} // namespace vantorel::bankgen
