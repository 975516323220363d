/*
 * Turns a kind and a bank position p, meant to run from 0 to 1, into one wavetable frame.
 * renderShapeFrame takes one of two routes: isPartialKind sends additive kinds through partialsFor
 * and fromPartials, while the others get a function of phase from shapeFor, which
 * renderOversampledCycle turns into samples. The functions capture values already worked out from
 * p, so p is not needed again while the cycle is drawn. Random kinds restart from a fixed seed on
 * every call, so a frame depends only on kind and p.
 */
#include "engine/wavetables/ShapedGenerators.h"

#include "engine/core/DspMath.h"
#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/GeneratorToolkit.h"
#include "engine/wavetables/WavetableCatalogue.h"
#include "engine/wavetables/WavetableSignal.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
// The index matters as well as the harmonic: the drawbar kinds choose the start phase by whether
// it is odd or even.
const int drawbarHarmonics[9] = { 1, 2, 3, 4, 6, 8, 10, 12, 16 };
const int stopHarmonics[10] = { 1, 2, 3, 4, 5, 6, 8, 10, 12, 16 };

// Neighbouring rows are crossfaded, so the row order is the order of sounds along the bank. The
// first stop is 8 in every row, which keeps the organ-stops list from ever being empty.
const int organStopPresets[7][10] = {
    { 8, 3, 0, 1, 0, 0, 0, 0, 0, 0 }, { 8, 6, 0, 4, 0, 1, 0, 0, 0, 0 }, { 8, 4, 6, 3, 7, 0, 2, 0, 0, 0 },
    { 8, 8, 8, 0, 0, 0, 0, 0, 0, 0 }, { 8, 8, 6, 6, 2, 5, 3, 0, 0, 0 }, { 8, 5, 6, 7, 3, 6, 7, 4, 2, 0 },
    { 8, 8, 8, 8, 7, 8, 8, 6, 5, 4 },
};

const double vowelFormants[5][3] = {
    { 300.0, 870.0, 2240.0 }, { 400.0, 800.0, 2600.0 }, { 730.0, 1090.0, 2440.0 },
    { 530.0, 1840.0, 2480.0 }, { 270.0, 2290.0, 3010.0 },
};

