/*
 * Runs two channels through a frame-based spectral process while taking audio one sample at a
 * time. process stores each sample in an input ring and a dry ring and reads finished output;
 * every 256 samples, once 1024 are held, it calls processFrame, which transforms the newest 1024
 * samples, reshapes them per bin and overlap-adds the result into the output ring. Both channels
 * share one set of ring indices, so they stay in lockstep. prepare must come first, since without
 * its tables and state process leaves the audio alone.
 */
#include "engine/effects/SpectralEffect.h"

#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr int N = SpectralEffect::frameSize;
constexpr int bins = SpectralEffect::numBins;
constexpr int inputMask = N - 1;
constexpr int ringMask = SpectralEffect::ringSize - 1;
constexpr double pi = 3.141592653589793;
constexpr float twoPiF = 6.2831853f;
constexpr float halfPiF = 1.5707963f;
} // namespace

// Tables of the 1024-point transform: the window, the forward twiddles and the bit reversal.
struct SpectralEffect::Tables
{
    std::array<float, N> window;
    std::array<float, N / 2> cosine, sine;
    std::array<int, N> reversed;

    Tables()
    {
        for (int i = 0; i < N; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / N));

        for (int k = 0; k < N / 2; ++k)
        {
            cosine[(size_t) k] = (float) std::cos (2.0 * pi * k / N);
            sine[(size_t) k] = (float) -std::sin (2.0 * pi * k / N);
        }

        for (int i = 0; i < N; ++i)
        {
            int r = 0;
            for (int b = 0, v = i; b < 10; ++b, v >>= 1)
                r = (r << 1) | (v & 1);
            reversed[(size_t) i] = r;
        }
    }
};

namespace
{
using Tables = SpectralEffect::Tables;

const Tables& sharedTables()
{
    static const Tables t;
    return t;
}

// In-place radix-2 transform of N complex values, e^(-i...) forward; the inverse is unscaled.
// Written here rather than taken from juce::dsp::FFT, whose fallback engine takes a lock per call.
void transform (float* re, float* im, const Tables& t, bool inverse) noexcept
{
    for (int i = 0; i < N; ++i)
    {
        const int j = t.reversed[(size_t) i];
        if (j > i)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    // The table holds negated sines for the forward direction; flipping them gives the conjugate
    // twiddles of the inverse.
    const float sign = inverse ? -1.0f : 1.0f;
    for (int size = 2; size <= N; size <<= 1)
    {
        const int half = size >> 1;
        // Shorter blocks pick twiddles from the full table by stride: size 8 gives step 128, and k
        // = 1 reads the angle 2 pi * 128 / 1024 = pi / 4.
        const int step = N / size;
        for (int start = 0; start < N; start += size)
        {
            for (int k = 0; k < half; ++k)
            {
                const float wr = t.cosine[(size_t) (k * step)];
                const float wi = sign * t.sine[(size_t) (k * step)];
                const int a = start + k, b = a + half;
                const float br = re[b] * wr - im[b] * wi;
                const float bi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - br;
                im[b] = im[a] - bi;
                re[a] += br;
                im[a] += bi;
            }
        }
    }
}

// x - round(x / 2 pi) * 2 pi, rounding half away from zero; the phases here stay far inside
// the int range, so a truncating conversion avoids a library call per bin.
inline float wrapPhase (float x) noexcept
{
    // For x = 4, turns is 0.637, whole becomes 1 and the result is -2.283.
    const float turns = x * (1.0f / twoPiF);
    const int whole = (int) (turns + (turns >= 0.0f ? 0.5f : -0.5f));
    return x - (float) whole * twoPiF;
}
} // namespace

const float* spectralWindow() noexcept
{
    return sharedTables().window.data();
}

struct SpectralEffect::FrameSettings
{
    float blur, gate, tilt, blend, smoothing;
    int shift;
};

struct SpectralEffect::State
{
    struct Channel
    {
        std::array<float, N> inputRing, overlapAdd;
        // previousPhase and gateGain are indexed by analysis bin, the other three by output bin,
        // after the shift.
        std::array<float, bins> previousPhase, outputPhase, smoothedAdvance, gateGain, smoothedMagnitude;
        std::array<float, bins> magnitude, phase, advance, blurScratch;
        std::array<float, bins> outRe, outIm;
        std::array<float, ringSize> outputRing, dryRing;
        bool started;        // a frame has run since the last clear
        bool advanceStarted; // two frames have run, so the phase advances are real
    };

