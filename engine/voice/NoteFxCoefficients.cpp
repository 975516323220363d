/*
 * Turns a slot's 0..1 parameters, the note frequency and the sample rate into the numbers the
 * sample kernels read. computeNoteFxCoefficients starts from a default block and hands it to one
 * rule function chosen by type, which overwrites the fields of its effect and leaves the others at
 * their defaults. The rule functions share small helpers that turn a corner frequency or time
 * constant into a filter coefficient. Nothing is remembered between calls, so the result depends
 * on the arguments alone.
 */
#include "engine/voice/NoteFx.h"

#include "engine/core/DspMath.h"
#include "engine/core/FxParamIndex.h"

// The per-type coefficient rules of the per-note effects, run once per block and slot. All the
// exponentials and trigonometry of the effects live here so the sample loop stays arithmetic.

namespace vantorel
{
// Neighbouring entries are divided to glide between them, so none may be zero. Five entries bound
// the four quarters of the tune range.
const float stringTuneRatios[5] = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f};

// Each row morphs into the next, so the row order is the order heard along the vowel parameter.
// Frequencies must be non-zero because neighbours are divided.
const NoteVowelFormant noteVowelFormants[5] = {
    {{730.0f, 1090.0f, 2440.0f}, {1.0f, 0.5f, 0.25f}}, {{530.0f, 1840.0f, 2480.0f}, {1.0f, 0.35f, 0.2f}},
    {{270.0f, 2290.0f, 3010.0f}, {1.0f, 0.25f, 0.2f}}, {{570.0f, 840.0f, 2410.0f}, {1.0f, 0.45f, 0.1f}},
    {{300.0f, 870.0f, 2240.0f}, {1.0f, 0.3f, 0.05f}},
};

