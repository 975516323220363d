/*
 * Computes objective numbers from rendered audio: spectral balance, mono compatibility, stereo
 * width, closeness to a ceiling, level drift, and how far two takes differ. The spectral measures
 * share one path: powerFrames turns audio into power spectra, which are either summed over time or
 * passed through melOfFrame to become 40 band levels in dB. The mono, width, ceiling and drift
 * measures work on the samples directly. Apart from the mel weights, built once and then only
 * read, nothing is kept between calls.
 */
#include "BankMeasures.h"
#include "BankAudition.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vantorel::bankaudition
{
namespace
{
// The transform length is 2^12 = 4096 samples, which leaves 2049 usable bins from DC up to half
// the sample rate.
constexpr int order = 12;
constexpr int size = 1 << order;
constexpr int bins = size / 2 + 1;
constexpr int bands = 40;
// Frames for comparing two takes over time: short enough (21 ms) to follow a vibrato or a
// tremolo, each zero-padded to the long frame so that the mel bands stay the same.
constexpr int shortFrame = 1024;

// Power spectra (both channels summed) of successive hann-windowed frames of `frame` samples,
// no overlap.
std::vector<std::vector<float>> powerFrames (const juce::AudioBuffer<float>& audio, int frame = size)
{
    juce::dsp::FFT fft (order);
    // The window is not normalised, so absolute power depends on the frame length. Compare only
    // spectra made with the same length.
    juce::dsp::WindowingFunction<float> hann ((size_t)frame, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<std::vector<float>> frames;
    // JUCE's frequency-only transform works in place and needs room for twice the transform size.
    std::vector<float> buffer (2 * size);
    // Only whole frames are used: 10000 samples give two frames of 4096 and the last 1808 are
    // dropped. Audio shorter than one frame gives an empty list, which callers have to handle.
    for (int start = 0; start + frame <= audio.getNumSamples(); start += frame)
    {
        std::vector<float> power (bins, 0.0f);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            // Clears what the previous transform left behind and supplies the zero padding when
            // frame is shorter than size. A frame longer than size would not fit the transform.
            std::fill (buffer.begin(), buffer.end(), 0.0f);
            std::copy_n (audio.getReadPointer (ch, start), frame, buffer.begin());
            hann.multiplyWithWindowingTable (buffer.data(), (size_t)frame);
            fft.performFrequencyOnlyForwardTransform (buffer.data());
            for (int k = 0; k < bins; ++k)
                power[(size_t)k] += buffer[(size_t)k] * buffer[(size_t)k];
        }
        frames.push_back (std::move (power));
    }
    return frames;
}

float hzOfBin (int k) { return (float)(k * sampleRate / size); }

// Triangular mel bands from 30 Hz to 16 kHz over the bins.
const std::vector<std::vector<float>>& melWeights()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const auto weights = [] {
        const auto mel = [] (float hz) { return 2595.0f * std::log10 (1.0f + hz / 700.0f); };
        const auto hz = [] (float m) { return 700.0f * (std::pow (10.0f, m / 2595.0f) - 1.0f); };
        std::vector<std::vector<float>> w (bands, std::vector<float> (bins, 0.0f));
        const float lo = mel (30.0f), hi = mel (16000.0f);
        for (int b = 0; b < bands; ++b)
        {
            // The edges are evenly spaced in mel, and each band's centre is the left edge of the
            // next, so neighbouring triangles overlap. Band 0 rises from 30 Hz to a peak near 88
            // Hz and falls to zero near 150 Hz.
            const float left = hz (lo + (hi - lo) * b / (bands + 1));
            const float centre = hz (lo + (hi - lo) * (b + 1) / (bands + 1));
            const float right = hz (lo + (hi - lo) * (b + 2) / (bands + 1));
            for (int k = 0; k < bins; ++k)
            {
                const float f = hzOfBin (k);
                if (f > left && f < right)
                    w[(size_t)b][(size_t)k] = f < centre ? (f - left) / (centre - left) : (right - f) / (right - centre);
            }
        }
        return w;
    }();
    return weights;
}

std::vector<float> melOfFrame (const std::vector<float>& power)
{
    const auto& w = melWeights();
    std::vector<float> out (bands);
    for (int b = 0; b < bands; ++b)
    {
        double e = 0.0;
        for (int k = 0; k < bins; ++k)
            e += w[(size_t)b][(size_t)k] * power[(size_t)k];
        // The small offset keeps the logarithm finite: an empty band reads -120 dB.
        out[(size_t)b] = (float)(10.0 * std::log10 (e + 1.0e-12));
    }
    return out;
}

// A two-pole Butterworth low-pass, twice: 24 dB per octave.
void lowPass (std::vector<float>& x, double hz)
{
    // hz has to lie below half the sample rate for the filter to be valid.
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    const double q = 1.0 / std::sqrt (2.0), alpha = std::sin (w) / (2.0 * q), cosw = std::cos (w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - cosw) / 2.0 / a0, b1 = (1.0 - cosw) / a0, b2 = b0;
    const double a1 = -2.0 * cosw / a0, a2 = (1.0 - alpha) / a0;
    for (int pass = 0; pass < 2; ++pass)
    {
        // The history restarts from silence for each pass, since the second pass filters the
        // finished output of the first.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : x)
        {
            const double in = s;
            const double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older values must be shifted before the newer ones overwrite them.
            x2 = x1, x1 = in, y2 = y1, y1 = y;
            s = (float)y;
        }
    }
}

// Puts a mono signal on two equal channels, so that its loudness is measured over the same number
// of channels as a stereo original.
juce::AudioBuffer<float> twoOf (const std::vector<float>& x)
{
    juce::AudioBuffer<float> out (2, (int)x.size());
    for (int ch = 0; ch < 2; ++ch)
        std::copy (x.begin(), x.end(), out.getWritePointer (ch));
    return out;
}
} // namespace

