/*
 * Turns the DELAY parameters into per-block settings, then runs a two-sided ring-buffer echo from
 * them. prepareDelaySettings has to fill the settings before a kernel reads them. The kernel
 * exists twice, once per sample and once per block with its state in locals, and the two must stay
 * the same in arithmetic and order. In both, a sample moves the wow and flutter phases, then for
 * each channel reads the ring, filters and colours the feedback, and writes it back with the
 * input; the write index moves after the last channel. Phases, filter memories and noise state
 * persist in RackSlotState between blocks.
 */
#include "engine/effects/RackDelay.h"

#include "engine/core/DspMath.h"
#include "engine/core/RackSine.h"

#include <cmath>

namespace vantorel
{
// Rows ascend in length, so raising the time control never shortens a synced delay. A triplet is
// two thirds of the plain note and a dotted note one and a half times it: 1/8 is 0.5, 1/8T is 1/3
// and 1/8. is 0.75 quarter notes.
const DelaySyncDivision delaySyncDivisions[numDelaySyncDivisions] = {
    { 0.125, "1/32" },      { 1.0 / 6.0, "1/16T" }, { 0.25, "1/16" },       { 1.0 / 3.0, "1/8T" },
    { 0.375, "1/16." },     { 0.5, "1/8" },         { 2.0 / 3.0, "1/4T" },  { 0.75, "1/8." },
    { 1.0, "1/4" },         { 4.0 / 3.0, "1/2T" },  { 1.5, "1/4." },        { 2.0, "1/2" },
    { 8.0 / 3.0, "1/1T" },  { 3.0, "1/2." },        { 4.0, "1/1" },         { 8.0, "2/1" },
};

namespace
{
// These values are passed as parameter indices to FxSlotParams, so their order is part of the
// contract: inserting or moving an entry makes the later ones read a different parameter.
enum DelayParam
{
    pTime = 0, pFeedback, pMix, pSync, pPingPong, pPre, pWidth, pMode, pHiCut, pBits, pDiffuse, pWow, pSat, pDamp,
    pClock, pNoise, pOffsetR, pFeedbackR, pCross, pLoCut
};
} // namespace

void prepareDelaySettings (RackSlotSettings& s, const FxSlotParams& params, double sampleRate, int lineLength,
                           float rackFeedback, double tempo) noexcept
{
    const auto m = [&] (int index) { return params.modulated (fxDelay, index); };
    const double sr = juce::jmax (sampleRate, 1.0);
    // With at least 3 here, the upper limit L - 2 used below never drops under the lower limit of
    // 1.
    const int L = juce::jmax (lineLength, 3);

    double seconds;
    if (params.value (fxDelay, pSync) > 0.5f)
    {
        const float x = m (pTime);
        // The control's range is cut into 16 equal steps. 0.5 gives row 8, a quarter note, which
        // lasts 0.5 s at 120 beats per minute; 1.0 would give 16 and is held at 15. A negative or
        // NaN value fails the comparison and takes row 0.
        const int row = x >= 0.0f ? juce::jmin (15, (int) (juce::jmin (x, 1.0f) * 16.0f)) : 0;
        seconds = delaySyncDivisions[row].quarterNotes * 60.0 / juce::jmax (tempo, 1.0);
    }
    else
    {
        // An exponential range from 1 ms at 0 to 10 s at 1, with 100 ms in the middle.
        seconds = 0.001 * std::pow (10000.0, (double) m (pTime));
    }

    const long long rounded = std::llround (sampleRate * seconds);
    // The limit is applied while the value is still 64 bits wide, so a long time cannot overflow
    // the narrowing cast. The result is at least 1 and at most L - 1.
    s.delaySamples = rounded >= 1 ? (std::int32_t) juce::jmin (rounded, (long long) (L - 1)) : 1;

    const float pre = 0.25f * m (pPre) * (float) sampleRate;
    const float w = m (pWidth);
    // The offset is neutral at 0.5: the ratio runs from 1/3 at 0 through 1 to 3 at 1.
    const float ratio = std::pow (3.0f, juce::jlimit (-1.0f, 1.0f, 2.0f * m (pOffsetR) - 1.0f));
    // Width pulls the sides apart by up to a quarter each way. With 24000 samples, no pre-delay, a
    // neutral offset and w = 1, left becomes 18000 and right 30000, if the ring is long enough.
    s.delayLeft = juce::jlimit (1.0f, (float) (L - 2), pre + (float) s.delaySamples * (1.0f - w / 4.0f));
    s.delayRight = juce::jlimit (1.0f, (float) (L - 2), pre + ratio * (float) s.delaySamples * (1.0f + w / 4.0f));

    float left = juce::jlimit (0.0f, 0.98f, (0.75f + 0.23f * rackFeedback) * m (pFeedback));
    // The right side is relative to the left: 0.5 makes them equal, and 1 doubles the right up to
    // the 0.98 limit.
    float right = juce::jlimit (0.0f, 0.98f, left * juce::jmin (2.0f * m (pFeedbackR), 2.0f));
    float cross = m (pCross);

    // Keep every loop below 0.95 in total.
    if (left + cross > 0.95f)
        left *= 0.95f / (left + cross);
    if (right + cross > 0.95f)
        right *= 0.95f / (right + cross);
    if (juce::jmax (left, right) + cross > 0.95f)
        cross *= 0.95f / (juce::jmax (left, right) + cross);
    // Scaling the cross term alone still leaves a loop above 0.95 whenever it was needed; scale
    // all three so each side's loop gain really stays at 0.95.
    if (const float total = juce::jmax (left, right) + cross; total > 0.95f)
    {
        // Traced from left = right = 0.9 and cross = 0.5: the sides drop to about 0.611, cross to
        // about 0.428, and the total is still 1.038. k is then about 0.915, giving 0.559 and
        // 0.391, which add up to 0.95.
        const float k = 0.95f / total;
        left *= k;
        right *= k;
        cross *= k;
    }
    s.feedbackLeft = left;
    s.feedbackRight = right;
    s.cross = cross;

    const float loCut = m (pLoCut);
    // A coefficient of 0 tells the kernels to skip the low cut altogether. Above the threshold the
    // corner runs from about 20 Hz to 2 kHz, with 200 Hz at 0.5.
    s.loCutCoefficient = loCut <= 0.001f ? 0.0f
                                         : (float) (1.0 - std::exp (-twoPi * 20.0 * std::pow (100.0, (double) loCut) / sr));

    s.pingPong = params.value (fxDelay, pPingPong) > 0.5f;
    s.mode = juce::jmin (2, (int) (juce::jmin (m (pMode), 1.0f) * 3.0f));

    // Each branch writes just the fields of its own mode; the other modes' fields keep what they
    // held on entry.
    if (s.mode == 0)
    {
        // The corner runs from 400 Hz at 0 to 18 kHz at 1, turned into a one-pole coefficient.
        s.hiCutCoefficient = juce::jlimit (0.004f, 1.0f,
                                           (float) (1.0 - std::exp (-twoPi * 400.0 * std::pow (45.0, (double) m (pHiCut)) / sr)));
        const int bits = bitDepths[juce::jlimit (0, 10, (int) (0.5f + 10.0f * m (pBits)))];
        s.bits = bits;
        // The step covers a range of -1 to 1: 8 bits give 2 / 128 = 0.015625. From 16 bits up it
        // is 0, which the kernels take as no rounding.
        s.quantStep = bits < 16 ? 2.0f / std::pow (2.0f, (float) (bits - 1)) : 0.0f;
        s.diffuse = m (pDiffuse);
    }
    else if (s.mode == 1)
    {
        s.wowRateHz = 0.7f;
        s.flutterRateHz = 6.3f;
        // Depths are in samples, scaled from seconds so the wobble is the same at every sample
        // rate: at 48 kHz a full setting swings the delay by about 211 samples for wow and 17 for
        // flutter.
        s.wowDepth = 0.0044f * m (pWow) * (float) sampleRate;
        s.flutterDepth = 0.00036f * m (pWow) * (float) sampleRate;
        s.damp = juce::jlimit (0.0f, 0.95f, 0.68f * m (pDamp));
        s.saturation = 1.0f + 3.0f * m (pSat);
    }
    else
    {
        const float k = m (pClock);
        s.wowRateHz = 1.1f;
        s.flutterRateHz = 11.0f;
        // A low clock value makes everything rougher: going from k = 1 to k = 0 raises the depth
        // factor from 0.3 to 1.3, the damping from 0.3 to 0.92 and the noise factor from 0.4 to
        // 1.4.
        s.wowDepth = 0.0012f * (float) sampleRate * (1.3f - k);
        s.flutterDepth = 0.0007f * (float) sampleRate * (1.3f - k);
        s.damp = juce::jlimit (0.0f, 0.95f, 0.62f * (1.0f - k) + 0.3f);
        s.saturation = 1.6f + 2.4f * m (pSat);
        s.noise = (1.4f - k) * 0.001f * m (pNoise);
    }
}

void advanceDelay (RackSlotState& state, const RackSlotSettings& s, double sampleRate) noexcept
{
    const float sr = (float) juce::jmax (sampleRate, 1.0);
    // For callers that step sample by sample. processDelayBlock moves the phases itself, so
    // calling both for the same sample would run wow and flutter at double speed.
    state.wowPhase = wrapPhase (state.wowPhase + s.wowRateHz / sr);
    state.flutterPhase = wrapPhase (state.flutterPhase + s.flutterRateHz / sr);
}

namespace
{
// The feedback path's character: "Tape" and "BBD" (true) or "Digital".
template <bool Analog>
VANTOREL_ALWAYS_INLINE float delaySample (RackSlotState& state, const RackSlotSettings& s, FxDelayLine& line,
                                          int channel, bool stereo, float x, float mix) noexcept
{
    const int L = line.length;
    if (L < 3 || line.buffer.getNumChannels() < 2)
        return x;

    const int side = juce::jmin (channel, 1);
    // Ping-pong reads the opposite ring but still writes to its own, so each repeat changes sides.
    // The delay time and feedback gain remain those of the side being computed.
    const int readSide = s.pingPong && stereo ? 1 - side : side;
    const int write = line.writeIndex;

    float m = 0.0f;
    if (s.wowDepth != 0.0f)
        m += s.wowDepth * rackSin2Pi (state.wowPhase);
    if (s.flutterDepth != 0.0f)
        m += s.flutterDepth * rackSin2Pi (state.flutterPhase);
    // The sides wobble in opposite directions: while the left delay grows by m, the right one
    // shrinks by m.
    const float sign = side == 0 ? 1.0f : -1.0f;

    const float top = (float) (L - 2);
    const float ownDelay = side == 0 ? s.delayLeft : s.delayRight;
    const float d = juce::jlimit (1.0f, top, ownDelay + sign * m);
    const float delayed = readRing (line.buffer.getReadPointer (readSide), L, write, d);

    float fbIn = delayed * (side == 0 ? s.feedbackLeft : s.feedbackRight);
    if (s.cross > 0.0f && stereo)
    {
        const float otherDelay = side == 0 ? s.delayRight : s.delayLeft;
        // The opposite sign gives the other side's own modulated time, so the cross-feed follows
        // the same wobble as that side's main read.
        const float dOther = juce::jlimit (1.0f, top, otherDelay - sign * m);
        fbIn += s.cross * readRing (line.buffer.getReadPointer (1 - side), L, write, dOther);
    }

    if (s.loCutCoefficient > 0.0f)
    {
        float& a = state.delayLowCutA[side];
        float& b = state.delayLowCutB[side];
        // a follows the lows and b follows the lows of what a leaves over; subtracting both gives
        // a steeper high-pass than one pole. b needs the a just updated, so the order matters.
        a += (fbIn - a) * s.loCutCoefficient;
        b += (fbIn - a - b) * s.loCutCoefficient;
        fbIn = fbIn - a - b;
    }

    float y;
    if constexpr (Analog)
    {
        float& t = state.delayDamp[side];
        t += (1.0f - s.damp) * (fbIn - t);
        const float saturation = juce::jmax (s.saturation, 1.0e-6f);
        // Dividing by the drive keeps quiet signals at their level and lowers the ceiling instead:
        // a saturation of 4 limits y to within 0.25 either way.
        y = std::tanh (t * saturation) / saturation;
        if (s.noise > 0.0f)
        {
            // A linear congruential generator that relies on unsigned wrap-around. Its top 23 bits
            // become a value from -0.5 to 0.5; both sides draw from one sequence, so the channel
            // order affects the result.
            state.noiseState = state.noiseState * 1664525u + 1013904223u;
            y += ((float) (state.noiseState >> 9) / 8388607.0f - 0.5f) * s.noise;
        }
    }
    else
    {
        float& h1 = state.delayHiCut1[side];
        float& h2 = state.delayHiCut2[side];
        h1 += (fbIn - h1) * s.hiCutCoefficient;
        h2 += (h1 - h2) * s.hiCutCoefficient;
        y = h2;
        if (s.quantStep > 0.0f)
            y = std::round (y / s.quantStep) * s.quantStep;
        if (s.diffuse > 0.0f)
        {
            float& ap = state.delayDiffuse[side];
            // A one-sample allpass: it smears phase while leaving the level of each frequency
            // alone. ap must be updated from the new v.
            const float v = ap - y * s.diffuse;
            ap = v * s.diffuse + y;
            y = v;
        }
    }

    // The input is recorded whatever the mix is. The output takes the raw ring read, so filtering
    // and saturation are first heard on the second repeat, and the dry signal stays at full level.
    line.buffer.getWritePointer (side)[write] = y + x;
    return x + mix * delayed;
}

template <bool Analog>
void delayBlockBySample (RackSlotState& state, const RackSlotSettings& s, FxDelayLine& line, float* const* lane,
                         int channels, bool stereo, int numSamples, MixRamp mix, float wowStep, float flutterStep) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        state.wowPhase = wrapPhase (state.wowPhase + wowStep);
        state.flutterPhase = wrapPhase (state.flutterPhase + flutterStep);
        const float w = mix.at (i);
        for (int c = 0; c < channels; ++c)
            lane[c][i] = delaySample<Analog> (state, s, line, c, stereo, lane[c][i], w);
        if (line.length > 0 && ++line.writeIndex >= line.length)
            line.writeIndex = 0;
    }
}

