#include "RecipeKit.h"

#include "state/FactoryPatterns.h"
#include "state/PatternDocument.h"

// Sequences: a held key starts a built-in pattern (its notes, lanes and arpeggiator settings,
// applied through the pattern document reader) playing a short, rhythmic voice. Macros for
// tone, gate, space and swing.

namespace vantorel::bankgen
{
namespace
{
struct Sequence
{
    const char* name;
    const char* tags;
    const char* description;
    const char* pattern; // a built-in pattern's name
    const char* wave;
    float position;
    const char* model;
    float cutoff;
    float resonance;
    float decay;         // seconds
    int flavour;         // 0 delay, 1 drive, 2 reverb, 3 phaser, 4 dry, 5 crush
};

const Sequence rows[] = {
    {"Arp Machine", "Arp|Rhythmic|Analog", "Rising arpeggio through a ladder filter", "Arp Up", "Saw Rolloff", 0.2f, "Clear Ladder", 900, 0.4f, 0.2f, 0},
    {"Pulse Engine", "Pattern|Rhythmic|Hard", "Octave-staggered pulse line", "Octave Stagger", "Phase Pulse", 0.5f, "Rust", 800, 0.4f, 0.15f, 1},
    {"Clockwork", "Pattern|Metallic|Rhythmic", "Ticking clockwork figure", "Euclid Five Of Seven", "FM Bell", 0.4f, "LP", 4000, 0.1f, 0.12f, 0},
    {"Step Dancer", "Arp|Bright|Rhythmic", "Up-and-down arpeggio, wide", "Arp Up Down Wide", "Square Width", 0.4f, "LP", 3000, 0.2f, 0.2f, 2},
    {"Motorik", "Pattern|Rhythmic|Analog", "Driving straight eighths", "Rolling Line", "Saw Rolloff", 0.3f, "Velvet", 700, 0.5f, 0.18f, 1},
    {"Running Man", "Pattern|Rhythmic|Dirty", "Dotted running bass pattern", "Dotted Drive", "Square Width", 0.6f, "Tallow", 600, 0.4f, 0.2f, 1},
    {"Gated Saw", "Pattern|Wide|Rhythmic", "Supersaw chopped by a gate pattern", "Gate Ribbons", "Super Saw", 0.5f, "LP", 5000, 0.1f, 0.4f, 2},
    {"Trance Gate", "Pattern|Big|Rhythmic", "Chopped chord gate", "Offbeat Stabs", "Saw Stack", 0.5f, "LP", 4000, 0.2f, 0.25f, 2},
    {"Ticker Tape", "Arp|Digital|Short", "Triplet ticks", "Arp Triplets", "Phase Pulse", 0.3f, "HP", 400, 0.2f, 0.14f, 4},
    {"Hypno Arp", "Arp|Evolving|Rhythmic", "Converging arpeggio that decays", "Converge Decay", "Sync Saw", 0.4f, "LP", 2500, 0.3f, 0.2f, 3},
    {"Bubble Seq", "Pattern|Soft|Rhythmic", "Bubbling resonant line", "Acid Walk", "Triangle Bright", 0.5f, "Velvet", 500, 0.7f, 0.15f, 0},
    {"Synth Run", "Arp|Bright|Analog", "Fast runs in fifths", "Random Fifths", "Saw Rolloff", 0.4f, "LP", 3500, 0.3f, 0.15f, 0},
    {"Morse", "Pattern|Short|Digital", "Coded sine blips", "Stutter Flams", "Sine Warp", 0.2f, "LP", 6000, 0.0f, 0.06f, 4},
    {"Circuit Loop", "Pattern|Lo-Fi|Digital", "Crushed loop of seven", "Euclid Seven Of Eleven", "Bit Crush", 0.5f, "LP", 5000, 0.2f, 0.12f, 5},
    {"Pinball", "Arp|Bright|Metallic", "Bouncing random arpeggio", "As Played Scatter", "Metallic Glass", 0.4f, "LP", 6000, 0.2f, 0.12f, 0},
    {"Conveyor", "Pattern|Rhythmic|Dark", "Mechanical five-four conveyor", "Five Four Line", "Square Width", 0.3f, "Kiln", 700, 0.4f, 0.2f, 1},
    {"Spiral Stair", "Arp|Evolving|Stereo", "Mirrored ladder arpeggio", "Mirror Ladder", "Partial Sweep", 0.3f, "LP", 4000, 0.2f, 0.2f, 3},
    {"Rolling Hills", "Pattern|Warm|Soft", "Lilting six-eight roll", "Six Eight Roll", "Triangle Bright", 0.4f, "LP", 2500, 0.1f, 0.3f, 2},
    {"Acid Line", "Pattern|Loud|Analog", "Squelching acid walk", "Legato Glide Knots", "Saw Rolloff", 0.0f, "Clear Ladder", 400, 0.8f, 0.2f, 1},
    {"Cascade", "Arp|Bright|Shimmer", "Falling random cascade", "Falling Random", "Crystal Chime", 0.5f, "LP", 8000, 0.1f, 0.25f, 2},
    {"Sprocket", "Pattern|Hard|Rhythmic", "Ratcheting stair steps", "Ratchet Stairs", "Sync Pulse", 0.5f, "LP", 3000, 0.3f, 0.1f, 0},
    {"Metronome Heart", "Pattern|Soft|Rhythmic", "Heartbeat of half-time notes", "Half Time Limp", "Sine Warp", 0.3f, "LP", 2000, 0.1f, 0.25f, 2},
    {"Robot Walk", "Pattern|Digital|Dirty", "Stumbling robot gait", "Double Time Stumble", "Formant Buzz", 0.4f, "Oracle", 1200, 0.5f, 0.15f, 5},
    {"Glitter Arp", "Arp|Shimmer|Bright", "Pinky arpeggio drifting down", "Pinky Drift Down", "Music Box", 0.5f, "LP", 9000, 0.1f, 0.2f, 0},
    {"Night Drive", "Pattern|Dark|Analog", "Dark offbeat sub line", "Offbeat Sub", "Saw Rolloff", 0.2f, "Velvet Deep", 600, 0.3f, 0.2f, 0},
    {"Tumble", "Pattern|Rhythmic|Wooden", "Tumbling tuplet figure", "Quintuplet Crawl", "Pluck Position", 0.4f, "LP", 3000, 0.2f, 0.15f, 2},
    {"Staircase", "Pattern|Evolving|Wide", "Dotted ladder climbing up", "Dotted Ladder", "Saw To Square", 0.4f, "LP", 3000, 0.3f, 0.2f, 3},
};

void buildSequence (SoundRecipe& r, const Sequence& s, int index)
{
    kit::start (r);
    r.osc (1, s.wave, s.position, 0.7f);
    r.filter (s.model, s.cutoff, s.resonance);
    // The envelope opens a low-pass on each step; a high-pass it would close on every attack,
    // so there it sweeps the other way.
    const float sweep = kit::pick (index, 25, 2.0f, 3.5f);
    r.filterEnv (juce::String (s.model) == "HP" ? -sweep : sweep, 0.001f, s.decay, 0.1f, 0.1f);
    r.value ("filter-key", 0.7f);
    r.amp (0.001f, s.decay * 2.0f, 0.3f, 0.08f);
    kit::brightnessByVelocity (r, 0.2f, 0.2f, s.wave, 0.2f);

    bool found = false;
    for (const auto& row : factoryPatterns())
        if (row.name == s.pattern)
            found = applyPatternDocument (r.processor.getSequenceStore(), r.processor.getParameterState(),
                                          factoryPatternDocument (row));
    jassert (found);
    if (! found)
        std::abort();

    int space = 0;
    const char* mix = "delay-mix";
    switch (s.flavour)
    {
        case 0: kit::delay (r, 2, 0.375f, 0.3f, 0.2f, true); space = 2; break;
        case 1: kit::drive (r, 1, "Tube", 0.4f); break;
        case 2: kit::reverb (r, 2, "Medium", 0.5f, 0.2f); space = 2; mix = "reverb-mix"; break;
        case 3:
            kit::phaser (r, 1, 0.15f, 0.7f, 0.5f);
            kit::delay (r, 2, 0.25f, 0.3f, 0.15f);
            space = 2;
            break;
        case 5: kit::crush (r, 1, "6 bits", 0.4f, 0.6f); break;
        default: break;
    }

    kit::toneMacro (r, 1, 0.3f);
    r.macro (2, "Gate", 0.5f);
    r.route ("macro2", "seq-gate", -0.4f);
    r.route ("macro2", "arp-gate", -0.4f);
    if (space > 0)
        kit::spaceMacro (r, 3, space, mix, 0.35f);
    // Swing moves the step sequencer's off-beats; the arpeggiator has none, so there the last
    // macro bites harder instead.
    if (r.normalised ("arp-on") > 0.5f)
    {
        r.macro (4, "Bite");
        r.route ("macro4", "filter1-env", 0.3f);
        r.route ("macro4", "filter1-res", 0.3f);
    }
    else
    {
        r.macro (4, "Swing");
        r.route ("macro4", "seq-swing", 0.6f);
    }
    r.route ("modwheel", "filter1-cutoff", 0.25f);
    r.route ("modwheel", "osc1-position", 0.25f);
}
} // namespace

void addSequenceSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Sequence", buildSequence);
}
} // namespace vantorel::bankgen
