/*
 * Builds one process-wide map from parameter id to the ordered names of that parameter's choices,
 * and answers lookups in it. Some lists are written out here; others are drawn from the engine's
 * catalogues and keep their order. The map is filled once, by the startup initialiser or by an
 * earlier lookup, whichever comes first, and is only read after that. Lookups trigger the build
 * themselves, so callers need no set-up call.
 */
#include "state/ChoiceLists.h"

#include "engine/core/FxCatalogue.h"
#include "engine/core/MusicalKernels.h"
#include "engine/core/ParameterIdTables.h"
#include "engine/voice/FilterModelTable.h"
#include "engine/voice/NoiseTypes.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "engine/wavetables/WavetableCatalogue.h"

#include <initializer_list>
#include <mutex>

namespace vantorel
{
namespace
{
using ChoiceMap = std::map<juce::String, ChoiceNames>;

// A function-local static is constructed on first use, so the map exists even when the first call
// comes from another file's static initialiser. This reference is writable; code outside this file
// gets the const one from choiceTable().
ChoiceMap& storage()
{
    static ChoiceMap table;
    return table;
}

// Joins the parts without separators, so the suffix brings its own dash: "lfo", 3 and "-grid" give
// "lfo3-grid", and an empty suffix gives "fx-slot2".
juce::String numbered (const char* prefix, int number, const char* suffix)
{
    return juce::String (prefix) + juce::String (number) + suffix;
}

// For lists with gaps, in the order given; rangeNames() covers unbroken runs.
ChoiceNames numberNames (std::initializer_list<int> numbers)
{
    ChoiceNames names;
    for (auto n : numbers)
        names.push_back (juce::String (n));
    return names;
}

// Both ends are included, so 1 to 8 gives eight names. A `last` below `first` gives an empty list.
ChoiceNames rangeNames (int first, int last)
{
    ChoiceNames names;
    for (int n = first; n <= last; ++n)
        names.push_back (juce::String (n));
    return names;
}

// A level count of 1 or less means "no steps" and reads as 0.
ChoiceNames lfoLevelNames()
{
    ChoiceNames names;
    // The count 1 stands first to supply the "0" entry, so the eight names run "0", "2", "3" and
    // so on up to "12".
    for (auto count : {1, 2, 3, 4, 5, 6, 8, 12})
        names.push_back (count <= 1 ? juce::String ("0") : juce::String (count));
    return names;
}

// Gives 25 names, where position is shift plus 12: "-12 st" is at 0, "0 st" at 12 and "+12 st" at
// 24. Only the plus sign is added by hand, as the number's own text carries the minus.
ChoiceNames arpShiftNames()
{
    ChoiceNames names;
    for (int shift = -12; shift <= 12; ++shift)
        names.push_back ((shift > 0 ? "+" : "") + juce::String (shift) + " st");
    return names;
}

// Position i stands for i + 1 passes; only the first name is singular.
ChoiceNames arpShiftCycleNames()
{
    ChoiceNames names;
    for (int cycles = 1; cycles <= 8; ++cycles)
        names.push_back (juce::String (cycles) + (cycles == 1 ? " pass" : " passes"));
    return names;
}

// The names follow the row order of `filterModels`, so a row inserted in the middle moves the
// position of each later name.
ChoiceNames filterModelNames()
{
    ChoiceNames names;
    for (const auto& model : filterModels)
        names.push_back (model.name);
    return names;
}

ChoiceNames fxTypeNames()
{
    ChoiceNames names;
    for (const auto& type : fxTypes)
        names.push_back (type.name);
    return names;
}

// Takes the display name of each catalogue entry, in catalogue order.
ChoiceNames wavetableNames()
{
    ChoiceNames names;
    for (const auto& entry : wavetableCatalogue)
        names.push_back (entry.displayName);
    return names;
}

// Position i is built-in LFO shape i: the formula shapes, then the preset shapes.
ChoiceNames lfoShapeNames()
{
    ChoiceNames names;
    for (const auto* name : lfoshapes::shapeNames)
        names.push_back (name);
    for (const auto& preset : lfoshapes::presetShapes)
        names.push_back (preset.name);
    return names;
}

ChoiceNames timeSignatureNames()
{
    ChoiceNames names;
    for (const auto& signature : timeSignatures)
        names.push_back (signature.name);
    return names;
}

// Works in two stages, and their order matters: the first assigns a whole new map, which would
// discard entries added before it. This can run during static initialisation, so the engine tables
// it reads must already be initialised by then. It must not call choiceTable() or
// choiceNamesFor(), because that would enter the call_once that is still running.
void fillChoiceTable (ChoiceMap& table)
{
    const ChoiceNames slopes{"12 dB", "24 dB", "36 dB", "48 dB"};
    const ChoiceNames trackSources{"Note", "Velocity", "Rel Vel", "Gate", "Inv Gate"};

    // The fixed lists first; a repeated key would keep its first list.
    table = ChoiceMap{
        {"filter-slope", slopes},
        {"filter2-slope", slopes},
        {"filter3-slope", slopes},
        {"filter4-slope", slopes},
        {"fx-filter-slope", slopes},
        {"sub-octave", {"-1 Oct", "-2 Oct", "-3 Oct", "-4 Oct", "-5 Oct"}},
        {"sub-wave", {"Square", "Pulse", "Sine", "Fat Sine", "Triangle", "Saw"}},
        {"reverb-type", {"Small", "Medium", "Large"}},
        {"voice-priority", {"Low", "Last", "High"}},
        {"oversampling", {"Off", "2x", "4x"}},
        {"chord-type", {"Triad", "7th", "Sus 2", "Sus 4", "Power", "Add9", "Octave"}},
        {"chord-inversion", {"Root", "1st", "2nd", "3rd", "Open"}},
        {"scale-type",
         {"Chromatic", "Major", "Minor", "Dorian", "Mixolydian", "Harm Minor", "Penta", "Min Penta", "Blues",
          "Dim"}},
        {"groove-template", {"Straight", "Swing", "MPC", "Human"}},
        {"drive-type", {"Soft", "Hard", "Asym", "Tube", "Tape"}},
        {"delay-mode", {"Digital", "Tape", "BBD"}},
        {"ruin-mode", {"Fold", "Fuzz", "Rectify"}},
        {"flanger-polarity", {"Add", "Subtract"}},
        {"phaser-stages", {"2", "4", "6", "8"}},
        {"shift-range", {"40 Hz", "1 kHz"}},
        {"noise-type", noiseTypeChoices()},
        {"noise2-type", noiseTypeChoices()},
        {"noise3-type", noiseTypeChoices()},
        {"porta-curve", {"Linear", "Exp", "S-Curve"}},
        {"track1-source", trackSources},
        {"track2-source", trackSources},
        {"track3-source", trackSources},
        {"track4-source", trackSources},
    };

    // Everything else by assignment, which replaces a list that is already there.
    for (int n = 1; n <= 6; ++n)
    {
        // One pass per LFO, so the same lists land under "lfo1-trigger" to "lfo6-trigger" and
        // likewise for the other suffixes. The "-wave" lists are added at the end of the function.
        table[numbered ("lfo", n, "-trigger")] = {"Free", "Phrase", "Note", "One Shot", "Host"};
        table[numbered ("lfo", n, "-direction")] = {"Fwd", "Rev", "Ping Pong"};
        table[numbered ("lfo", n, "-grid")] = rangeNames (1, 32);
        table[numbered ("lfo", n, "-grid-down")] = numberNames ({2, 3, 4, 6, 8, 12, 16, 24, 32});
        table[numbered ("lfo", n, "-levels")] = lfoLevelNames();
    }

    // Built once and then copied, so each of the five ids holds its own list with the same names
    // in the same order.
    const auto filterNames = filterModelNames();
    for (const auto* id : {"filter-type", "filter2-type", "filter3-type", "filter4-type", "fx-filter-type"})
        table[id] = filterNames;

    const auto effectNames = fxTypeNames();
    for (int n = 1; n <= numFxSlots; ++n)
    {
        // The id without a suffix holds the slot's effect type, and "-lane" its routing. Both are
        // stored under the full id, so choiceNamesFor() finds them before it tries a shortened
        // one.
        table[numbered ("fx-slot", n, "")] = effectNames;
        table[numbered ("fx-slot", n, "-lane")] = {"Series", "A", "B"};
    }

    const auto waveNames = wavetableNames();
    for (int n = 1; n <= 3; ++n)
    {
        table[numbered ("osc", n, "-wave")] = waveNames;
        // Nineteen names, from "Sync" at position 0 to "Harmonics" at 18; the line breaks carry no
        // meaning.
        table[numbered ("osc", n, "-morph-type")] = {"Sync",   "Bend +", "Bend -",   "Bend +-",  "PWM",
                                                     "Asym +", "Asym -", "Flip",     "Mirror",   "Formant",
                                                     "Clip",   "Fold",   "Saturate", "Crush",    "FM",
                                                     "AM",     "Ring",   "Noise",    "Harmonics"};
        table[numbered ("osc", n, "-xmod-source")] = {"Off", "Next", "Prev"};
        table[numbered ("osc", n, "-unison")] = rangeNames (1, 8);
        table[numbered ("osc", n, "-curve")] = {"Even", "Focus", "Pairs"};
        table[numbered ("osc", n, "-start")] = {"Free", "Reset", "Rise"};
    }

    table["sub-unison"] = rangeNames (1, 8);
    table["sub-start"] = {"Free", "Reset"};
    table["unison-voices"] = rangeNames (1, 8);
    table["voice-count"] = {"4", "8", "16", "32", "64", "MAX"};
    table["morph-quality"] = {"Off", "2x", "4x", "8x"};
    table["note-rate"] = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
    table["arp-mode"] = {"Up",    "Down",  "Up/Down", "Up/Down x", "Converge",  "Diverge",
                         "Thumb", "Pinky", "Random",  "Rand x2",   "As played", "Chord"};
    table["arp-octaves"] = rangeNames (1, 4);
    table["arp-rate-mult"] = {"1/4x", "1/3x", "1/2x", "1x", "2x", "3x", "4x"};
    table["arp-repeats"] = rangeNames (1, 4);
    table["arp-shift"] = arpShiftNames();
    table["arp-shift-cycles"] = arpShiftCycleNames();
    table["arp-shift-dir"] = {"Up", "Down", "Up/Down", "Random"};
    table["seq-signature"] = timeSignatureNames();
    table["seq-trigger"] = {"Key", "Host"};

    // The ids come from the engine's table instead of being put together here, so a row added
    // there gets its trigger list without a change to this loop.
    for (const auto& lane : laneParamIds)
        table[lane.trigger] = {"Pattern", "Key", "Free"};

    for (const auto& envelope : envelopeRows)
    {
        // Held as a juce::String so that the additions below join text. Each envelope row gets a
        // "-mode" list, but only prefixes that begin with "modenv" also get "-trigger".
        const juce::String prefix (envelope.prefix);
        table[prefix + "-mode"] = {"Sustain", "Loop", "Loop Free", "Through"};
        if (prefix.startsWith ("modenv"))
            table[prefix + "-trigger"] = {"Legato", "Phrase", "Note"};
    }

    table["env-grid"] = {"5 MS",   "10 MS",  "25 MS", "50 MS", "100 MS",
                         "250 MS", "500 MS", "1 S",   "2 S",   "5 S"};
    table["env-grid-down"] = {"1 %", "2 %", "5 %", "10 %", "20 %", "25 %", "50 %"};

    // Formula and preset shapes share this one list, which is built once and copied to all six
    // LFOs.
    const auto shapeNames = lfoShapeNames();
    for (int n = 1; n <= 6; ++n)
        table[numbered ("lfo", n, "-wave")] = shapeNames;
}

// Built before any processor can exist; the catalogue relies on it.
const bool choiceTableBuiltAtStartup = (buildChoiceTable(), true);
} // namespace

// Threads that arrive during the first call wait until the fill is complete, and later calls
// return at once. If the fill throws, the flag stays unset and the next call tries again. The flag
// is local to the function, so calls made before this file's own startup initialiser work as well.
void buildChoiceTable()
{
    static std::once_flag once;
    std::call_once (once, [] { fillChoiceTable (storage()); });
}

// Building first means a caller never sees an empty or half-filled map. As nothing here writes to
// the map afterwards, references into it stay valid until static destruction and reads need no
// lock.
const std::map<juce::String, ChoiceNames>& choiceTable()
{
    buildChoiceTable();
    return storage();
}

// The exact id is tried first, so "fx-slot3-lane" finds its own list. "fx-slot3-reverb-type" has
// no entry, but its character 8 is a dash, so the text from position 9, "reverb-type", is looked
// up instead. With a two-digit slot, character 8 is a digit and there is no retry. The result
// points into the shared map, so the caller must not delete it, and it is null for an id without
// choices.
const ChoiceNames* choiceNamesFor (const juce::String& id)
{
    const auto& table = choiceTable();

    if (const auto found = table.find (id); found != table.end())
        return &found->second;

    // A full effect-slot id with a one-digit slot: retry with the effect type's base id.
    if (id.startsWith ("fx-slot") && id.length() > 9 && id[8] == '-')
        if (const auto found = table.find (id.substring (9)); found != table.end())
            return &found->second;

    return nullptr;
}

// Returns a fresh copy on each call. The fill uses it for the three noise ids, so it reads the
// engine's array directly and must not go through choiceTable().
ChoiceNames noiseTypeChoices()
{
    return ChoiceNames (std::begin (noiseTypeNames), std::end (noiseTypeNames));
}
} // namespace vantorel
