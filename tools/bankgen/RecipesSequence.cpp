#include "RecipeKit.h"

#include "state/FactoryPatterns.h"
#include "state/PatternDocument.h"

// Sequences: a held key starts a built-in pattern (its notes, lanes and arpeggiator settings,
// applied through the pattern document reader). Each sound is one of five designs: an
// arpeggiated pluck, a sustained chord chopped by a gate pattern, a pattern-sequenced bass, a
// rhythm played by steps of the filter, and bells whose echoes run against the pattern.

namespace vantorel::bankgen
{
namespace
{
enum class Family { arpPluck, gatedPad, patternBass, stepFilter, polyBell };

struct Sequence
{
    const char* name;
    const char* tags;
    const char* description;
    const char* pattern; // a built-in pattern's name
    Family family;
    const char* wave;
    float position;
    float cutoff;        // Hz
    float octaves;       // the voice above the pattern's notes
};

const Sequence rows[] = {
    {"Arp Machine", "Arp|Rhythmic|Analog", "Rising arpeggio through a ladder filter", "Arp Up", Family::arpPluck, "Saw Rolloff", 0.2f, 700, 0},
    {"Pulse Engine", "Pattern|Rhythmic|Hard", "Octave-staggered pulse line", "Octave Stagger", Family::patternBass, "Phase Pulse", 0.5f, 500, 0},
    {"Clockwork", "Pattern|Metallic|Rhythmic", "Ticking clockwork figure", "Euclid Five Of Seven", Family::polyBell, "FM Bell", 0.4f, 3000, 1},
    {"Step Dancer", "Arp|Bright|Rhythmic", "Up-and-down arpeggio, wide", "Arp Up Down Wide", Family::arpPluck, "Square Width", 0.4f, 1500, 1},
    {"Motorik", "Pattern|Rhythmic|Analog", "Driving straight eighths", "Rolling Line", Family::patternBass, "Saw Rolloff", 0.3f, 600, 0},
    {"Running Man", "Pattern|Rhythmic|Dirty", "Dotted running bass pattern", "Dotted Drive", Family::patternBass, "Square Width", 0.6f, 500, 0},
    {"Gated Saw", "Pattern|Wide|Rhythmic", "Supersaw chopped by a gate pattern", "Quintuplet Gate", Family::gatedPad, "Super Saw", 0.5f, 3500, 0},
    {"Trance Gate", "Pattern|Big|Rhythmic", "Chopped chord gate", "Offbeat Stabs", Family::gatedPad, "Saw Stack", 0.5f, 3000, 0},
    {"Ticker Tape", "Arp|Digital|Short", "Triplet ticks", "Arp Triplets", Family::arpPluck, "Phase Pulse", 0.3f, 1200, 1},
    {"Hypno Arp", "Arp|Evolving|Rhythmic", "Converging arpeggio that decays", "Converge Decay", Family::arpPluck, "Sync Saw", 0.4f, 900, 0},
    {"Bubble Seq", "Pattern|Soft|Rhythmic", "Bubbling resonant line", "Acid Walk", Family::stepFilter, "Triangle Bright", 0.5f, 500, 0},
    {"Synth Run", "Arp|Bright|Analog", "Fast runs in fifths", "Random Fifths", Family::arpPluck, "Saw Rolloff", 0.4f, 1500, 1},
    {"Morse", "Pattern|Short|Digital", "Coded sine blips", "Stutter Flams", Family::polyBell, "Sine Warp", 0.2f, 5000, 1},
    {"Circuit Loop", "Pattern|Lo-Fi|Digital", "Crushed loop of seven", "Euclid Seven Of Eleven", Family::stepFilter, "Bit Crush", 0.5f, 900, 0},
    {"Pinball", "Arp|Bright|Metallic", "Bouncing random arpeggio", "As Played Scatter", Family::arpPluck, "Metallic Glass", 0.4f, 2500, 1},
    {"Conveyor", "Pattern|Rhythmic|Dark", "Mechanical five-four conveyor", "Five Four Line", Family::patternBass, "Square Width", 0.3f, 400, 0},
    {"Spiral Stair", "Arp|Evolving|Stereo", "Mirrored ladder arpeggio", "Mirror Ladder", Family::arpPluck, "Partial Sweep", 0.3f, 1200, 0},
    {"Rolling Hills", "Pattern|Warm|Soft", "Lilting six-eight roll", "Six Eight Roll", Family::gatedPad, "Triangle Bright", 0.4f, 1800, 0},
    {"Acid Line", "Pattern|Loud|Analog", "Squelching acid walk", "Legato Glide Knots", Family::patternBass, "Saw Rolloff", 0.0f, 350, 0},
    {"Cascade", "Arp|Bright|Shimmer", "Falling random cascade", "Falling Random", Family::arpPluck, "Crystal Chime", 0.5f, 3000, 2},
    {"Sprocket", "Pattern|Hard|Rhythmic", "Ratcheting stair steps", "Ratchet Stairs", Family::stepFilter, "Sync Pulse", 0.5f, 800, 0},
    {"Metronome Heart", "Pattern|Soft|Rhythmic", "Heartbeat of half-time notes", "Half Time Limp", Family::polyBell, "Sine Warp", 0.3f, 2000, 0},
    {"Robot Walk", "Pattern|Digital|Dirty", "Stumbling robot gait", "Double Time Stumble", Family::stepFilter, "Formant Buzz", 0.4f, 900, 0},
    {"Glitter Arp", "Arp|Shimmer|Bright", "Pinky arpeggio drifting down", "Pinky Drift Down", Family::arpPluck, "Music Box", 0.5f, 3500, 2},
    {"Night Drive", "Pattern|Dark|Analog", "Dark offbeat sub line", "Offbeat Sub", Family::patternBass, "Saw Rolloff", 0.2f, 700, 0},
    {"Tumble", "Pattern|Rhythmic|Wooden", "Tumbling tuplet figure", "Quintuplet Crawl", Family::polyBell, "Pluck Position", 0.4f, 2500, 0},
    {"Staircase", "Pattern|Evolving|Wide", "Dotted ladder climbing up", "Dotted Ladder", Family::gatedPad, "Saw To Square", 0.4f, 2500, 0},
};

bool tagged (const Sequence& s, const char* word) { return juce::StringArray::fromTokens (s.tags, "|", "").contains (word); }
bool pulse (const Sequence& s) { return juce::String (s.wave).endsWith ("Pulse"); }

void loadPattern (SoundRecipe& r, const char* name)
{
    bool found = false;
    for (const auto& row : factoryPatterns())
        if (row.name == name)
            found = applyPatternDocument (r.processor.getSequenceStore(), r.processor.getParameterState(),
                                          factoryPatternDocument (row));
    jassert (found);
    if (! found)
        std::abort();
}

// The right side's echoes later than the left's, so that a mono voice ping-pongs in stereo.
void spreadEchoes (SoundRecipe& r, int slot)
{
    r.fxValue (slot, "delay-offset-r", 0.75f);
    r.fxValue (slot, "delay-width", 0.8f);
}

// Echoes at the given time, or for a short sound one quick slap, so that its tail stays short.
void shortEchoes (SoundRecipe& r, bool shortOne, float seconds, float feedback, float mix)
{
    if (shortOne)
        kit::delay (r, 2, 0.125f, 0.0f, 0.15f, true);
    else
        kit::delay (r, 2, seconds, feedback, mix, true);
}

// A short plucked note on every arpeggio step; the macros lengthen its ring and sharpen its
// filter.
void arpPluck (SoundRecipe& r, const Sequence& s, int index)
{
    const bool bright = tagged (s, "Bright"), stereo = tagged (s, "Stereo"), shortOne = tagged (s, "Short");
    const float decay = shortOne ? 0.12f : kit::pick (index, 25, 0.18f, 0.3f);
    r.filter (juce::String (s.wave) == "Saw Rolloff" && ! bright ? "Clear Ladder" : "LP", s.cutoff, 0.25f);
    r.filterEnv (bright ? 3.0f : 3.5f, 0.001f, decay, 0.05f, 0.1f);
    r.amp (0.001f, decay * 3.0f, 0.0f, decay);
    if (stereo || bright)
        r.unison (1, 2, 10.0f, stereo ? 0.8f : 0.5f);
    kit::brightnessByVelocity (r, 0.25f, 0.3f, s.wave, 0.2f);
    r.route ("velocity", "level", 0.25f);

    shortEchoes (r, shortOne, 0.375f, 0.35f, 0.22f);
    spreadEchoes (r, 2);
    kit::spaceMacro (r, 3, 2, "delay-mix", 0.35f);
    if (stereo)
        kit::chorus (r, 1, 0.2f, 0.5f, 0.5f);

    r.macro (2, "Decay", 0.5f);
    // The arpeggio lets each step go before it has decayed: its release is the ring.
    r.route ("macro2", "osc1-amp-decay", 0.3f);
    if (! shortOne)
        kit::centredRoute (r, 2, 0.5f, "osc1-amp-release", 0.35f);
    r.macro (4, "Bite");
    r.route ("macro4", "filter1-res", 0.5f);
    r.route ("macro4", "filter1-env", 0.25f);
    kit::wheelVibrato (r, 2, 5.5f, 0.02f);
    r.route ("modwheel", "filter1-cutoff", 0.3f);
}

// A sustained chord that the pattern's gate chops; the Gate macro shortens every slice.
void gatedPad (SoundRecipe& r, const Sequence& s, int)
{
    r.unison (1, 3, 18.0f, 0.6f);
    r.filter ("LP", s.cutoff, 0.15f);
    r.filterEnv (1.0f, 0.002f, 0.15f, 0.6f, 0.05f);
    r.amp (0.003f, 0.2f, 1.0f, 0.04f);
    kit::brightnessByVelocity (r, 0.25f, 0.15f, s.wave, 0.15f);
    kit::chorus (r, 1, 0.15f, 0.45f, 0.5f);
    if (tagged (s, "Wide"))
        kit::widen (r, 4, 0.8f);
    kit::reverb (r, 2, "Medium", 0.6f, 0.22f);
    kit::spaceMacro (r, 3, 2, "reverb-mix", 0.35f);

    r.macro (2, "Gate", 0.5f);
    r.route ("macro2", "seq-gate", -0.6f);
    kit::drive (r, 5, "Tube", 0.15f, 0.8f);
    r.macro (4, "Drive");
    r.route ("macro4", "fx-slot5-drive", 0.6f);
    kit::wheelVibrato (r, 2, 5.0f, 0.02f);
    r.route ("modwheel", "filter1-cutoff", 0.3f);
}

// A bass line with a sub underneath, a ladder that snaps on every step and a drive after it.
void patternBass (SoundRecipe& r, const Sequence& s, int index)
{
    // A dark line leans on its sub.
    r.on ("sub-on").value ("sub-level", tagged (s, "Dark") ? 1.0f : 0.8f).set ("sub-wave", "Sine");
    r.unison (1, 2, 6.0f, 0.3f);
    const bool acid = tagged (s, "Loud");
    r.filter ("Clear Ladder", s.cutoff, acid ? 0.7f : 0.4f);
    r.filterEnv (acid ? 4.0f : 3.0f, 0.001f, kit::pick (index, 27, 0.15f, 0.3f), 0.1f, 0.05f);
    r.amp (0.001f, 0.4f, 0.9f, 0.05f);
    kit::brightnessByVelocity (r, 0.15f, 0.25f, s.wave, 0.15f);
    kit::drive (r, 1, tagged (s, "Dirty") ? "Hard" : "Tube", tagged (s, "Dark") ? 0.2f : 0.35f, 0.8f);
    kit::delay (r, 2, 0.375f, 0.25f, 0.12f);
    kit::spaceMacro (r, 3, 2, "delay-mix", 0.3f);

    // Tied notes have no gaps for a gate to open: there the macro drives harder.
    if (r.normalised ("seq-legato") > 0.5f)
    {
        r.macro (2, "Drive");
        r.route ("macro2", "fx-slot1-drive", 0.5f);
    }
    else
    {
        r.macro (2, "Gate", 0.5f);
        r.route ("macro2", "seq-gate", -0.6f);
    }
    r.macro (4, "Bite");
    r.route ("macro4", "filter1-res", 0.4f);
    r.route ("macro4", "filter1-env", 0.25f);
    kit::wheelVibrato (r, 2, 5.0f, 0.015f);
    r.route ("modwheel", "filter1-cutoff", 0.3f);
}

// The pattern's notes through a resonant filter that a square LFO steps every eighth; a drive
// after it.
void stepFilter (SoundRecipe& r, const Sequence& s, int)
{
    r.filter ("LP", s.cutoff, 0.45f);
    r.filterEnv (2.0f, 0.001f, 0.12f, 0.2f, 0.05f);
    r.amp (0.001f, 0.3f, 0.6f, 0.06f);
    kit::brightnessByVelocity (r, pulse (s) ? 0.0f : 0.3f, 0.2f);
    // Eighth-note steps from the note's start, so every pass steps alike.
    r.lfo (1, "Square", 4.0f);
    r.set ("lfo1-trigger", "Note");
    r.value ("lfo1-amount", 0.2f);
    r.route ("lfo1", "filter1-cutoff", 0.5f);
    if (tagged (s, "Lo-Fi") || tagged (s, "Dirty"))
        kit::crush (r, 1, "8 bits", 0.6f, 0.3f);
    kit::delay (r, 2, 0.25f, 0.3f, 0.15f, true);
    spreadEchoes (r, 2);
    kit::spaceMacro (r, 3, 2, "delay-mix", 0.35f);

    kit::drive (r, 5, "Tube", 0.15f, 0.8f);
    r.macro (2, "Drive");
    r.route ("macro2", "fx-slot5-drive", 0.6f);
    r.macro (4, "Bite");
    r.route ("macro4", "filter1-res", 0.45f);
    r.route ("macro4", "filter1-drive", 0.5f);
    kit::wheelTremolo (r, 2, 6.0f, 0.4f);
    r.route ("modwheel", "filter1-cutoff", 0.3f);
}

// Struck bells with an inharmonic partial; their echoes at a dotted time run across the
// pattern's own rhythm.
void polyBell (SoundRecipe& r, const Sequence& s, int index)
{
    const bool shortOne = tagged (s, "Short"), soft = tagged (s, "Soft");
    const float ring = shortOne ? 0.15f : kit::pick (index, 28, 0.5f, 0.9f);
    r.osc (2, "Sine Warp", 0.2f, 0.35f);
    r.tune (2, 12.0f * s.octaves + 19.02f);
    r.filter ("LP", s.cutoff * (soft ? 0.5f : 1.0f), 0.1f);
    r.filterEnv (2.5f, 0.001f, ring * 0.5f, 0.2f, ring * 0.5f);
    r.amp (0.001f, ring * 2.0f, 0.0f, ring);
    kit::brightnessByVelocity (r, 0.2f, 0.2f, s.wave, 0.2f);
    shortEchoes (r, shortOne, 0.375f * (index % 2 == 0 ? 1.0f : 0.6667f), 0.45f, 0.28f);
    spreadEchoes (r, 2);
    if (! shortOne)
        kit::reverb (r, 4, "Medium", 0.5f, 0.15f);
    kit::spaceMacro (r, 3, 2, "delay-mix", 0.35f);

    r.macro (2, "Ring", 0.4f);
    r.route ("macro2", "osc1-amp-decay", 0.3f);
    kit::centredRoute (r, 2, 0.4f, "osc1-amp-release", 0.35f);
    kit::centredRoute (r, 2, 0.4f, "osc2-amp-release", 0.35f);
    r.macro (4, "Shimmer");
    r.route ("macro4", "osc2-level", 0.45f);
    r.route ("macro4", "osc1-position", 0.4f);
    kit::wheelTremolo (r, 5, 6.0f, 0.4f);
    r.route ("modwheel", "filter1-cutoff", 0.3f);
}

void buildSequence (SoundRecipe& r, const Sequence& s, int index)
{
    kit::start (r);
    r.osc (1, s.wave, s.position, 1.0f);
    r.tune (1, 12.0f * s.octaves);
    r.value ("filter-key", 0.7f);
    loadPattern (r, s.pattern);
    switch (s.family)
    {
        case Family::arpPluck: arpPluck (r, s, index); break;
        case Family::gatedPad: gatedPad (r, s, index); break;
        case Family::patternBass: patternBass (r, s, index); break;
        case Family::stepFilter: stepFilter (r, s, index); break;
        case Family::polyBell: polyBell (r, s, index); break;
    }
    // A pulse narrows as it is played harder: its frames carry the force more surely than a
    // resonant filter, whose peak can rise above the notes.
    if (pulse (s))
        r.route ("velocity", "osc1-position", 0.5f);
    kit::toneMacro (r, 1, 0.3f);
    // Pressure opens the filter a little further while a key is held.
    r.route ("aftertouch", "filter1-cutoff", 0.2f);
}
} // namespace

void addSequenceSounds (SoundList& list)
{
    kit::addRows (list, rows, "Factory/Sequence", buildSequence);
}
} // namespace vantorel::bankgen
