/*
 * Renders seventeen waveforms whose shape changes with a morph position p. Each renderer takes one
 * of two routes. The additive ones list partials and pass them to fromPartials, which sums and
 * normalises them. The others hand a function of phase to renderOversampledCycle, which cuts the
 * spectrum to the frame's harmonics and normalises it. The table at the end ties each renderer to
 * the catalogue entry at the same offset from firstBasicBank.
 */
#include "engine/wavetables/BankFrames.h"

#include "engine/core/DspMath.h"
#include "engine/wavetables/GeneratorToolkit.h"
#include "engine/wavetables/WavetableCatalogue.h"
#include "engine/wavetables/WavetableSignal.h"

#include <cmath>
#include <complex>

// The classic waveforms and their morphing variants, banks 0..16. Each function renders the
// normalised frame at morph position p.

namespace vantorel
{
namespace
{
constexpr double pi = 3.14159265358979323846264338327950;

WavetableFrame fromPartials (const std::vector<Partial>& partials)
{
    auto frame = renderPartials (partials);
    normaliseFrame (frame);
    return frame;
}

WavetableFrame renderSine (double p)
{
    // The phase is bent by phi^a with a from 1 to 4. Since 0 and 1 map to themselves, the cycle
    // still closes; at p = 1 the first half-wave lasts until phi = 0.5^(1/4), about 0.84.
    const double a = 3.0 * p + 1.0;
    return renderOversampledCycle ([a] (double phi) { return std::sin (twoPi * std::pow (phi, a)); });
}

WavetableFrame renderSaw (double p)
{
    // The rolloff exponent falls from 1 to 0.35, which brightens the wave: harmonic 100 goes from
    // a level of 0.01 to about 0.2.
    const double r = 1.0 - 0.65 * p;
    std::vector<Partial> partials;
    for (int h = 1; h <= maxFrameHarmonic; ++h)
        partials.push_back ({ (double) h, 1.0 / std::pow ((double) h, r), 0.0 });
    return fromPartials (partials);
}

WavetableFrame renderSquare (double p)
{
    // High for the fraction 1 - w of the cycle.
    const double w = 0.5 - 0.48 * p;
    // The difference of two saws is flat: 2w where phi >= w and 2w - 2 before it, so its mean is 0
    // for every w. At p = 0 that gives 1 and -1; at p = 1, with w = 0.02, it gives 0.04 and -1.96.
    return renderOversampledCycle ([w] (double phi) { return sawShape (phi) - sawShape (phi - w); });
}

WavetableFrame renderTriangle (double p)
{
    const double r = 2.0 - 0.6 * p;
    std::vector<Partial> partials;
    for (int h = 1; h <= maxFrameHarmonic; h += 2)
    {
        // Signs alternate over the odd harmonics: 1 is positive, 3 negative, 5 positive, 7
        // negative.
        const double sign = ((h - 1) / 2) % 2 == 0 ? 1.0 : -1.0;
        partials.push_back ({ (double) h, sign / std::pow ((double) h, r), 0.0 });
    }
    return fromPartials (partials);
}

WavetableFrame renderFm (double p)
{
    const double index = 5.0 * p + 0.5;
    return renderOversampledCycle ([index] (double phi)
                                   { return std::sin (twoPi * phi + index * std::sin (twoPi * 3.0 * phi)); });
}

WavetableFrame renderWavefold (double p)
{
    // With gain 1 the argument stays within a quarter turn, so asin undoes sin and a plain sine
    // remains. Above that the peaks fold back; at p = 1 the argument reaches 3.5 pi.
    const double gain = 6.0 * p + 1.0;
    return renderOversampledCycle (
        [gain] (double phi)
        { return (2.0 / pi) * std::asin (std::sin ((pi / 2.0) * gain * std::sin (twoPi * phi))); });
}

WavetableFrame renderSync (double p)
{
    // The saw runs 1 to 6 times per cycle and restarts at the wrap. At ratio 2.5 it has climbed to
    // 0 when the restart throws it back to -1.
    const double ratio = 5.0 * p + 1.0;
    return renderOversampledCycle ([ratio] (double phi) { return sawShape (ratio * phi); });
}

WavetableFrame renderDoublePulse (double p)
{
    const double w = 0.35 * p + 0.05;
    // The distance to the centre is taken around the wrap, so the pulse centred on 0 also covers
    // the end of the cycle. The two pulses are at most 0.4 wide and never overlap: the sum is 0
    // inside either and -1 elsewhere.
    auto pulse = [w] (double phi, double centre)
    { return std::abs (frac (phi - centre + 0.5) - 0.5) < 0.5 * w ? 1.0 : -1.0; };
    return renderOversampledCycle ([pulse] (double phi) { return 0.5 * pulse (phi, 0.5) + 0.5 * pulse (phi, 0.0); });
}

WavetableFrame renderGlass (double p)
{
    // The modulator runs 3.5 cycles per period, so the shape jumps where the cycle wraps.
    const double index = 9.0 * p + 1.0;
    return renderOversampledCycle ([index] (double phi)
                                   { return std::sin (twoPi * phi + index * std::sin (7.0 * pi * phi)); });
}

WavetableFrame renderRampSkew (double p)
{
    // Here a is the position of the corner; a = 0.5 gives the levels 1, 0, -1/9 of a triangle. It
    // stays within 0.02..0.98 because at 0 or 1 the sines, and with them the whole frame, would
    // vanish.
    const double a = 0.96 * p + 0.02;
    std::vector<Partial> partials;
    for (int h = 1; h <= maxFrameHarmonic; ++h)
        partials.push_back ({ (double) h, std::sin (pi * h * a) / ((double) h * h), 0.0 });
    return fromPartials (partials);
}

WavetableFrame renderSawBend (double p)
{
    // The cycle rises from -1 to 1 up to phase b, then falls along a half cosine to d. At p = 0
    // there is no fall and the wave jumps at the wrap; at p = 1 d is -1 and the cycle closes
    // without a jump.
    const double a = 0.5 * p, b = 1.0 - a, c = 6.0 - 12.0 * p, d = 1.0 - 2.0 * p;
    return renderOversampledCycle (
        [a, b, c, d] (double phi)
        {
            if (a <= 0.0 || phi < b)
            {
                const double u = phi / b;
                // At p = 0.5 c is 0 and the exponential form below would be 0 / 0; its limit is
                // this straight line.
                if (std::abs (c) < 0.0001)
                    return 2.0 * u - 1.0;
                return 2.0 * (std::exp (c * u) - 1.0) / (std::exp (c) - 1.0) - 1.0;
            }
            return d + (1.0 - d) * (1.0 + std::cos (pi * (phi - b) / a)) / 2.0;
        });
}

WavetableFrame renderArcBend (double p)
{
    // The exponent shrinks geometrically from 3 (narrow peaks) to 0.14 (nearly square).
    const double e = 3.0 * std::pow (0.04666666666666667, p);
    return renderOversampledCycle (
        [e] (double phi)
        {
            const double s = std::sin (twoPi * phi);
            // The power is taken of the magnitude and the sign restored afterwards, since a
            // negative base with a fractional exponent gives NaN.
            return std::copysign (std::pow (std::abs (s), e), s);
        });
}

WavetableFrame renderSuperSaw (double p)
{
    static constexpr double offsets[7] = { -1.0, -0.62, -0.28, 0.0, 0.31, 0.59, 1.0 };
    const double d = 0.0015 * p;
    // The fixed seed gives a harmonic the same random number in every frame, so its phase moves
    // smoothly in proportion to p.
    std::int32_t state = 23125;

    std::vector<Partial> partials;
    for (int h = 1; h <= maxFrameHarmonic; ++h)
    {
        // Seven detuned copies are summed as unit phasors. At p = 0 they all align, the sum is 7
        // and the level is 1 / h, a plain saw; as p grows they drift apart and partly cancel.
        std::complex<double> sum;
        for (double offset : offsets)
            sum += std::polar (1.0, twoPi * h * offset * d * 50.0);

        const double phase = twoPi * randomUnit (state) * p;
        partials.push_back ({ (double) h, std::abs (sum) / (7.0 * h), phase });
    }
    return fromPartials (partials);
}

WavetableFrame renderSawStack (double p)
{
    std::vector<Partial> partials;
    for (int h = 1; h <= maxFrameHarmonic; ++h)
    {
        double amplitude = 1.0 / h;
        // Both boosts apply to multiples of 6: at p = 1 harmonic 6 gets (1 + 1.6 + 1.8) / 6, about
        // 0.73.
        if (h % 2 == 0)
            amplitude += 1.6 * p / h;
        if (h % 3 == 0)
            amplitude += 1.8 * p / h;
        partials.push_back ({ (double) h, amplitude, 0.0 });
    }
    return fromPartials (partials);
}

WavetableFrame renderFmCluster (double p)
{
    const double a = 2.0 * p + 0.2, b = 3.5 * p + 0.3, c = 2.5 * p;
    return renderOversampledCycle (
        [a, b, c] (double phi)
        {
            // All frequency ratios are whole numbers, so the wave meets itself at the wrap.
            const double inner = std::sin (twoPi * 13.0 * phi + c * std::sin (twoPi * 29.0 * phi));
            return std::sin (twoPi * phi + b * std::sin (twoPi * 7.0 * phi + inner) + a * std::sin (twoPi * 19.0 * phi));
        });
}

WavetableFrame renderPartialSweep (double p)
{
    const double exponent = -(2.0 - 1.5 * p);
    std::int32_t state = 32273;

    std::vector<Partial> partials;
    for (int h = 1; h <= maxFrameHarmonic; ++h)
        partials.push_back ({ (double) h, std::pow ((double) h, exponent), twoPi * randomUnit (state) });
    return fromPartials (partials);
}

WavetableFrame renderNoiseFormant (double p)
{
    // The peak moves evenly in log frequency from harmonic 4 to 400, passing 40 at p = 0.5. It
    // multiplies the level by 5 at its centre and by about 1.6 an octave away.
    const double centre = std::log (4.0) + p * (std::log (400.0) - std::log (4.0));
    std::int32_t state = 16549;

    std::vector<Partial> partials;
    for (int h = 1; h <= maxFrameHarmonic; ++h)
    {
        // Two draws per harmonic, level first and phase second; changing their number or order
        // changes the sound of the bank.
        const double r1 = randomUnit (state);
        const double r2 = randomUnit (state);
        const double distance = std::log ((double) h) - centre;
        const double amplitude =
            (0.7 * r1 + 0.3) / std::sqrt ((double) h) * (1.0 + 4.0 * std::exp (-4.0 * distance * distance));
        partials.push_back ({ (double) h, amplitude, twoPi * r2 });
    }
    return fromPartials (partials);
}

BasicGeneratorRow row (int bank, WavetableFrame (*render) (double))
{
    const auto& entry = wavetableCatalogue[firstBasicBank + bank];
    return { entry.id, entry.displayName, render, entry.frameCount };
}
} // namespace

// The row number must equal the position in the catalogue, or a waveform appears under another
// bank's id.
const BasicGeneratorRow basicGenerators[numBasicGenerators] = {
    row (0, renderSine),       row (1, renderSaw),         row (2, renderSquare),       row (3, renderTriangle),
    row (4, renderFm),         row (5, renderWavefold),    row (6, renderSync),         row (7, renderDoublePulse),
    row (8, renderGlass),      row (9, renderRampSkew),    row (10, renderSawBend),     row (11, renderArcBend),
    row (12, renderSuperSaw),  row (13, renderSawStack),   row (14, renderFmCluster),   row (15, renderPartialSweep),
    row (16, renderNoiseFormant),
};
} // namespace vantorel