namespace
{
using namespace fxparam;

constexpr double pi = 3.14159265358979323846;

// One-pole coefficient of a corner at hz.
double onePole (double hz, double sr) noexcept
{
    // 1000 Hz at 48 kHz gives 1 - exp(-0.1309), about 0.123.
    return 1.0 - std::exp (-twoPi * hz / sr);
}

double svfCoefficient (double hz, double sr) noexcept
{
    return 2.0 * std::sin (pi * hz / sr);
}

// A state-variable resonator (low += F band; band += F (x - low - d band)) is stable only while
// F^2 + 2 d F < 4. Near sr/4 with little resonance, or for SUB's heavily damped tracker on very
// high notes, the frequency rule alone crosses that line and the state runs away to infinity,
// so the coefficient is held a little inside it.
double stableSvfCoefficient (double f, double damping) noexcept
{
    // The positive root of F^2 + 2 d F = 4 is sqrt(d^2 + 4) - d, and 0.95 is the margin. With d =
    // 1.4 the limit is about 0.989.
    const double limit = 0.95 * (std::sqrt (damping * damping + 4.0) - damping);
    return std::min (f, limit);
}

// 1 - exp(-1 / tau) for a time constant in milliseconds.
double followerCoefficient (double tauMs, double sr) noexcept
{
    return 1.0 - std::exp (-1000.0 / (tauMs * sr));
}

void driveRules (NoteFxCoefficients& k, const float* p, double sr) noexcept
{
    k.mix = p[driveMix];
    // Full scale gives 5, which the min folds into the last curve, 4.
    k.curve = std::min ((int)std::floor (p[driveType] * 5.0f), 4);
    const double m = k.curve == 1 ? 8.0 : 24.0;
    const double gain = p[driveAmount] * (m - 1.0) + 1.0;
    k.gain = (float)gain;
    k.bias = p[driveBias] * 0.5f - 0.25f;
    k.preHighPass = p[driveLoCut] <= 0.001f ? 0.0f : (float)onePole (20.0 * std::pow (30.0, (double)p[driveLoCut]), sr);
    k.tone = p[driveTone] >= 0.999f ? 1.0f : (float)onePole (350.0 * std::pow (57.142857, (double)p[driveTone]), sr);
    k.stereo = p[driveStereo];
    const double shapeScale = k.curve == 4 ? 0.6366 : 1.0;
    // Compensation starts once the scaled gain passes 2.5: a gain of 24 on curve 0 gives 2.5 / 24,
    // about 0.104. The output parameter then adds -12 to +12 dB.
    k.outputGain = (float)(std::min (2.5 / std::max (shapeScale * gain, 1.0), 1.0) *
                           std::pow (10.0, (p[driveOutput] * 24.0 - 12.0) / 20.0));
}

void crushRules (NoteFxCoefficients& k, const float* p) noexcept
{
    k.mix = p[crushMix];
    k.bits = bitsFromValue (p[crushBits]);
    // Rate 0 holds for 49 samples, rate 1 for a single one.
    k.holdSamples = std::max (1, (int)std::lround ((1.0 - p[crushRate]) * 48.0 + 1.0));
    k.tone = toneCoefficient (p[crushTone]);
}

void ruinRules (NoteFxCoefficients& k, const float* p) noexcept
{
    k.mix = p[ruinMix];
    // The range is 0 to 48 dB, so full drive multiplies by about 251.
    k.gain = (float)std::pow (10.0, p[ruinDrive] * 48.0 / 20.0);
    k.curve = std::min ((int)std::floor (p[ruinMode] * 3.0f), 2);
    k.bias = p[ruinBias] * 2.0f - 1.0f;
    k.tilt = p[ruinTone];
}

void ringRules (NoteFxCoefficients& k, const float* p, double f, double sr) noexcept
{
    k.mix = p[ringMix];
    // Runs from 1/8 to 16 times the note; the cap at 0.49 cycles per sample keeps it below
    // Nyquist.
    k.rate = (float)std::min (std::pow (128.0, (double)p[ringFreq]) * 0.125 * f / sr, 0.49);
    k.shape = p[ringShape];
    k.spread = p[ringSpread] * 0.5f;
    k.feedback = std::min (p[ringFeedback] * 0.8f, 0.8f);
}

void resonRules (NoteFxCoefficients& k, const float* p, double f, double sr) noexcept
{
    k.mix = p[resonMix];
    const double f0 = std::pow (32.0, (double)p[resonFreq]) * 0.5 * f;
    const double s = 1.0 + 2.0 * p[resonSpread];
    const double t = 2.0 * p[resonTilt] - 1.0;
    const double damping = 1.0 / std::clamp (std::pow (60.0, (double)p[resonRes]), 1.0, 60.0);
    k.damping = (float)damping;

    double ratio = 1.0;
    // The centres form a geometric series: with s = 2 they lie at 1, 2 and 4 times f0, before
    // clamping.
    for (int j = 0; j < 3; ++j)
    {
        const double fj = std::clamp (f0 * ratio, 20.0, 0.25 * sr);
        k.bandF[j] = (float)stableSvfCoefficient (svfCoefficient (fj, sr), damping);
        // Tilt only takes level away: t = -1 gives gains 1, 1, 0 and t = 1 gives 0, 1, 1, because
        // the clamp cuts the boosted side back to 1.
        k.bandGain[j] = (float)clamp01 (1.0 + t * (j - 1));
        ratio *= s;
    }
}

void shiftRules (NoteFxCoefficients& k, const float* p, double f, double sr) noexcept
{
    k.mix = p[shiftMix];
    // The lower half of the range parameter shifts by up to 40 Hz either way, the upper half by up
    // to the note's own frequency.
    const double range = (int)std::floor (p[shiftRange] * 2.0f) == 0 ? 40.0 : f;
    const double shift = range * (2.0 * p[shiftFreq] - 1.0);
    k.rate = (float)shift;
    // One sample's phase advance as a cosine and sine, so an oscillator can be turned by
    // multiplication alone.
    k.stepCos = (float)std::cos (twoPi * shift / sr);
    k.stepSin = (float)std::sin (twoPi * shift / sr);
    const double spread = p[shiftSpread] * pi;
    k.spread = (float)spread;
    k.spreadCos = (float)std::cos (spread);
    k.spreadSin = (float)std::sin (spread);
    k.feedback = std::min (p[shiftFeedback] * 0.85f, 0.85f);
}

void stringRules (NoteFxCoefficients& k, const float* p, double f, double sr) noexcept
{
    k.mix = p[stringMix];

    // Each quarter of the tune range glides between two ratios, resting on them for a tenth
    // at each end.
    const double v = p[stringTune] * 4.0;
    // Full scale gives v = 4; holding i at 3 keeps i + 1 inside the table, and u then reaches 1
    // for the last ratio.
    const int i = std::min ((int)std::floor (v), 3);
    // At v = 1.5 this is 0.4 / 0.8 = 0.5, halfway from ratio 1 to 2 on a pitch scale, about 1.414.
    const double u = clamp01 ((v - i - 0.1) / 0.8);
    const double ratio =
        stringTuneRatios[i] * std::pow ((double)stringTuneRatios[i + 1] / stringTuneRatios[i], u);
    // The 40 Hz floor limits the period to 25 ms, which is what noteFxLineLength allows for.
    const double hz = std::max (ratio * f, 40.0);

    const double damp = onePole (1000.0 * std::pow (18.0, (double)p[stringDamp]), sr);
    k.stringDamp = (float)damp;
    // The loop filter's delay and half a sample come off the line so the loop sounds at hz.
    k.stringDelay = (float)std::max (sr / hz - (1.0 - damp) / std::max (damp, 0.05) - 0.5, 2.0);
    // Loop gain runs from about 0.995 to 0.9995, staying below 1 so the string dies away.
    k.feedback = (float)(1.0 - 0.005000232 * std::pow (0.10000002, (double)p[stringDecay]));
    k.exciteLevel = p[stringExcite];
    k.burstSamples = (int)(sr * 0.02);
}

void vowelRules (NoteFxCoefficients& k, const float* p, double f, double sr) noexcept
{
    k.mix = p[vowelMix];
    const double v = p[vowelVowel] * 4.0;
    // As in stringRules, the last pair is reused at full scale, with u = 1.
    const int i = std::min ((int)std::floor (v), 3);
    const double u = v - i;
    const double shift = std::pow (2.0, 2.0 * p[vowelShift] - 1.0);
    // With tracking at 0 the factor is 1 and the formants stay put; at 1 they move in proportion
    // to the note, doubling per octave.
    const double track = std::pow (f / 130.81, (double)p[vowelKeyTrack]);
    const double q = 2.0 * std::pow (10.0, (double)p[vowelRes]);
    const double damping = 1.0 / q;
    k.damping = (float)damping;

    const auto& a = noteVowelFormants[i];
    const auto& b = noteVowelFormants[i + 1];
    for (int j = 0; j < 3; ++j)
    {
        // Interpolates by ratio, not by difference: halfway between 530 and 270 Hz is about 378
        // Hz, before shift and tracking.
        const double fj =
            std::clamp (a.hz[j] * std::pow ((double)b.hz[j] / a.hz[j], u) * shift * track, 60.0, 0.2 * sr);
        k.bandF[j] = (float)stableSvfCoefficient (svfCoefficient (fj, sr), damping);
        // A resonator's band output peaks near 1 / damping, so multiplying by damping keeps a
        // higher resonance from also raising the level.
        k.bandGain[j] = (float)((a.gain[j] + (b.gain[j] - a.gain[j]) * u) * damping * 4.5);
    }
}

void subRules (NoteFxCoefficients& k, const float* p, double f, double sr) noexcept
{
    k.mix = p[subMix];
    k.oct1Level = p[subOct1];
    k.oct2Level = p[subOct2];
    // At the 0.2 sr cap the coefficient would be about 1.176, beyond the limit for damping 1.4, so
    // it is held near 0.989.
    k.trackF = (float)stableSvfCoefficient (svfCoefficient (std::min (0.2 * sr, f), sr), 1.4);
    k.oct1Smooth = (float)onePole (f, sr);
    k.oct2Smooth = (float)onePole (0.5 * f, sr);
    k.shape = p[subShape];
    k.levelTrack = p[subTrack];
    k.followCoef = (float)onePole (30.0, sr);
}

void punchRules (NoteFxCoefficients& k, const float* p, double sr) noexcept
{
    k.mix = p[punchMix];
    // Maps 0..1 to -1..1, so a parameter of 0.5 gives an amount of zero.
    k.attackAmount = 2.0f * p[punchAttack] - 1.0f;
    k.sustainAmount = 2.0f * p[punchSustain] - 1.0f;
    const double s = p[punchSpeed];
    // Speed stretches the fast time from 0.3 to 5 ms and the slow one from 15 to 150 ms, so fast
    // stays the quicker at every setting.
    k.fastCoef = (float)followerCoefficient (0.3 * std::pow (16.666666, s), sr);
    k.slowCoef = (float)followerCoefficient (15.0 * std::pow (10.0, s), sr);
    k.releaseCoef = (float)followerCoefficient (30.0 * std::pow (10.0, s), sr);
    k.holdCoef = (float)followerCoefficient (600.0, sr);
}

void driftRules (NoteFxCoefficients& k, const float* p, double sr) noexcept
{
    k.mix = p[driftMix];
    // A segment lasts 20 s down to 0.2 s, or 960000 to 9600 samples at 48 kHz. The cap keeps the
    // conversion to int in range.
    const double segment = std::min (sr / (0.05 * std::pow (100.0, (double)p[driftRate])), 1073741824.0);
    k.segmentSamples = std::max (1, (int)segment);
    const double base = 0.005 * sr;
    k.baseDelay = (float)base;
    // A ramp from -swing to +swing over one segment bends the pitch by at most 30 cents at full
    // depth. The cap at base - 2 leaves at least 2 samples of delay; at 48 kHz it is 238.
    k.delaySwing =
        (float)std::min (base - 2.0, (std::pow (2.0, p[driftDepth] * 30.0 / 1200.0) - 1.0) * k.segmentSamples * 0.5);
    k.driftTone = p[driftTone];
    k.toneHz = 4000.0f;
    k.driftWidth = p[driftWidth];
    k.sampleRate = (float)sr;
}
} // namespace