SpectrumShares spectrumShares (const juce::AudioBuffer<float>& audio)
{
    std::vector<double> power (bins, 0.0);
    // Power is summed, not averaged per frame, so loud passages weigh more than quiet ones.
    for (const auto& frame : powerFrames (audio))
        for (int k = 0; k < bins; ++k)
            power[(size_t)k] += frame[(size_t)k];

    SpectrumShares s;
    double total = 0, weighted = 0, low = 0, k1 = 0, k5 = 0, k10 = 0;
    // DC and everything below 20 Hz stay out of the total as well as the shares. The upper shares
    // are nested: with power 8 at 500 Hz and 2 at 6 kHz, above1k and above5k are both 0.2,
    // above10k is 0 and the centroid is 1600 Hz.
    for (int k = 1; k < bins; ++k)
    {
        const float f = hzOfBin (k);
        if (f < 20.0f)
            continue;
        const double p = power[(size_t)k];
        total += p, weighted += p * f;
        low += f < 200.0f ? p : 0.0;
        k1 += f >= 1000.0f ? p : 0.0;
        k5 += f >= 5000.0f ? p : 0.0;
        k10 += f >= 10000.0f ? p : 0.0;
    }
    // Silence, or audio too short for one frame, returns the struct as it was default-constructed.
    if (total <= 0.0)
        return s;
    s.centroidHz = (float)(weighted / total);
    s.below200 = (float)(low / total);
    s.above1k = (float)(k1 / total);
    s.above5k = (float)(k5 / total);
    s.above10k = (float)(k10 / total);

    double loudest = -1.0;
    // Third-octave bands whose edges meet a sixth of an octave either side of the centre. Energy
    // is summed without dividing by bandwidth, so the wider upper bands gather more from a flat
    // spectrum. On a tie the lower band stays.
    for (float centre = 25.0f; centre < 20000.0f; centre *= std::pow (2.0f, 1.0f / 3.0f))
    {
        const float lo = centre * std::pow (2.0f, -1.0f / 6.0f), hi = centre * std::pow (2.0f, 1.0f / 6.0f);
        double e = 0.0;
        for (int k = 1; k < bins; ++k)
            if (hzOfBin (k) >= lo && hzOfBin (k) < hi)
                e += power[(size_t)k];
        if (e > loudest)
            loudest = e, s.loudestBandHz = centre;
    }
    return s;
}

