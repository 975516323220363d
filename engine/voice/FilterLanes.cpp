#include "engine/voice/FilterLanes.h"
#include "engine/voice/FilterLanesKernel.h"

#include "engine/core/AlwaysInline.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/SimdLayer.h"
#if VANTOREL_WIDE_BUILD
#include "engine/voice/TransposeEight.h"
#endif

namespace vantorel
{
namespace
{
#if VANTOREL_WIDE_BUILD
using namespace filterlanes;

// Rows (lane order) times their scales to the buffer's columns over [0, length), the first
// registers x 8 lanes, whole eights first.
VANTOREL_WIDE void rowsToBuffer (const float* const* rows, const float* scales, float (*buffer)[FilterLanes::numLanes],
                                  int registers, int length) noexcept
{
    for (int o = 0; o < registers * 8; o += 8)
    {
        const F8 scale = F8::loadu (scales + o);
        int n = 0;
        for (; n + 8 <= length; n += 8)
        {
            F8 r[8];
            for (int l = 0; l < 8; ++l)
                r[l] = F8::loadu (rows[o + l] + n);
            transposeEight (r);
            for (int k = 0; k < 8; ++k)
                (r[k] * scale).store (buffer[n + k] + o);
        }
        for (; n < length; ++n)
            for (int l = o; l < o + 8; ++l)
                buffer[n][l] = rows[l][n] * scales[l];
    }
}

// Samples n .. n + 7 of the buffer's lanes o .. o + 7 as eight rows, lane o + l's in r[l].
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void laneRows (const float (*buffer)[FilterLanes::numLanes], int n, int o,
                                                    F8 (&r)[8]) noexcept
{
    for (int k = 0; k < 8; ++k)
        r[k] = F8::load (buffer[n + k] + o);
    transposeEight (r);
}

// The buffer's first registers x 8 lanes into rows over [0, length), and those with a second
// row (not null) into that one too.
VANTOREL_WIDE void bufferToRows (const float (*buffer)[FilterLanes::numLanes], float* const* rows,
                                  float* const* seconds, int registers, int length) noexcept
{
    for (int o = 0; o < registers * 8; o += 8)
    {
        int n = 0;
        for (; n + 8 <= length; n += 8)
        {
            F8 r[8];
            laneRows (buffer, n, o, r);
            for (int l = 0; l < 8; ++l)
            {
                r[l].storeu (rows[o + l] + n);
                if (seconds[o + l] != nullptr)
                    r[l].storeu (seconds[o + l] + n);
            }
        }
        for (; n < length; ++n)
            for (int l = o; l < o + 8; ++l)
            {
                rows[l][n] = buffer[n][l];
                if (seconds[l] != nullptr)
                    seconds[l][n] = buffer[n][l];
            }
    }
}

// sum += lane x gain over [0, length) for the lanes o .. o + 7 of the buffer, each into its
// first row (null: none) and its second (a one-lane member's right, or null): the product
// rounded, then the sum, as the rows' own adds take them. LaidOut: every second row is null or
// its first row plus maxLength (a work area's left and right), read from the first's pointer.
template <bool LaidOut>
VANTOREL_WIDE void bufferIntoSums (const float (*buffer)[FilterLanes::numLanes], float* const* firsts,
                                    float* const* seconds, const float* firstGains, const float* secondGains, int o,
                                    int length) noexcept
{
    constexpr int stride = FilterLanes::maxLength;
    F8 g0[8], g1[8];
    bool pair[8];
    for (int l = 0; l < 8; ++l)
    {
        g0[l] = F8::splat (firstGains[l]);
        g1[l] = F8::splat (secondGains[l]);
        pair[l] = seconds[l] != nullptr;
    }
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        F8 r[8];
        laneRows (buffer, n, o, r);
        for (int l = 0; l < 8; ++l)
        {
            float* const first = firsts[l];
            if (first == nullptr)
                continue;
            (F8::loadu (first + n) + r[l] * g0[l]).storeu (first + n);
            float* const second = LaidOut ? first + stride : seconds[l];
            if (pair[l])
                (F8::loadu (second + n) + r[l] * g1[l]).storeu (second + n);
        }
    }
    for (; n < length; ++n)
        for (int l = 0; l < 8; ++l)
        {
            const float x = buffer[n][o + l];
            if (firsts[l] != nullptr)
                firsts[l][n] += x * firstGains[l];
            if (seconds[l] != nullptr)
                seconds[l][n] += x * secondGains[l];
        }
}

// How the members sit in the lanes: member m in lane m (all mono), in lanes 2 m and 2 m + 1 (all
// stereo), or as the table says.
enum LaneLayout
{
    layoutMono = 0,
    layoutStereo = 1,
    layoutTable = 2
};

// The plain output stage of members first .. last from the buffer: eight samples transposed
// into the lanes' rows, then per member the serial lane (zeros plus the stretch times its
// gain), mid and side and the channels into the outputs, the members in their order. The
// operations of plainOutputWide and plainOutput, sample for sample.
template <int Layout>
VANTOREL_WIDE void plainOutputsFromLanes (const float (*buffer)[FilterLanes::numLanes],
                                           const FilterLanes::PlainOutputs& o, const int (*table)[2], int first,
                                           int last, int registers, float* out0, float* out1, int length) noexcept
{
    const auto laneOf = [table] (int m, int c)
    {
        if constexpr (Layout == layoutMono)
            return m;
        else if constexpr (Layout == layoutStereo)
            return 2 * m + c;
        else
            return table[m][c];
    };
    const F8 zero = F8::zero(), half = F8::splat (0.5f), two = F8::splat (2.0f);
    // The gains in locals, which the stores into the outputs cannot touch.
    F8 gains[FilterLanes::maxMembers][5];
    for (int m = first; m <= last; ++m)
    {
        gains[m][0] = F8::splat (o.serialGain[m][0]);
        gains[m][1] = F8::splat (o.serialGain[m][1]);
        gains[m][2] = F8::splat (o.width[m]);
        gains[m][3] = F8::splat (o.gain[m][0]);
        gains[m][4] = F8::splat (o.gain[m][1]);
    }
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        F8 r[FilterLanes::numLanes];
        for (int k = 0; k < 8; ++k)
            r[k] = F8::load (buffer[n + k]);
        transposeEight (r);
        if (registers > 1)
        {
            for (int k = 0; k < 8; ++k)
                r[8 + k] = F8::load (buffer[n + k] + 8);
            transposeEight (r + 8);
        }
        F8 left = F8::loadu (out0 + n), right = F8::loadu (out1 + n);
        for (int m = 0; m < FilterLanes::maxMembers; ++m)
        {
            if (m < first || m > last)
                continue;
            const F8 a = zero + r[laneOf (m, 0)] * gains[m][0];
            const F8 b = zero + r[laneOf (m, 1)] * gains[m][1];
            const F8 mid = (a + b) * half;
            const F8 side = (((a - b) * half) * two) * gains[m][2];
            left = left + gains[m][3] * (mid + side);
            right = right + gains[m][4] * (mid - side);
        }
        left.storeu (out0 + n);
        right.storeu (out1 + n);
    }
    for (; n < length; ++n)
        for (int m = first; m <= last; ++m)
        {
            const float a = 0.0f + buffer[n][laneOf (m, 0)] * o.serialGain[m][0];
            const float b = 0.0f + buffer[n][laneOf (m, 1)] * o.serialGain[m][1];
            const float mid = (a + b) * 0.5f;
            const float side = (a - b) * 0.5f * 2.0f * o.width[m];
            out0[n] += o.gain[m][0] * (mid + side);
            out1[n] += o.gain[m][1] * (mid - side);
        }
}