NoteFxCoefficients computeNoteFxCoefficients (int type, const NoteFxParams& params, float noteHz,
                                              double sampleRate) noexcept
{
    NoteFxCoefficients k;
    k.type = type;

    // Both floors also catch NaN, since the comparison is then false, and keep the divisions by sr
    // away from zero.
    const double sr = sampleRate > 1.0 ? sampleRate : 1.0;
    const double f = noteHz > 1.0f ? (double)noteHz : 1.0;
    const float* p = params.p;

    switch (type)
    {
    case fxDrive:
        driveRules (k, p, sr);
        break;
    case fxCrush:
        crushRules (k, p);
        break;
    case fxRuin:
        ruinRules (k, p);
        break;
    case fxRing:
        ringRules (k, p, f, sr);
        break;
    case fxReson:
        resonRules (k, p, f, sr);
        break;
    case fxShift:
        shiftRules (k, p, f, sr);
        break;
    case fxString:
        stringRules (k, p, f, sr);
        break;
    case fxVowel:
        vowelRules (k, p, f, sr);
        break;
    case fxSub:
        subRules (k, p, f, sr);
        break;
    case fxPunch:
        punchRules (k, p, sr);
        break;
    case fxDrift:
        driftRules (k, p, sr);
        break;
    default:
        break;
    }

    k.mix = std::clamp (k.mix, 0.0f, 1.0f);
    return k;
}
} // namespace vantorel
