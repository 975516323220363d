/*
 * Turns choice numbers, normalised values and notes into ticks, rate factors, lane values,
 * arpeggio orders, scale notes and chord intervals. Table lookups clamp their index, so an
 * out-of-range choice reads the nearest end row, while an unlisted arpeggio mode falls back to
 * rising order. Scale and chord code share one route: the note is reduced to its distance above
 * the root within an octave, and that distance is looked up in the flags of the scale's row.
 */
#include "engine/core/MusicalKernels.h"

#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
const TimeSignature timeSignatures[numTimeSignatures] = {
    { "3/4", 3, 4 }, { "4/4", 4, 4 }, { "5/4", 5, 4 }, { "7/4", 7, 4 }, { "6/8", 6, 8 },
};

// Multiplies before dividing, so the integer result is exact for each row: 6/8 gives 6 * 20160 / 8
// = 15120 ticks, the same as 3/4.
int ticksPerBar (int signature) noexcept
{
    const auto& row = timeSignatures[std::clamp (signature, 0, numTimeSignatures - 1)];
    return row.beats * (4 * ticksPerQuarter) / row.unit;
}

namespace
{
// NaN reads as 0, like any value below the range.
int positiveModulo12 (int v) noexcept
{
    // The remainder of a negative value is negative in C++, so -1 gives -1 here and is lifted to
    // 11.
    const int m = v % 12;
    return m < 0 ? m + 12 : m;
}

int clampIndex (int index, int count) noexcept
{
    return std::clamp (index, 0, count - 1);
}
} // namespace

// Each quarter of the range is one doubling: 0.75 gives 2 to the power 1, twice the speed.
double rateMultiplierFromValue (float x) noexcept
{
    return std::pow (2.0, ((double) clampUnit (x) - 0.5) * 4.0);
}

// In 4/4 the span is 161280 ticks, so 0.5 gives 80640, four bars; the floor takes over below about
// 0.004.
int lengthTicksFromValue (float x, int signature) noexcept
{
    constexpr int minimumTicks = 630;
    const double span = 8.0 * (double) ticksPerBar (signature);
    // std::round rounds halves away from zero.
    return std::max (minimumTicks, (int) std::round (span * (double) clampUnit (x)));
}

// Negative tension is the positive curve turned half round, so opposite tensions mirror each
// other: at x = 0.5, tension 0.5 gives 0.5^2.5, about 0.18, and -0.5 gives about 0.82.
float tensionCurve (float x, float tension) noexcept
{
    const float u = clampUnit (x);
    const float t = std::clamp (tension, -0.98f, 0.98f);

    if (t >= 0.0f)
        return std::pow (u, 3.0f * t + 1.0f);
    if (t < 0.0f)
        return 1.0f - std::pow (1.0f - u, 1.0f - 3.0f * t);
    return u; // NaN tension: straight
}

float evaluateLane (const LanePoint* points, int count, double tick) noexcept
{
    if (points == nullptr || count <= 0)
        return 0.0f;

    // Before the first point its value holds, just as the last value holds after the end. A NaN
    // tick fails this test, finds no point past it and so reads the last value.
    if (tick <= (double) points[0].tick)
        return points[0].value;

    // The segment's right end is the first point past the tick; the point before it, the last
    // one at or before the tick, owns the segment.
    const LanePoint* const end = points + count;
    const LanePoint* q = std::upper_bound (points, end, tick,
                                           [] (double t, const LanePoint& p) { return t < (double) p.tick; });
    if (q == end)
        return points[count - 1].value;
    if (q == points)
        q = points + 1; // unsorted input only; keeps p in range

    const LanePoint& p = q[-1];
    const double width = (double) q->tick - (double) p.tick;
    // Sorted points always give a positive width here, because the search steps over points
    // sharing a tick; the width test keeps unsorted input from dividing by zero or a negative
    // width.
    if (width <= 0.0 || p.shape == 1)
        return p.value;

    auto d = (float) ((tick - (double) p.tick) / width);
    if (p.shape != 2)
        d = tensionCurve (d, p.tension);

    return p.value + (q->value - p.value) * d;
}

