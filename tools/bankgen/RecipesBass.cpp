#include "RecipeKit.h"

// Bass, by family: the analog mono line (saw or square over the sub, a filter that closes after
// the attack), the sub bass (sine and triangle, harmonics by velocity), the FM and digital bass,
// the reese (detuned unison, moving slowly), acid (a resonant ladder swept by its envelope, with
// glide), the picked bass (short and knocking) and the growl (driven, wobbling on the tempo).
// Each family has its own macros; every one brightens with velocity, wobbles with the wheel and
// opens with aftertouch.

namespace vantorel::bankgen
{
namespace
{
enum class Family { analog, sub, fm, reese, acid, picked, growl };

struct Bass
{
    const char* name;
    const char* tags;
    const char* description;
    const char* wave1;
    float position1;
    const char* wave2; // null: one oscillator
    float interval2;   // semitones from oscillator 1
    const char* model;
    float cutoff;      // Hz
    float resonance;
    float sweep;       // octaves of filter envelope
    float decay;       // seconds, filter and amplitude decay
    float sub;         // sub level 0..1
    Family family;
    int extra;         // 0 none, 1 driven, 2 chorus, 3 crushed, 4 glide
};

using F = Family;

const Bass rows[] = {
    {"Granite", "Analog|Dark|Warm", "Square and sub through a ladder; velocity opens it", "Square Width", 0.5f, nullptr, 0, "Clear Ladder", 220, 0.25f, 2.5f, 0.35f, 0.5f, F::analog, 0},
    {"Undertow", "Deep|Dark|Analog", "Slow-closing saw with a heavy sub", "Saw Rolloff", 0.2f, nullptr, 0, "Undertow", 160, 0.2f, 3.0f, 0.6f, 0.7f, F::analog, 0},
    {"Tar Pit", "Dark|Dirty|Deep", "Thick driven saws that smear into the sub", "Saw Stack", 0.4f, nullptr, 0, "Clear Ladder", 300, 0.3f, 2.0f, 0.4f, 0.5f, F::reese, 1},
    {"Basalt", "Analog|Hard|Mono", "Hard pulse with a quick filter snap", "Phase Pulse", 0.6f, nullptr, 0, "Rust", 400, 0.35f, 3.5f, 0.18f, 0.3f, F::analog, 0},
    {"Low Orbit", "Deep|Warm|Mono", "Round sine bass with a gliding octave", "Sine Warp", 0.1f, "Triangle Bright", 12, "LP", 900, 0.0f, 1.0f, 0.5f, 0.4f, F::sub, 4},
    {"Rubber Band", "Bright|Hard|Analog", "Bouncy resonant sweep on every note", "Saw Rolloff", 0.0f, nullptr, 0, "Velvet", 700, 0.6f, 4.5f, 0.22f, 0.2f, F::acid, 0},
    {"Subterra", "Deep|Clean|Mono", "Pure low end: sine sub and a whisper of harmonics", "Sine Warp", 0.0f, nullptr, 0, "LP", 600, 0.0f, 0.5f, 0.8f, 0.8f, F::sub, 0},
    {"Iron Lung", "Dirty|Loud|Digital", "Folded waves pushed through a hard drive", "Folded Sine", 0.6f, nullptr, 0, "Grit", 700, 0.3f, 2.0f, 0.3f, 0.3f, F::growl, 1},
    {"Mudslide", "Dark|Dirty|Wide", "Detuned saw stack sliding down into the mud", "Super Saw", 0.3f, nullptr, 0, "Undertow", 350, 0.2f, 1.5f, 0.6f, 0.4f, F::reese, 0},
    {"Deep Current", "Deep|Warm|Evolving", "Sub-heavy line whose tone drifts with an LFO", "Triangle Bright", 0.5f, "Sine Warp", -12, "Velvet Deep", 500, 0.2f, 1.0f, 0.8f, 0.5f, F::sub, 0},
    {"Growler", "Loud|Dirty|Rhythmic", "Formant growl wobbling on the tempo", "Formant Buzz", 0.5f, nullptr, 0, "Oracle", 800, 0.5f, 1.0f, 0.6f, 0.3f, F::growl, 0},
    {"Bedrock", "Analog|Warm|Hard", "Two squares an octave apart under a tight envelope", "Square Width", 0.3f, "Square Width", 12, "Clear Ladder", 300, 0.2f, 3.0f, 0.25f, 0.4f, F::analog, 0},
    {"Foghorn", "Deep|Dark|Long", "Long brassy low note that swells and fades", "Saw Bend", 0.5f, "Saw Rolloff", -12, "Kiln", 200, 0.25f, 2.0f, 1.2f, 0.4f, F::analog, 4},
    {"Velvet Floor", "Warm|Clean|Analog", "Soft triangle bass for ballads", "Arc Bend", 0.4f, nullptr, 0, "Velvet Fine", 1100, 0.1f, 1.5f, 0.6f, 0.3f, F::analog, 2},
    {"Cellar Door", "Dark|Hard|Mono", "Muted pluck of a low pulse", "Double Pulse", 0.5f, nullptr, 0, "Tallow Short", 250, 0.3f, 3.0f, 0.12f, 0.5f, F::picked, 0},
    {"Riptide", "Bright|Loud|Digital", "Sync saw that tears open with velocity", "Sync Saw", 0.4f, nullptr, 0, "Bleach Fine", 60, 0.2f, 2.5f, 0.3f, 0.5f, F::fm, 1},
    {"Knuckle", "Hard|Dry|Analog", "Short and knocking, for fast lines", "Square Width", 0.7f, nullptr, 0, "Rust", 350, 0.4f, 4.0f, 0.09f, 0.6f, F::picked, 0},
    {"Thump Line", "Hard|Deep|Dry", "Sine thump with a pitched click", "Sine Warp", 0.3f, "FM Ratio Climb", 12, "LP", 1200, 0.0f, 2.0f, 0.15f, 0.6f, F::picked, 0},
    {"Magma", "Dirty|Warm|Big", "Saturated saws glowing under a slow filter", "Saturated Saw", 0.5f, "Saw Rolloff", -0.1f, "Clear Ladder Loss", 450, 0.3f, 1.5f, 0.7f, 0.4f, F::reese, 1},
    {"Pylon", "Digital|Bright|Mono", "Metallic FM bass with a bright edge", "FM Bell", 0.7f, nullptr, 0, "LP", 8000, 0.2f, 1.5f, 0.25f, 0.5f, F::fm, 0},
    {"Tectonic", "Deep|Big|Wide", "Wide unison under a deep sub", "Saw Rolloff", 0.1f, nullptr, 0, "Undertow Deep", 300, 0.2f, 2.0f, 0.5f, 0.7f, F::reese, 0},
    {"Dark Matter", "Dark|Deep|Evolving", "Wavetable sweep crawling through the low mids", "Partial Sweep", 0.2f, nullptr, 0, "Velvet", 350, 0.3f, 1.5f, 0.9f, 0.5f, F::fm, 0},
    {"Gravel Road", "Dirty|Lo-Fi|Analog", "Crushed square with grit in the tail", "Square Width", 0.4f, nullptr, 0, "Grit Deep", 600, 0.2f, 2.0f, 0.35f, 0.4f, F::growl, 3},
    {"Hollow Body", "Warm|Clean|Pluck", "Round picked bass, like a hollow-body guitar", "Pluck Position", 0.7f, nullptr, 0, "Kiln", 1800, 0.2f, 1.5f, 0.45f, 0.3f, F::picked, 1},
    {"Rumble Seat", "Analog|Warm|Mono", "Gliding saw line for slow grooves", "Saw Rolloff", 0.3f, nullptr, 0, "Clear Ladder", 500, 0.3f, 2.0f, 0.5f, 0.4f, F::analog, 4},
    {"Obsidian", "Dark|Digital|Hard", "Glassy phase-distortion bass", "Phase Saw", 0.5f, nullptr, 0, "Kiln", 400, 0.35f, 3.0f, 0.3f, 0.4f, F::fm, 0},
    {"Wobble Jaw", "Rhythmic|Loud|Dirty", "Resonant wobble on the beat, for heavy drops", "Saw Stack", 0.5f, nullptr, 0, "Furnace", 300, 0.55f, 0.5f, 0.9f, 0.5f, F::growl, 0},
    {"Fat Cat", "Big|Analog|Warm", "Two detuned saws and a square sub", "Saw Rolloff", 0.2f, "Saw Rolloff", 0.12f, "Clear Ladder Loss", 450, 0.25f, 2.5f, 0.4f, 0.6f, F::analog, 0},
    {"Slab", "Hard|Dry|Digital", "Flat, hard digital bass that cuts through", "Bit Crush", 0.3f, nullptr, 0, "LP", 2200, 0.1f, 1.0f, 0.25f, 0.5f, F::fm, 0},
    {"Boiler Room", "Dirty|Loud|Big", "Tube-driven pulse with pressure", "Phase Pulse", 0.4f, "Square Width", -12, "Rust", 500, 0.3f, 2.5f, 0.4f, 0.4f, F::growl, 1},
    {"Quake", "Deep|Big|Dark", "Sub drop that shakes the floor", "Folded Sine", 0.2f, nullptr, 0, "LP", 300, 0.0f, 1.0f, 0.7f, 1.0f, F::sub, 1},
    {"Diesel", "Dirty|Analog|Hard", "Throaty driven square with a fast snap", "Square Width", 0.6f, nullptr, 0, "Tallow", 400, 0.45f, 3.5f, 0.2f, 0.4f, F::growl, 1},
    {"Sinkhole", "Dark|Deep|Slow", "Filter that sinks slowly while the note holds", "Saw Rolloff", 0.5f, nullptr, 0, "Velvet Deep", 900, 0.3f, -2.0f, 1.5f, 0.5f, F::acid, 0},
    {"Trench", "Dark|Wide|Dirty", "Low notch-swept chorus bass", "Saw Opening", 0.5f, nullptr, 0, "Hollow", 400, 0.4f, 1.5f, 0.6f, 0.5f, F::reese, 2},
    {"Anchor", "Deep|Clean|Warm", "Steady round bass that sits under any mix", "Triangle Bright", 0.0f, "Sine Warp", 0, "LP", 500, 0.0f, 1.0f, 0.6f, 0.6f, F::sub, 0},
    {"Ballast", "Big|Warm|Analog", "Heavy square stack with a soft top", "Square Width", 0.2f, "Saw Rolloff", -12, "Furnace Half", 350, 0.2f, 1.5f, 0.5f, 0.5f, F::analog, 2},
    {"Drop Zone", "Loud|Digital|Rhythmic", "Talking wavetable bass moved by LFO", "Vowel Path", 0.5f, nullptr, 0, "Vowel", 700, 0.5f, 1.0f, 0.8f, 0.4f, F::growl, 0},
    {"Lowrider", "Warm|Mono|Analog", "Portamento funk bass with a rubbery filter", "Saw Rolloff", 0.4f, nullptr, 0, "Velvet", 300, 0.5f, 3.0f, 0.3f, 0.3f, F::acid, 4},
    {"Soot", "Lo-Fi|Dark|Dirty", "Dusty, bit-reduced bass", "Saw Rolloff", 0.3f, nullptr, 0, "Velvet Deep", 260, 0.3f, 1.5f, 0.4f, 0.6f, F::growl, 3},
    {"Crude", "Dirty|Loud|Analog", "Raw rectified square with a growl", "Square Width", 0.8f, "Saw Rolloff", 7, "Rust", 600, 0.3f, 2.0f, 0.3f, 0.3f, F::growl, 1},
    {"Sludge", "Dark|Dirty|Slow", "Slow attack, thick and driven", "Saw Stack", 0.6f, nullptr, 0, "Tallow", 250, 0.3f, 1.0f, 1.0f, 0.5f, F::growl, 1},
    {"Keel", "Clean|Hard|Digital", "Tight FM bass with a sharp attack", "FM Ratio Climb", 0.2f, nullptr, 0, "LP", 1800, 0.0f, 2.0f, 0.2f, 0.6f, F::fm, 0},
    {"Bulwark", "Big|Wide|Analog", "Wide unison pulse wall", "Double Pulse", 0.3f, nullptr, 0, "Clear Ladder", 600, 0.2f, 2.0f, 0.5f, 0.6f, F::reese, 0},
    {"Hammerhead", "Loud|Hard|Bright", "Resonant strike for hard-hitting lines", "Sync Pulse", 0.5f, nullptr, 0, "Cleaver", 500, 0.5f, 3.0f, 0.2f, 0.5f, F::acid, 1},
    {"Burrow", "Deep|Dark|Clean", "Muffled sine and triangle deep underground", "Sine Warp", 0.2f, "Triangle Bright", 0.05f, "Velvet Deep", 250, 0.1f, 1.0f, 0.6f, 0.7f, F::sub, 2},
};

bool says (const Bass& b, const char* word) { return juce::String (b.tags).contains (word); }

// What every bass shares: mono, the oscillators over the sub, filter 1 with its envelope.
void voice (SoundRecipe& r, const Bass& b, int index)
{
    kit::start (r);
    r.on ("voice-mono").on ("voice-legato");
    r.osc (1, b.wave1, b.position1, 0.7f);
    if (b.wave2 != nullptr)
    {
        r.osc (2, b.wave2, b.position1, 0.5f);
        r.tune (2, b.interval2);
    }
    // A bright bass keeps its sub low, so that the edge above carries the note.
    const bool bright = says (b, "Bright");
    r.on ("sub-on").value ("sub-level", b.sub * (bright ? 0.3f : 0.6f)).set ("sub-wave", b.sub > 0.6f ? "Sine" : "Square");

    r.filter (b.model, b.cutoff, b.resonance);
    r.filterEnv (b.sweep, 0.002f, b.decay, 0.15f, 0.15f);
    r.value ("filter-key", 0.7f);
    const float sustain = b.decay < 0.2f ? 0.35f : 0.8f;
    const float release = says (b, "Long") ? 1.6f : 0.08f + kit::pick (index, 1, 0.0f, 0.1f);
    r.amp (0.002f, b.decay * 2.0f, sustain, release);
    // A resonant filter's peak would leave the notes' harmonics if velocity raised the
    // cutoff: there velocity deepens the peak and the sweep instead.
    // The vowel filter's envelope walks it to a darker vowel: velocity lifts its formants
    // through the cutoff instead.
    if (juce::String (b.model) == "Vowel")
        r.route ("velocity", "filter1-cutoff", 0.2f);
    else if (b.resonance >= 0.3f)
    {
        kit::brightnessByVelocity (r, 0.0f, 0.2f);
        r.route ("velocity", "filter1-res", 0.2f);
    }
    else
        kit::brightnessByVelocity (r, 0.25f, 0.2f);

    switch (b.extra)
    {
        case 1: kit::drive (r, 1, b.resonance > 0.35f ? "Tube" : "Asym", kit::pick (index, 2, 0.35f, 0.65f)); break;
        case 2: kit::chorus (r, 1, 0.2f, 0.3f, 0.35f); break;
        case 3:
            kit::crush (r, 1, "8 bits", 0.4f, 0.5f);
            // Harder notes bite further into the crusher.
            r.route ("velocity", "fx-slot1-crush-mix", 0.3f);
            break;
        case 4: r.set ("porta-amount", "90 ms").on ("porta-always"); break;
        default: break;
    }
    if (bright)
        kit::presence (r, 2);
    // The growl's grain deepens with velocity, through the filter's drive.
    if (b.family == F::growl)
        r.route ("velocity", "filter1-drive", 0.3f);

    // The wheel brings in a filter wobble; aftertouch opens the filter on a held note.
    r.lfo (3, "Sine", 4.0f);
    r.value ("lfo3-amount", 0.0f);
    r.route ("modwheel", "lfo3-amount", 1.0f);
    r.route ("lfo3", "filter1-cutoff", 0.3f);
    r.route ("modwheel", "filter1-cutoff", 0.3f);
    r.route ("modwheel", "osc1-position", 0.25f);
    r.route ("aftertouch", "filter1-cutoff", 0.2f);
    // A filter that sits open above the line gives the wobble nothing to move: there the wheel
    // drives it too.
    if (b.cutoff >= 1000.0f)
        r.route ("modwheel", "filter1-drive", 0.35f);
}

void weight (SoundRecipe& r, int macro)
{
    r.macro (macro, "Weight", 0.5f);
    r.route ("macro" + juce::String (macro), "sub-level", 0.4f);
}

void grit (SoundRecipe& r, int macro)
{
    r.macro (macro, "Grit");
    r.route ("macro" + juce::String (macro), "filter1-drive", 0.8f);
}

// Snap: a deeper envelope from a lower, more resonant floor.
void snap (SoundRecipe& r, int macro)
{
    const auto m = "macro" + juce::String (macro);
    r.macro (macro, "Snap");
    r.route (m, "filter1-env", 0.3f);
    r.route (m, "filter1-cutoff", -0.15f);
    r.route (m, "filter1-res", 0.25f);
}

void buildBass (SoundRecipe& r, const Bass& b, int index)
{
    voice (r, b, index);
    kit::toneMacro (r, 1, 0.3f);
    switch (b.family)
    {
        case F::analog:
            grit (r, 2);
            weight (r, 3);
            snap (r, 4);
            break;
        case F::sub:
            // Harmonics: the sine warps towards its brighter frames and the filter opens.
            r.route ("velocity", "osc1-position", 0.3f);
            weight (r, 2);
            grit (r, 3);
            r.macro (4, "Harmonics");
            r.route ("macro4", "osc1-position", 0.5f);
            r.route ("macro4", "filter1-cutoff", 0.2f);
            break;
        case F::fm:
            // Bite: the FM index, as the wave's position, and a sharper envelope.
            r.route ("velocity", "osc1-position", 0.2f);
            r.macro (2, "Bite");
            r.route ("macro2", "osc1-position", 0.5f);
            r.route ("macro2", "filter1-env", 0.2f);
            weight (r, 3);
            grit (r, 4);
            break;
        case F::reese:
            r.unison (1, 5, 22.0f, 0.5f);
            // Motion: a slow sweep through the wave and the filter.
            r.lfo (1, "Sine", 0.3f);
            r.value ("lfo1-amount", 0.0f);
            r.route ("lfo1", "osc1-position", 0.3f);
            r.route ("lfo1", "filter1-cutoff", 0.15f);
            grit (r, 2);
            weight (r, 3);
            r.macro (4, "Motion");
            r.route ("macro4", "lfo1-amount", 1.0f);
            break;
        case F::acid:
        {
            // Squelch: more envelope and resonance from a lower floor, the acid line's knob.
            r.set ("porta-amount", "60 ms");
            grit (r, 2);
            weight (r, 3);
            r.macro (4, "Squelch");
            r.route ("macro4", "filter1-env", 0.35f);
            r.route ("macro4", "filter1-cutoff", -0.2f);
            r.route ("macro4", "filter1-res", 0.3f);
            break;
        }
        case F::picked:
            grit (r, 2);
            weight (r, 3);
            r.macro (4, "Decay");
            for (const juce::String part : {"osc1", "osc2", "sub"})
                if (r.normalised (part + "-on") > 0.5f)
                    r.route ("macro4", part + "-amp-decay", 0.25f);
            r.route ("macro4", "filter1-decay", 0.25f);
            break;
        case F::growl:
        {
            // Wobble: the filter on the tempo.
            // Rhythmic ones wobble from the start.
            r.lfo (1, "Sine", 2.0f);
            r.on ("lfo1-sync");
            r.value ("lfo1-amount", 0.0f);
            r.route ("lfo1", "filter1-cutoff", 0.25f);
            r.route ("aftertouch", "lfo1-amount", 0.5f);
            grit (r, 2);
            weight (r, 3);
            r.macro (4, "Wobble", says (b, "Rhythmic") ? 1.0f : 0.0f);
            r.route ("macro4", "lfo1-amount", 1.0f);
            break;
        }
    }
}
} // namespace

void addBassSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Bass", buildBass);
}

SoundList allFactorySounds()
{
    SoundList list;
    addBassSounds (list);
    addKeysSounds (list);
    addLeadSounds (list);
    addPadSounds (list);
    addPercussionSounds (list);
    addPluckSounds (list);
    addSequenceSounds (list);
    addTextureSounds (list);
    return list;
}
} // namespace vantorel::bankgen