// plainOutputsFromLanes for mono members (member m in lane m) whose serial gains are the same
// bits on both channels and whose width is finite: the channels' serial values a and b are the
// same bits, so while a is finite a - b is +0, side is a zero and mid +- side is mid (mid is
// never -0: a = 0 + x is not), and each channel adds gain x mid. While |a| <= max / 2, a + a is
// exact and mid is a itself. Returns false, having changed the outputs, where some a is larger
// or not finite (the bits of |a| as integers show both); the caller then starts again.
VANTOREL_WIDE bool plainOutputsFromMonoLanes (const float (*buffer)[FilterLanes::numLanes],
                                               const FilterLanes::PlainOutputs& o, int first, int last, float* out0,
                                               float* out1, int length) noexcept
{
    const F8 zero = F8::zero();
    F8 gains[FilterLanes::registerLanes][3];
    for (int m = first; m <= last; ++m)
    {
        gains[m][0] = F8::splat (o.serialGain[m][0]);
        gains[m][1] = F8::splat (o.gain[m][0]);
        gains[m][2] = F8::splat (o.gain[m][1]);
    }
    // The largest |a| as integer bits (NaN above infinity above max / 2).
    const F8 magnitude = I8::splat (0x7fffffff).asFloats();
    I8 largest = I8::zero();
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        F8 r[8];
        laneRows (buffer, n, 0, r);
        F8 left = F8::loadu (out0 + n), right = F8::loadu (out1 + n);
        for (int m = 0; m < FilterLanes::registerLanes; ++m)
        {
            if (m < first || m > last)
                continue;
            const F8 a = zero + r[m] * gains[m][0];
            largest = max (largest, (a & magnitude).asInts());
            left = left + gains[m][1] * a;
            right = right + gains[m][2] * a;
        }
        left.storeu (out0 + n);
        right.storeu (out1 + n);
    }
    const float halfMax = std::numeric_limits<float>::max() * 0.5f;
    std::int32_t halfMaxBits;
    std::memcpy (&halfMaxBits, &halfMax, sizeof halfMaxBits);
    if (movemaskBytes (largest > I8::splat (halfMaxBits)) != 0)
        return false;
    for (; n < length; ++n)
        for (int m = first; m <= last; ++m)
        {
            const float a = 0.0f + buffer[n][m] * o.serialGain[m][0];
            if (!std::isfinite (a))
                return false;
            const float mid = (a + a) * 0.5f;
            out0[n] += o.gain[m][0] * mid;
            out1[n] += o.gain[m][1] * mid;
        }
    return true;
}