float monoLoss (const juce::AudioBuffer<float>& audio)
{
    std::vector<float> mid ((size_t)audio.getNumSamples());
    // Halving the sum keeps identical channels at their own level, so they give a loss of 0. Two
    // channels are required.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        mid[(size_t)i] = 0.5f * (audio.getSample (0, i) + audio.getSample (1, i));
    return loudness (audio) - loudness (twoOf (mid));
}

float lowCorrelation (const juce::AudioBuffer<float>& audio)
{
    const int n = audio.getNumSamples();
    std::vector<float> l (audio.getReadPointer (0), audio.getReadPointer (0) + n);
    std::vector<float> r (audio.getReadPointer (1), audio.getReadPointer (1) + n);
    // Both sides go through the same filter, so its phase shift is equal in both and does not
    // disturb their correlation.
    lowPass (l, 150.0);
    lowPass (r, 150.0);
    double lr = 0, ll = 0, rr = 0;
    for (int i = 0; i < n; ++i)
        lr += (double)l[(size_t)i] * r[(size_t)i], ll += (double)l[(size_t)i] * l[(size_t)i],
            rr += (double)r[(size_t)i] * r[(size_t)i];
    // Below -80 dBFS RMS the band carries nothing a mono sum could lose.
    if (std::sqrt ((ll + rr) / (2.0 * std::max (1, n))) < 1.0e-4)
        return 1.0f;
    // Runs from -1 for opposite polarity to 1 for matching channels. With one side silent, lr is 0
    // and the lower bound on the divisor makes the result 0 instead of a division by zero.
    return (float)(lr / std::sqrt (std::max (ll * rr, 1.0e-30)));
}

float sideToMid (const juce::AudioBuffer<float>& audio)
{
    double m = 0, s = 0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double a = audio.getSample (0, i), b = audio.getSample (1, i);
        // The usual factor of one half is left out of both sums because it cancels in the ratio.
        // Left 1 and right 0.5 give 2.25 and 0.25, about -9.5 dB.
        m += (a + b) * (a + b), s += (a - b) * (a - b);
    }
    // Tested before the ratio, so silence reads -100 just as a purely mono signal does.
    if (s <= 1.0e-20)
        return -100.0f;
    return (float)(10.0 * std::log10 (s / std::max (m, 1.0e-20)));
}

static float channelFrameDistance (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto fa = powerFrames (a, shortFrame), fb = powerFrames (b, shortFrame);
    // Frames are paired by index, so the takes must start together; the tail of the longer one is
    // ignored.
    const size_t n = std::min (fa.size(), fb.size());
    std::vector<std::vector<float>> ma, mb;
    // Starts below the -120 dB that melOfFrame can return, so real levels replace it. One top is
    // shared by both takes, which leaves a difference in level visible in the result.
    float top = -200.0f;
    for (size_t f = 0; f < n; ++f)
    {
        ma.push_back (melOfFrame (fa[f]));
        mb.push_back (melOfFrame (fb[f]));
        for (int k = 0; k < bands; ++k)
            top = std::max ({top, ma.back()[(size_t)k], mb.back()[(size_t)k]});
    }
    double sum = 0.0;
    int cells = 0;
    for (size_t f = 0; f < n; ++f)
        for (int k = 0; k < bands; ++k)
        {
            const float x = ma[f][(size_t)k], y = mb[f][(size_t)k];
            // Cells where both takes lie more than 40 dB under the top are skipped, so they do not
            // dilute the average. If only one does, it is raised to that floor: with the top at 0,
            // levels of -10 and -70 differ by 30 dB, not 60.
            if (std::max (x, y) < top - 40.0f)
                continue;
            const float d = std::max (x, top - 40.0f) - std::max (y, top - 40.0f);
            sum += d * d, ++cells;
        }
    return cells > 0 ? (float)std::sqrt (sum / cells) : 0.0f;
}

