#include "engine/voice/NoteFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <random>
#include <vector>

namespace vantorel
{
namespace
{
constexpr double rate48k = 48000.0;
constexpr double pi = 3.14159265358979323846;

// Index of the "mix" parameter in each per-note type's suffix order.
int mixIndex (int type)
{
    return type == fxRuin || type == fxReson ? 4 : 2;
}

const int perNoteTypes[] = {fxDrive,  fxCrush, fxRuin, fxRing,  fxReson, fxShift,
                            fxString, fxVowel, fxSub,  fxPunch, fxDrift};

NoteFxParams params (std::initializer_list<float> values)
{
    NoteFxParams p;
    int k = 0;
    for (float v : values)
        p.p[k++] = v;
    return p;
}

NoteFxParams uniformParams (float v)
{
    NoteFxParams p;
    for (auto& x : p.p)
        x = v;
    return p;
}

std::vector<float> sine (double hz, int n, float amplitude, double rate = rate48k)
{
    std::vector<float> x ((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = amplitude * (float)std::sin (2.0 * pi * hz * i / rate);
    return x;
}

std::vector<float> noise (int n, float amplitude, unsigned seed = 7)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> x ((size_t)n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

// One slot with its own line (two channels of the processor's length for the rate).
struct Slot
{
    Slot (int type, const NoteFxParams& p, float noteHz = 440.0f, double rate = rate48k, bool withLine = true)
        : sampleRate (rate)
    {
        if (withLine)
        {
            line.assign ((size_t)(2 * noteFxLineLength (rate)), 0.0f);
            state.line = line.data();
            state.lineLength = noteFxLineLength (rate);
        }
        NoteFxSlot::reset (state);
        k = computeNoteFxCoefficients (type, p, noteHz, rate);
    }

    void run (const std::vector<float>& inLeft, const std::vector<float>& inRight,
              std::vector<float>& outLeft, std::vector<float>& outRight)
    {
        outLeft.resize (inLeft.size());
        outRight.resize (inLeft.size());
        for (size_t i = 0; i < inLeft.size(); ++i)
        {
            outLeft[i] = processNoteFx (k, state, 0, inLeft[i]);
            outRight[i] = processNoteFx (k, state, 1, inRight[i]);
            advanceNoteFx (k, state);
        }
    }

    // The same input on both channels; returns the left output.
    std::vector<float> run (const std::vector<float>& in)
    {
        std::vector<float> l, r;
        run (in, in, l, r);
        return l;
    }

    double sampleRate;
    std::vector<float> line;
    NoteFxState state;
    NoteFxCoefficients k;
};

// Amplitude of the component at hz over [start, start + count), Hann-windowed.
double toneAmplitude (const std::vector<float>& x, double hz, size_t start, size_t count,
                      double rate = rate48k)
{
    std::complex<double> sum;
    double weights = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double)i / (double)count);
        const double phase = -2.0 * pi * hz * (double)(start + i) / rate;
        sum += w * (double)x[start + i] * std::complex<double> (std::cos (phase), std::sin (phase));
        weights += w;
    }
    return 2.0 * std::abs (sum) / weights;
}

// Mean frequency from the rising zero crossings in [start, end).
double zeroCrossingFrequency (const std::vector<float>& x, size_t start, size_t end, double rate = rate48k)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = start + 1; i < end; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double)(i - 1) + x[i - 1] / (double)(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

// The period in samples (sub-sample by parabolic fit) of the strongest autocorrelation peak
// between minLag and maxLag.
double autocorrelationPeriod (const std::vector<float>& x, size_t start, size_t count, int minLag, int maxLag)
{
    std::vector<double> r ((size_t)maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (size_t i = start; i < start + count; ++i)
            r[(size_t)lag] += (double)x[i] * x[i + (size_t)lag];
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t)lag] > r[(size_t)best])
            best = lag;
    const double a = r[(size_t)best - 1], b = r[(size_t)best], c = r[(size_t)best + 1];
    const double denominator = a - 2.0 * b + c;
    return best + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
}

//==============================================================================
TEST (NoteFx, MixZeroReturnsTheInputExactlyForEveryType)
{
    const auto in = noise (4800, 0.9f);
    for (int type = 0; type < numFxTypes; ++type)
    {
        for (float v : {0.0f, 0.37f, 1.0f})
        {
            auto p = uniformParams (v);
            p.p[mixIndex (type)] = 0.0f;
            Slot slot (type, p);
            const auto out = slot.run (in);
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ (out[i], in[i]) << "type " << type << " value " << v << " sample " << i;
        }
    }
}