//==============================================================================
void buildArpNotes (const std::vector<int>& held, int mode, int octaves, std::vector<int>& out)
{
    // Clearing comes first, so held must not be the same vector as out.
    out.clear();
    if (held.empty() || octaves < 1)
        return;

    // The base list sits at the front of out while the ordered list is appended behind it, so
    // no second container is needed; the base list is dropped at the end.
    out.insert (out.end(), held.begin(), held.end());
    if (mode != arpModeAsPlayed)
        std::sort (out.begin(), out.end());

    const int n = (int) held.size();
    const int m = n * octaves;
    // Note j of the rising list over all octaves: with 60, 64, 67 held, j = 4 is 64 + 12 = 76.
    // Only the held notes are sorted, so a chord wider than an octave gives a list that steps back
    // where the next octave starts.
    const auto at = [&out, n] (int j) { return out[(size_t) (j % n)] + 12 * (j / n); };
    // Lowest, highest, second lowest, second highest, ... inward.
    const auto converging = [m] (int k) { return (k % 2) == 0 ? k / 2 : m - 1 - k / 2; };

    switch (mode)
    {
        case 1: // Down
            for (int j = m - 1; j >= 0; --j)
                out.push_back (at (j));
            break;

        case 2: // Up/Down, both ends twice
            for (int j = 0; j < m; ++j)
                out.push_back (at (j));
            // This order is the longest at 2 * m notes, which with the n base notes sets the
            // capacity asked of the caller.
            for (int j = m - 1; j >= 0; --j)
                out.push_back (at (j));
            break;

        case 3: // Up/Down x, ends once
            for (int j = 0; j < m; ++j)
                out.push_back (at (j));
            // Leaves out both ends so that neither sounds twice when the list repeats; with one or
            // two notes nothing is added.
            for (int j = m - 2; j >= 1; --j)
                out.push_back (at (j));
            break;

        // Six notes come out as 0, 5, 1, 4, 2, 3; Diverge plays the same list backwards.
        case 4: // Converge
            for (int k = 0; k < m; ++k)
                out.push_back (at (converging (k)));
            break;

        case 5: // Diverge
            for (int k = m - 1; k >= 0; --k)
                out.push_back (at (converging (k)));
            break;

        case 6: // Thumb
            // A single note has no partner to alternate with, and the loop below would leave the
            // list empty.
            if (m < 2)
                out.push_back (at (0));
            for (int j = 1; j < m; ++j)
            {
                out.push_back (at (0));
                out.push_back (at (j));
            }
            break;

        case 7: // Pinky
            if (m < 2)
                out.push_back (at (0));
            for (int j = 0; j < m - 1; ++j)
            {
                out.push_back (at (j));
                out.push_back (at (m - 1));
            }
            break;

        default: // Up, Random, Rand x2, As played, Chord
            for (int j = 0; j < m; ++j)
                out.push_back (at (j));
            break;
    }

    out.erase (out.begin(), out.begin() + n);
}