template <int Registers, int Stages, int Mix, bool Sweeps, bool Gated> constexpr std::array<LanesKernel, 3> responseRow()
{
    return {&runLanes<Registers, Stages, Mix, filterLowPass, Sweeps, Gated, false>,
            &runLanes<Registers, Stages, Mix, filterBandPass, Sweeps, Gated, false>,
            &runLanes<Registers, Stages, Mix, filterHighPass, Sweeps, Gated, false>};
}

template <int Registers, int Stages, bool Sweeps, bool Gated>
constexpr std::array<std::array<LanesKernel, 3>, 3> mixRows()
{
    return {responseRow<Registers, Stages, mixWithQ, Sweeps, Gated>(),
            responseRow<Registers, Stages, mixPureWet, Sweeps, Gated>(),
            responseRow<Registers, Stages, mixWithoutQ, Sweeps, Gated>()};
}

template <int Registers, bool Sweeps, bool Gated>
constexpr std::array<std::array<std::array<LanesKernel, 3>, 3>, maxFilterStages> stageRows()
{
    return {mixRows<Registers, 1, Sweeps, Gated>(), mixRows<Registers, 2, Sweeps, Gated>(),
            mixRows<Registers, 3, Sweeps, Gated>(), mixRows<Registers, 4, Sweeps, Gated>()};
}

using KernelTable = std::array<std::array<std::array<std::array<LanesKernel, 3>, 3>, maxFilterStages>, 2>;

// [registers - 1][gated][sweeps][stages - 1][mix][response]
constexpr std::array<std::array<KernelTable, 2>, 2> lanesKernels = {
    std::array<KernelTable, 2>{KernelTable{stageRows<1, false, false>(), stageRows<1, true, false>()},
                               KernelTable{stageRows<1, false, true>(), stageRows<1, true, true>()}},
    std::array<KernelTable, 2>{KernelTable{stageRows<2, false, false>(), stageRows<2, true, false>()},
                               KernelTable{stageRows<2, false, true>(), stageRows<2, true, true>()}}};

static_assert (maxFilterStages == 4, "one row of lane kernels per stage count");
static_assert (FilterLanes::numLanes == 2 * FilterLanes::registerLanes, "one or two registers of lanes");

