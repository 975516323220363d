#include "engine/voice/VantorelVoice.h"

#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/SimdLayer.h"

// The voice's output stage (width, balance, fades, the voice's outputs) and its peaks.

namespace vantorel
{
using namespace voicestages;

namespace
{
// Only the audio thread writes the peak sums: the voices add into them and the meters take them
// after the voices, so a plain load and store adds as a compare-and-swap loop would, without the
// locked instruction per source and voice.
inline void addToSum (std::atomic<float>& target, float value) noexcept
{
    target.store (target.load (std::memory_order_relaxed) + value, std::memory_order_relaxed);
}

#if VANTOREL_WIDE_BUILD
using simd::F8;

// Width and balance eight samples to a register, the four-sample loop's operations; returns
// where the scalar tail starts.
VANTOREL_WIDE int widthAndBalanceWide (const float* width, const float* balance, const float* a, const float* b,
                                       float* left, float* right, int length) noexcept
{
    const F8 half = F8::splat (0.5f), two = F8::splat (2.0f), one = F8::splat (1.0f);
    const F8 minusOne = F8::splat (-1.0f), zero = F8::zero();
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        const F8 w = F8::loadu (width + n);
        const F8 k = min (one, max (minusOne, (F8::loadu (balance + n) - half) * two));
        const F8 av = F8::loadu (a + n), bv = F8::loadu (b + n);
        const F8 mid = (av + bv) * half;
        const F8 side = (av - bv) * half * two * w;
        ((one - max (k, zero)) * (mid + side)).storeu (left + n);
        ((one + min (k, zero)) * (mid - side)).storeu (right + n);
    }
    return n;
}

// out += in x gain over two channels; returns where the scalar tail starts.
VANTOREL_WIDE int addGainedWide (float* out0, float* out1, const float* in0, const float* in1, const float* gain,
                                 int length) noexcept
{
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        const F8 g = F8::loadu (gain + n);
        (F8::loadu (out0 + n) + F8::loadu (in0 + n) * g).storeu (out0 + n);
        (F8::loadu (out1 + n) + F8::loadu (in1 + n) * g).storeu (out1 + n);
    }
    return n;
}
// The plain output: constant width and balance, no decorrelation, unit gain; adds each
// channel into the outputs and returns where the scalar tail starts.
VANTOREL_WIDE int plainOutputWide (const float* a, const float* b, float w, float gl, float gr, float* out0,
                                   float* out1, int length) noexcept
{
    const F8 half = F8::splat (0.5f), two = F8::splat (2.0f), wv = F8::splat (w);
    const F8 glv = F8::splat (gl), grv = F8::splat (gr);
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        const F8 av = F8::loadu (a + n), bv = F8::loadu (b + n);
        const F8 mid = (av + bv) * half;
        const F8 side = (av - bv) * half * two * wv;
        (F8::loadu (out0 + n) + glv * (mid + side)).storeu (out0 + n);
        (F8::loadu (out1 + n) + grv * (mid - side)).storeu (out1 + n);
    }
    return n;
}
#endif

#if VANTOREL_SSE2_BUILD
using simd::F4;
#endif

