#pragma once

#include <cstdint>
#include <vector>

// Pure functions of musical time and pitch shared by the note pipeline, the pattern page and the
// parameter texts. No state, no locks; the only allocation is into an output vector the caller
// owns, so they run on the audio thread as well as on the editor's.

namespace vantorel
{
// A quarter note; a whole note is 4 of these.
constexpr int ticksPerQuarter = 5040;

// One point of a pattern lane. shape (0 curve, 1 hold, 2 line) is the shape of the segment
// that starts here; tension bends a curve segment (-0.98..0.98). Four 32-bit fields, so
// lane storage can be copied as one block.
struct LanePoint
{
    std::int32_t tick = 0;
    float value = 0.0f;
    std::int32_t shape = 0;
    float tension = 0.0f;
};

static_assert (sizeof (LanePoint) == 16, "LanePoint is a fixed 16-byte record");

struct TimeSignature
{
    const char* name;
    int beats;
    int unit;
};

constexpr int numTimeSignatures = 5;

// Indexed by the "seq-signature" choice, whose names are these names.
extern const TimeSignature timeSignatures[numTimeSignatures];

// Ticks in one bar of the signature; the index is clamped to the table.
int ticksPerBar (int signature) noexcept;

// Playback-rate factor of the pattern and lanes: 0.25 at 0, 1 at 0.5, 4 at 1.
double rateMultiplierFromValue (float x) noexcept;

// Pattern length of a normalised value: up to eight bars of the signature, never shorter than
// a thirty-second note (630 ticks).
int lengthTicksFromValue (float x, int signature) noexcept;

// Bends a lane segment's fraction x (0..1): tension > 0 rises late, < 0 early, 0 is straight.
// Tension is limited to +-0.98 so neither end flattens into a step.
float tensionCurve (float x, float tension) noexcept;

// The value of a lane (points in ascending tick order) at a tick. Each segment takes the shape
// and tension of its left point; where points share a tick the later one applies from there on.
float evaluateLane (const LanePoint* points, int count, double tick) noexcept;

//==============================================================================
// Arpeggiator orders, indexed by the "arp-mode" choice.
constexpr int numArpModes = 12;
constexpr int arpModeAsPlayed = 10;

// The arpeggio's note order: held (in held order) sorted unless "As played", repeated up an
// octave per extra octave, then reordered by mode. out is cleared first; to stay off the
// allocator give it a capacity of held.size() x (2 x octaves + 1).
void buildArpNotes (const std::vector<int>& held, int mode, int octaves, std::vector<int>& out);

//==============================================================================
// Scales, indexed by the "scale-type" choice: one flag per semitone above the root.
constexpr int numScales = 10;
extern const std::uint8_t scales[numScales][12];
extern const char* const scaleNames[numScales];

struct ScaleDegrees
{
    int degrees[12]; // ascending semitone offsets 0..11
    int count;
};

ScaleDegrees scaleDegrees (int scale) noexcept;

// Moves a note to the nearest degree of the scale on root (the lower one on a tie), 0..127.
int quantiseToScale (int note, int root, int scale) noexcept;

//==============================================================================
// Chords, indexed by the "chord-type" choice. Rows end at their first -1.
constexpr int numChordTypes = 7;
constexpr int numChordInversions = 5; // "Root", "1st", "2nd", "3rd", "Open"
extern const char* const chordTypeNames[numChordTypes];
extern const std::int32_t chordShapes[numChordTypes][4]; // semitones
extern const std::int32_t chordSteps[numChordTypes][4];  // scale steps

// Power and Octave keep their shape on any scale; the others stack on the scale's degrees.
bool chordUsesFixedShape (int chordType) noexcept;

// Writes the chord's intervals in semitones above note and returns their count (0..4); 0 when
// the note is not on a degree of the scale.
int buildChord (int note, int root, int scale, int chordType, int inversion, int intervals[4]) noexcept;
} // namespace vantorel