#endif

} // namespace

bool FilterLanes::available() noexcept
{
    return VANTOREL_WIDE_BUILD && wideSimdAvailable();
}

void FilterLanes::begin (const PlainCascadeShape& s, int stretchLength, VoicePathCounts* countInto) noexcept
{
    counts = countInto;
    shape = s;
    modelSteps = s.hasModelSteps();
    length = std::clamp (stretchLength, 0, maxLength);
    count = 0;
    usedLanes = 0;
    activeMembers = 0;
    sideDue = 0;
    // The plainest cascades never read the model steps' lanes, which sit at the end.
    std::memset (&lanes, 0, modelSteps ? sizeof (lanes) : offsetof (Lanes, side1));
}

bool FilterLanes::channelsAlike (const FilterNodeState& n) const noexcept
{
    for (int s = 0; s < shape.stages; ++s)
        if (std::memcmp (n.stage[s].state, n.stage[s].state + 2, 2 * sizeof (float)) != 0)
            return false;
    return true;
}

bool FilterLanes::rowsAlike (const float* left, const float* right) const noexcept
{
    return left == right || std::memcmp (left, right, sizeof (float) * (std::size_t)length) == 0;
}

int FilterLanes::add (FilterNodeState& node, const FilterNodeBlock& block, const float* left, const float* right,
                      float scale, bool repeatsOn, int alike) noexcept
{
    const int m = count++;
    nodes[m] = &node;
    rows[m][0] = left;
    rows[m][1] = right;
    rowScale[m] = scale;
    sampleRate[m] = block.sampleRate;
    // Bits, not values: -0 against +0 and NaNs would part the channels. A model step's channels
    // part by their own states and detunes, so such a member always takes two lanes.
    const bool mono = !modelSteps && (alike >= 0 ? alike != 0 : rowsAlike (left, right)) && channelsAlike (node);
    lane[m][0] = usedLanes++;
    lane[m][1] = mono ? lane[m][0] : usedLanes++;
    for (const int l : lane[m])
        lanes.peakDecay[l] = block.peakDecay;
    activeMembers |= 1u << m;
    load (m);
    repeats[m] = repeatsOn;
    return m;
}

void FilterLanes::load (int m, bool refreshed) noexcept
{
    const auto& n = *nodes[m];
    const int channels = isMono (m) ? 1 : 2;
    for (int s = 0; s < shape.stages; ++s)
        for (int c = 0; c < channels; ++c)
        {
            lanes.s1[s][lane[m][c]] = n.stage[s].state[2 * c];
            lanes.s2[s][lane[m][c]] = n.stage[s].state[2 * c + 1];
        }
    for (int c = 0; c < channels; ++c)
    {
        const int l = lane[m][c];
        lanes.peak[l] = n.peak;
        lanes.sweep[l] = n.sweep;
        lanes.sweepDecay[l] = n.sweepDecay;
    }
    loadCoefficients (m);
    if (modelSteps)
        loadModelLanes (m, true);
    processed[m] = 0;
    counted[m] = refreshed ? 1 : 0;
    ran[m] = false;
    repeats[m] = false;
}

void FilterLanes::loadCoefficients (int m) noexcept
{
    const auto& n = *nodes[m];
    const auto& ramp = n.main;
    const auto& mix = n.voicing.mix;
    float divideQ;
    const std::int32_t divideBits = mix.divideByQ ? -1 : 0;
    std::memcpy (&divideQ, &divideBits, sizeof divideQ);
    for (const int l : lane[m])
    {
        lanes.g[l] = ramp.g;
        lanes.a1[l] = ramp.a1;
        lanes.gk[l] = ramp.g + ramp.k;
        // y x 1 is y, so a mix without the division by Q takes the same operations.
        lanes.qGain[l] = mix.divideByQ ? (ramp.k < 1.0e4f ? ramp.k : 1.0e4f) : 1.0f;
        lanes.wet[l] = mix.wet;
        lanes.dry[l] = mix.dry;
        lanes.k[l] = ramp.k;
        lanes.gTarget[l] = ramp.gTarget;
        lanes.kTarget[l] = ramp.kTarget;
        lanes.gStep[l] = ramp.gStep;
        lanes.kStep[l] = ramp.kStep;
        lanes.steps[l] = ramp.steps;
        lanes.divideQ[l] = divideQ;
    }
}

