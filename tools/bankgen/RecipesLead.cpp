#include "RecipeKit.h"

// Leads: mono or legato voices that sing: glide, vibrato on the mod wheel, aftertouch into the
// filter and the vibrato, and a delay behind them. Macros for tone, glide, vibrato depth and space.

namespace vantorel::bankgen
{
namespace
{
// What harder playing brightens, beyond the envelope's sweep: the first wave's frames; the
// second wave (its frames, or the level of a bright layer) as well; a breath of noise; the
// first wave further, without the envelope, under a resonant peak that sits high already.
enum class Touch { wave, both, breath, further };

struct Lead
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
    float resonance;
    int unison;    // voices on oscillator 1
    float glide;   // seconds, 0 = none
    int flavour;   // 0 delay, 1 drive + delay, 2 chorus + reverb, 3 crush, 4 phaser, 5 big hall, 6 dry, 7 flanger
    Touch touch = Touch::wave;
};

const Lead rows[] = {
    {"Solar Flare", "Bright|Loud|Big", "Bright unison saws that flare with the filter", "Super Saw", 0.5f, nullptr, 0, "LP", 5000, 0.2f, 5, 0.0f, 2},
    {"Razor Wire", "Bright|Hard|Digital", "Thin sync lead with a cutting edge", "Sync Saw", 0.6f, nullptr, 0, "LP", 9000, 0.1f, 1, 0.04f, 0},
    {"Quicksilver", "Bright|Mono|Analog", "Fast gliding saw for runs", "Saw Rolloff", 0.2f, "Saw Rolloff", 0.1f, "Clear Ladder", 6000, 0.15f, 1, 0.06f, 0, Touch::both},
    {"Comet Tail", "Bright|Long|Stereo", "Square lead with a long ping-pong tail", "Square Width", 0.4f, nullptr, 0, "Velvet", 4000, 0.2f, 1, 0.03f, 5},
    {"Siren Song", "Vocal|Expressive|Soft", "Formant voice that sings with vibrato", "Formant Voice", 0.1f, nullptr, 0, "LP", 1800, 0.1f, 1, 0.08f, 2},
    {"Neon Blade", "Bright|Loud|Digital", "Hard-edged wavetable lead", "Sync Saw", 0.6f, nullptr, 0, "LP", 5000, 0.2f, 3, 0.0f, 1},
    {"Whistler", "Soft|Clean|Airy", "Sine whistle with a breath of vibrato", "Sine Warp", 0.0f, nullptr, 0, "LP", 8000, 0.0f, 1, 0.05f, 0},
    {"Fire Ant", "Dirty|Loud|Hard", "Small, angry, driven square", "Square Width", 0.7f, nullptr, 0, "Rust", 2500, 0.4f, 1, 0.02f, 0},
    {"Glide Path", "Analog|Mono|Warm", "Classic mono lead with long portamento", "Saw Rolloff", 0.3f, "Square Width", -12, "Clear Ladder", 2000, 0.35f, 1, 0.18f, 0},
    {"Copper Horn", "Warm|Analog|Expressive", "Brassy lead that blooms with velocity", "Saw Bend", 0.5f, nullptr, 0, "Kiln", 1500, 0.2f, 1, 0.03f, 2},
    {"Laser Pointer", "Digital|Bright|Short", "Pinpoint square with a pitch zap", "Phase Pulse", 0.4f, nullptr, 0, "LP", 10000, 0.1f, 1, 0.0f, 6},
    {"Hot Wire", "Dirty|Bright|Loud", "Sizzling driven saw", "Saturated Saw", 0.6f, nullptr, 0, "LP", 6000, 0.3f, 1, 0.03f, 1, Touch::both},
    {"Screamer", "Loud|Dirty|Expressive", "Screaming resonant lead", "Saw Rolloff", 0.5f, nullptr, 0, "Furnace", 1800, 0.7f, 1, 0.04f, 1, Touch::further},
    {"Mono Mantra", "Mono|Warm|Analog", "Hypnotic mono line, slightly detuned", "Triangle Bright", 0.5f, "Saw Rolloff", 0.08f, "Velvet", 2500, 0.25f, 1, 0.07f, 0},
    {"Zenith", "Big|Bright|Wide", "Huge stacked lead for the top of the track", "Saw Stack", 0.5f, "Super Saw", 12, "LP", 7000, 0.1f, 4, 0.0f, 5, Touch::both},
    {"Vapour Trail", "Airy|Soft|Long", "Breathy lead that trails into delay", "Noise Formant", 0.3f, "Sine Warp", 0, "LP", 5000, 0.1f, 1, 0.05f, 5},
    {"Prism Lead", "Bright|Wavetable|Stereo", "Wavetable lead whose colour shifts with the wheel", "Partial Sweep", 0.4f, nullptr, 0, "LP", 8000, 0.1f, 2, 0.02f, 4},
    {"Saw Sermon", "Analog|Loud|Warm", "Fat two-saw lead", "Saw Rolloff", 0.1f, "Saw Rolloff", -0.12f, "Clear Ladder", 1800, 0.3f, 1, 0.04f, 2},
    {"Cutlass", "Hard|Bright|Mono", "Short, sharp sync stabs", "Sync Pulse", 0.5f, nullptr, 0, "LP", 6000, 0.2f, 1, 0.0f, 6},
    {"Tin Whistle", "Soft|Bright|Clean", "Folk whistle with quick vibrato", "Triangle Bright", 0.7f, nullptr, 0, "LP", 7000, 0.0f, 1, 0.03f, 0},
    {"Kite String", "Airy|Soft|Mono", "Floating pulse lead", "Double Pulse", 0.3f, nullptr, 0, "Velvet Fine", 3000, 0.2f, 1, 0.1f, 5},
    {"Dragonfly", "Bright|Digital|Rhythmic", "Fluttering FM lead", "FM Ratio Climb", 0.5f, nullptr, 0, "LP", 9000, 0.0f, 1, 0.02f, 4},
    {"Sparkplug", "Hard|Digital|Bright", "Spiky phase-distortion lead", "Resonant Edge", 0.5f, nullptr, 0, "LP", 8000, 0.1f, 1, 0.0f, 3},
    {"Torchlight", "Warm|Soft|Analog", "Warm triangle lead, gentle glide", "Triangle Bright", 0.3f, nullptr, 0, "Velvet", 2000, 0.1f, 1, 0.09f, 2},
    {"Lightning Rod", "Loud|Bright|Hard", "Electric unison with a hard attack", "Sync Saw", 0.7f, "Saw Rolloff", 7, "HP", 120, 0.1f, 3, 0.0f, 1},
    {"Chrome Tongue", "Metallic|Bright|Expressive", "Metallic lead that talks with aftertouch", "Metallic Glass", 0.5f, nullptr, 0, "Oracle", 2500, 0.5f, 1, 0.04f, 4},
    {"Wasp", "Dirty|Hard|Mono", "Buzzing narrow pulse", "Phase Pulse", 0.8f, nullptr, 0, "Grit", 3000, 0.4f, 1, 0.02f, 3},
    {"Stratos", "Big|Airy|Wide", "High soaring lead in a large space", "Saw Rolloff", 0.4f, "Sine Warp", 12, "LP", 6000, 0.0f, 3, 0.05f, 5, Touch::breath},
    {"Flute Ghost", "Airy|Soft|Vocal", "Breathy flute with noise in the tone", "Sine Warp", 0.3f, "Noise Formant", 12, "LP", 2800, 0.0f, 1, 0.06f, 2},
    {"Reed Snake", "Warm|Expressive|Analog", "Reedy lead that bends and winds", "Formant Buzz", 0.4f, nullptr, 0, "BP", 1500, 0.3f, 1, 0.08f, 0},
    {"Sync Storm", "Loud|Digital|Evolving", "Sync sweep driven by an envelope", "Sync Triangle", 0.2f, nullptr, 0, "LP", 7000, 0.1f, 1, 0.0f, 1},
    {"Acid Rain", "Loud|Analog|Hard", "Squelchy resonant lead", "Saw Rolloff", 0.0f, nullptr, 0, "Clear Ladder", 600, 0.75f, 1, 0.06f, 1},
    {"Formant Cry", "Vocal|Expressive|Bright", "Crying vowel lead on the mod wheel", "Vowel Path", 0.6f, nullptr, 0, "Vowel", 2000, 0.5f, 1, 0.05f, 2, Touch::breath},
    {"Velvet Tongue", "Soft|Warm|Clean", "Smooth, round, close lead", "Sine Warp", 0.5f, "Triangle Bright", 0.05f, "Velvet Deep", 1800, 0.1f, 1, 0.06f, 6},
    {"Howler", "Loud|Dirty|Big", "Howling detuned saws with drive", "Saw Stack", 0.6f, "Saw Rolloff", -12, "Clear Ladder", 2200, 0.5f, 2, 0.05f, 1, Touch::further},
    {"Circuit Bent", "Lo-Fi|Digital|Dirty", "Glitchy crushed lead", "Bit Crush", 0.5f, nullptr, 0, "LP", 6000, 0.1f, 1, 0.0f, 3},
    {"Brass Knuckle", "Loud|Hard|Analog", "Punchy brass lead", "Saw Bend", 0.6f, "Square Width", 0.1f, "Kiln", 1200, 0.3f, 1, 0.0f, 1},
    {"Skyline", "Bright|Wide|Stereo", "Wide city lead with a chorus", "Square Width", 0.2f, "Saw Rolloff", 0.07f, "LP", 5000, 0.1f, 2, 0.03f, 7},
    {"Falcon", "Bright|Expressive|Mono", "Fast, keen lead that dives with the bend", "Saw Rolloff", 0.6f, nullptr, 0, "LP", 9000, 0.2f, 1, 0.05f, 0},
    {"Nova", "Bright|Shimmer|Big", "Exploding shimmer lead", "Crystal Chime", 0.5f, "Super Saw", 0, "LP", 9000, 0.1f, 3, 0.0f, 5, Touch::both},
    {"Meteor", "Loud|Big|Dirty", "Falling pitch streak on every note", "Saw Stack", 0.4f, nullptr, 0, "Clear Ladder", 3000, 0.3f, 3, 0.0f, 1, Touch::further},
    {"Ember Lead", "Warm|Dark|Soft", "Glowing, dark lead", "Saw Rolloff", 0.3f, nullptr, 0, "Tallow", 500, 0.3f, 1, 0.07f, 2},
    {"Silk Road", "Expressive|Warm|Vocal", "Exotic lead with a wide vibrato", "Formant Pair", 0.5f, nullptr, 0, "LP", 5000, 0.1f, 1, 0.1f, 0},
    {"Piper", "Soft|Wooden|Airy", "Woody pipe lead", "Organ Stops", 0.3f, nullptr, 0, "LP", 3500, 0.0f, 1, 0.04f, 2, Touch::breath},
    {"Hornet", "Dirty|Loud|Bright", "Angry flanged buzz", "Saw Rolloff", 0.7f, "Square Width", 0.2f, "Grit", 5000, 0.3f, 1, 0.02f, 7, Touch::both},
    {"Jet Stream", "Airy|Wide|Evolving", "Flanged jet lead in motion", "Saw Opening", 0.5f, nullptr, 0, "LP", 6000, 0.2f, 2, 0.04f, 7},
    {"Supersonic", "Loud|Bright|Big", "Seven-voice unison for anthems", "Super Saw", 0.7f, nullptr, 0, "LP", 8000, 0.0f, 7, 0.0f, 2},
    {"Bandit", "Analog|Dirty|Mono", "Outlaw square lead, rough and glidey", "Square Width", 0.5f, nullptr, 0, "Rust", 1800, 0.35f, 1, 0.12f, 1},
    {"Tesla Coil", "Metallic|Loud|Digital", "Ring-modulated electric lead", "Ring Modulated", 0.5f, nullptr, 0, "LP", 7000, 0.2f, 1, 0.0f, 4},
};

bool says (const Lead& l, const char* word) { return juce::String (l.tags).contains (word); }

// Tables whose later frames are duller; on the rest a later frame is brighter.
bool dullsLater (const juce::String& wave)
{
    return wave == "Saw Bend" || wave == "Super Saw" || wave == "Saturated Saw" || wave == "Double Pulse";
}

// Where harder playing moves a wave: also back on a table whose resonant edge falls through
// its frames.
bool brightensLater (const juce::String& wave)
{
    return ! dullsLater (wave) && wave != "Resonant Edge";
}

// Tables that stay mellow on every frame: a bright lead layers a saw over them.
bool mellowThroughout (const juce::String& wave)
{
    return wave == "Super Saw" || wave == "Saturated Saw" || wave == "Triangle Bright" || wave == "Phase Square";
}

void buildLead (SoundRecipe& r, const Lead& l, int index)
{
    kit::start (r);
    r.on ("voice-mono").on ("voice-legato");
    // Vocal leads sing through fixed formants (a vowel filter after a buzzing saw), so that the
    // vowel stays where a singer's would as the melody moves; the formant waves alone carry
    // formants that climb with the pitch.
    const juce::String wave (l.wave1);
    const bool vocal = wave.startsWith ("Formant") || wave == "Vowel Path";
    const bool bright = says (l, "Bright"), warm = says (l, "Warm") || says (l, "Dark");
    // Bright leads sit near their wave's brightest frames (velocity takes them the rest of the
    // way), warm and dark ones on duller ones.
    float position = l.position1;
    // Saw Rolloff's last frames are spikes with little energy: a bright saw stays half-way
    // and takes its sheen from an equaliser.
    if (bright && wave == "Saw Rolloff")
        position = juce::jmax (position, 0.45f);
    else if (bright)
        position = dullsLater (wave) ? 0.25f : juce::jmax (position, 0.75f);
    else if (warm && wave == "Saw Rolloff")
        position = juce::jmin (position, 0.1f);
    r.osc (1, vocal ? "Saw Rolloff" : l.wave1, vocal ? 0.3f : position, vocal ? 1.0f : 0.9f);
    if (l.unison > 1)
        r.unison (1, l.unison, 12.0f + 3.0f * l.unison, 0.8f);
    if (l.wave2 != nullptr)
    {
        r.osc (2, l.wave2, l.position1, 0.6f);
        r.tune (2, l.interval2);
    }
    else if (bright && mellowThroughout (wave))
    {
        r.osc (2, "Saw Rolloff", 0.8f, 0.5f);
        r.tune (2, 0.07f);
    }
    else if (vocal)
    {
        // A second, slightly detuned saw: the formants take much of one saw's energy.
        r.osc (2, "Saw Rolloff", 0.3f, 1.0f);
        r.tune (2, 0.1f);
    }
    const juce::String model (l.model);
    // A bright lead plays its filter where the row puts it and a little above: the Tone macro
    // then moves around that rather than below it.
    r.filter (vocal || model == "BP" || model == "Vowel" ? "LP" : l.model,
              vocal ? 2500.0f : juce::jmax (l.cutoff * (warm ? 0.6f : 1.0f), 400.0f), l.resonance);
    if (vocal)
    {
        r.fx (4, "VOWEL");
        r.fxValue (4, "vowel-vowel", l.position1);
        r.fxValue (4, "vowel-key-track", 0.0f);
        r.fxValue (4, "vowel-mix", bright ? 0.6f : 0.7f);
        r.fxValue (4, "vowel-res", 0.15f);
    }
    if (juce::String (l.name) == "Tin Whistle")
    {
        // The whistle's breath.
        r.on ("noise-on").set ("noise-type", "White").value ("noise-level", 0.45f);
        // Blown harder, more breath.
        r.route ("velocity", "noise-level", 0.3f);
    }
    r.filterEnv (kit::pick (index, 5, 0.8f, 2.0f), 0.003f, kit::pick (index, 6, 0.2f, 0.6f), 0.5f, 0.3f);
    r.value ("filter-key", says (l, "Dark") ? 0.3f : 0.8f);
    r.amp (0.004f, 0.4f, 0.85f, kit::pick (index, 7, 0.12f, 0.3f));
    if (l.glide > 0.0f)
        r.set ("porta-amount", juce::String (l.glide * 1000.0f) + " ms");

    // Velocity brightens through the waves and the envelope's sweep (raising the cutoff of a
    // resonant lead would move its peak above the notes' harmonics, which dulls it).
    const bool further = l.touch == Touch::further;
    kit::brightnessByVelocity (r, 0.0f, further ? 0.0f : 0.2f);
    // Organ Stops' frames change the stops' mix more than the brightness.
    if (wave != "Organ Stops")
        r.route ("velocity", "osc1-position", (brightensLater (vocal ? "Saw Rolloff" : wave) ? 1.0f : -1.0f) * (further ? 0.5f : 0.25f));
    if (l.touch == Touch::both && l.wave2 != nullptr)
        r.route ("velocity", "osc2-position", brightensLater (l.wave2) ? 0.4f : -0.4f);
    else if (l.touch == Touch::both)
        r.route ("velocity", "osc2-level", 0.4f);
    if (l.touch == Touch::breath)
    {
        r.on ("noise-on").set ("noise-type", "White").value ("noise-level", 0.0f);
        r.route ("velocity", "noise-level", 0.3f);
    }
    // Aftertouch opens the filter and deepens the vibrato.
    r.route ("aftertouch", "filter1-cutoff", 0.25f);
    r.route ("aftertouch", "lfo2-amount", 0.5f);
    // The wheel sings: vibrato, and the tone opening with it.
    kit::wheelVibrato (r, 2, 5.5f, 0.045f);
    // A singer's vibrato moves the tone and the level a little with the pitch.
    r.route ("lfo2", "filter1-cutoff", 0.12f);
    r.route ("lfo2", "level", 0.12f);
    r.route ("lfo2", "osc1-position", 0.1f);
    r.route ("modwheel", "osc1-position", 0.2f);
    r.route ("modwheel", "filter1-cutoff", 0.15f);

    int space = 3;
    const char* spaceMix = "delay-mix";
    switch (l.flavour)
    {
        case 1:
            kit::drive (r, 1, "Tube", kit::pick (index, 8, 0.3f, 0.6f));
            // The drive evens out the level: velocity reaches further into it.
            r.route ("velocity", "level", 0.2f);
            break;
        case 2:
            kit::chorus (r, 1, 0.2f, 0.3f, 0.35f);
            kit::reverb (r, 2, "Medium", 0.5f, 0.18f);
            break;
        case 3: kit::crush (r, 1, "6 bits", 0.5f, 0.5f); break;
        case 4: kit::phaser (r, 1, 0.3f, 0.7f, 0.5f, "6"); break;
        case 5: kit::reverb (r, 2, "Large", 0.8f, 0.3f); break;
        case 6: space = 0; break;
        case 7: kit::flanger (r, 1, 0.25f, 0.6f, 0.5f); break;
        default: break;
    }
    if (space > 0)
        kit::delay (r, 3, kit::pick (index, 9, 0.25f, 0.42f), 0.35f, 0.2f, l.flavour == 5);
    // Unison stays wide above and sums to one below, where the detuned voices would cancel.
    if (l.unison > 1)
        kit::widen (r, 5, 0.5f);
    // The sheen of a bright lead on a mellow or dulling table (a soft one keeps its top); after
    // the vowel, only the upper mids, where a voice's brightness lies. Hot Wire sizzles.
    const auto dull = [] (const char* w) { return w != nullptr && (dullsLater (w) || mellowThroughout (w) || juce::String (w) == "Saw Rolloff"); };
    if (bright && vocal)
        kit::eq (r, 5, -4.0f, 2800.0f, 10.0f, -2.0f);
    else if (juce::String (l.name) == "Hot Wire")
    {
        kit::eq (r, 4, -6.0f, 3500.0f, 6.0f, 12.0f);
        r.fxSet (4, "eq-high-freq", "2000 Hz");
    }
    else if (bright && ! says (l, "Soft") && (dull (l.wave1) || dull (l.wave2)))
        kit::presence (r, 4);

    kit::toneMacro (r, 1, 0.3f, ! bright);
    r.macro (2, "Glide");
    r.route ("macro2", "porta-amount", 0.7f);
    r.macro (3, "Vibrato");
    r.route ("macro3", "lfo2-amount", 1.0f);
    if (space > 0)
        kit::spaceMacro (r, 4, 3, spaceMix, 0.4f);

    // Meteor falls on every note; Laser Pointer zaps.
    if (juce::String (l.name) == "Meteor" || juce::String (l.name) == "Laser Pointer")
    {
        r.modEnv (1, 0.001f, l.name[0] == 'M' ? 0.5f : 0.08f, 0.0f, 0.1f);
        r.route ("modenv1", "pitch", 0.15f);
    }
}
} // namespace

void addLeadSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Lead", buildLead);
}
} // namespace vantorel::bankgen
