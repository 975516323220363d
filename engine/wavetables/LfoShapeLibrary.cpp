/*
 * Holds one list of curve points per LFO shape, built once at start-up and then read by index. Low
 * indices are made in buildShape from hand-placed points, a sampled formula or a scan for gate
 * edges; the rest are parsed from the preset texts. Points run from 0 to 1 in both directions,
 * while formulas give -1..1 and pass through bipolarPoint. The lists are shared without a lock, so
 * buildAll and destroyAll must not run while shape or evaluate is in use.
 */
#include "engine/wavetables/LfoShapeLibrary.h"

#include "engine/core/CurveEvaluation.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vantorel::lfoshapes
{
namespace
{
constexpr double pi = 3.14159265358979323846264338327950;

struct Library
{
    PointList lists[numShapes];
};

Library& library()
{
    // A local static is constructed on first use, so it exists when the start-up initialiser below
    // calls buildAll.
    static Library instance;
    return instance;
}

// Built during static initialisation, before any processor exists.
[[maybe_unused]] const bool builtAtStartUp = []
{
    buildAll();
    return true;
}();

CurvePoint point (double x, double y, double curve = 0.0)
{
    return { (float) x, (float) y, (float) curve, -1 };
}

CurvePoint bipolarPoint (double x, double value)
{
    // Maps -1..1 to 0..1: -1 becomes 0, and 0 becomes 0.5.
    return point (x, value * 0.5 + 0.5);
}

double fracOf (double u) noexcept
{
    return u - std::floor (u);
}

double expDecay (double u) noexcept
{
    // Subtracting the end value and rescaling makes the decay run exactly from 1 to 0; the bare
    // exponential would stop at about 0.0067.
    const double floorLevel = std::exp (-5.0);
    return (std::exp (-5.0 * u) - floorLevel) / (1.0 - floorLevel);
}

PointList pulse (double width)
{
    // The falling edge ends at width, so width must exceed 0.002. The narrowest in use is 1/64,
    // for index 16.
    return { point (0, 1), point (width - 0.002, 1), point (width, 0), point (1, 0) };
}

// Stairs hold the formula's value at the middle of each step, with an edge 0.002 wide.
PointList stairs (int number, int steps)
{
    PointList points;
    for (int i = 0; i < steps; ++i)
    {
        // Reading the middle keeps clear of the step borders, where rounding could pick the
        // neighbouring level. For Stairs Up, step 3 reads x = 0.4375 and gets 3 / 3.5 - 1, about
        // -0.14.
        const double v = formula (number, (i + 0.5) / steps);
        points.push_back (bipolarPoint ((double) i / steps, v));
        points.push_back (bipolarPoint ((double) (i + 1) / steps - 0.002, v));
    }
    return points;
}

// Gate formulas are sampled on a 192-step grid. The scan stops once 30 points exist; saved
// sounds depend on the truncated shapes this gives, so the cap stays.
PointList edgeSample (int number)
{
    PointList points;
    double e = formula (number, 0.0);
    points.push_back (bipolarPoint (0.0, e));

    // Each change adds two points to the first one, so 15 changes fit and the list ends with at
    // most 32 points. Gate 16 changes every 1/32 of the cycle: its 15th change, at 15/32, takes it
    // low, and it stays low to the end.
    for (int i = 1; i <= 192 && points.size() < 30; ++i)
    {
        const double g = i / 192.0;
        // The cap keeps the last grid position in the final gate; at exactly 1 the repeating
        // formulas would start over and add a false edge.
        const double v = formula (number, std::min (g, 0.9999));
        if (std::abs (v - e) < 0.001)
            continue;

        // The old level is held until just before the grid position that shows the change. An edge
        // between positions moves to the next one: in Swing 8 the fall at 10.56 grid steps is
        // recorded at 11.
        points.push_back (bipolarPoint (g - 0.002, e));
        points.push_back (bipolarPoint (g, v));
        e = v;
    }

    points.push_back (bipolarPoint (1.0, e));
    return points;
}

//==============================================================================
// Shape texts.

// Decimal number with optional sign and optional leading zero (".35", "-.5"); independent of
// the C locale. Advances pos past the number.
double parseNumber (const char* text, std::size_t& pos, std::size_t end) noexcept
{
    double sign = 1.0;
    if (pos < end && (text[pos] == '-' || text[pos] == '+'))
        sign = text[pos++] == '-' ? -1.0 : 1.0;

    // Without digits the result is 0 and pos does not move past the offending character, so
    // callers cannot rely on progress. Exponents are not read.
    double value = 0.0;
    while (pos < end && text[pos] >= '0' && text[pos] <= '9')
        value = value * 10.0 + (text[pos++] - '0');

    if (pos < end && text[pos] == '.')
    {
        ++pos;
        double scale = 0.1;
        while (pos < end && text[pos] >= '0' && text[pos] <= '9')
        {
            value += (text[pos++] - '0') * scale;
            scale *= 0.1;
        }
    }

    return sign * value;
}

// Collects the points of one shape text. Times in the text count steps, and the whole cycle has
// the given number of them: with 16 steps, time 4 lands at x = 0.25. The step count must be above
// 0, which parseShapeText ensures.
struct TextBuilder
{
    double steps;
    PointList points;

    void add (double t, double level, double curve)
    {
        points.push_back (point (std::clamp (t / steps, 0.0, 1.0), std::clamp (level, 0.0, 1.0), curve));
    }

    // Needs at least one point, so callers check for an empty list first.
    double lastLevel() const { return points.back().y; }

    // Reads a start step, '=' and comma-separated levels, one per step. With 4 steps, "S0=1,1,0"
    // gives level 1 at x = 0, nothing for the repeated 1, then level 1 at 0.498 and level 0 at
    // 0.5.
    void stepList (const char* text, std::size_t pos, std::size_t end)
    {
        double t = parseNumber (text, pos, end);
        if (pos < end && text[pos] == '=')
            ++pos;

        while (pos < end)
        {
            const double v = parseNumber (text, pos, end);
            // The comparison below clamps and narrows v just as add and point do; otherwise a
            // repeated 0.1 would differ from its stored float and add needless points.
            if (points.empty() || t <= 0.0)
            {
                add (t, v, 0.0);
            }
            else if ((float) std::clamp (v, 0.0, 1.0) != points.back().y)
            {
                // The previous level holds until just before the step.
                add (t - 0.002 * steps, lastLevel(), 0.0);
                add (t, v, 0.0);
            }

            t += 1.0;
            // Stopping at anything but a comma also ends the loop when parseNumber could not
            // advance.
            if (pos < end && text[pos] == ',')
                ++pos;
            else
                break;
        }
    }

    // Reads "time:level", with an optional ">level" for a jump and "~curve" for a bend. With 16
    // steps, "8:1>0~.3" gives level 1 with curve 0.3 at x = 0.498, then level 0 at x = 0.5. A jump
    // at time 0, or with no point before it, keeps only the level after the jump.
    void breakpoint (const char* text, std::size_t pos, std::size_t end)
    {
        const double t = parseNumber (text, pos, end);
        if (pos < end && text[pos] == ':')
            ++pos;

        const double a = parseNumber (text, pos, end);
        bool jump = false;
        double b = a;
        if (pos < end && text[pos] == '>')
        {
            ++pos;
            jump = true;
            b = parseNumber (text, pos, end);
        }

        double curve = 0.0;
        if (pos < end && text[pos] == '~')
        {
            ++pos;
            curve = parseNumber (text, pos, end);
        }

        if (! jump)
        {
            add (t, a, curve);
            return;
        }

        // A jump: the curve bends the segment arriving at the level before the jump.
        if (t > 0.0 && ! points.empty())
            add (t - 0.002 * steps, a, curve);
        add (t, b, 0.0);
    }
};

} // namespace

//==============================================================================
double formula (int number, double x) noexcept
{
    switch (number)
    {
        case 1: // Sine 2
            return std::sin (4.0 * pi * x);
        case 7: // Exp Up
            return 2.0 * expDecay (1.0 - x) - 1.0;
        case 8: // Exp Dn
            return 2.0 * expDecay (x) - 1.0;
        case 9: // Echoes
        {
            static constexpr double levels[4] = { 1.0, 0.6, 0.36, 0.216 };
            // Four decays, one per quarter, each starting at 0.6 of the height of the one before.
            const double k = std::floor (4.0 * x);
            const double t = 4.0 * x - k;
            return 2.0 * expDecay (t) * levels[std::clamp ((int) k, 0, 3)] - 1.0;
        }
        case 10: // Bounce
        {
            // Six arcs whose widths and heights each shrink by 0.68, with ends holding the running
            // sum of the widths. The three tables depend on each other and must change together.
            static constexpr double ends[6] = { 0.3551, 0.5966, 0.7608, 0.8724, 0.9484, 1.0 };
            static constexpr double widths[6] = { 0.3551, 0.2415, 0.1642, 0.1117, 0.0759, 0.0516 };
            static constexpr double heights[6] = { 1.0, 0.68, 0.4624, 0.3144, 0.2138, 0.1454 };
            int g = 0;
            while (g < 5 && ! (x < ends[g]))
                ++g;
            // Position within arc g; the clamp absorbs rounding in the tables. The first arc only
            // falls from the top. The later ones are full parabolas, the second peaking at 2 *
            // 0.68 - 1 = 0.36.
            const double t = std::clamp ((x - (ends[g] - widths[g])) / widths[g], 0.0, 1.0);
            if (g == 0)
                return 2.0 * (1.0 - t * t) - 1.0;
            return 2.0 * heights[g] * 4.0 * t * (1.0 - t) - 1.0;
        }
        case 18: // Gate 16
            return fracOf (16.0 * x) < 0.5 ? 1.0 : -1.0;
        case 19: // Swing 8
        {
            const double t = fracOf (4.0 * x);
            return t < 0.22 || (t >= 0.6666667 && t < 0.8866667) ? 1.0 : -1.0;
        }
        case 20: // Gallop
        {
            const int k = std::min ((int) std::floor (16.0 * x), 15);
            // The second of every four sixteenths is silent, leaving hits on the first, third and
            // fourth.
            if (k % 4 == 1)
                return -1.0;
            return fracOf (16.0 * x) < 0.6 ? 1.0 : -1.0;
        }
        case 21: // Clave
        {
            static constexpr int pattern[16] = { 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0 };
            const int k = std::clamp ((int) std::floor (16.0 * x), 0, 15);
            if (pattern[k] == 0)
                return -1.0;
            return fracOf (16.0 * x) < 0.5 ? 1.0 : -1.0;
        }
        case 22: // Ratchet: 1, 2, 3 and 4 gates in the four quarters
        {
            const int k = std::clamp ((int) std::floor (4.0 * x), 0, 3);
            // Quarter k is split into k + 1 gates: x = 0.625 lies halfway through the third
            // quarter, so u = 1.5 and the second of its three gates has just closed.
            const double u = (4.0 * x - k) * (k + 1);
            return fracOf (u) < 0.5 ? 1.0 : -1.0;
        }
        case 23: // Ratchet 16
        {
            static constexpr double starts[8] = { 0, 4, 8, 10, 12, 13, 14, 15 };
            static constexpr double lengths[8] = { 4, 4, 2, 2, 1, 1, 1, 1 };
            const double d = 16.0 * x;
            // Searches backwards for the last gate that has started. Each is open for 60% of its
            // own length: at d = 8.5 the gate from 8 with length 2 is open, since 0.5 < 1.2.
            int g = 7;
            while (g > 0 && d < starts[g])
                --g;
            return d - starts[g] < 0.6 * lengths[g] ? 1.0 : -1.0;
        }
        case 25: // Stairs Up
            // Eight levels, 0 to 7, divided by 3.5 and shifted down by 1, run exactly from -1 to
            // 1.
            return std::min (std::floor (8.0 * x), 7.0) / 3.5 - 1.0;
        case 26: // Stairs Dn
            return 1.0 - std::min (std::floor (8.0 * x), 7.0) / 3.5;
        case 27: // Stairs Up/Dn
        {
            const int k = std::min ((int) std::floor (16.0 * x), 15);
            // Steps 8 to 15 mirror 7 to 0, so the top level lasts two steps, and the bottom one
            // does too across the wrap.
            const int folded = k < 8 ? k : 15 - k;
            return folded / 3.5 - 1.0;
        }
        case 28: // Scatter
        {
            static constexpr double steps[16] = { 0.2,   -0.7, 0.9,  -0.1,  0.5,  -1.0, 0.35,  0.8,
                                                  -0.45, 0.15, -0.85, 0.6, -0.25, 1.0,  -0.55, 0.05 };
            return steps[std::clamp ((int) std::floor (16.0 * x), 0, 15)];
        }
        case 29: // Wander: smoothstep between eight fixed levels
        {
            static constexpr double levels[8] = { 0.3, -1.0, 0.55, 0.05, -0.45, 1.0, -0.6, 0.35 };
            const double u = 8.0 * x;
            const int k = std::clamp ((int) std::floor (u), 0, 7);
            const double t = fracOf (u);
            // The modulo leads the last level back to the first, so the cycle closes without a
            // jump.
            return levels[k] + (levels[(k + 1) % 8] - levels[k]) * t * t * (3.0 - 2.0 * t);
        }
        case 30: // Chaos
            // The amplitudes add up to 1.95 and meet at x = 0.25, so the factor 0.5128 brings the
            // peak to just under 1.
            return (std::sin (twoPi * x) - 0.6 * std::sin (6.0 * pi * x) - 0.35 * std::sin (14.0 * pi * x)) * 0.5128;
        default:
            return 0.0;
    }
}

PointList sampleFormula (int number, int intervals)
{
    PointList points;
    for (int i = 0; i <= intervals; ++i)
    {
        const double x = (double) i / intervals;
        // The last point sits at x = 1 but reads the formula at 0.9999. Echoes at exactly 1 would
        // begin a new decay at about -0.57 instead of ending near -1.
        points.push_back (bipolarPoint (x, formula (number, std::min (x, 0.9999))));
    }
    return points;
}

// Splits the text at spaces; a token starting with S is a step list, any other a breakpoint.
// Tokens must be in time order, as points are appended without sorting. A null or empty text gives
// an empty list.
PointList parseShapeText (const PresetShape& row)
{
    TextBuilder builder { row.steps > 0.0f ? (double) row.steps : 1.0, {} };
    const char* text = row.text != nullptr ? row.text : "";

    std::size_t pos = 0;
    while (text[pos] != 0)
    {
        while (text[pos] == ' ')
            ++pos;

        std::size_t end = pos;
        while (text[end] != 0 && text[end] != ' ')
            ++end;

        if (end > pos)
        {
            if (text[pos] == 'S')
                builder.stepList (text, pos + 1, end);
            else
                builder.breakpoint (text, pos, end);
        }

        pos = end;
    }

    // A text that stops early holds its last level to the end of the cycle.
    if (! builder.points.empty() && builder.points.back().x < 1.0f)
        builder.add (builder.steps, builder.lastLevel(), 0.0);

    // A member of a local object is not moved implicitly on return; without the move the list
    // would be copied.
    return std::move (builder.points);
}

// Makes the points of one shape. The clamped index is also the number passed to formula, so the
// cases here and there must keep the same numbering.
PointList buildShape (int index)
{
    index = std::clamp (index, 0, numShapes - 1);

    if (index >= numFormulaShapes)
        return parseShapeText (presetShapes[index - numFormulaShapes]);

    switch (index)
    {
        case 0: // Sine
            return { point (0, 0.5), point (0.25, 1, -0.257), point (0.5, 0.5, 0.257), point (0.75, 0, -0.257),
                     point (1, 0.5, 0.257) };
        case 2: // Tri
            return { point (0, 1), point (0.5, 0), point (1, 1) };
        case 3: // Tri Mid
            return { point (0, 0.5), point (0.25, 1), point (0.75, 0), point (1, 0.5) };
        case 4: // Zigzag
        {
            PointList points;
            for (int i = 0; i <= 8; ++i)
                points.push_back (point (i / 8.0, i % 2 == 0 ? 1.0 : 0.0));
            return points;
        }
        case 5: // Saw
            return { point (0, 0), point (1, 1) };
        case 6: // Saw Dn
            return { point (0, 1), point (1, 0) };
        case 7:
        case 8:
            return sampleFormula (index, 16);
        case 1:
        case 9:
        case 10:
        case 29:
        case 30:
            return sampleFormula (index, 28);
        case 11: // Riser
        {
            PointList points;
            for (int i = 0; i <= 16; ++i)
                points.push_back (point (std::sqrt ((double) i) / 4.0, i % 2 == 0 ? 1.0 : 0.0));
            return points;
        }
        case 12: // Square: two points at 0.5 make a vertical edge
            return { point (0, 1), point (0.5, 1), point (0.5, 0), point (1, 0) };
        case 13:
        case 14:
        case 15:
        case 16:
            // Width 0.25 / 2^(n - 12): "Pulse 1/4" is high for an eighth of the cycle. Saved
            // sounds rely on the width, so the name stays as it is.
            return pulse (0.25 / std::pow (2.0, index - 12));
        case 17: // Trap
            return { point (0, 0), point (0.2, 1), point (0.5, 1), point (0.7, 0), point (1, 0) };
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
            // Gates are scanned for edges because even sampling would turn their vertical sides
            // into slopes.
            return edgeSample (index);
        case 24: // Spike
            return { point (0, 0), point (0.075, 1), point (0.15, 0), point (1, 0) };
        case 25:
        case 26:
            return stairs (index, 8);
        case 27:
        case 28:
            return stairs (index, 16);
        case 31: // S&H: the picture of the shape; the LFO plays random steps instead
        {
            static constexpr double values[8] = { 0.6, -0.3, 0.9, -0.8, 0.2, -0.5, 0.75, -0.1 };
            PointList points;
            for (int i = 0; i < 8; ++i)
            {
                points.push_back (bipolarPoint (i * 0.125, values[i]));
                points.push_back (bipolarPoint ((i + 1) * 0.125 - 0.002, values[i]));
            }
            return points;
        }
        default:
            return {};
    }
}

// Replaces all lists; pointers to the points of an earlier list must not be kept across this call.
void buildAll()
{
    auto& lists = library().lists;
    for (int i = 0; i < numShapes; ++i)
        lists[i] = buildShape (i);
}

void destroyAll()
{
    // Swapping with an empty list also frees the memory, which clear() need not do. Until buildAll
    // runs again, shape returns empty lists.
    for (auto& list : library().lists)
        PointList().swap (list);
}

const PointList& shape (int index) noexcept
{
    // An index out of range gives the nearest shape. The result refers to the shared list and is
    // not a copy.
    return library().lists[std::clamp (index, 0, numShapes - 1)];
}

float evaluate (int index, float x) noexcept
{
    const auto& points = shape (index);
    return evaluateCurvePoints (points.data(), (int) points.size(), x, nullptr, nullptr);
}

const char* shapeDisplayName (int index) noexcept
{
    index = std::clamp (index, 0, numShapes - 1);
    // Preset rows start at index numFormulaShapes, so that index reads row 0, matching buildShape.
    return index < numFormulaShapes ? shapeNames[index] : presetShapes[index - numFormulaShapes].name;
}
} // namespace vantorel::lfoshapes