// The scalar form of plainOutputWide from sample from on; four samples to a register on SSE2.
void plainOutput (const float* a, const float* b, float w, float gl, float gr, float* out0, float* out1, int from,
                  int length) noexcept
{
    int n = from;
#if VANTOREL_SSE2_BUILD
    const F4 half = F4::splat (0.5f), two = F4::splat (2.0f), wv = F4::splat (w);
    const F4 glv = F4::splat (gl), grv = F4::splat (gr);
    for (; n + 4 <= length; n += 4)
    {
        const F4 av = F4::loadu (a + n), bv = F4::loadu (b + n);
        const F4 mid = (av + bv) * half;
        const F4 side = (av - bv) * half * two * wv;
        (F4::loadu (out0 + n) + glv * (mid + side)).storeu (out0 + n);
        (F4::loadu (out1 + n) + grv * (mid - side)).storeu (out1 + n);
    }
#endif
    for (; n < length; ++n)
    {
        const float mid = (a[n] + b[n]) * 0.5f;
        const float side = (a[n] - b[n]) * 0.5f * 2.0f * w;
        out0[n] += gl * (mid + side);
        out1[n] += gr * (mid - side);
    }
}
// Width and balance of the serial lane a, b into left, right.
void widthAndBalance (const float* width, const float* balance, const float* a, const float* b, float* left,
                      float* right, int length, bool wide) noexcept
{
#if !VANTOREL_WIDE_BUILD
    (void)wide;
#endif
    int scalarFrom = 0;
#if VANTOREL_WIDE_BUILD
    if (wide)
        scalarFrom = widthAndBalanceWide (width, balance, a, b, left, right, length);
#endif
#if VANTOREL_SSE2_BUILD
    // Four samples to a register with the scalar loop's operations; the clamp and the two
    // one-sided limits give the same values for every balance (a zero's sign drops out in 1 -/+ k).
    {
        const F4 half = F4::splat (0.5f), two = F4::splat (2.0f), one = F4::splat (1.0f);
        const F4 minusOne = F4::splat (-1.0f), zero = F4::zero();
        for (; scalarFrom + 4 <= length; scalarFrom += 4)
        {
            const int n = scalarFrom;
            const F4 w = F4::loadu (width + n);
            const F4 k = min (one, max (minusOne, (F4::loadu (balance + n) - half) * two));
            const F4 av = F4::loadu (a + n), bv = F4::loadu (b + n);
            const F4 mid = (av + bv) * half;
            const F4 side = (av - bv) * half * two * w;
            ((one - max (k, zero)) * (mid + side)).storeu (left + n);
            ((one + min (k, zero)) * (mid - side)).storeu (right + n);
        }
    }
#endif
    for (int n = scalarFrom; n < length; ++n)
    {
        const float w = width[n];
        const float k = std::clamp ((balance[n] - 0.5f) * 2.0f, -1.0f, 1.0f);
        const float mid = (a[n] + b[n]) * 0.5f;
        const float side = (a[n] - b[n]) * 0.5f * 2.0f * w;
        left[n] = (1.0f - std::max (k, 0.0f)) * (mid + side);
        right[n] = (1.0f + std::min (k, 0.0f)) * (mid - side);
    }
}
} // namespace

//==============================================================================
void VantorelVoice::outputStage (juce::AudioBuffer<float>& output, int start, int length,
                                 bool serialInSums) noexcept
{
    const auto values = readOutputValues();
    writeOutput (output, start, length, serialInSums, values);
}

VantorelVoice::OutputValues VantorelVoice::readOutputValues() noexcept
{
    auto& chunk = *area;
    float* width = chunk.scratch[0];
    float* balance = chunk.scratch[1];
    float* decorrelation = chunk.scratch[2];
    // Unmodulated, the three are what the block share read (as modulatedChunk reads them).
    if (noiseShare != nullptr && noiseShare->outputUnmodulated)
    {
        width[0] = noiseShare->outputValues[0];
        balance[0] = noiseShare->outputValues[1];
        decorrelation[0] = noiseShare->outputValues[2];
        return {};
    }
    // Values that held over an earlier stretch of this render call hold over this one.
    const auto generation = modulation.generation();
    OutputValues v;
    if (generation != 0 && outputHeldGeneration == generation)
    {
        width[0] = outputHeld[0];
        balance[0] = outputHeld[1];
        decorrelation[0] = outputHeld[2];
    }
    else
    {
        v.widthMoves = modulatedChunk (dest.stereoWidth, engine->voiceStereoWidth, 0.5f, readAfterAllTicks, width);
        v.balanceMoves =
            modulatedChunk (dest.stereoBalance, engine->voiceStereoBalance, 0.5f, readAfterAllTicks, balance);
        v.decorrelationMoves = modulatedChunk (dest.stereoDecorrelation, engine->voiceStereoDecorrelation, 0.0f,
                                               readAfterAllTicks, decorrelation);
        outputHeldGeneration = !v.widthMoves && !v.balanceMoves && !v.decorrelationMoves ? generation : 0;
        outputHeld[0] = width[0];
        outputHeld[1] = balance[0];
        outputHeld[2] = decorrelation[0];
    }
    return v;
}

