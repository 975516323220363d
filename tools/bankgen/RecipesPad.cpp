#include "RecipeKit.h"

#include <algorithm>

// Pads: slow swells of wavetables and detuned stacks, LFOs walking the wavetable position and
// the filter, big rooms. Macros for tone, motion, space and width.

namespace vantorel::bankgen
{
namespace
{
struct Pad
{
    const char* name;
    const char* tags;
    const char* description;
    const char* wave1;
    float position1;
    const char* wave2; // null: one oscillator
    float interval2;
    const char* model;
    float cutoff;
    float attack;  // seconds
    float release; // seconds
    int unison;
    int flavour;   // 0 reverb, 1 chorus + reverb, 2 phaser, 3 delay + reverb, 4 shimmer, 5 dark, 6 tape, 7 noise air,
                   // 8 warm drive (one drive after the voices costs less than a driven filter in each)
};

const Pad rows[] = {
    {"Glass Cathedral", "Shimmer|Bright|Long|Pad", "Glass wavetable under a cathedral reverb", "Metallic Glass", 0.3f, "Sine Warp", 12, "LP", 7000, 0.6f, 3.0f, 2, 4},
    {"Slow Tide", "Slow|Warm|Evolving|Pad", "Warm saws rising and falling like a tide", "Saw Rolloff", 0.3f, "Saw Rolloff", 0.1f, "Velvet", 1500, 1.5f, 3.0f, 3, 1},
    {"Aurora", "Shimmer|Wide|Wavetable|Pad", "Wavetable pad whose colours sweep", "Partial Sweep", 0.2f, nullptr, 0, "LP", 6000, 0.8f, 3.0f, 4, 4},
    {"Warm Blanket", "Warm|Soft|Analog|Pad", "Soft analog blanket of sound", "Triangle Bright", 0.5f, "Saw Rolloff", -12, "Velvet Fine", 1200, 0.5f, 2.0f, 2, 1},
    {"Nebula", "Airy|Evolving|Wide|Pad", "Noisy cloud drifting in space", "Grain Cloud", 0.5f, nullptr, 0, "LP", 5000, 1.2f, 3.5f, 3, 7},
    {"Cloud Nine", "Airy|Soft|Bright|Pad", "Light, floating chords", "Sine Warp", 0.4f, "Triangle Bright", 12, "LP", 8000, 0.7f, 2.5f, 2, 0},
    {"Frozen Lake", "Dark|Long|Shimmer|Pad", "Cold still surface with a glint", "Crystal Chime", 0.4f, "Sine Warp", -12, "LP", 3000, 1.0f, 3.5f, 2, 4},
    {"Amber Haze", "Warm|Lo-Fi|Soft|Pad", "Warm haze through worn tape", "Saw Rolloff", 0.5f, nullptr, 0, "Velvet", 1800, 0.6f, 2.5f, 3, 6},
    {"Dream State", "Airy|Evolving|Soft|Pad", "Dreamy wavetable drift", "Phase Weave", 0.3f, nullptr, 0, "LP", 5000, 1.0f, 3.0f, 2, 3},
    {"Silk Veil", "Soft|Wide|Warm|Pad", "Silky chorused strings", "Saw Rolloff", 0.2f, "Saw Rolloff", -0.08f, "LP", 4000, 0.6f, 2.5f, 4, 1},
    {"Hush", "Soft|Dark|Airy|Pad", "Quiet, breathy pad for intimate moments", "Noise Formant", 0.4f, "Sine Warp", 0, "LP", 1500, 1.2f, 3.0f, 1, 7},
    {"Northern Light", "Shimmer|Bright|Evolving|Pad", "Shimmering curtains of tone", "Bell Shift", 0.4f, "Super Saw", 12, "LP", 9000, 1.0f, 3.5f, 2, 4},
    {"Stardust", "Bright|Airy|Shimmer|Pad", "Sparkling high pad", "Music Box", 0.5f, "Sine Warp", 12, "HP", 400, 0.5f, 3.0f, 2, 3},
    {"Halo Choir", "Choir|Vocal|Airy|Pad", "Airy choir of formant voices", "Formant Voice", 0.5f, "Formant Width", 0, "LP", 6000, 0.8f, 3.0f, 3, 0},
    {"Velvet Dusk", "Warm|Dark|Soft|Pad", "Dark velvet chords at dusk", "Saw Rolloff", 0.4f, nullptr, 0, "Velvet Deep", 900, 0.8f, 2.5f, 3, 5},
    {"Sunken Garden", "Dark|Evolving|Long|Pad", "Overgrown, slowly moving pad", "Tidal", 0.4f, nullptr, 0, "Undertow", 1500, 1.5f, 3.5f, 2, 3},
    {"Paper Moon", "Soft|Lo-Fi|Warm|Pad", "Thin paper-like square pad", "Square Width", 0.3f, nullptr, 0, "LP", 2500, 0.6f, 2.0f, 2, 6},
    {"Distant Shore", "Airy|Wide|Long|Pad", "Far away, washed by reverb", "Sine Warp", 0.5f, "Saw Rolloff", 0.05f, "LP", 3000, 1.2f, 3.5f, 2, 3},
    {"Lullaby", "Soft|Warm|Clean|Pad", "Gentle sine chords", "Sine Warp", 0.1f, "Triangle Bright", 0, "LP", 3000, 0.5f, 2.0f, 1, 0},
    {"Morning Mist", "Airy|Soft|Evolving|Pad", "Misty noise-tinged pad", "Hiss Band", 0.3f, "Sine Warp", 0, "LP", 4000, 1.0f, 3.0f, 2, 7},
    {"Ocean Floor", "Deep|Dark|Slow|Pad", "Deep, slow pressure", "Sine Warp", 0.3f, "Saw Rolloff", -12, "LP", 600, 1.5f, 3.0f, 2, 5},
    {"Soft Focus", "Soft|Warm|Wide|Pad", "Blurred, out-of-focus chords", "Square Width", 0.6f, nullptr, 0, "LP", 2200, 0.8f, 2.5f, 4, 2},
    {"Empyrean", "Big|Bright|Shimmer|Pad", "Vast heavenly stack", "Super Saw", 0.5f, "Saw Stack", 12, "LP", 8000, 1.0f, 3.5f, 4, 4},
    {"Driftwood", "Wooden|Warm|Evolving|Pad", "Woody, hollow pad that drifts", "Pluck Position", 0.5f, "Sine Warp", 0, "Hollow", 2000, 0.7f, 2.5f, 2, 2},
    {"Wide Open", "Wide|Big|Bright|Pad", "Open fifths across the stereo field", "Saw Rolloff", 0.3f, "Saw Rolloff", 7, "LP", 5000, 0.5f, 2.5f, 3, 1},
    {"Ether", "Airy|Evolving|Digital|Pad", "Digital ether of FM partials", "FM Cluster", 0.3f, nullptr, 0, "LP", 6000, 1.2f, 3.0f, 2, 3},
    {"Blue Hour", "Dark|Warm|Soft|Pad", "Muted twilight chords", "Square Width", 0.5f, "Saw Rolloff", 0.05f, "Velvet", 1200, 0.8f, 2.5f, 2, 2},
    {"Lantern", "Warm|Soft|Clean|Pad", "Small warm glow", "Organ Drawbars", 0.2f, nullptr, 0, "LP", 3000, 0.4f, 2.0f, 1, 0},
    {"Meadow", "Bright|Airy|Soft|Pad", "Open, pastoral pad", "Triangle Bright", 0.6f, "Sine Warp", 12, "LP", 7000, 0.6f, 2.5f, 2, 3},
    {"Snowfall", "Bright|Shimmer|Soft|Pad", "Gently falling sparkles", "Crystal Chime", 0.6f, nullptr, 0, "LP", 9000, 0.6f, 3.0f, 2, 3},
    {"Opaline", "Shimmer|Wavetable|Wide|Pad", "Iridescent wavetable pad", "Phase Weave", 0.6f, "Bloom", 0, "LP", 7000, 0.8f, 3.0f, 3, 4},
    {"Still Water", "Clean|Soft|Long|Pad", "Calm, barely moving chords", "Sine Warp", 0.2f, nullptr, 0, "LP", 5000, 1.0f, 3.0f, 1, 0},
    {"Cotton Sky", "Soft|Warm|Airy|Pad", "Fluffy chorused triangles", "Triangle Bright", 0.3f, "Triangle Bright", 0.1f, "LP", 3500, 0.7f, 2.5f, 3, 1},
    {"Moonwake", "Dark|Long|Evolving|Pad", "Dark wake of a slow moon", "Saw Opening", 0.3f, nullptr, 0, "Undertow Deep", 1000, 1.5f, 3.5f, 2, 5},
    {"Solace", "Warm|Soft|Clean|Pad", "Consoling warm pad", "Saw Rolloff", 0.2f, "Sine Warp", -12, "Velvet Fine", 1600, 0.6f, 2.5f, 2, 0},
    {"Harbour", "Warm|Wide|Slow|Pad", "Slow-breathing harbour swell", "Saw Rolloff", 0.3f, nullptr, 0, "Clear Ladder", 1200, 1.5f, 3.0f, 3, 2},
    {"Ghost Choir", "Choir|Dark|Vocal|Pad", "Spectral voices in the dark", "Vowel Path", 0.4f, nullptr, 0, "Vowel", 1500, 1.2f, 3.5f, 3, 5},
    {"Tape Memory", "Lo-Fi|Warm|Evolving|Pad", "Wobbling memory of a pad on tape", "Saw Rolloff", 0.4f, "Square Width", 0, "LP", 2500, 0.6f, 2.5f, 2, 6},
    {"Long Goodbye", "Long|Slow|Soft|Pad", "Endless release, slow farewell", "Triangle Bright", 0.5f, nullptr, 0, "LP", 2500, 2.0f, 4.0f, 2, 3},
    {"Twilight", "Dark|Soft|Wide|Pad", "Dim phasing pad", "Saw Rolloff", 0.5f, nullptr, 0, "LP", 2000, 0.8f, 2.5f, 3, 2},
    {"Polar", "Bright|Wide|Digital|Pad", "Icy digital polar wind", "FM Bell", 0.6f, "Super Saw", 0, "HP", 300, 0.8f, 3.0f, 3, 4},
    {"Emberglow", "Warm|Dirty|Analog|Pad", "Glowing, slightly driven pad", "Saturated Saw", 0.4f, nullptr, 0, "LP", 1500, 0.6f, 2.5f, 2, 8},
    {"Vesper", "Choir|Soft|Long|Pad", "Evening choir", "Formant Pair", 0.5f, "Sine Warp", 0, "LP", 4000, 1.0f, 3.0f, 3, 0},
    {"Reverie", "Soft|Evolving|Airy|Pad", "Wandering reverie of wavetables", "Valley Run", 0.4f, nullptr, 0, "LP", 4500, 1.0f, 3.0f, 2, 3},
    {"Sanctum", "Big|Long|Dark|Pad", "Deep sacred organ-like pad", "Organ Stops", 0.5f, "Sine Warp", -12, "LP", 2500, 1.0f, 3.5f, 1, 4},
    {"Grey Sky", "Dark|Lo-Fi|Soft|Pad", "Overcast lo-fi chords", "Square Width", 0.6f, nullptr, 0, "Velvet", 1500, 0.8f, 2.5f, 2, 6},
    {"Starboard", "Wide|Bright|Analog|Pad", "Sailing saw pad with a wide chorus", "Saw Rolloff", 0.3f, "Saw Rolloff", 12, "LP", 6000, 0.5f, 2.5f, 3, 1},
    {"Daybreak", "Bright|Slow|Evolving|Pad", "Filter rising like the dawn", "Saw Rolloff", 0.2f, "Square Width", 0.07f, "LP", 500, 2.0f, 3.0f, 3, 0},
    {"Quiet Storm", "Dark|Evolving|Noisy|Pad", "Rumbling, unsettled pad", "Noise Ride", 0.5f, "Saw Rolloff", -12, "LP", 1800, 1.0f, 3.0f, 2, 7},
};

enum class Family { wavetable, choir, strings, noise };

Family familyOf (const Pad& p)
{
    const juce::String w (p.wave1), tags (p.tags);
    if (tags.contains ("Choir") || tags.contains ("Vocal") || w.startsWith ("Formant") || w == "Vowel Path")
        return Family::choir;
    if (p.flavour == 7 || w == "Noise Formant" || w == "Hiss Band" || w == "Grain Cloud" || w == "Noise Ride")
        return Family::noise;
    if (w.startsWith ("Saw") || w == "Super Saw" || w == "Saturated Saw")
        return Family::strings;
    return Family::wavetable;
}

void buildPad (SoundRecipe& r, const Pad& p, int index, bool evolving)
{
    kit::start (r);
    const auto family = evolving ? Family::wavetable : familyOf (p);
    const juce::String tags (p.tags);
    // A choir sings on a buzzing source whose vowels a fixed formant filter shapes, so the
    // formants stay put as the chord moves instead of climbing with the pitch.
    r.osc (1, family == Family::choir ? "Saw Rolloff" : p.wave1, family == Family::choir ? 0.3f : p.position1,
           1.0f);
    // Three detuned voices already make the stack; more only cost render time (a second
    // oscillator leaves room for two).
    // A lone saw ensemble or choir gets a second section a few cents apart: the body of an
    // ensemble, and the level a single saw under a dark filter or a vowel lacks.
    const bool section = ! evolving && p.wave2 == nullptr && (family == Family::strings || family == Family::choir);
    // A choir with a second rank sings without unison: the chorus makes its ensemble, and
    // every unison voice is another oscillator read per note.
    const bool twoRanks = p.wave2 != nullptr || section;
    const int unison = std::min (p.unison, evolving || (family == Family::choir && twoRanks) ? 1 : twoRanks ? 2 : 3);
    if (unison > 1)
        r.unison (1, unison, 15.0f + 4.0f * unison, 0.9f);
    if (p.wave2 != nullptr)
    {
        r.osc (2, p.wave2, p.position1, family == Family::strings ? 1.0f : 0.7f);
        r.tune (2, p.interval2);
    }
    else if (section)
    {
        r.osc (2, family == Family::choir ? "Saw Rolloff" : p.wave1, family == Family::choir ? 0.3f : p.position1, 1.0f);
        r.tune (2, 0.08f);
    }
    const bool dark = tags.contains ("Dark"), bright = tags.contains ("Bright");
    // A bright pad on soft waves gets a sawtooth an octave up for its sheen.
    const juce::String second (p.wave2 != nullptr ? p.wave2 : "");
    if (bright && (second.isEmpty() || second == "Sine Warp" || second == "Triangle Bright"))
    {
        r.osc (2, "Super Saw", 0.5f, 0.9f);
        r.tune (2, 12.0f);
    }
    // A bright pad's filter sits low enough that velocity and the wheel have highs to open.
    const float cutoff = dark ? juce::jmin (p.cutoff, 600.0f) : bright ? 3000.0f : juce::jmin (p.cutoff, 2500.0f);
    // A high-pass would lose level as velocity opens it: the pads' filter is a low-pass.
    const juce::String model (p.model);
    r.filter (family == Family::choir || model == "HP" ? "LP" : model, family == Family::choir ? (dark ? 550.0f : 2200.0f) : cutoff, 0.15f);
    // The filter opens with the swell and stays there: the held chord keeps its level.
    r.filterEnv (p.flavour == 0 && p.attack >= 2.0f ? 1.5f : 0.5f, p.attack, 2.0f, 0.9f, p.release);
    // Swells that end within the first second or so, so that a held chord then holds its level.
    r.amp (juce::jmin (p.attack, 1.2f), 1.0f, 1.0f, p.release);
    // Width from the effects rather than from voices spread hard left and right, which cancel
    // in a mono sum.
    r.value ("voice-stereo-width", 0.3f);

    // Slow motion: LFO 1 walks the wavetable position, LFO 3 breathes the filter. The walk goes
    // in steps, each crossfaded from frame to frame: a position that glides every sample costs
    // the oscillator several times its steady read, a held one between steps does not.
    // Their amounts rest low and their routes are doubled, so that Motion and pressure have
    // room to move them: with Motion at its middle (a choir has none) an LFO plays at half its
    // amount, the walk as set, and Motion spans half to one and a half times that.
    const bool motion = family != Family::choir;
    const float lfoRest = motion ? 0.25f : 0.5f;
    r.lfo (1, "Stairs Up/Dn", kit::pick (index, 10, 0.05f, 0.25f));
    r.value ("lfo1-amount", lfoRest);
    r.route ("lfo1", "osc1-position", 2.0f * kit::pick (index, 11, 0.15f, 0.35f) * (family == Family::strings ? 0.4f : 1.0f));
    r.lfo (3, "Sine", kit::pick (index, 12, 0.08f, 0.3f));
    r.value ("lfo3-amount", lfoRest);
    r.route ("lfo3", "filter1-cutoff", 0.2f);

    int reverbSlot = 3;
    switch (p.flavour)
    {
        case 1: kit::chorus (r, 1, 0.12f, 0.4f, 0.5f); break;
        case 2: kit::phaser (r, 1, 0.1f, 0.7f, 0.5f, "8"); break;
        case 3: kit::delay (r, 2, 0.375f, 0.45f, 0.25f, true); break;
        case 4:
            // No octave-up shimmer on a dark pad.
            if (dark)
                break;
            r.fx (1, "PITCH");
            r.fxValue (1, "pitch-shift", 0.75f); // +12 st
            r.fxValue (1, "pitch-mix", 0.2f);
            r.fxValue (1, "pitch-feedback", 0.3f);
            break;
        case 5: kit::eq (r, 1, 3.0f, 2500.0f, -3.0f, -6.0f); break;
        case 6:
            kit::drift (r, 1, 0.15f, 0.25f);
            kit::crush (r, 2, "12 bits", 0.6f, 0.25f);
            break;
        case 8: kit::drive (r, 1, "Tube", 0.35f, 0.7f); break;
        default: break;
    }
    switch (family)
    {
        case Family::choir:
            // The vowels from one formant filter after the voices (a dark choir on its
            // darkest vowel), which costs what one voice's filter does, however many sing.
            r.fx (4, "FILTER");
            r.fxSet (4, "fx-filter-type", "Vowel");
            r.fxValue (4, "fx-filter-cutoff", dark ? 0.1f : kit::pick (index, 40, 0.1f, 0.5f));
            r.fxValue (4, "fx-filter-res", 0.3f);
            r.fxValue (4, "fx-filter-mix", 0.7f);
            // A chorus makes the ensemble; a pitch LFO on every voice would cost as much as
            // the voices themselves.
            kit::chorus (r, 5, 0.15f, 0.3f, 0.35f);
            break;
        case Family::strings:
            // An ensemble: a slow chorus over detuned saws, a bow that brightens with force.
            kit::chorus (r, 5, 0.1f, 0.45f, 0.5f);
            break;
        case Family::noise:
            r.on ("noise-on").set ("noise-type", p.flavour == 7 ? "Wind Low" : "Pink").value ("noise-level", 0.45f);
            r.value ("noise-width", 0.3f);
            break;
        case Family::wavetable: break;
    }
    // Every pad has an ensemble chorus in slot 5, which the Motion and Width macros open up.
    if (family == Family::wavetable || family == Family::noise)
        kit::chorus (r, 5, 0.12f, 0.3f, 0.2f);
    if (bright && family != Family::choir)
        kit::presence (r, 4);
    else if (dark && family != Family::choir)
        kit::darken (r, 4);
    kit::reverb (r, reverbSlot, "Large", kit::pick (index, 13, 0.7f, 0.95f), kit::pick (index, 14, 0.3f, 0.45f), 0.6f);

    if (evolving)
    {
        // Looping envelopes and stepped LFOs of different lengths keep the sound changing for
        // minutes: the second wavetable walks its frames at its own pace, the envelopes swell
        // the filter and the level.
        r.set ("modenv1-mode", "Loop").set ("modenv2-mode", "Loop");
        r.modEnv (1, 3.0f, 4.0f, 0.2f, 3.0f);
        r.modEnv (2, 5.0f, 7.0f, 0.3f, 3.0f);
        r.lfo (2, "Stairs Up/Dn", 0.037f);
        r.route ("lfo2", "osc2-position", 0.4f);
        r.route ("modenv1", "filter1-cutoff", 0.1f);
        r.route ("modenv2", "filter1-cutoff", 0.12f);
        r.lfo (4, "Wander", 0.07f);
        r.route ("lfo4", "stereo-pan", 0.3f);
    }

    kit::toneMacro (r, 1, 0.3f);
    r.macro (2, motion ? "Motion" : "Vowel", 0.5f);
    if (! motion)
        r.route ("macro2", "fx-slot4-fx-filter-cutoff", 0.5f);
    else
    {
        // Deeper and faster walks through the wave and the filter.
        r.route ("macro2", "lfo1-amount", 0.5f);
        r.route ("macro2", "lfo3-amount", 0.5f);
        r.route ("macro2", "lfo1-rate", 0.3f);
        r.route ("macro2", "lfo3-rate", 0.3f);
        r.route ("macro2", "fx-slot5-chorus-rate", 0.4f);
    }
    kit::spaceMacro (r, 3, reverbSlot, "reverb-mix", 0.3f);
    r.macro (4, "Width", 0.5f);
    r.route ("macro4", "voice-stereo-width", 0.25f);
    r.route ("macro4", "fx-slot" + juce::String (reverbSlot) + "-reverb-width", 0.5f);
    r.route ("macro4", "fx-slot5-chorus-mix", 0.5f);
    r.route ("macro4", "fx-slot5-chorus-depth", 0.3f);
    // The wheel opens the filter and moves the wave; pressure opens the filter while the chord
    // is held. Velocity is louder and brighter: soft waves have nothing above the filter for it
    // to open, so it also moves the wave towards its brighter frames and raises an upper layer;
    // the string ensemble's saws brighten through the filter alone.
    r.route ("modwheel", "filter1-cutoff", 0.3f);
    r.route ("modwheel", "osc1-position", 0.3f);
    // It also deepens the ensemble: a bright pad's filter may already pass all it plays.
    r.route ("modwheel", "fx-slot5-chorus-depth", 0.4f);
    r.route ("modwheel", "fx-slot5-chorus-mix", 0.3f);
    // The bloom table darkens whichever way its frames move: there the filter carries it.
    const juce::String first (family == Family::choir ? "Saw Rolloff" : p.wave1);
    const bool fixedFrame = family == Family::strings || first == "Bloom";
    // Over a chime's partials a saw layer an octave up, under the pad's filter, adds body rather
    // than brightness: there velocity leaves it be.
    const bool chime = juce::StringArray {"Music Box", "Crystal Chime"}.contains (first);
    kit::velocityBrightens (r, dark ? 0.15f : 0.3f, fixedFrame ? 0.0f : 0.25f, chime ? 0.0f : 0.3f);
    // Near-sine and slowly opening waves, chimes and voices breathe harder instead.
    if (family == Family::choir || chime || juce::StringArray {"Triangle Bright", "Sine Warp", "Valley Run", "Bloom"}.contains (first))
        kit::velocityAir (r, "Pink", family == Family::choir ? 0.4f : 0.3f);
    r.route ("velocity", "level", 0.1f);
    r.route ("aftertouch", "filter1-cutoff", 0.2f);
    r.route ("aftertouch", "lfo3-amount", 0.4f);
}
} // namespace

void addPadSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Pad", [] (SoundRecipe& r, const Pad& p, int index) { buildPad (r, p, index, false); });

    const Pad bloom {"Tidal Bloom", "", "", "Bloom", 0.2f, "Tidal", 7, "LP", 3000, 2.0f, 4.0f, 3, 3};
    list.push_back ({"Tidal Bloom", "Factory/Pad/Evolving", "Two wavetables looping through their frames at different speeds",
                     juce::StringArray {"Evolving", "Wavetable", "Long", "Pad"},
                     [bloom] (SoundRecipe& r) { buildPad (r, bloom, 99, true); }});
}
} // namespace vantorel::bankgen
