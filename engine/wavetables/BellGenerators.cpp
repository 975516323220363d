/*
 * Renders ten bell-like and transitional spectra, chosen by kind. Harmonic kinds are asked for one
 * partial per harmonic, and silent ones are dropped. Inharmonic kinds instead build a list of free
 * frequencies, each shared between its two neighbouring harmonics. Both routes end in the same
 * summing and normalising step, and the table gives each kind its catalogue entry.
 */
#include "engine/wavetables/BellGenerators.h"

#include "engine/core/DspMath.h"
#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/WavetableCatalogue.h"

#include <cmath>

namespace vantorel
{
namespace
{
constexpr double pi = 3.14159265358979323846264338327950;

bool oneOf (int h, std::initializer_list<int> values) noexcept
{
    for (int v : values)
        if (h == v)
            return true;
    return false;
}

// Amplitude and phase of harmonic h for the harmonic kinds; amplitude 0 adds no partial.
Partial harmonicBellPartial (int kind, int h, double p)
{
    const double hd = (double) h;
    switch (kind)
    {
        case 0: // crystal-chime
        {
            // Levels of the upper partials grow with p: harmonic 4 goes from 0.1 to 1. The phase
            // rises with the square of h and is scaled by the highest harmonic, 25 * 25 = 625, so
            // it ends at 1.1 pi; the next two kinds do the same with 17 and 15.
            const double a = h == 1 ? 1.0 : oneOf (h, { 4, 9, 16, 25 }) ? (1.8 * p + 0.2) / std::sqrt (hd) : 0.0;
            return { hd, a, 1.1 * pi * hd * hd / 625.0 };
        }
        case 1: // tubular-bell
        {
            const double a = h == 1 ? 0.7 : oneOf (h, { 2, 3, 7, 11, 17 }) ? std::pow (hd, 1.3 * p - 1.5) : 0.0;
            return { hd, a, 0.8 * pi * hd * hd / 289.0 };
        }
        case 2: // music-box
        {
            const double a = h == 1 ? 1.0 : oneOf (h, { 3, 8, 15 }) ? std::exp (-hd / 12.0) * (p + 0.1) : 0.0;
            return { hd, a, 1.45 * pi * hd * hd / 225.0 };
        }
        case 6: // phase-weave
            // The levels stay fixed and only the phases move; at p = 0 they are all 0.
            return { hd, 1.0 / std::pow (hd, 1.1), twoPi * p * std::sin (1.7 * hd) };
        case 7: // saw-to-square
            return { hd, h % 2 != 0 ? 1.0 / hd : (1.0 - p) / hd, 0.0 };
        case 8: // tri-to-square
        {
            if (h % 2 == 0)
                return { hd, 0.0, 0.0 };
            // Harmonics 3, 7, 11 and so on start half a turn out of phase, as a triangle needs,
            // and turn to 0 while the rolloff goes from 1/h^2 to 1/h.
            const double phase = ((h - 1) / 2) % 2 != 0 ? (1.0 - p) * pi : 0.0;
            return { hd, 1.0 / std::pow (hd, 2.0 - p), phase };
        }
        case 9: // saw-open: a fourth-order low-pass whose corner sweeps from harmonic 1 to 1023
        {
            // At p = 0.5 the corner lies near harmonic 32, where the level is half of 1 / h; an
            // octave higher it is a seventeenth.
            const double x = hd / std::pow ((double) maxFrameHarmonic, p);
            return { hd, (1.0 / hd) / (x * x * x * x + 1.0), 0.0 };
        }
        default:
            return { hd, 0.0, 0.0 };
    }
}

KindGeneratorRow row (int kind)
{
    const auto& entry = wavetableCatalogue[firstBellBank + kind];
    return { entry.id, entry.displayName, kind, entry.frameCount };
}
} // namespace

void addInharmonicPartial (std::vector<Partial>& partials, double frequency, double amplitude)
{
    // The comparisons are negated so that NaN is rejected as well.
    if (! (frequency >= 1.0) || ! (amplitude > 0.0))
        return;

    const double whole = std::floor (frequency);
    const double fraction = frequency - whole;
    const double phase = 1.2 * pi * frequency * frequency / 4096.0;

    // Frequency 5.2 at level 1 gives 0.8 to harmonic 5 and 0.2 to harmonic 6, with one phase for
    // both. There is no upper limit here; the highest frequency used, about 556 in kind 5 at p =
    // 1, stays below harmonic 1023.
    partials.push_back ({ whole, (1.0 - fraction) * amplitude, phase });
    if (fraction > 0.0)
        partials.push_back ({ whole + 1.0, fraction * amplitude, phase });
}

std::vector<Partial> inharmonicBellPartials (int kind, double p)
{
    std::vector<Partial> partials;

    if (kind == 3) // bell-shift
    {
        addInharmonicPartial (partials, 1.0, 1.0);
        // Every partial but the fundamental moves up by the same 2.2 p, so their ratios change: 3
        // and 6 become 5.2 and 8.2.
        for (int i = 1; i <= 20; ++i)
            addInharmonicPartial (partials, 3.0 * i + 2.2 * p, 0.9 / std::pow ((double) i, 0.6));
    }
    else if (kind == 4) // fib-bell
    {
        static constexpr double fibonacci[12] = { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233 };
        // The first three partials stay put, as 1, 2 and 3 are both start and end. The sixth
        // glides from 6 to 8 and is near 6.93 halfway.
        for (int i = 0; i < 12; ++i)
        {
            // A (B / A)^p, written so that both ends land exactly on whole harmonics.
            const double start = i + 1.0;
            addInharmonicPartial (partials, std::pow (start, 1.0 - p) * std::pow (fibonacci[i], p),
                                  1.0 / std::pow (i + 1.0, 0.65));
        }
    }
    else if (kind == 5) // octave-stretch
    {
        // Each octave widens to 1.14 octaves at p = 1, so the second partial moves from 2 to about
        // 2.2.
        for (int i = 0; i < 9; ++i)
            addInharmonicPartial (partials, std::pow (2.0, i * (1.0 + 0.14 * p)), 1.0 / std::pow (i + 1.0, 0.55));
    }

    return partials;
}

WavetableFrame renderBellFrame (int kind, double p)
{
    if (kind < 0 || kind >= numBellGenerators)
        return WavetableFrame ((std::size_t) wavetableFrameSize, 0.0f);

    std::vector<Partial> partials;
    if (isInharmonicBellKind (kind))
    {
        // This list can name a harmonic twice: kind 4 at p = 0.5 puts 6.32 and 6.93 both on
        // harmonics 6 and 7.
        partials = inharmonicBellPartials (kind, p);
    }
    else
    {
        for (int h = 1; h <= maxFrameHarmonic; ++h)
        {
            const auto partial = harmonicBellPartial (kind, h, p);
            if (partial.amplitude != 0.0)
                partials.push_back (partial);
        }
    }

    auto frame = renderPartials (partials);
    normaliseFrame (frame);
    return frame;
}

// The rows stand in kind order, so the index into the table is also the kind passed to
// renderBellFrame.
const KindGeneratorRow bellGenerators[numBellGenerators] = {
    row (0), row (1), row (2), row (3), row (4), row (5), row (6), row (7), row (8), row (9),
};
} // namespace vantorel