void FilterLanes::rejoinAfterRefresh (int m, bool repeatsOn) noexcept
{
    loadCoefficients (m);
    if (modelSteps)
        loadModelLanes (m, false);
    counted[m] = 1;
    repeats[m] = repeatsOn;
}

void FilterLanes::storeCount (int m) noexcept
{
    auto& n = *nodes[m];
    const int samples = processed[m];
    n.refreshCountdown -= samples - std::min (samples, counted[m]);
    if (repeats[m] && n.refreshCountdown < 1)
        n.refreshCountdown = filterRefreshInterval - (-n.refreshCountdown) % filterRefreshInterval;
    repeats[m] = false;
    if (samples > 0)
    {
        // The main ramp as the lanes stepped it (both lanes alike), which a refresh sets out from.
        const int l = lane[m][0];
        n.main.g = lanes.g[l];
        n.main.k = lanes.k[l];
        n.main.a1 = lanes.a1[l];
        n.main.steps = lanes.steps[l];
        n.lastHz = n.cutoffHz;
        if (modelSteps)
            storeModelCoefficients (m);
        ran[m] = true;
        if (counts != nullptr)
        {
            counts->laneSamples += (std::uint64_t)samples;
            if (isMono (m))
                counts->monoLaneSamples += (std::uint64_t)samples;
        }
    }
    processed[m] = counted[m] = 0;
}

void FilterLanes::store (int m) noexcept
{
    storeCount (m);
    auto& n = *nodes[m];
    const int l = lane[m][0], r = lane[m][1];
    for (int s = 0; s < shape.stages; ++s)
    {
        n.stage[s].state[0] = lanes.s1[s][l];
        n.stage[s].state[1] = lanes.s2[s][l];
        n.stage[s].state[2] = lanes.s1[s][r];
        n.stage[s].state[3] = lanes.s2[s][r];
    }
    n.peak = std::max (lanes.peak[l], lanes.peak[r]);
    n.sweep = lanes.sweep[l];
    if (modelSteps)
        storeModelLanes (m);
    // Drives that ran as steps have their histories on the node already; a note comb has none,
    // and the vowel bank only a pre drive.
    if (ran[m] && !shape.drives && shape.kind != FilterModelKind::NoteComb)
        for (int c = 0; c < 2; ++c)
        {
            adaa::bypass (lanes.lastIn[lane[m][c]], n.preDrive[c].saturator);
            if (shape.kind == FilterModelKind::Cascade)
                adaa::bypass (lanes.lastOut[lane[m][c]], n.postDrive[c].saturator);
        }
    ran[m] = false;
}

bool FilterLanes::takeOwnSample (int m, int n, float left, float right) noexcept
{
    if (isMono (m) && (std::memcmp (&left, &right, sizeof (float)) != 0 || !channelsAlike (*nodes[m])))
        return false;
    buffer[n][lane[m][0]] = left;
    buffer[n][lane[m][1]] = right;
    return true;
}

void FilterLanes::clearLanes (int m) noexcept
{
    for (const int l : lane[m])
    {
        for (int s = 0; s < maxFilterStages; ++s)
            lanes.s1[s][l] = lanes.s2[s][l] = 0.0f;
        lanes.peak[l] = lanes.sweep[l] = lanes.lastIn[l] = lanes.lastOut[l] = 0.0f;
        lanes.side1[l] = lanes.side2[l] = lanes.sideLevel[l] = 0.0f;
        lanes.damp[l] = lanes.dampRoot[l] = lanes.combFeedback[l] = lanes.combGain[l] = 0.0f;
        lanes.steps[l] = 0;
        for (int n = 0; n < maxLength; ++n)
            buffer[n][l] = 0.0f;
    }
}

void FilterLanes::drop (int m) noexcept
{
    activeMembers &= ~(1u << m);
    clearLanes (m);
}

void FilterLanes::resume (int m) noexcept
{
    activeMembers |= 1u << m;
    load (m);
}