TEST (NoteFx, ResetWritesItsValuesAndKeepsTheLineAndRandomState)
{
    std::vector<float> line (2 * 64, 0.0f);
    NoteFxState st;
    st.line = line.data();
    st.lineLength = 64;
    st.rng = 0x12345u;

    // Dirty every part of the state through the effects that use it.
    const auto in = noise (500, 0.8f);
    for (int type : perNoteTypes)
    {
        const auto k = computeNoteFxCoefficients (type, uniformParams (0.8f), 220.0f, rate48k);
        for (float x : in)
        {
            processNoteFx (k, st, 0, x);
            processNoteFx (k, st, 1, -x);
            advanceNoteFx (k, st);
        }
    }
    const auto rngBefore = st.rng;
    EXPECT_NE (rngBefore, 0x12345u); // DRIFT drew from it
    EXPECT_NE (st.stringPeak, 0.0f);

    NoteFxSlot::reset (st);

    EXPECT_EQ (st.line, line.data());
    EXPECT_EQ (st.lineLength, 64);
    EXPECT_EQ (st.rng, rngBefore);
    for (float v : line)
        ASSERT_EQ (v, 0.0f);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (st.square1[c], 1.0f);
        EXPECT_EQ (st.square2[c], 1.0f);
        EXPECT_EQ (st.schmitt[c], 0);
        for (float v : {st.lowCut[c], st.dcOut[c], st.dcIn[c], st.smooth[c], st.fb[c], st.held[c],
                        st.allpassDelay[c], st.loop[c], st.loopDcIn[c], st.loopDcOut[c], st.subLow[c],
                        st.subBand[c], st.smooth1[c], st.smooth2[c], st.inputEnvelope[c], st.subEnvelope[c],
                        st.driftNow[c], st.driftTarget[c], st.driftStep[c]})
            EXPECT_EQ (v, 0.0f);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ (st.bandLow[c][j], 0.0f);
            EXPECT_EQ (st.bandBand[c][j], 0.0f);
        }
        for (int s = 0; s < 4; ++s)
            for (int m = 0; m < 4; ++m)
            {
                EXPECT_EQ (st.allpassA[c][s][m], 0.0f);
                EXPECT_EQ (st.allpassB[c][s][m], 0.0f);
            }
    }
    EXPECT_EQ (st.punchGain, 1.0f);
    EXPECT_EQ (st.oscCos, 0.0f);
    EXPECT_EQ (st.oscSin, 1.0f);
    for (float v : {st.phase, st.stringPeak, st.fast, st.slow, st.hold})
        EXPECT_EQ (v, 0.0f);
    for (int v : {st.holdCounter, st.writeIndex, st.sampleCount, st.segmentLeft})
        EXPECT_EQ (v, 0);

    // A new state carries the voice's construction seed.
    EXPECT_EQ (NoteFxState{}.rng, 0x2545F491u);
}

TEST (NoteFx, LineLengthIsTwentyFiveMillisecondsPlusEight)
{
    const struct
    {
        double rate;
        int length;
    } cases[] = {{48000.0, 1208}, {44100.0, 1111}, {96000.0, 2408}, {22050.5, 560},
                 {0.0, 9},        {-5.0, 9},       {1.0, 9}};
    for (const auto& c : cases)
        EXPECT_EQ (noteFxLineLength (c.rate), c.length) << c.rate;
}

TEST (NoteFx, SlotsZeroAndOneGetTheVoiceLinesAndTheRestNone)
{
    const int length = noteFxLineLength (48000.0);
    std::vector<float> span ((size_t)(4 * length), 0.5f);
    NoteFxState states[6];
    for (auto& s : states)
        s.fb[0] = 0.25f;

    attachNoteFxLines (states, 6, span.data(), length);

    EXPECT_EQ (states[0].line, span.data());
    EXPECT_EQ (states[1].line, span.data() + 2 * length);
    EXPECT_EQ (states[0].lineLength, length);
    EXPECT_EQ (states[1].lineLength, length);
    for (int s = 2; s < 6; ++s)
    {
        EXPECT_EQ (states[s].line, nullptr);
        EXPECT_EQ (states[s].lineLength, 0);
    }
    for (const auto& s : states)
        EXPECT_EQ (s.fb[0], 0.0f); // every state was reset
    for (float v : span)
        ASSERT_EQ (v, 0.0f);
}

TEST (NoteFx, StringAndDriftPassThroughWithoutALine)
{
    const auto in = noise (4800, 1.0f);
    for (int type : {(int)fxString, (int)fxDrift})
    {
        auto p = uniformParams (0.7f);
        p.p[2] = 1.0f;
        Slot slot (type, p, 220.0f, rate48k, false);
        const auto out = slot.run (in);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ (out[i], in[i]) << type;
    }
}