    Channel channel[2];
    std::array<float, N> workRe, workIm;
    std::array<float, bins> tiltGain; // for tiltDb, recomputed when the tilt moves
    float tiltDb;
    int inputWrite, inputFill, hopCounter;
    int outputRead, outputWrite, outputCount;
    int dryWrite, dryRead;
};

SpectralEffect::SpectralEffect() = default;
SpectralEffect::~SpectralEffect() = default;

// The sample rate is ignored: frame, hop and shift are counted in samples and bins. Lowering the
// flag forces a full reset, which a fresh State needs for its gains of 1.
void SpectralEffect::prepare (double)
{
    tables = &sharedTables();
    if (state == nullptr)
        state = std::make_unique<State>();
    cleared = false;
    reset();
}

void SpectralEffect::reset() noexcept
{
    // process calls this for each block while the effect is off; the flag lets only the first call
    // do the fills.
    if (state == nullptr || cleared)
        return;

    for (auto& ch : state->channel)
    {
        ch.inputRing.fill (0.0f);
        ch.overlapAdd.fill (0.0f);
        ch.previousPhase.fill (0.0f);
        ch.outputPhase.fill (0.0f);
        ch.smoothedAdvance.fill (0.0f);
        ch.gateGain.fill (1.0f);
        ch.smoothedMagnitude.fill (0.0f);
        ch.outputRing.fill (0.0f);
        ch.dryRing.fill (0.0f);
        ch.started = false;
        ch.advanceStarted = false;
    }

    state->inputWrite = state->inputFill = state->hopCounter = 0;
    state->outputRead = state->outputWrite = state->outputCount = 0;
    state->dryWrite = state->dryRead = 0;
    state->tiltGain.fill (1.0f);
    state->tiltDb = 0.0f;
    cleared = true;
}

// Works in place on the first two channels. While off it leaves the buffer untouched and drops all
// history, so switching on starts with an empty frame.
void SpectralEffect::process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept
{
    if (! params.isOn())
    {
        reset();
        return;
    }

    numSamples = std::min (numSamples, buffer.getNumSamples());
    const int numChannels = buffer.getNumChannels();
    if (state == nullptr || tables == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    float v[numParams];
    params.readModulated (fxSpectral, v, numParams);

    FrameSettings settings;
    settings.shift = std::clamp ((int) std::lround (v[0] * 128.0f), 0, 128);
    // v[1] drives both smears. At 0 they are already 0.85 and 0.7225; blend reaches its limit of 1
    // at about v[1] = 0.43, while smoothing goes on to 0.9725.
    settings.blend = std::clamp (0.85f + 0.35f * v[1], 0.0f, 1.0f);
    settings.smoothing = std::clamp (0.7225f + 0.25f * v[1], 0.0f, 1.0f);
    const float mix = v[2];
    settings.blur = v[3];
    settings.gate = std::clamp (v[4] * 0.5f, 0.0f, 0.5f);
    settings.tilt = v[5] * 48.0f - 24.0f;

    cleared = false;
    State& s = *state;

    if (settings.tilt != s.tiltDb)
    {
        s.tiltDb = settings.tilt;
        // Linear in bin number around bin 256: a tilt of 12 dB gives bin 0 -12 dB (0.25), bin 256
        // 0 dB and bin 512 +12 dB (3.98).
        for (int k = 0; k < bins; ++k)
            s.tiltGain[(size_t) k] = std::pow (10.0f, (((float) k / 512.0f) * 2.0f - 1.0f) * settings.tilt / 20.0f);
    }
    float* left = buffer.getWritePointer (0);
    float* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;
    auto& chL = s.channel[0];
    auto& chR = s.channel[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        chL.dryRing[(size_t) s.dryWrite] = inL;
        chR.dryRing[(size_t) s.dryWrite] = inR;
        s.dryWrite = (s.dryWrite + 1) & ringMask;

        float dryL = 0.0f, dryR = 0.0f, wetL = 0.0f, wetR = 0.0f;
        // Wet and dry start reading together, which lines them up. The first frame runs on sample
        // 1023, so reading starts on sample 1024 with input sample 0: a delay of 1024.
        if (s.outputCount > 0)
        {
            dryL = chL.dryRing[(size_t) s.dryRead];
            dryR = chR.dryRing[(size_t) s.dryRead];
            wetL = chL.outputRing[(size_t) s.outputRead];
            wetR = chR.outputRing[(size_t) s.outputRead];
            s.dryRead = (s.dryRead + 1) & ringMask;
            s.outputRead = (s.outputRead + 1) & ringMask;
            --s.outputCount;
        }

        chL.inputRing[(size_t) s.inputWrite] = inL;
        chR.inputRing[(size_t) s.inputWrite] = inR;
        s.inputWrite = (s.inputWrite + 1) & inputMask;

        s.inputFill = std::min (s.inputFill + 1, N);
        ++s.hopCounter;
        // hopCounter has reached 1024 by the first frame, then restarts; from there a frame runs
        // every 256 samples, just as the previous 256 outputs are used up.
        if (s.inputFill >= N && s.hopCounter >= hopSize)
        {
            s.hopCounter = 0;
            processFrame (settings);
        }

        left[i] = mix * wetL + (1.0f - mix) * dryL;
        if (right != nullptr)
            right[i] = mix * wetR + (1.0f - mix) * dryR;
    }
}

void SpectralEffect::processFrame (const FrameSettings& settings) noexcept
{
    const Tables& t = *tables;
    const float* window = t.window.data();
    State& s = *state;
    float* re = s.workRe.data();
    float* im = s.workIm.data();

    // Both channels in one complex transform: left in the real part, right in the imaginary.
    for (int i = 0; i < N; ++i)
    {
        // inputWrite is the slot to be overwritten next, hence the oldest sample.
        const int index = (s.inputWrite + i) & inputMask;
        re[i] = s.channel[0].inputRing[(size_t) index] * window[i];
        im[i] = s.channel[1].inputRing[(size_t) index] * window[i];
    }

    transform (re, im, t, false);

    for (int k = 0; k < bins; ++k)
    {
        // n is the mirror bin; the mask maps bin 0 to itself. A real signal has a
        // conjugate-symmetric spectrum, so the symmetric part of the sum is left and the
        // antisymmetric part, divided by i, is right.
        const int n = (N - k) & inputMask;
        const float lr = 0.5f * (re[k] + re[n]), li = 0.5f * (im[k] - im[n]);
        const float rr = 0.5f * (im[k] + im[n]), ri = 0.5f * (re[n] - re[k]);
        s.channel[0].magnitude[(size_t) k] = std::sqrt (lr * lr + li * li);
        s.channel[0].phase[(size_t) k] = std::atan2 (li, lr);
        s.channel[1].magnitude[(size_t) k] = std::sqrt (rr * rr + ri * ri);
        s.channel[1].phase[(size_t) k] = std::atan2 (ri, rr);
    }

    const float beta = settings.blend;
    const float rho = settings.smoothing;
    const int shift = settings.shift;

    for (auto& ch : s.channel)
    {
        float* mag = ch.magnitude.data();
        const float peak = *std::max_element (ch.magnitude.begin(), ch.magnitude.end());

        if (settings.blur > 0.0f)
        {
            // blur = 0.5 gives 5 passes with a = 0.25: a bin keeps 0.75 of itself and takes 0.125
            // from each neighbour. The scratch array keeps a pass from reading values it has just
            // written.
            const int passes = (int) std::lround (settings.blur * 7.0f) + 1;
            const float a = settings.blur * 0.5f;
            float* e = ch.blurScratch.data();
            for (int pass = 0; pass < passes; ++pass)
            {
                for (int k = 0; k < bins; ++k)
                    e[k] = (1.0f - a) * mag[k]
                           + a * (mag[std::max (k - 1, 0)] + mag[std::min (k + 1, bins - 1)]) * 0.5f;
                std::copy (e, e + bins, mag);
            }
        }

        const float threshold = peak * settings.gate;
        // A silent frame has threshold 0; treating it as ungated avoids a division by zero.
        const bool gating = threshold > 1.0e-9f && settings.gate > 0.0f;
        for (int k = 0; k < bins; ++k)
        {
            // Linear from half the threshold up: with peak 100 and gate 0.2 the threshold is 20,
            // so 10 gives 0, 15 gives 0.5 and 20 gives 1.
            const float target = gating
                                     ? std::clamp ((mag[k] - threshold * 0.5f) / (threshold * 0.5f), 0.0f, 1.0f)
                                     : 1.0f;
            float& gain = ch.gateGain[(size_t) k];
            // Opens at once, but closes by 40% of the remaining distance per frame: 1, 0.6, 0.36
            // towards 0.
            gain = target > gain ? target : 0.6f * gain + 0.4f * target;
            mag[k] *= gain;
        }

        if (std::abs (settings.tilt) > 0.01f)
            for (int k = 0; k < bins; ++k)
                mag[k] *= s.tiltGain[(size_t) k];

        for (int k = 0; k < bins; ++k)
        {
            const float phi = ch.phase[(size_t) k];
            // A hop is a quarter of the frame, so the centre frequency of bin k turns k * pi / 2
            // per hop. A tone half a bin above bin 10 turns 10.5 * pi / 2; d is then pi / 4 and
            // advance recovers the full turn, which raw phases show only modulo 2 pi.
            const float expected = (float) k * halfPiF;
            const float d = wrapPhase (phi - ch.previousPhase[(size_t) k] - expected);
            ch.advance[(size_t) k] = d + expected;
            ch.previousPhase[(size_t) k] = phi;
        }

        for (int m = 0; m < bins; ++m)
        {
            // With shift = 3, output bin 10 takes analysis bin 7, bins 0 to 2 take the value 0,
            // and content pushed past bin 512 is lost.
            const int a = m < shift ? 0 : m - shift;
            const float value = m < shift ? 0.0f : mag[a];
            // Each bin moved up adds a quarter turn per hop, which keeps the phase in step with
            // the new frequency.
            const float lph = (float) (m - a) * halfPiF + ch.advance[(size_t) a];

            float& smoothedMag = ch.smoothedMagnitude[(size_t) m];
            float& smoothedAdv = ch.smoothedAdvance[(size_t) m];
            smoothedMag = ch.started ? (1.0f - rho) * value + rho * smoothedMag : value;

            // The first frame after a clear has no previous phase, so its "advance" is the bare
            // analysis phase. Smoothing from it would leave every bin with a lasting phase error
            // (a steady tone would come out detuned between bins and quieter); the smoothing
            // therefore starts from the second frame's advance.
            if (ch.advanceStarted)
                smoothedAdv += wrapPhase (lph - smoothedAdv) * (1.0f - rho);
            else
                smoothedAdv = lph;

            const float outMag = beta * smoothedMag + (1.0f - beta) * value;
            // The phase accumulates from frame to frame; wrapping it each time keeps it small and
            // so precise in a float.
            const float u = wrapPhase (lph * (1.0f - beta) + ch.outputPhase[(size_t) m] + smoothedAdv * beta);
            ch.outputPhase[(size_t) m] = u;

            ch.outRe[(size_t) m] = outMag * std::cos (u);
            // Bins 0 and 512 of a real signal have no imaginary part; the packing below relies on
            // it.
            ch.outIm[(size_t) m] = (m == 0 || m == bins - 1) ? 0.0f : outMag * std::sin (u);
        }

        // The order matters: copying the old started first leaves advanceStarted false through the
        // second frame, which then seeds the smoothing with its real advance.
        ch.advanceStarted = ch.started;
        ch.started = true;
    }

    // Pack both output spectra back into one transform; each is conjugate-symmetric, so the
    // real part of the result is the left frame and the imaginary part the right.
    const auto& yl = s.channel[0];
    const auto& yr = s.channel[1];
    for (int m = 0; m < bins; ++m)
    {
        const float a = yl.outRe[(size_t) m], b = yl.outIm[(size_t) m];
        const float c = yr.outRe[(size_t) m], d = yr.outIm[(size_t) m];
        // This is left + i * right: (a + ib) + i (c + id) = (a - d) + i (b + c). The mirror bin
        // uses the conjugates.
        re[m] = a - d;
        im[m] = b + c;
        // Bins 0 and 512 are their own mirrors, and N - 0 would index past the end.
        if (m > 0 && m < bins - 1)
        {
            re[N - m] = a + d;
            im[N - m] = c - b;
        }
    }

    transform (re, im, t, true);

    // 1 / N undoes the unscaled round trip. The window is applied twice and four frames overlap,
    // so its squares sum to 1.5, for example 0 + 0.25 + 1 + 0.25; hence 2 / 3.
    constexpr float scale = (1.0f / (float) N) * (2.0f / 3.0f);
    const int room = std::min (hopSize, ringSize - s.outputCount);
    for (int c = 0; c < 2; ++c)
    {
        auto& ch = s.channel[c];
        const float* y = c == 0 ? re : im;
        for (int n = 0; n < N; ++n)
            ch.overlapAdd[(size_t) n] += y[n] * window[n] * scale;

        // The first 256 sums are final, as the next frame starts 256 samples later.
        for (int n = 0; n < room; ++n)
            ch.outputRing[(size_t) ((s.outputWrite + n) & ringMask)] = ch.overlapAdd[(size_t) n];

        std::copy (ch.overlapAdd.begin() + hopSize, ch.overlapAdd.end(), ch.overlapAdd.begin());
        std::fill (ch.overlapAdd.end() - hopSize, ch.overlapAdd.end(), 0.0f);
    }

    s.outputWrite = (s.outputWrite + hopSize) & ringMask;
    s.outputCount = std::min (s.outputCount + hopSize, ringSize);
}
} // namespace vantorel