void FilterLanes::setInputs() noexcept
{
#if VANTOREL_WIDE_BUILD
    const float* laneRows[numLanes];
    float scales[numLanes];
    for (int l = 0; l < numLanes; ++l)
    {
        laneRows[l] = silence;
        scales[l] = 1.0f;
    }
    for (int m = 0; m < count; ++m)
        for (int c = 0; c < 2; ++c)
        {
            laneRows[lane[m][c]] = rows[m][c];
            scales[lane[m][c]] = rowScale[m];
        }
    if (available())
        rowsToBuffer (laneRows, scales, buffer, registers(), length);
#endif
}

void FilterLanes::getOutputs (float* const* left, float* const* right) const noexcept
{
#if VANTOREL_WIDE_BUILD
    float* laneRows[numLanes];
    float* seconds[numLanes];
    for (int l = 0; l < numLanes; ++l)
    {
        laneRows[l] = sink;
        seconds[l] = nullptr;
    }
    bool any = false;
    for (int m = 0; m < count; ++m)
    {
        if (!isActive (m) || left[m] == nullptr)
            continue;
        any = true;
        laneRows[lane[m][0]] = left[m];
        if (isMono (m))
            seconds[lane[m][0]] = right[m];
        else
            laneRows[lane[m][1]] = right[m];
    }
    if (any && available())
        bufferToRows (buffer, laneRows, seconds, registers(), length);
#else
    (void)left;
    (void)right;
#endif
}

void FilterLanes::addOutputsTimes (float* const* sumLeft, float* const* sumRight, const float (*gains)[2]) const noexcept
{
#if VANTOREL_WIDE_BUILD
    if (!available())
        return;
    float* firsts[numLanes]{};
    float* seconds[numLanes]{};
    float firstGains[numLanes]{}, secondGains[numLanes]{};
    bool any[2]{};
    for (int m = 0; m < count; ++m)
    {
        if (!isActive (m) || sumLeft[m] == nullptr)
            continue;
        const int l = lane[m][0], r = lane[m][1];
        firsts[l] = sumLeft[m];
        firstGains[l] = gains[m][0];
        if (r == l)
        {
            seconds[l] = sumRight[m];
            secondGains[l] = gains[m][1];
        }
        else
        {
            firsts[r] = sumRight[m];
            firstGains[r] = gains[m][1];
        }
        any[l / registerLanes] = any[r / registerLanes] = true;
    }
    for (int g = 0; g < registers(); ++g)
        if (any[g])
        {
            const int o = g * registerLanes;
            bool laidOut = true;
            for (int l = o; l < o + registerLanes; ++l)
                laidOut = laidOut && (seconds[l] == nullptr || seconds[l] == firsts[l] + maxLength);
            (laidOut ? &bufferIntoSums<true> : &bufferIntoSums<false>) (buffer, firsts + o, seconds + o,
                                                                         firstGains + o, secondGains + o, o, length);
        }
#else
    (void)sumLeft;
    (void)sumRight;
    (void)gains;
#endif
}

void FilterLanes::addPlainOutputs (const PlainOutputs& outputs, int first, int last, float* out0,
                                   float* out1) const noexcept
{
#if VANTOREL_WIDE_BUILD
    if (available() && first >= 0 && last < count && first <= last)
    {
        // The usual layouts with their lanes known to the compiler.
        bool mono = true, stereo = true;
        for (int m = 0; m < count; ++m)
        {
            mono = mono && lane[m][0] == m && lane[m][1] == m;
            stereo = stereo && lane[m][0] == 2 * m && lane[m][1] == 2 * m + 1;
        }
        bool folds = mono;
        for (int m = first; m <= last && folds; ++m)
            folds = std::memcmp (&outputs.serialGain[m][0], &outputs.serialGain[m][1], sizeof (float)) == 0
                    && std::isfinite (outputs.width[m]);
        float keep[2][maxLength];
        if (folds)
        {
            std::memcpy (keep[0], out0, sizeof (float) * (std::size_t)length);
            std::memcpy (keep[1], out1, sizeof (float) * (std::size_t)length);
            if (!plainOutputsFromMonoLanes (buffer, outputs, first, last, out0, out1, length))
            {
                std::memcpy (out0, keep[0], sizeof (float) * (std::size_t)length);
                std::memcpy (out1, keep[1], sizeof (float) * (std::size_t)length);
                folds = false;
            }
        }
        const auto kernel = mono     ? &plainOutputsFromLanes<layoutMono>
                            : stereo ? &plainOutputsFromLanes<layoutStereo>
                                     : &plainOutputsFromLanes<layoutTable>;
        if (!folds)
            kernel (buffer, outputs, lane, first, last, registers(), out0, out1, length);
        if (counts != nullptr)
            counts->laneOutputSamples += (std::uint64_t)((last - first + 1) * length);
    }
#else
    (void)outputs;
    (void)first;
    (void)last;
    (void)out0;
    (void)out1;
#endif
}