// Steady width and balance without decorrelation or fade, nothing beside the serial lane: the
// channels go straight into the outputs. A zero decorrelation and a unit gain leave every sample
// as it was (up to the sign of a zero), so this is the general path's sound.
bool VantorelVoice::plainOutputFits (const OutputValues& v, int channels, int length, PlainOutput& plain) const noexcept
{
    const auto& chunk = *area;
    bool besideSerial = false;
    for (int k = 0; k < numVoiceLanes; ++k)
        besideSerial = besideSerial || chunk.laneTouched[k];
    if (v.widthMoves || v.balanceMoves || v.decorrelationMoves || chunk.scratch[2][0] != 0.0f || fadeSamples > 0
        || fadeGain != 1.0f || channels != 2 || besideSerial || length <= 0)
        return false;
    const float k = std::clamp ((chunk.scratch[1][0] - 0.5f) * 2.0f, -1.0f, 1.0f);
    plain.width = chunk.scratch[0][0];
    plain.gainLeft = 1.0f - std::max (k, 0.0f);
    plain.gainRight = 1.0f + std::min (k, 0.0f);
    return true;
}

void VantorelVoice::endPlainOutput (const PlainOutput& plain, float lastLeft, float lastRight, int start,
                                    int length) noexcept
{
    const float mid = (lastLeft + lastRight) * 0.5f;
    const float side = (lastLeft - lastRight) * 0.5f * 2.0f * plain.width;
    decorrelationHistory[0] = plain.gainLeft * (mid + side);
    decorrelationHistory[1] = plain.gainRight * (mid - side);
    sampleIndex = start + length - 1;
}

void VantorelVoice::endPlainOutputFromLanes (const PlainOutput& plain, const float (&last)[2], float gainLeft,
                                             float gainRight, int start, int length) noexcept
{
    filterPrevious[stretchFilter][0] = last[0];
    filterPrevious[stretchFilter][1] = last[1];
    endPlainOutput (plain, 0.0f + last[0] * gainLeft, 0.0f + last[1] * gainRight, start, length);
}