// delaySample's arithmetic in the same order, with the settings, the filter memories and the
// ring pointers held in locals over the block, and wow and flutter summed once per sample for
// both sides.
template <bool Analog>
void delayBlock (RackSlotState& state, const RackSlotSettings& s, FxDelayLine& line, float* const* lane, int channels,
                 bool stereo, int numSamples, MixRamp mix, double sampleRate) noexcept
{
    // advanceDelay's steps, worked out once: the state the loop writes might alias the settings.
    const float sr = (float) juce::jmax (sampleRate, 1.0);
    const float wowStep = s.wowRateHz / sr, flutterStep = s.flutterRateHz / sr;
    const int L = line.length;
    if (L < 3 || line.buffer.getNumChannels() < 2 || channels < 1 || numSamples < 1)
    {
        // With an unusable ring the samples pass through unchanged, yet the phases, and the write
        // index if the line has a length, still move as in a normal block.
        delayBlockBySample<Analog> (state, s, line, lane, channels, stereo, numSamples, mix, wowStep, flutterStep);
        return;
    }

    float* const ring[2] = { line.buffer.getWritePointer (0), line.buffer.getWritePointer (1) };
    const bool swapSides = s.pingPong && stereo;
    const bool crossed = s.cross > 0.0f && stereo;
    const float top = (float) (L - 2);
    const float wowDepth = s.wowDepth, flutterDepth = s.flutterDepth;
    const float ownDelay[2] = { s.delayLeft, s.delayRight };
    const float feedback[2] = { s.feedbackLeft, s.feedbackRight };
    const float cross = s.cross, loCut = s.loCutCoefficient;
    const float dampKeep = 1.0f - s.damp, saturation = juce::jmax (s.saturation, 1.0e-6f), noise = s.noise;
    const float hiCut = s.hiCutCoefficient, quantStep = s.quantStep, diffuse = s.diffuse;

    float wowPhase = state.wowPhase, flutterPhase = state.flutterPhase;
    std::uint32_t noiseState = state.noiseState;
    float lowA[2] = { state.delayLowCutA[0], state.delayLowCutA[1] };
    float lowB[2] = { state.delayLowCutB[0], state.delayLowCutB[1] };
    float damp[2] = { state.delayDamp[0], state.delayDamp[1] };
    float hi1[2] = { state.delayHiCut1[0], state.delayHiCut1[1] };
    float hi2[2] = { state.delayHiCut2[0], state.delayHiCut2[1] };
    float allpass[2] = { state.delayDiffuse[0], state.delayDiffuse[1] };
    int write = line.writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        wowPhase = wrapPhase (wowPhase + wowStep);
        flutterPhase = wrapPhase (flutterPhase + flutterStep);
        const float w = mix.at (i);
        float m = 0.0f;
        if (wowDepth != 0.0f)
            m += wowDepth * rackSin2Pi (wowPhase);
        if (flutterDepth != 0.0f)
            m += flutterDepth * rackSin2Pi (flutterPhase);

        for (int c = 0; c < channels; ++c)
        {
            const int side = juce::jmin (c, 1);
            const int readSide = swapSides ? 1 - side : side;
            const float x = lane[c][i];
            const float sign = side == 0 ? 1.0f : -1.0f;
            const float d = juce::jlimit (1.0f, top, ownDelay[side] + sign * m);
            const float delayed = readRing (ring[readSide], L, write, d);

            float fbIn = delayed * feedback[side];
            if (crossed)
            {
                const float dOther = juce::jlimit (1.0f, top, ownDelay[1 - side] - sign * m);
                fbIn += cross * readRing (ring[1 - side], L, write, dOther);
            }

            if (loCut > 0.0f)
            {
                float& a = lowA[side];
                float& b = lowB[side];
                a += (fbIn - a) * loCut;
                b += (fbIn - a - b) * loCut;
                fbIn = fbIn - a - b;
            }

            float y;
            if constexpr (Analog)
            {
                float& t = damp[side];
                t += dampKeep * (fbIn - t);
                y = std::tanh (t * saturation) / saturation;
                if (noise > 0.0f)
                {
                    noiseState = noiseState * 1664525u + 1013904223u;
                    y += ((float) (noiseState >> 9) / 8388607.0f - 0.5f) * noise;
                }
            }
            else
            {
                float& h1 = hi1[side];
                float& h2 = hi2[side];
                h1 += (fbIn - h1) * hiCut;
                h2 += (h1 - h2) * hiCut;
                y = h2;
                if (quantStep > 0.0f)
                    y = std::round (y / quantStep) * quantStep;
                if (diffuse > 0.0f)
                {
                    float& ap = allpass[side];
                    const float v = ap - y * diffuse;
                    ap = v * diffuse + y;
                    y = v;
                }
            }

            ring[side][write] = y + x;
            lane[c][i] = x + w * delayed;
        }
        if (++write >= L)
            write = 0;
    }

    // The locals go back only here, so the loop above must not leave early. Both sides are stored
    // even for a mono lane, where side 1 simply gets back the values it was loaded with.
    state.wowPhase = wowPhase;
    state.flutterPhase = flutterPhase;
    state.noiseState = noiseState;
    for (int side = 0; side < 2; ++side)
    {
        state.delayLowCutA[side] = lowA[side];
        state.delayLowCutB[side] = lowB[side];
        state.delayDamp[side] = damp[side];
        state.delayHiCut1[side] = hi1[side];
        state.delayHiCut2[side] = hi2[side];
        state.delayDiffuse[side] = allpass[side];
    }
    line.writeIndex = write;
}

bool isAnalogMode (int mode) noexcept
{
    // Any mode other than 1 and 2 runs the digital path.
    return mode == 1 || mode == 2;
}
} // namespace

float processDelaySample (RackSlotState& state, const RackSlotSettings& s, FxDelayLine& line, int channel,
                          bool stereo, float x, float mix) noexcept
{
    return isAnalogMode (s.mode) ? delaySample<true> (state, s, line, channel, stereo, x, mix)
                                 : delaySample<false> (state, s, line, channel, stereo, x, mix);
}

void processDelayBlock (RackSlotState& state, const RackSlotSettings& s, FxDelayLine& line, float* const* lane,
                        int channels, bool stereo, int numSamples, MixRamp mix, double sampleRate) noexcept
{
    if (isAnalogMode (s.mode))
        delayBlock<true> (state, s, line, lane, channels, stereo, numSamples, mix, sampleRate);
    else
        delayBlock<false> (state, s, line, lane, channels, stereo, numSamples, mix, sampleRate);
}
} // namespace vantorel