void FilterLanes::getOutput (int m, float* left, float* right, int from, int to) const noexcept
{
    const int l = lane[m][0], r = lane[m][1];
    for (int n = from; n < to; ++n)
    {
        left[n] = buffer[n][l];
        right[n] = buffer[n][r];
    }
}

bool FilterLanes::gateOpen (int m, int n) const noexcept
{
    const int l = lane[m][0], r = lane[m][1];
    return buffer[n][l] != 0.0f || buffer[n][r] != 0.0f || std::max (lanes.peak[l], lanes.peak[r]) > 1.0e-5f;
}

int FilterLanes::run (int from, int to) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (!available() || from >= to || shape.stages < 1 || shape.stages > maxFilterStages)
        return from;
    const auto response = std::clamp (shape.response, 0, 2);
    bool sweeps = false;
    for (int l = 0; l < numLanes; ++l)
        sweeps = sweeps || lanes.sweep[l] > 0.0f;
    // A gate stays open while the peak before each sample is above 1e-5, whatever comes in: the
    // peak falls by at most the decay per sample (rounding down by at most 2^-24 of it), and the
    // decay over the run is at least 1 - run x (1 - decay).
    // y x 1 is y: lanes whose qGain is 1 and stays so skip the product.
    const int run = to - from;
    unsigned gateLanes = 0, pairFirst = 0;
    bool gated = false, unitQ = true;
    int ramping = 0;
    for (int m = 0; m < count; ++m)
        if ((activeMembers >> m) & 1u)
        {
            const int l = lane[m][0], r = lane[m][1];
            gateLanes |= 1u << l;
            if (l != r)
                pairFirst |= 1u << l;
            const double decay = lanes.peakDecay[l];
            const double least = 1.0 - (double)run * (1.0 - decay);
            const double peak = std::max (lanes.peak[l], lanes.peak[r]);
            gated = gated || !(decay <= 1.0 && least > 0.0 && peak * least > (double)1.0e-5f * 1.0001);
            const bool qMoves = lanes.steps[l] > 0 && nodes[m]->voicing.mix.divideByQ;
            unitQ = unitQ && !qMoves && lanes.qGain[l] == 1.0f && lanes.qGain[r] == 1.0f;
            ramping = std::max (ramping, (int)lanes.steps[l]);
        }
    ramping = std::min (ramping, run);
    const int mix = shape.pureWet ? mixPureWet : (unitQ ? mixWithoutQ : mixWithQ);
    int stop = from;
    if (shape.kind == FilterModelKind::NoteComb)
        stop = runNoteCombs (from, to, gateLanes, pairFirst, ramping, gated);
    else if (shape.kind == FilterModelKind::Formant)
        stop = runVowels (from, to, gateLanes, pairFirst, ramping);
    else if (modelSteps)
        stop = runModels (from, to, gateLanes, pairFirst, ramping, sweeps, mix, response, gated);
    else
        stop = lanesKernels[(size_t)(registers() - 1)][gated ? 1 : 0][sweeps ? 1 : 0][(size_t)(shape.stages - 1)]
                           [(size_t)mix][(size_t)response](lanes, buffer, from, to, gateLanes, pairFirst, ramping,
                                                           nullptr);
    for (int m = 0; m < count; ++m)
        if ((activeMembers >> m) & 1u)
            processed[m] += stop - from;
    return stop;
#else
    (void)to;
    return from;
#endif
}
} // namespace vantorel