//==============================================================================
TEST (NoteFx, DriveShapesWithItsCurveGainAndOutputLevel)
{
    // Tone open, no low cut, no bias, full mix: y = saturate (curve, gain, x) x outputGain.
    const struct
    {
        const char* name;
        float drive, type, output, stereo, x;
        float left, right;
    } cases[] = {
        {"soft unity", 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, std::tanh (0.5f), std::tanh (0.5f)},
        {"hard x8 clips", 1.0f, 0.25f, 0.5f, 0.0f, 0.5f, 2.5f / 8.0f, 2.5f / 8.0f},
        {"hard x8 below the clip", 1.0f, 0.25f, 0.5f, 0.0f, 0.1f, 0.25f, 0.25f},
        {"hard stereo drives the right at (gain - 1) / 2 + 1", 1.0f, 0.25f, 0.5f, 1.0f, 0.1f, 0.25f,
         0.45f * 2.5f / 8.0f},
        {"soft +12 dB", 0.0f, 0.0f, 1.0f, 0.0f, 0.1f, std::tanh (0.1f) * 3.98107f,
         std::tanh (0.1f) * 3.98107f},
        {"soft -12 dB", 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, std::tanh (0.1f) * 0.251189f,
         std::tanh (0.1f) * 0.251189f},
        {"tape x12.5", 0.5f, 0.9f, 0.5f, 0.0f, 0.1f,
         std::atan (1.25f) * 0.63661975f * 2.5f / (0.6366f * 12.5f),
         std::atan (1.25f) * 0.63661975f * 2.5f / (0.6366f * 12.5f)},
        {"asym negative side", 0.5f, 0.5f, 0.5f, 0.0f, -0.1f, std::tanh (-0.1f * 0.55f * 12.5f) * 0.2f,
         std::tanh (-0.1f * 0.55f * 12.5f) * 0.2f},
    };
    for (const auto& c : cases)
    {
        Slot slot (fxDrive, params ({c.drive, c.type, 1.0f, 1.0f, c.output, 0.5f, 0.0f, 0.0f, c.stereo}));
        std::vector<float> l, r;
        slot.run (std::vector<float> (8, c.x), std::vector<float> (8, c.x), l, r);
        EXPECT_NEAR (l.back(), c.left, 1.0e-5f) << c.name;
        EXPECT_NEAR (r.back(), c.right, 1.0e-5f) << c.name;
    }
}

TEST (NoteFx, DriveFiltersAndBias)
{
    const int n = 24000;
    const auto amplitudeThrough = [n] (const NoteFxParams& p, double hz)
    {
        Slot slot (fxDrive, p);
        return toneAmplitude (slot.run (sine (hz, n, 0.05f)), hz, (size_t)n / 2, (size_t)n / 2);
    };
    // Soft, no drive, 0 dB, full mix.
    auto open = params ({0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f});

    // Low cut at its top (600 Hz) takes the lows and keeps the highs.
    auto lowCut = open;
    lowCut.p[6] = 1.0f;
    EXPECT_LT (amplitudeThrough (lowCut, 40.0), 0.2 * 0.05);
    EXPECT_GT (amplitudeThrough (lowCut, 8000.0), 0.9 * 0.05);

    // Tone at its bottom (350 Hz) takes the highs and keeps the lows.
    auto dark = open;
    dark.p[3] = 0.0f;
    EXPECT_LT (amplitudeThrough (dark, 6000.0), 0.1 * 0.05);
    EXPECT_GT (amplitudeThrough (dark, 50.0), 0.9 * 0.05);

    // A bias shifts the curve, and the DC it leaves is blocked.
    auto biased = open;
    biased.p[5] = 1.0f;
    Slot slot (fxDrive, biased);
    const auto out = slot.run (sine (200.0, 4 * n, 0.3f));
    double mean = 0.0;
    for (size_t i = 3 * (size_t)n; i < out.size(); ++i)
        mean += out[i];
    EXPECT_NEAR (mean / n, 0.0, 2.0e-3);
}

TEST (NoteFx, CrushQuantisesToItsBitDepth)
{
    const struct
    {
        float value;
        int bits;
    } cases[] = {{0.0f, 1}, {0.3f, 4}, {0.5f, 6}, {0.94f, 12}, {1.0f, 16}};
    std::vector<float> ramp (2400);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -1.2f + 2.4f * (float)i / (float)ramp.size();

    for (const auto& c : cases)
    {
        // Rate 1 holds one sample; tone 1 leaves the held value unfiltered.
        Slot slot (fxCrush, params ({c.value, 1.0f, 1.0f, 1.0f}));
        const auto out = slot.run (ramp);
        const double step = 1.0 / std::ldexp (1.0, c.bits - 1);
        for (size_t i = 0; i < ramp.size(); ++i)
        {
            const double levels = out[i] / step;
            ASSERT_NEAR (levels, std::round (levels), 1.0e-3) << c.bits << " bits, sample " << i;
            ASSERT_LE (std::abs (out[i] - std::clamp (ramp[i], -1.0f, 1.0f)), 0.5 * step + 1.0e-6)
                << c.bits << " bits, sample " << i;
        }
    }
}