//==============================================================================
const std::uint8_t scales[numScales][12] = {
    { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, // Chromatic
    { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1 }, // Major
    { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0 }, // Minor
    { 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0 }, // Dorian
    { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0 }, // Mixolydian
    { 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1 }, // Harm Minor
    { 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0 }, // Penta
    { 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0 }, // Min Penta
    { 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0 }, // Blues
    { 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1 }, // Dim
};

const char* const scaleNames[numScales] = {
    "Chromatic", "Major", "Minor", "Dorian", "Mixolydian", "Harm Minor", "Penta", "Min Penta", "Blues", "Dim",
};

// Entries past count stay 0; Major gives 0, 2, 4, 5, 7, 9, 11 and a count of 7.
ScaleDegrees scaleDegrees (int scale) noexcept
{
    const auto& row = scales[clampIndex (scale, numScales)];
    ScaleDegrees result {};
    for (int semitone = 0; semitone < 12; ++semitone)
        if (row[semitone] != 0)
            result.degrees[result.count++] = semitone;
    return result;
}

int quantiseToScale (int note, int root, int scale) noexcept
{
    const auto& row = scales[clampIndex (scale, numScales)];
    const int d = positiveModulo12 (note - root);

    // Search outward, the lower neighbour first, so a tie goes down.
    for (int f = 0; f <= 6; ++f)
    {
        if (row[positiveModulo12 (d - f)] != 0)
            return std::clamp (note - f, 0, 127);
        // Six up and six down are the same pitch class, which the lower test has already covered.
        if (f < 6 && row[positiveModulo12 (d + f)] != 0)
            return std::clamp (note + f, 0, 127);
    }
    return note;
}

//==============================================================================
const char* const chordTypeNames[numChordTypes] = {
    "Triad", "7th", "Sus 2", "Sus 4", "Power", "Add9", "Octave",
};

const std::int32_t chordShapes[numChordTypes][4] = {
    { 0, 4, 7, -1 }, { 0, 4, 7, 10 }, { 0, 2, 7, -1 }, { 0, 5, 7, -1 },
    { 0, 7, 12, -1 }, { 0, 4, 7, 14 }, { 0, 12, -1, -1 },
};

const std::int32_t chordSteps[numChordTypes][4] = {
    { 0, 2, 4, -1 }, { 0, 2, 4, 6 }, { 0, 1, 4, -1 }, { 0, 3, 4, -1 },
    { 0, 4, 7, -1 }, { 0, 2, 4, 8 }, { 0, 7, -1, -1 },
};

bool chordUsesFixedShape (int chordType) noexcept
{
    const int type = clampIndex (chordType, numChordTypes);
    return type == 4 || type == 6; // Power, Octave
}

// Works in scale degrees unless the shape is fixed. D in C major is degree 1, so a triad reads
// degrees 1, 3 and 5 (2, 5, 9) and gives 0, 3, 7, a minor chord. Entries past the returned count
// are not written.
int buildChord (int note, int root, int scale, int chordType, int inversion, int intervals[4]) noexcept
{
    const int scaleIndex = clampIndex (scale, numScales);
    const int type = clampIndex (chordType, numChordTypes);
    const int inv = clampIndex (inversion, numChordInversions);

    const ScaleDegrees degrees = scaleDegrees (scaleIndex);
    const int h = degrees.count;
    const int d = positiveModulo12 (note - root);

    int i = -1;
    for (int k = 0; k < h; ++k)
        if (degrees.degrees[k] == d)
            i = k;

    // Tested before the shape is chosen, so even Power and Octave give no chord on a note outside
    // the scale.
    if (h < 1 || i < 0)
        return 0;

    // On the chromatic scale a step is one semitone, so stacking steps would give 0, 2, 4 for a
    // triad; the semitone shapes are used instead.
    const bool fixed = chordUsesFixedShape (type) || scaleIndex == 0;
    const auto& row = fixed ? chordShapes[type] : chordSteps[type];

    int count = 0;
    for (; count < 4 && row[count] >= 0; ++count)
    {
        if (fixed)
        {
            intervals[count] = row[count];
        }
        else
        {
            // Positions past the top degree wrap into the next octave: on B in C major, step 2 is
            // position 8, so 2 + 12 - 11 = 3.
            const int position = i + row[count];
            intervals[count] = degrees.degrees[position % h] + 12 * (position / h) - degrees.degrees[i];
        }
    }

    // Open lifts only the middle note of a triad, 0, 4, 7 becoming 0, 16, 7; two-note chords stay
    // as they are.
    if (inv == 4)
    {
        if (count >= 3)
            intervals[1] += 12;
    }
    else
    {
        // At least one note stays down, so a triad's third inversion equals its second: 12, 16, 7.
        // The intervals are not sorted again.
        for (int k = 0; k < std::min (inv, count - 1); ++k)
            intervals[k] += 12;
    }

    return count;
}
} // namespace vantorel