float frameDistance (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Each side on its own, so that a pan moving between them counts as a change.
    double sum = 0.0;
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
    {
        // Wraps a single channel without copying. The cast is needed because this constructor
        // takes writable pointers; the samples are only read, and a and b must outlive the views.
        const juce::AudioBuffer<float> x (const_cast<float* const*> (a.getArrayOfReadPointers()) + ch, 1, a.getNumSamples());
        const juce::AudioBuffer<float> y (const_cast<float* const*> (b.getArrayOfReadPointers()) + ch, 1, b.getNumSamples());
        const float d = channelFrameDistance (x, y);
        sum += d * d;
    }
    // Root mean square over the shared channels: distances of 3 and 4 give about 3.5.
    return (float)std::sqrt (sum / std::max (1, std::min (a.getNumChannels(), b.getNumChannels())));
}

float colourDistance (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const auto longTerm = [] (const juce::AudioBuffer<float>& audio) {
        // Frames are summed without dividing by their number. A longer take therefore only raises
        // its bands by a common amount, which the mean below takes out again.
        std::vector<float> power (bins, 0.0f);
        for (const auto& frame : powerFrames (audio))
            for (int k = 0; k < bins; ++k)
                power[(size_t)k] += frame[(size_t)k];
        return melOfFrame (power);
    };
    auto x = longTerm (a), y = longTerm (b);
    // Each spectrum floored 40 dB below its own loudest band, so that a change of level alone
    // floors the same bands of both.
    const float topX = *std::max_element (x.begin(), x.end()), topY = *std::max_element (y.begin(), y.end());
    for (auto& v : x)
        v = std::max (v, topX - 40.0f);
    for (auto& v : y)
        v = std::max (v, topY - 40.0f);
    // Level taken out as the mean difference over the bands that carry the sound.
    double mean = 0.0;
    int used = 0;
    for (int k = 0; k < bands; ++k)
        if (x[(size_t)k] > topX - 40.0f || y[(size_t)k] > topY - 40.0f)
            mean += x[(size_t)k] - y[(size_t)k], ++used;
    if (used == 0)
        return 0.0f;
    mean /= used;
    double sum = 0.0;
    // The condition must match the one used for the mean, because used divides both sums.
    // Differences of 6 and 10 dB have a mean of 8, leaving -2 and 2, so the distance is 2 dB.
    for (int k = 0; k < bands; ++k)
        if (x[(size_t)k] > topX - 40.0f || y[(size_t)k] > topY - 40.0f)
        {
            const double d = x[(size_t)k] - y[(size_t)k] - mean;
            sum += d * d;
        }
    return (float)std::sqrt (sum / used);
}

float shareNearCeiling (const juce::AudioBuffer<float>& audio, float ceiling, float withinDb)
{
    // ceiling is a linear peak value and withinDb a positive distance below it: 1.0 and 6 dB give
    // a threshold of about 0.5.
    const float threshold = ceiling * juce::Decibels::decibelsToGain (-withinDb);
    int64_t near = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            near += std::abs (x[i]) >= threshold ? 1 : 0;
    }
    // Each channel's samples count separately, and an empty buffer gives 0.
    return (float)near / (float)std::max (1, audio.getNumSamples() * audio.getNumChannels());
}

float heldDrift (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
{
    const int window = (int)(0.4 * sampleRate);
    const auto levelAt = [&] (int start) {
        double sum = 0.0;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const float* x = audio.getReadPointer (ch, start);
            for (int i = 0; i < window; ++i)
                sum += (double)x[i] * x[i];
        }
        // The sum is not divided by the number of channels; that constant offset cancels when two
        // levels are subtracted.
        return 10.0 * std::log10 (sum / window + 1.0e-20);
    };
    const int from = (int)(fromSeconds * sampleRate);
    // The last start at which a whole window still fits. From 1 s to 3 s, windows may start
    // between 1.0 s and 2.6 s; a span of 0.4 s or less returns 0.
    const int to = std::min ((int)(toSeconds * sampleRate), audio.getNumSamples()) - window;
    if (to <= from)
        return 0.0f;
    const double reference = levelAt (from);
    double drift = 0.0;
    // Windows overlap by three quarters, moving on 0.1 s at a time.
    for (int start = from; start <= to; start += window / 4)
    {
        const double d = levelAt (start) - reference;
        // Compared by size but stored with its sign: deviations of +1.5 and then -2 dB return -2.
        if (std::abs (d) > std::abs (drift))
            drift = d;
    }
    return (float)drift;
}
} // namespace vantorel::bankaudition