namespace
{
constexpr double pi = 3.14159265358979323846264338327950;

// Nearest integer, halves away from zero.
double nearest (double x) noexcept
{
    return std::round (x);
}

WavetableFrame zeroFrame()
{
    return WavetableFrame ((std::size_t) wavetableFrameSize, 0.0f);
}

WavetableFrame fromPartials (const std::vector<Partial>& partials)
{
    // Scaling comes after the sum, so the partial levels only matter relative to each other.
    auto frame = renderPartials (partials);
    normaliseFrame (frame);
    return frame;
}

// The phase-distortion shapes: a sine read through a bent phase or a windowed burst of cycles.
WaveShape distortedPhaseShape (int kind, double p)
{
    switch (kind)
    {
        case 0: // pd-resonant
        {
            // Runs from 1 to 24 cycles and need not be whole. The falling ramp reaches zero at the
            // end of the cycle, so a burst cut off midway still joins the next start without a
            // jump.
            const double cycles = 23.0 * p + 1.0;
            return [cycles] (double phi) { return std::sin (twoPi * cycles * phi) * (1.0 - phi); };
        }
        case 1: // pd-saw: the phase bends at the knee K
        {
            // Moves from 0.5, where the phase is straight and the result a plain sine, to 0.04,
            // where the first half of the sine is squeezed into 4% of the cycle. It stays above
            // zero, so the division holds.
            const double knee = 0.5 - 0.46 * p;
            return [knee] (double phi)
            {
                const double y = phi < knee ? 0.5 * phi / knee : 0.5 + 0.5 * (phi - knee) / (1.0 - knee);
                return std::sin (twoPi * y);
            };
        }
        case 2: // pd-square
        {
            // Staying below 1 keeps the bent phase rising: its slope lies between 1 - k and 1 + k,
            // so 0.05 to 1.95 at p = 1.
            const double k = 0.95 * p;
            return [k] (double phi) { return std::sin (twoPi * (phi - k * std::sin (4.0 * pi * phi) / (4.0 * pi))); };
        }
        case 3: // pd-pulse
        {
            // One whole sine fills the first k of the cycle and the rest is silent. It shrinks
            // from 0.95 to 0.08, and the sine ends on zero where the silence begins.
            const double k = 0.95 - 0.87 * p;
            return [k] (double phi) { return phi < k ? std::sin (twoPi * phi / k) : 0.0; };
        }
        case 25: // pd-edge
        {
            // The rising ramp makes the burst loudest at the end. With 1.25 cycles it ends at 1
            // and wraps to 0, which gives a hard edge.
            const double cycles = 23.0 * p + 1.0;
            return [cycles] (double phi) { return std::sin (twoPi * cycles * phi) * phi; };
        }
        case 26: // pd-band
        {
            // The raised-cosine window is zero at both ends, so fractional cycle counts wrap
            // without a step.
            const double cycles = 23.0 * p + 1.0;
            return [cycles] (double phi)
            { return std::sin (twoPi * cycles * phi) * (0.5 - 0.5 * std::cos (twoPi * phi)); };
        }
        default:
            return {};
    }
}

// The phase-modulation shapes: a sine whose phase another sine moves.
WaveShape modulatedPhaseShape (int kind, double p)
{
    switch (kind)
    {
        case 4: // pm-ratio
        {
            // A whole ratio makes the modulator repeat with the cycle, so the wave closes on
            // itself. The sound therefore moves in steps: p = 0.5 gives 4.5, which rounds to 5.
            const double ratio = nearest (7.0 * p + 1.0);
            return [ratio] (double phi) { return std::sin (twoPi * phi + 2.5 * std::sin (twoPi * ratio * phi)); };
        }
        case 5: // pm-stack
        {
            // The two depths always add up to 3, so p moves the modulation from the second
            // harmonic to the fifth.
            const double a = 3.0 * (1.0 - p), b = 3.0 * p;
            return [a, b] (double phi)
            { return std::sin (twoPi * phi + a * std::sin (twoPi * 2.0 * phi) + b * std::sin (twoPi * 5.0 * phi)); };
        }
        case 6: // pm-feedback: three fixed-point iterations of y = phi + K sin (2 pi y)
        {
            // At k = 0 this is a plain sine. Towards 0.6 the iteration need not settle, since its
            // slope can reach 2 pi k, about 3.8, so the count of three is part of the sound.
            const double k = 0.6 * p;
            return [k] (double phi)
            {
                double y = phi;
                for (int i = 0; i < 3; ++i)
                    y = phi + k * std::sin (twoPi * y);
                return std::sin (twoPi * y);
            };
        }
        case 7: // pm-formant
        {
            // Here the fast sine is the one being modulated, at 1 to 14 times the fundamental, and
            // the modulator stays at the fundamental.
            const double ratio = nearest (13.0 * p + 1.0);
            return [ratio] (double phi) { return std::sin (twoPi * ratio * phi + 3.0 * std::sin (twoPi * phi)); };
        }
        case 8: // pm-clang
        {
            // The ratio moves in whole steps from 5 to 16 while the depth glides from 2 to 10.
            const double ratio = nearest (11.0 * p + 5.0), index = 8.0 * p + 2.0;
            return [ratio, index] (double phi)
            { return std::sin (twoPi * phi + index * std::sin (twoPi * ratio * phi)); };
        }
        default:
            return {};
    }
}

// The formant shapes: grains of cycles under a window.
WaveShape formantShape (int kind, double p)
{
    switch (kind)
    {
        case 9: // formant-voice
        {
            // Only the cycle count moves, from 1 to 16.
            const double cycles = 15.0 * p + 1.0;
            return [cycles] (double phi) { return formantGrain (phi, 0.0, 0.5, cycles); };
        }
        case 10: // formant-width
        {
            // The reverse of the previous kind: six cycles throughout, with the width going from
            // 0.12 to 0.95.
            const double width = 0.83 * p + 0.12;
            return [width] (double phi) { return formantGrain (phi, 0.0, width, 6.0); };
        }
        case 11: // formant-pair
        {
            // Only the quieter grain moves, from 4 to 20 cycles; the three-cycle grain stays as a
            // fixed body.
            const double cycles = 16.0 * p + 4.0;
            return [cycles] (double phi)
            { return 0.7 * formantGrain (phi, 0.5, 0.35, cycles) + formantGrain (phi, 0.0, 0.45, 3.0); };
        }
        case 12: // formant-buzz
        {
            const double cycles = 14.0 * p + 2.0;
            return [cycles] (double phi)
            { return formantGrain (phi, 0.0, 0.4, cycles) + formantGrain (phi, 0.5, 0.4, cycles); };
        }
        case 28: // vowel-path: the five vowels in order, formants crossfaded linearly
        {
            const double s = 4.0 * p;
            // The cap keeps j + 1 inside the table: p = 1 gives j = 3 and f = 1, exactly the last
            // vowel. At p = 0.6, s is 2.4, so the first formant is 0.6 * 730 + 0.4 * 530 = 650.
            const int j = std::min ((int) std::trunc (s), 3);
            const double f = s - j;
            double formant[3];
            for (int i = 0; i < 3; ++i)
                formant[i] = (1.0 - f) * vowelFormants[j][i] + f * vowelFormants[j + 1][i];

            // The factors 1, 0.56 and 0.5 are twice the widths 0.5, 0.28 and 0.25 passed below, so
            // a change to a width needs its factor changed as well.
            const double c1 = formant[0] / 110.0, c2 = 0.56 * formant[1] / 110.0, c3 = 0.5 * formant[2] / 110.0;
            return [c1, c2, c3] (double phi)
            {
                return formantGrain (phi, 0.0, 0.5, c1) + 0.6 * formantGrain (phi, 0.0, 0.28, c2)
                       + 0.35 * formantGrain (phi, 0.0, 0.25, c3);
            };
        }
        default:
            return {};
    }
}

// Sines and saws folded, clipped, saturated or quantised.
WaveShape bentShape (int kind, double p)
{
    switch (kind)
    {
        case 13: // fold-triangle
        {
            // The arcsine of a sine reflects values beyond 1 back into range: 0.75 at gain 2
            // becomes 1.5 and folds to 0.5. At gain 1 the triangle passes unchanged.
            const double gain = 7.0 * p + 1.0;
            return [gain] (double phi)
            { return (2.0 / pi) * std::asin (std::sin (triangleShape (phi) * gain * pi / 2.0)); };
        }
        case 14: // clip-sine
        {
            // Ends at 0.04 rather than 0, which keeps the division valid and leaves a sine clipped
            // almost to a square.
            const double k = 1.0 - 0.96 * p;
            return [k] (double phi) { return std::clamp (std::sin (twoPi * phi) / k, -1.0, 1.0); };
        }
        case 15: // saturated-saw
        {
            // The 0.35 is added before the gain, so the curve is lopsided and the sign changes
            // where the saw passes -0.35.
            const double gain = 24.0 * p + 1.0;
            return [gain] (double phi) { return std::tanh ((sawShape (phi) + 0.35) * gain); };
        }
        case 16: // quantised-sine
        {
            // Falls from 33 to 1 steps per side. At 1 only -1, 0 and 1 remain, and it never
            // reaches zero as a divisor.
            const double q = nearest (32.0 * (1.0 - p) + 1.0);
            return [q] (double phi) { return nearest (q * std::sin (twoPi * phi)) / q; };
        }
        case 29: // bit-crush
        {
            // Steps the phase instead of the level, holding each value for 1/q of the cycle. With
            // q = 3 the wave is 0, 0.866 and -0.866.
            const double q = nearest (61.0 * (1.0 - p) + 3.0);
            return [q] (double phi) { return std::sin (twoPi * std::floor (q * phi) / q); };
        }
        case 30: // fold-saw
        {
            const double gain = 6.0 * p + 1.0;
            return [gain] (double phi) { return (2.0 / pi) * std::asin (std::sin (sawShape (phi) * gain * pi / 2.0)); };
        }
        default:
            return {};
    }
}

// Hard-synced cycles, the pluck comb, the detuned and ring stacks and the harmonic pick.
WaveShape syncedShape (int kind, double p)
{
    switch (kind)
    {
        case 17: // sync-triangle
        {
            // Left unrounded on purpose of the sync effect: at p = 0.5 the ratio is 4.5, so the
            // last triangle is cut short when the cycle restarts.
            const double ratio = 7.0 * p + 1.0;
            return [ratio] (double phi) { return triangleShape (ratio * phi); };
        }
        case 18: // sync-window
        {
            // The half-sine window is zero at both ends and covers the cut that a fractional ratio
            // leaves in the saw.
            const double ratio = 11.0 * p + 1.0;
            return [ratio] (double phi) { return std::sin (pi * phi) * sawShape (ratio * phi); };
        }
        case 19: // sync-pulse
        {
            const double ratio = 9.0 * p + 1.0;
            return [ratio] (double phi) { return frac (ratio * phi) < 0.35 ? 1.0 : -1.0; };
        }
        case 20: // plucked-comb: D is the pluck position
        {
            // Subtracting a copy delayed by d cancels each harmonic n for which n * d is whole; d
            // = 0.2 would remove 5, 10 and 15.
            const double d = 0.5 - 0.44 * p;
            return [d] (double phi) { return triangleShape (phi) - triangleShape (phi - d); };
        }
        case 23: // detuned-stack
        {
            // This is a spread of phase, not of frequency: six saws sit evenly from -d / 2 to d /
            // 2, which is -0.15 to 0.15 at p = 1.
            const double d = 0.28 * p + 0.02;
            return [d] (double phi)
            {
                double sum = 0.0;
                for (int v = 0; v <= 5; ++v)
                    sum += sawShape (phi + (v / 5.0 - 0.5) * d);
                return sum / 6.0;
            };
        }
        case 24: // ring-stack
        {
            // The product of the two sines holds just the harmonics ratio - 1 and ratio + 1, so 1
            // and 3 at p = 0.
            const double ratio = nearest (13.0 * p + 2.0);
            return [ratio] (double phi) { return std::sin (twoPi * ratio * phi) * std::sin (twoPi * phi); };
        }
        case 27: // harmonic-select
        {
            // Crossfades neighbouring harmonics: p = 0.5 gives s = 8.5, an equal mix of 8 and 9.
            // At p = 1, n is 16 and the seventeenth has weight 0.
            const double s = 15.0 * p + 1.0, n = std::floor (s), f = s - n;
            return [n, f] (double phi)
            { return (1.0 - f) * std::sin (twoPi * n * phi) + f * std::sin (twoPi * (n + 1.0) * phi); };
        }
        default:
            return {};
    }
}

// The keyboard instruments' shapes.
WaveShape keyboardShape (int kind, double p)
{
    switch (kind)
    {
        case 38: // tine-piano
        {
            // The upper sine decays within every cycle, down to about 0.001 at its end, so a sets
            // its strength near the start.
            const double ratio = nearest (10.0 * p + 6.0), a = 0.75 * p + 0.35;
            return [ratio, a] (double phi)
            { return std::sin (twoPi * phi) + a * std::sin (twoPi * ratio * phi) * std::exp (-7.0 * phi); };
        }
        case 39: // reed-piano
        {
            const double gain = 11.0 * p + 1.0;
            return [gain] (double phi)
            {
                const double s = std::sin (twoPi * phi);
                // Only the positive half is saturated. Both branches give 0 at s = 0, so the
                // halves meet without a step.
                return s >= 0.0 ? std::tanh (gain * s) : s;
            };
        }
        case 40: // clavinet: the pluck comb on a decaying burst of nine cycles
        {
            const double d = 0.32 - 0.27 * p;
            return [d] (double phi)
            {
                auto burst = [] (double u) { return std::sin (18.0 * pi * u) * std::exp (-5.0 * u); };
                // For phi below d the delayed phase is negative; unwrapped, the exponential would
                // grow above 1 instead of decaying.
                return burst (frac (phi)) - burst (frac (phi - d));
            };
        }
        case 41: // harpsichord
        {
            // The second saw runs at twice the rate; p raises its level from 0.2 to 0.85 and
            // shifts its phase by up to half of its own cycle.
            const double a = 0.65 * p + 0.2, b = 0.5 * p;
            return [a, b] (double phi) { return sawShape (phi) + a * sawShape (2.0 * phi + b); };
        }
        default:
            return {};
    }
}

// Each kind listed here needs a case in the helper it is sent to. The additive kinds are absent
// because renderShapeFrame takes them out first.
WaveShape shapeFor (int kind, double p)
{
    switch (kind)
    {
        case 0:
        case 1:
        case 2:
        case 3:
        case 25:
        case 26:
            return distortedPhaseShape (kind, p);
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            return modulatedPhaseShape (kind, p);
        case 9:
        case 10:
        case 11:
        case 12:
        case 28:
            return formantShape (kind, p);
        case 13:
        case 14:
        case 15:
        case 16:
        case 29:
        case 30:
            return bentShape (kind, p);
        case 17:
        case 18:
        case 19:
        case 20:
        case 23:
        case 24:
        case 27:
            return syncedShape (kind, p);
        case 38:
        case 39:
        case 40:
        case 41:
            return keyboardShape (kind, p);
        default:
            return {};
    }
}

// Lists the partials of an additive kind; any other kind gives an empty list.
std::vector<Partial> partialsFor (int kind, double p)
{
    std::vector<Partial> partials;

    // Visits harmonics in ascending order, which fixes the random numbers each one receives.
    auto forEachHarmonic = [&] (auto&& body)
    {
        for (int h = 1; h <= maxFrameHarmonic; ++h)
            body (h, (double) h);
    };

    switch (kind)
    {
        case 21: // stiff-string: phase grows with the square of the partial number
        {
            // Only the phases depend on p, so the harmonic levels stay the same along the bank. At
            // p = 1, harmonic 32 is turned by about 3 pi.
            const double s = 3.0 * pi * p;
            forEachHarmonic ([&] (int, double h)
                             { partials.push_back ({ h, 1.0 / std::pow (h, 1.2), s * h * h / 1023.0 }); });
            break;
        }
        case 22: // organ-drawbars: one drawbar per ninth of the bank
        {
            const double e = 9.0 * p;
            for (int i = 0; i < 9; ++i)
            {
                // At p = 0.5, e is 4.5: the first four drawbars are fully out, the fifth is at
                // half and the rest are left out.
                const double level = std::min (std::max (e - i, 0.0), 1.0);
                if (level > 0.0)
                {
                    const double h = drawbarHarmonics[i];
                    partials.push_back ({ h, level / std::sqrt (h), i % 2 != 0 ? pi / 2.0 : 0.0 });
                }
            }
            // At p = 0 no drawbar is out. The lone fundamental matches the frames up to p = 1/9
            // apart from its level.
            if (partials.empty())
                partials.push_back ({ 1.0, 1.0, 0.0 });
            break;
        }
        case 31: // phase-rip
        {
            // The same seed for every frame gives each harmonic a fixed random phase, which p
            // scales from fully aligned to fully scattered.
            std::int32_t state = 40503;
            forEachHarmonic ([&] (int, double h)
                             { partials.push_back ({ h, 1.0 / h, twoPi * randomUnit (state) * p }); });
            break;
        }
        case 32: // noise-ride
        {
            std::int32_t state = 24301;
            forEachHarmonic (
                [&] (int hi, double h)
                {
                    // Both numbers are drawn even for the low harmonics that ignore them, so
                    // removing those draws would change every partial above 12.
                    const double r1 = randomUnit (state);
                    const double r2 = randomUnit (state);
                    if (hi <= 12)
                        partials.push_back ({ h, 1.0 / h, 0.0 });
                    else
                        partials.push_back ({ h, (0.75 * r1 + 0.25) * p / std::pow (h, 0.55), twoPi * r2 });
                });
            break;
        }
        case 33: // grain-cloud
        {
            std::int32_t state = 27153;
            forEachHarmonic (
                [&] (int, double h)
                {
                    const double r1 = randomUnit (state);
                    const double r2 = randomUnit (state);
                    const double r3 = randomUnit (state);
                    // Levels stay fixed while each phase turns at its own speed, between half a
                    // turn and three turns across the bank.
                    partials.push_back (
                        { h, (0.7 * r1 + 0.3) / std::pow (h, 0.9), (2.5 * r3 + 0.5) * twoPi * p + twoPi * r2 });
                });
            break;
        }
        case 34: // hiss-band
        {
            // Rises by equal ratios, from 6 through about 78 at p = 0.5 to 1023, and the width
            // grows in proportion.
            const double centre = 6.0 * std::pow (170.5, p);
            const double width = std::max (0.55 * centre, 2.0);
            std::int32_t state = 29109;
            forEachHarmonic (
                [&] (int hi, double h)
                {
                    const double r1 = randomUnit (state);
                    const double r2 = randomUnit (state);
                    const double u = (h - centre) / width;
                    double amplitude = std::exp (-0.5 * u * u) * (0.7 * r1 + 0.3);
                    // Keeps the fundamental at 0.25 or more wherever the band sits.
                    if (hi == 1)
                        amplitude += 0.25;
                    partials.push_back ({ h, amplitude, twoPi * r2 });
                });
            break;
        }
        case 35: // crackle: the threshold falls with p, so the set of partials only grows
        {
            const double threshold = 0.9 - 0.28 * p;
            std::int32_t state = 15389;
            forEachHarmonic (
                [&] (int hi, double h)
                {
                    // Drawn before the test so the sequence does not depend on the threshold. A
                    // harmonic with r1 = 0.7 enters once p passes about 0.71 and then stays.
                    const double r1 = randomUnit (state);
                    const double r2 = randomUnit (state);
                    if (hi == 1)
                        partials.push_back ({ 1.0, 0.8, 0.0 });
                    else if (r1 > threshold)
                        partials.push_back ({ h, 1.0 / std::pow (h, 0.35), twoPi * r2 });
                });
            break;
        }
        case 36: // organ-register: a bell-shaped emphasis moving across the drawbars
        {
            const double x = 8.0 * p;
            for (int i = 0; i < 9; ++i)
            {
                // Distance is counted in drawbar positions, not harmonics. The 0.12 added below
                // keeps distant drawbars sounding.
                const double u = (i - x) / 1.6;
                const double h = drawbarHarmonics[i];
                partials.push_back (
                    { h, (0.88 * std::exp (-0.5 * u * u) + 0.12) / std::pow (h, 0.45), i % 2 != 0 ? pi / 2.0 : 0.0 });
            }
            break;
        }
        case 37: // organ-stops: seven registrations crossfaded, golden-ratio phases
        {
            const double s = 6.0 * p;
            // Capped so that p = 1 reads rows 5 and 6 with f = 1. At p = 0.25 rows 1 and 2 mix
            // equally, so the third stop gets (0 + 6) / 2 / 8 = 0.375.
            const int j = std::min ((int) std::trunc (s), 5);
            const double f = s - j;
            for (int i = 0; i < 10; ++i)
            {
                const double w = ((1.0 - f) * organStopPresets[j][i] + f * organStopPresets[j + 1][i]) / 8.0;
                if (w > 0.0)
                    partials.push_back ({ (double) stopHarmonics[i], w, twoPi * frac (0.6180339887498949 * i) });
            }
            break;
        }
        default:
            break;
    }

    return partials;
}

// Must name exactly the kinds partialsFor handles; one left out would go to shapeFor and get an
// empty shape.
bool isPartialKind (int kind) noexcept
{
    return kind == 21 || kind == 22 || (kind >= 31 && kind <= 37);
}

KindGeneratorRow row (int kind)
{
    // Relies on the catalogue listing these banks in the order of the kind numbers.
    const auto& entry = wavetableCatalogue[firstShapedBank + kind];
    return { entry.id, entry.displayName, kind, entry.frameCount };
}
} // namespace

WavetableFrame renderShapeFrame (int kind, double p)
{
    // Checked before either route, so an unknown kind yields a silent frame and never reaches the
    // renderers with an empty shape.
    if (kind < 0 || kind >= numShapedGenerators)
        return zeroFrame();

    if (isPartialKind (kind))
        return fromPartials (partialsFor (kind, p));

    return renderOversampledCycle (shapeFor (kind, p));
}

// Each row sits at the index equal to its kind, so a new kind belongs at the end.
const KindGeneratorRow shapedGenerators[numShapedGenerators] = {
    row (0),  row (1),  row (2),  row (3),  row (4),  row (5),  row (6),  row (7),  row (8),  row (9),  row (10),
    row (11), row (12), row (13), row (14), row (15), row (16), row (17), row (18), row (19), row (20), row (21),
    row (22), row (23), row (24), row (25), row (26), row (27), row (28), row (29), row (30), row (31), row (32),
    row (33), row (34), row (35), row (36), row (37), row (38), row (39), row (40), row (41),
};
} // namespace vantorel