TEST (NoteFx, CrushHoldsForItsRateAndSmoothsWithItsTone)
{
    const struct
    {
        float rate;
        int hold;
    } cases[] = {{1.0f, 1}, {0.75f, 13}, {0.5f, 25}, {0.0f, 49}};
    std::vector<float> ramp (1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = -0.9f + 1.8f * (float)i / (float)ramp.size();

    for (const auto& c : cases)
    {
        Slot slot (fxCrush, params ({1.0f, c.rate, 1.0f, 1.0f}));
        const auto out = slot.run (ramp);
        // Every run of equal values (but the last, cut short) is hold samples long, and the
        // first starts with the first sample.
        EXPECT_EQ (out[0], quantiseToBits (ramp[0], 16));
        size_t runStart = 0;
        for (size_t i = 1; i < out.size(); ++i)
        {
            if (std::abs (out[i] - out[i - 1]) > 1.0e-6f) // the smoothing may settle by an ulp
            {
                EXPECT_EQ ((int)(i - runStart), c.hold) << "rate " << c.rate << " at " << i;
                runStart = i;
            }
        }
    }

    // Tone 0: the held value is smoothed with the floor coefficient 0.004.
    Slot dark (fxCrush, params ({1.0f, 1.0f, 1.0f, 0.0f}));
    const auto step = dark.run (std::vector<float> (101, 0.5f));
    EXPECT_NEAR (step[100], 0.5 * (1.0 - std::pow (0.996, 101.0)), 1.0e-4);
}

TEST (NoteFx, RuinShapes)
{
    const struct
    {
        int mode;
        float v, expected;
    } cases[] = {{0, 0.5f, (float)std::sin (0.25 * pi)},
                 {0, 3.0f, -1.0f},
                 {1, 0.5f, 0.5f},
                 {1, 2.0f, 1.0f},
                 {1, -2.0f, -0.7f},
                 {2, 0.25f, -0.5f},
                 {2, -0.75f, 0.5f},
                 {2, 3.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR (ruinShape (c.mode, c.v), c.expected, 1.0e-6f) << c.mode << " " << c.v;

    // 0 dB, no bias, "Fuzz" within its linear span, tilt 0.5 (the DC-blocked shape itself):
    // a quiet tone passes at its level.
    Slot slot (fxRuin, params ({0.0f, 0.5f, 0.5f, 0.5f, 1.0f}));
    const auto out = slot.run (sine (1000.0, 24000, 0.5f));
    EXPECT_NEAR (toneAmplitude (out, 1000.0, 12000, 12000), 0.5, 0.01);
}

TEST (NoteFx, RingMovesAToneToTheCarrierSidebands)
{
    // Carrier 128^p0 x f / 8: p0 0.5 at 440 Hz gives 622.25 Hz; 0 gives f/8, 1 gives 16 f.
    const struct
    {
        float freq, noteHz;
        double input, carrier;
    } cases[] = {{0.5f, 440.0f, 1500.0, 440.0 * std::sqrt (128.0) / 8.0},
                 {0.0f, 440.0f, 1000.0, 55.0},
                 {1.0f, 110.0f, 300.0, 1760.0}};
    const int n = 24000;
    for (const auto& c : cases)
    {
        Slot slot (fxRing, params ({c.freq, 0.0f, 1.0f, 0.0f, 0.0f}), c.noteHz);
        const auto out = slot.run (sine (c.input, n, 0.5f));
        EXPECT_NEAR (toneAmplitude (out, c.input + c.carrier, n / 2, n / 2), 0.25, 0.01) << c.carrier;
        EXPECT_NEAR (toneAmplitude (out, std::abs (c.input - c.carrier), n / 2, n / 2), 0.25, 0.01)
            << c.carrier;
        EXPECT_LT (toneAmplitude (out, c.input, n / 2, n / 2), 0.005) << c.carrier;
    }

    // A carrier above 0.49 cycles per sample is held there.
    const auto capped =
        computeNoteFxCoefficients (fxRing, params ({1.0f, 0.0f, 1.0f, 0.0f, 0.0f}), 5000.0f, rate48k);
    EXPECT_FLOAT_EQ (capped.rate, 0.49f);
}

TEST (NoteFx, RingSpreadOffsetsTheRightCarrierAndShapeSquaresIt)
{
    // A constant input shows the carrier itself. Spread 0.5 puts the right carrier a quarter
    // cycle ahead: left = sin, right = cos.
    Slot spread (fxRing, params ({0.5f, 0.0f, 1.0f, 0.5f, 0.0f}));
    std::vector<float> l, r;
    spread.run (std::vector<float> (2000, 1.0f), std::vector<float> (2000, 1.0f), l, r);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR (l[i] * l[i] + r[i] * r[i], 1.0f, 1.0e-4f) << i;

    Slot square (fxRing, params ({0.5f, 1.0f, 1.0f, 0.0f, 0.0f}));
    for (float v : square.run (std::vector<float> (2000, 0.5f)))
        ASSERT_NEAR (std::abs (v), 0.5f, 1.0e-6f);
}

TEST (NoteFx, ShiftMovesAToneByItsFrequency)
{
    // shift = R (2 p0 - 1): R is 40 Hz, or the note's frequency on the "1 kHz" range. The
    // oscillator turns by -shift per second, so the tone lands at input - shift.
    const struct
    {
        float freq, range, noteHz;
        double shift;
    } cases[] = {{1.0f, 0.0f, 440.0f, 40.0},
                 {0.0f, 0.0f, 440.0f, -40.0},
                 {0.75f, 1.0f, 440.0f, 220.0},
                 {0.1f, 1.0f, 300.0f, -240.0},
                 {0.5f, 1.0f, 440.0f, 0.0}};
    const int n = 48000;
    for (const auto& c : cases)
    {
        Slot slot (fxShift, params ({c.freq, c.range, 1.0f, 0.0f, 0.0f}), c.noteHz);
        const auto out = slot.run (sine (1000.0, n, 0.5f));
        const double moved = 1000.0 - c.shift;
        EXPECT_NEAR (toneAmplitude (out, moved, n / 2, n / 2), 0.5, 0.03) << c.shift;
        if (c.shift != 0.0)
        {
            // The other sideband is suppressed, the input frequency gone.
            EXPECT_LT (toneAmplitude (out, 1000.0 + c.shift, n / 2, n / 2), 0.5 * 0.05) << c.shift;
            EXPECT_LT (toneAmplitude (out, 1000.0, n / 2, n / 2), 0.5 * 0.05) << c.shift;
        }
    }
}

TEST (NoteFx, ResonRingsAtItsFrequency)
{
    // f0 = 32^p0 x f / 2; spread 0 stacks the three bands on f0; res 1 gives damping 1/60.
    const struct
    {
        float freq, noteHz;
        double f0;
    } cases[] = {{0.5f, 440.0f, 440.0 * std::sqrt (32.0) / 2.0},
                 {0.0f, 440.0f, 220.0},
                 {1.0f, 200.0f, 3200.0},
                 {0.0f, 20.0f, 20.0}}; // 10 Hz held at 20
    for (const auto& c : cases)
    {
        Slot slot (fxReson, params ({c.freq, 0.0f, 1.0f, 0.5f, 1.0f}), c.noteHz);
        std::vector<float> in (48000, 0.0f);
        in[0] = 0.01f;
        const auto out = slot.run (in);
        EXPECT_NEAR (zeroCrossingFrequency (out, 100, 24000), c.f0, c.f0 * 0.01) << c.f0;
    }

    // The tilt weighs the bands: spread 1 puts them at f0, 3 f0 and 9 f0; tilt 0 drops the
    // top band, tilt 1 the bottom one.
    const auto through = [] (float tilt, double hz)
    {
        Slot slot (fxReson, params ({0.0f, 1.0f, 1.0f, tilt, 1.0f}), 400.0f);
        const auto out = slot.run (sine (hz, 24000, 0.01f));
        return toneAmplitude (out, hz, 12000, 12000);
    };
    EXPECT_LT (through (0.0f, 1800.0), 0.1 * through (1.0f, 1800.0));
    EXPECT_LT (through (1.0f, 200.0), 0.1 * through (0.0f, 200.0));
}

TEST (NoteFx, VowelPlacesItsFirstFormant)
{
    // Row 0 (730 Hz), row 2 (270 Hz); shift 2^(2 p1 - 1); key tracking (f / 130.81)^p3.
    const struct
    {
        float vowel, shift, track, noteHz;
        double f1, lo, hi;
    } cases[] = {
        {0.0f, 0.5f, 0.0f, 440.0f, 730.0, 400.0, 900.0},
        {0.5f, 0.5f, 0.0f, 440.0f, 270.0, 150.0, 600.0},
        {0.0f, 1.0f, 0.0f, 440.0f, 1460.0, 1000.0, 1800.0},
        {0.0f, 0.5f, 1.0f, 261.62f, 1460.0, 1000.0, 1800.0},
        {0.125f, 0.5f, 0.0f, 440.0f, 730.0 * std::sqrt (530.0 / 730.0), 400.0, 900.0},
    };
    const int n = 96000;
    const auto in = noise (n, 0.1f, 3);
    for (const auto& c : cases)
    {
        Slot slot (fxVowel, params ({c.vowel, c.shift, 1.0f, c.track, 1.0f}), c.noteHz);
        const auto out = slot.run (in);
        // Averaging a few windows steadies the noise spectrum.
        double best = 0.0, bestAmplitude = -1.0;
        for (double f = c.lo; f <= c.hi; f += 5.0)
        {
            double a = 0.0;
            for (int w = 0; w < 8; ++w)
                a += toneAmplitude (out, f, (size_t)(w * 12000), 12000);
            if (a > bestAmplitude)
            {
                bestAmplitude = a;
                best = f;
            }
        }
        EXPECT_NEAR (best, c.f1, c.f1 * 0.05) << c.f1;
    }
}

TEST (NoteFx, StringSoundsAtThePitchOfItsDelay)
{
    // Tune: quarters of the range rest on the ratios 0.5, 1, 2, 3, 4; the pitch never goes
    // below 40 Hz.
    const struct
    {
        float tune, noteHz;
        double hz;
    } cases[] = {{0.25f, 220.0f, 220.0},
                 {0.0f, 220.0f, 110.0},
                 {0.5f, 220.0f, 440.0},
                 {0.75f, 220.0f, 660.0},
                 {1.0f, 220.0f, 880.0},
                 {0.27f, 220.0f, 220.0},
                 {0.375f, 220.0f, 220.0 * std::sqrt (2.0)},
                 {0.0f, 60.0f, 40.0}};
    for (const auto& c : cases)
    {
        // Decay 1, damp 1, no excitation after the 20 ms burst of noise.
        Slot slot (fxString, params ({c.tune, 1.0f, 1.0f, 1.0f, 0.0f}), c.noteHz);
        auto in = noise (24000, 0.5f, 11);
        const auto out = slot.run (in);
        const double period = rate48k / c.hz;
        const double measured =
            autocorrelationPeriod (out, 2400, 9600, (int)(period * 0.8), (int)(period * 1.2));
        // The delay takes off the loop filter's delay and half a sample more, so the loop
        // period is sr / F - 0.5.
        const double expected = rate48k / (rate48k / c.hz - 0.5);
        EXPECT_NEAR (rate48k / measured, expected, expected * 0.003) << c.hz;
        EXPECT_GT (noteFxRinging (slot.state), noteFxRingingThreshold);
    }
}

TEST (NoteFx, StringFeedsFullInputOnlyForTheFirstTwentyMilliseconds)
{
    const auto in = noise (9600, 0.5f, 5);
    auto burstOnly = in;
    std::fill (burstOnly.begin() + 960, burstOnly.end(), 0.0f); // 20 ms at 48 kHz

    const auto render = [] (float excite, const std::vector<float>& x)
    {
        Slot slot (fxString, params ({0.25f, 0.5f, 1.0f, 0.5f, excite}), 220.0f);
        return slot.run (x);
    };
    // Without excitation the string never hears the input after the burst.
    EXPECT_EQ (render (0.0f, in), render (0.0f, burstOnly));

    // With it, it does.
    const auto excited = render (1.0f, in);
    const auto quiet = render (1.0f, burstOnly);
    EXPECT_EQ (std::vector<float> (excited.begin(), excited.begin() + 960),
               std::vector<float> (quiet.begin(), quiet.begin() + 960));
    EXPECT_NE (excited, quiet);
}

TEST (NoteFx, SubAddsSquaresOneAndTwoOctavesDown)
{
    const struct
    {
        float oct1, oct2;
        double present, absent;
    } cases[] = {{1.0f, 0.0f, 220.0, 110.0}, {0.0f, 1.0f, 110.0, 220.0}};
    const int n = 48000;
    const auto in = sine (440.0, n, 0.5f);
    for (const auto& c : cases)
    {
        // Shape 0 (bare squares), no level tracking (level 0.5), full mix.
        Slot slot (fxSub, params ({c.oct1, c.oct2, 1.0f, 0.0f, 0.0f}), 440.0f);
        auto out = slot.run (in);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] -= in[i]; // the dry signal stays whole
        // A square of 0.5 has its fundamental at 4/pi x 0.5.
        EXPECT_NEAR (toneAmplitude (out, c.present, n / 2, n / 2), 2.0 / pi, 0.03) << c.present;
        EXPECT_LT (toneAmplitude (out, c.absent, n / 2, n / 2), 0.02) << c.present;
    }

    // Full level tracking follows the input, so the squares fall silent with it.
    Slot tracking (fxSub, params ({1.0f, 1.0f, 1.0f, 0.5f, 1.0f}), 440.0f);
    const auto sounding = tracking.run (in);
    EXPECT_GT (toneAmplitude (sounding, 220.0, n / 2, n / 2), 0.1);
    const auto after = tracking.run (std::vector<float> (48000, 0.0f));
    for (size_t i = after.size() - 100; i < after.size(); ++i)
        EXPECT_LT (std::abs (after[i]), 1.0e-3f) << i;
}

TEST (NoteFx, PunchShapesTheAttackAndTheSustain)
{
    // A 1 kHz tone after silence, speed 0.5. Attack raises the onset (and, as the fast
    // follower keeps riding above the slow one on a steady tone, the body too); sustain works
    // on the body only. Ranges around a step-by-step model of the followers.
    const struct
    {
        const char* name;
        float attack, sustain;
        double onsetLo, onsetHi, bodyLo, bodyHi;
    } cases[] = {
        {"neutral", 0.5f, 0.5f, 0.999, 1.001, 0.999, 1.001},
        {"more attack", 1.0f, 0.5f, 3.4, 3.99, 1.55, 1.95},
        {"less attack", 0.0f, 0.5f, 0.25, 0.29, 0.25, 0.29},
        {"more sustain", 0.5f, 1.0f, 0.95, 1.15, 1.4, 1.7},
        {"less sustain", 0.5f, 0.0f, 0.9, 1.1, 0.41, 0.51},
    };
    std::vector<float> in (4800, 0.0f);
    const auto tone = sine (1000.0, 24000, 0.5f);
    in.insert (in.end(), tone.begin(), tone.end());

    const auto peakRatio = [&in] (const std::vector<float>& out, size_t from, size_t to)
    {
        float a = 0.0f, b = 0.0f;
        for (size_t i = from; i < to; ++i)
        {
            a = std::max (a, std::abs (out[i]));
            b = std::max (b, std::abs (in[i]));
        }
        return a / b;
    };
    for (const auto& c : cases)
    {
        Slot slot (fxPunch, params ({c.attack, c.sustain, 1.0f, 0.5f}));
        const auto out = slot.run (in);
        const double onset = peakRatio (out, 4800 + 240, 4800 + 960);    // 5..20 ms in
        const double body = peakRatio (out, 4800 + 19200, 4800 + 24000); // 400..500 ms in
        EXPECT_GE (onset, c.onsetLo) << c.name;
        EXPECT_LE (onset, c.onsetHi) << c.name;
        EXPECT_GE (body, c.bodyLo) << c.name;
        EXPECT_LE (body, c.bodyHi) << c.name;
    }
}

TEST (NoteFx, PunchAppliesTheLeftGainToTheRight)
{
    std::vector<float> left (2400, 0.0f);
    const auto tone = sine (500.0, 7200, 0.8f);
    left.insert (left.end(), tone.begin(), tone.end());
    const std::vector<float> right (left.size(), 0.1f);

    Slot slot (fxPunch, params ({1.0f, 0.0f, 1.0f, 0.3f}));
    std::vector<float> l, r;
    slot.run (left, right, l, r);
    float lowest = 10.0f, highest = 0.0f;
    for (size_t i = 0; i < l.size(); ++i)
    {
        const float gain = r[i] / right[i];
        lowest = std::min (lowest, gain);
        highest = std::max (highest, gain);
        if (std::abs (left[i]) > 1.0e-3f)
        {
            ASSERT_NEAR (l[i] / left[i], gain, 1.0e-5f) << i;
        }
    }
    EXPECT_GT (highest - lowest, 0.5f); // the right followed the left's envelope
}

TEST (NoteFx, DriftDelaysByFiveMillisecondsAndWandersUpToThirtyCents)
{
    // Depth 0: a fixed delay of 0.005 sr.
    Slot still (fxDrift, params ({0.0f, 0.5f, 1.0f, 0.0f, 0.0f}));
    std::vector<float> impulse (1000, 0.0f);
    impulse[10] = 1.0f;
    const auto delayed = still.run (impulse);
    for (size_t i = 0; i < delayed.size(); ++i)
        EXPECT_NEAR (delayed[i], i == 250 ? 1.0f : 0.0f, 1.0e-5f) << i;

    // Depth 1, fastest rate: the pitch wanders but stays within about 30 cents.
    Slot wander (fxDrift, params ({1.0f, 1.0f, 1.0f, 0.0f, 0.0f}));
    wander.state.rng = 0x9E3779B9u;
    const int n = 4 * 48000;
    const auto out = wander.run (sine (1000.0, n, 0.5f));
    double lowest = 1.0e9, highest = 0.0;
    for (size_t start = 4800; start + 480 <= (size_t)n; start += 480)
    {
        const double f = zeroCrossingFrequency (out, start, start + 480);
        lowest = std::min (lowest, f);
        highest = std::max (highest, f);
    }
    const double centsUp = 1200.0 * std::log2 (highest / 1000.0);
    const double centsDown = 1200.0 * std::log2 (1000.0 / lowest);
    EXPECT_LT (std::max (centsUp, centsDown), 32.0);
    EXPECT_GT (std::max (centsUp, centsDown), 5.0);

    // Width 0 moves both channels together; width 1 lets them drift apart.
    for (float width : {0.0f, 1.0f})
    {
        Slot slot (fxDrift, params ({1.0f, 1.0f, 1.0f, 0.5f, width}));
        const auto x = sine (700.0, 48000, 0.5f);
        std::vector<float> l, r;
        slot.run (x, x, l, r);
        EXPECT_EQ (l == r, width == 0.0f) << width;
    }
}

TEST (NoteFx, RingingMeasureTakesTheLargestTail)
{
    const struct
    {
        const char* name;
        void (*set) (NoteFxState&);
        float expected;
    } cases[] = {
        {"silent", [] (NoteFxState&) {}, 0.0f},
        {"resonator low", [] (NoteFxState& s) { s.bandLow[1][2] = -0.3f; }, 0.3f},
        {"resonator band", [] (NoteFxState& s) { s.bandBand[0][0] = 2.0e-5f; }, 2.0e-5f},
        {"string peak", [] (NoteFxState& s) { s.stringPeak = 0.7f; }, 0.7f},
        {"feedback",
         [] (NoteFxState& s)
         {
             s.fb[1] = -0.4f;
             s.fb[0] = 0.1f;
         },
         0.4f},
        {"others do not count",
         [] (NoteFxState& s)
         {
             s.smooth[0] = 1.0f;
             s.loop[1] = 1.0f;
             s.subLow[0] = 1.0f;
         },
         0.0f},
    };
    for (const auto& c : cases)
    {
        NoteFxState st;
        c.set (st);
        EXPECT_FLOAT_EQ (noteFxRinging (st), c.expected) << c.name;
    }

    // A resonator rings after its input stops and then dies away.
    Slot slot (fxReson, params ({0.5f, 0.0f, 0.5f, 0.5f, 1.0f}));
    slot.run (noise (4800, 0.5f));
    EXPECT_GT (noteFxRinging (slot.state), noteFxRingingThreshold);
    slot.run (std::vector<float> (96000, 0.0f));
    EXPECT_LT (noteFxRinging (slot.state), noteFxRingingThreshold);
}

TEST (NoteFx, OutputStaysBoundedAtExtremeSettings)
{
    // Full-scale noise then silence, every parameter at its ends, very low and very high notes,
    // two sample rates. Nothing may run away or turn into NaN.
    const auto finite = [] (const NoteFxState& s)
    {
        for (int c = 0; c < 2; ++c)
            for (float v :
                 {s.bandLow[c][0], s.bandLow[c][1], s.bandLow[c][2], s.bandBand[c][0], s.bandBand[c][1],
                  s.bandBand[c][2], s.subLow[c], s.subBand[c], s.loop[c], s.smooth[c], s.fb[c]})
                if (!std::isfinite (v))
                    return false;
        return std::isfinite (s.punchGain) && std::isfinite (s.oscCos) && std::isfinite (s.oscSin);
    };

    for (double rate : {44100.0, 192000.0})
    {
        const int n = (int)(rate / 8.0);
        auto in = noise (n, 1.0f, 17);
        in.resize ((size_t)(2 * n), 0.0f);
        for (int type : perNoteTypes)
            for (float noteHz : {20.0f, 12500.0f})
                for (int set = 0; set < 4; ++set)
                {
                    auto p = uniformParams (set % 2 == 0 ? 0.0f : 1.0f);
                    if (set >= 2)
                        for (int k = 0; k < maxFxTypeParams; k += 2)
                            p.p[k] = 1.0f - p.p[k];
                    p.p[mixIndex (type)] = 1.0f;
                    Slot slot (type, p, noteHz, rate);
                    std::vector<float> l, r;
                    slot.run (in, in, l, r);
                    float peak = 0.0f;
                    for (size_t i = 0; i < l.size(); ++i)
                    {
                        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]))
                            << "type " << type << " note " << noteHz << " set " << set << " rate " << rate;
                        peak = std::max ({peak, std::abs (l[i]), std::abs (r[i])});
                    }
                    EXPECT_LE (peak, 8.0f) << "type " << type << " note " << noteHz << " set " << set;
                    EXPECT_TRUE (finite (slot.state))
                        << "type " << type << " note " << noteHz << " set " << set;
                }
    }
}
} // namespace
} // namespace vantorel
