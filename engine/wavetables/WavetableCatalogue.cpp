/*
 * Holds the constant table that maps a bank index to its id, display name and frame count. The
 * store reads it to choose what to render, to size a bank's storage and to list the banks by id or
 * name, and it clamps an index before looking up a row for a caller.
 */
#include "engine/wavetables/WavetableCatalogue.h"

namespace vantorel
{
// A row's position is its bank index, so inserting, removing or swapping rows changes what
// existing patches select. The family constants split the rows into 0 to 16, 17 to 26, 27 to 68
// and 69 to 72, and have to move with them. A row too many fails to compile, but a missing one
// leaves a zeroed entry with a null id at the end. The id also picks the generator and the formant
// test, so it cannot be renamed here alone. The frame count sets the memory: 128 frames take 128 *
// 14548 = 1862144 floats, 512 take four times that.
const WavetableCatalogueEntry wavetableCatalogue[numWavetables] = {
    { "sine", "Sine Warp", 256 }, // 0
    { "saw", "Saw Rolloff", 256 }, // 1
    { "square", "Square Width", 256 }, // 2
    { "triangle", "Triangle Bright", 256 }, // 3
    { "fm", "FM Bell", 128 }, // 4
    { "wavefold", "Folded Sine", 128 }, // 5
    { "sync", "Sync Saw", 128 }, // 6
    { "double-pulse", "Double Pulse", 128 }, // 7
    { "glass", "Metallic Glass", 128 }, // 8
    { "ramp-skew", "Ramp Skew", 256 }, // 9
    { "saw-bend", "Saw Bend", 256 }, // 10
    { "arc-bend", "Arc Bend", 256 }, // 11
    { "super-saw", "Super Saw", 256 }, // 12
    { "saw-stack", "Saw Stack", 256 }, // 13
    { "fm-cluster", "FM Cluster", 256 }, // 14
    { "partial-sweep", "Partial Sweep", 256 }, // 15
    { "noise-formant", "Noise Formant", 256 }, // 16
    { "crystal-chime", "Crystal Chime", 256 }, // 17
    { "tubular-bell", "Tubular Bell", 256 }, // 18
    { "music-box", "Music Box", 256 }, // 19
    { "bell-shift", "Bell Shift", 128 }, // 20
    { "fib-bell", "Fibonacci Bell", 128 }, // 21
    { "octave-stretch", "Stretched Octaves", 128 }, // 22
    { "phase-weave", "Phase Weave", 256 }, // 23
    { "saw-to-square", "Saw To Square", 256 }, // 24
    { "tri-to-square", "Triangle To Square", 256 }, // 25
    { "saw-open", "Saw Opening", 256 }, // 26
    { "pd-resonant", "Resonant Sweep", 128 }, // 27
    { "pd-saw", "Phase Saw", 128 }, // 28
    { "pd-square", "Phase Square", 128 }, // 29
    { "pd-pulse", "Phase Pulse", 128 }, // 30
    { "pm-ratio", "FM Ratio Climb", 128 }, // 31
    { "pm-stack", "FM Two Modulators", 128 }, // 32
    { "pm-feedback", "FM Feedback", 128 }, // 33
    { "pm-formant", "FM Formant", 128 }, // 34
    { "pm-clang", "FM Clang", 128 }, // 35
    { "formant-voice", "Formant Voice", 128 }, // 36
    { "formant-width", "Formant Width", 128 }, // 37
    { "formant-pair", "Formant Pair", 128 }, // 38
    { "formant-buzz", "Formant Buzz", 128 }, // 39
    { "fold-triangle", "Folded Triangle", 128 }, // 40
    { "clip-sine", "Clipped Sine", 128 }, // 41
    { "saturated-saw", "Saturated Saw", 128 }, // 42
    { "quantised-sine", "Quantised Sine", 128 }, // 43
    { "sync-triangle", "Sync Triangle", 128 }, // 44
    { "sync-window", "Sync Window", 256 }, // 45
    { "sync-pulse", "Sync Pulse", 128 }, // 46
    { "plucked-comb", "Pluck Position", 128 }, // 47
    { "stiff-string", "Stiff String", 128 }, // 48
    { "organ-drawbars", "Organ Drawbars", 128 }, // 49
    { "detuned-stack", "Detuned Stack", 128 }, // 50
    { "ring-stack", "Ring Modulated", 128 }, // 51
    { "pd-edge", "Resonant Edge", 256 }, // 52
    { "pd-band", "Resonant Band", 128 }, // 53
    { "harmonic-select", "Harmonic Select", 128 }, // 54
    { "vowel-path", "Vowel Path", 128 }, // 55
    { "bit-crush", "Bit Crush", 128 }, // 56
    { "fold-saw", "Folded Saw", 128 }, // 57
    { "phase-rip", "Phase Rip", 128 }, // 58
    { "noise-ride", "Noise Ride", 128 }, // 59
    { "grain-cloud", "Grain Cloud", 128 }, // 60
    { "hiss-band", "Hiss Band", 128 }, // 61
    { "crackle", "Crackle", 128 }, // 62
    { "organ-register", "Organ Registration", 128 }, // 63
    { "organ-stops", "Organ Stops", 128 }, // 64
    { "tine-piano", "Tine Piano", 128 }, // 65
    { "reed-piano", "Reed Piano", 128 }, // 66
    { "clavinet", "Clavinet", 128 }, // 67
    { "harpsichord", "Harpsichord", 128 }, // 68
    { "twin-strike", "Twin Strike", 512 }, // 69
    { "valley-run", "Valley Run", 512 }, // 70
    { "tidal", "Tidal", 512 }, // 71
    { "bloom", "Bloom", 512 }, // 72
};
} // namespace vantorel