void VantorelVoice::writeOutput (juce::AudioBuffer<float>& output, int start, int length, bool serialInSums,
                                 const OutputValues& values) noexcept
{
    auto& chunk = *area;
    const float* serialLeft = serialInSums ? chunk.serialFromFilters[0] : chunk.laneLeft;
    const float* serialRight = serialInSums ? chunk.serialFromFilters[1] : chunk.laneRight;
    float* width = chunk.scratch[0];
    float* balance = chunk.scratch[1];
    float* decorrelation = chunk.scratch[2];
    const bool dw = values.widthMoves, db = values.balanceMoves, dd = values.decorrelationMoves;
    const int channels = output.getNumChannels();

    PlainOutput plain;
    if (plainOutputFits (values, channels, length, plain))
    {
        const float* a = serialLeft;
        const float* b = serialRight;
        float* out0 = output.getWritePointer (0, start);
        float* out1 = output.getWritePointer (1, start);
        int from = 0;
#if VANTOREL_WIDE_BUILD
        if (wideOn())
            from = plainOutputWide (a, b, plain.width, plain.gainLeft, plain.gainRight, out0, out1, length);
#endif
        plainOutput (a, b, plain.width, plain.gainLeft, plain.gainRight, out0, out1, from, length);
        endPlainOutput (plain, a[length - 1], b[length - 1], start, length);
        return;
    }

    // The general path writes its result over the serial lane.
    if (serialInSums && length > 0)
    {
        std::memcpy (chunk.laneLeft, serialLeft, sizeof (float) * (std::size_t)length);
        std::memcpy (chunk.laneRight, serialRight, sizeof (float) * (std::size_t)length);
    }

    // Constant values fill their stretch, so every loop below runs branch-free.
    if (!dw)
        std::fill (width + 1, width + length, width[0]);
    if (!db)
        std::fill (balance + 1, balance + length, balance[0]);

    // Width and balance, then the decorrelation against the previous sample's channels.
    float* left = chunk.scratch[3];
    float* right = chunk.offsets;
    const bool wide = wideOn();
    widthAndBalance (width, balance, chunk.laneLeft, chunk.laneRight, left, right, length, wide);

    // Each channel moves toward the other's previous sample (before blending).
    if (length > 0)
    {
        if (!dd)
            std::fill (decorrelation + 1, decorrelation + length, decorrelation[0]);
        float* outLeft = chunk.laneLeft;
        float* outRight = chunk.laneRight;
        outLeft[0] = (decorrelationHistory[1] - left[0]) * decorrelation[0] * 0.25f + left[0];
        outRight[0] = (decorrelationHistory[0] - right[0]) * decorrelation[0] * 0.25f + right[0];
        for (int n = 1; n < length; ++n)
        {
            outLeft[n] = (right[n - 1] - left[n]) * decorrelation[n] * 0.25f + left[n];
            outRight[n] = (left[n - 1] - right[n]) * decorrelation[n] * 0.25f + right[n];
        }
        decorrelationHistory[0] = left[length - 1];
        decorrelationHistory[1] = right[length - 1];
    }

    // Steal fade: each sample uses the gain from before its own step.
    float* gain = chunk.scratch[0];
    const bool fading = fadeSamples > 0;
    if (fading)
        for (int n = 0; n < length; ++n)
        {
            const float g = fadeGain;
            if (fadeSamples > 0)
            {
                --fadeSamples;
                fadeGain = fadeSamples > 0 ? g - fadeStep : 0.0f;
            }
            gain[n] = g;
        }
    else
        std::fill (gain, gain + length, fadeGain);

    addSideLanes (gain, start, length);

    if (channels >= 2)
    {
        float* out0 = output.getWritePointer (0, start);
        float* out1 = output.getWritePointer (1, start);
        int from = 0;
#if VANTOREL_WIDE_BUILD
        if (wide)
            from = addGainedWide (out0, out1, chunk.laneLeft, chunk.laneRight, gain, length);
#endif
        for (int n = from; n < length; ++n)
        {
            out0[n] += chunk.laneLeft[n] * gain[n];
            out1[n] += chunk.laneRight[n] * gain[n];
        }
        for (int c = 2; c < channels; ++c)
        {
            float* extra = output.getWritePointer (c, start);
            for (int i = 0; i < length; ++i)
                extra[i] += (chunk.laneLeft[i] + chunk.laneRight[i]) * 0.5f * gain[i];
        }
    }
    else if (channels == 1)
    {
        float* out0 = output.getWritePointer (0, start);
        for (int n = 0; n < length; ++n)
            out0[n] += (chunk.laneLeft[n] + chunk.laneRight[n]) * 0.5f * gain[n];
    }

    sampleIndex = start + length - 1; // the serial lane is written afresh by the next stretch
}

// The lanes beside the serial one take a fifth of their sums.
void VantorelVoice::addSideLanes (const float* gain, int start, int length) noexcept
{
    auto& chunk = *area;
    for (int k = 0; k < numVoiceLanes; ++k)
    {
        if (!chunk.laneTouched[k])
            continue;
        auto* buffer = engine->laneBuffers[laneBusAInput + k];
        if (buffer == nullptr || buffer->getNumChannels() == 0)
            continue;
        const int count = std::min (length, buffer->getNumSamples() - start);
        if (count <= 0)
            continue;
        const float* first = chunk.lanes[k][0];
        const float* second = chunk.lanes[k][1];
        float* out0 = buffer->getWritePointer (0, start);
        float* out1 = buffer->getNumChannels() > 1 ? buffer->getWritePointer (1, start) : nullptr;
        for (int n = 0; n < count; ++n)
        {
            const float g = gain[n] * 0.2f;
            out0[n] += first[n] * g;
            if (out1 != nullptr)
                out1[n] += second[n] * g;
        }
    }
}

void VantorelVoice::publishPeaks() noexcept
{
    auto* sums = engine->sourcePeakSums;
    for (int s = 0; s < numSignalSources; ++s)
    {
        if (sourcePeaks[s] > 0.0f && sums != nullptr)
            addToSum (sums[s], sourcePeaks[s]);
        sourcePeaks[s] = 0.0f;
    }
}
} // namespace vantorel
