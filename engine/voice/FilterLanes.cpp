#include "engine/voice/FilterLanes.h"

#include "engine/core/AlwaysInline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VANTOREL_FILTER_LANES 1
#include <immintrin.h>

#include "engine/voice/TransposeEight.h"
#else
#define VANTOREL_FILTER_LANES 0
#endif

namespace vantorel
{
namespace
{
std::atomic<std::uint64_t> lanesRun{0};
std::atomic<std::uint64_t> outputsWritten{0};

#if VANTOREL_FILTER_LANES
#define VANTOREL_LANES __attribute__ ((target ("avx2")))

bool detectLanes() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

// How a stage's output mixes with its input: wet x (y x qGain) + dry x input; the same without
// the product by a qGain of exactly 1; or y alone (a pure wet mix).
enum LaneMix
{
    mixWithQ = 0,
    mixPureWet = 1,
    mixWithoutQ = 2
};

// The single-voice span's samples, lane for lane (no FMA: the products round as there).
// Sweeps: some lane's sweep is above 0; without, every sweep stays 0 and is left alone.
// Gated: some active member's gate may close within [from, to); without, every gate is known
// to stay open there and none is looked at.
template <int Stages, int Mix, int Response, bool Sweeps, bool Gated>
VANTOREL_LANES int runLanes (FilterLanes::Lanes& st, float (*buffer)[FilterLanes::numLanes], int from, int to,
                             unsigned gatePairs) noexcept
{
    (void)gatePairs;
    __m256 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    for (int s = 0; s < Stages; ++s)
    {
        s1[s] = _mm256_load_ps (st.s1[s]);
        s2[s] = _mm256_load_ps (st.s2[s]);
    }
    const __m256 g = _mm256_load_ps (st.g), a1 = _mm256_load_ps (st.a1), gk = _mm256_load_ps (st.gk);
    const __m256 qGain = _mm256_load_ps (st.qGain), wet = _mm256_load_ps (st.wet), dry = _mm256_load_ps (st.dry);
    const __m256 peakDecay = _mm256_load_ps (st.peakDecay), sweepDecay = _mm256_load_ps (st.sweepDecay);
    __m256 peak = _mm256_load_ps (st.peak), sweep = _mm256_load_ps (st.sweep);
    __m256 lastIn = _mm256_load_ps (st.lastIn), lastOut = _mm256_load_ps (st.lastOut);

    const __m256 zero = _mm256_setzero_ps(), signBits = _mm256_set1_ps (-0.0f);
    const __m256 sweepFloor = _mm256_set1_ps (1.0e-4f);
    const __m256 decayPositive = _mm256_cmp_ps (sweepDecay, zero, _CMP_GT_OQ);

    int n = from;
    for (; n < to; ++n)
    {
        __m256 x = _mm256_load_ps (buffer[n]);
        if constexpr (Gated)
        {
            // Open: a nonzero sample on either channel, or either lane's peak above the floor.
            const __m256 ringing = _mm256_set1_ps (1.0e-5f);
            const __m256 open =
                _mm256_or_ps (_mm256_cmp_ps (x, zero, _CMP_NEQ_UQ), _mm256_cmp_ps (peak, ringing, _CMP_GT_OQ));
            const auto bits = (unsigned)_mm256_movemask_ps (open);
            if (((bits | (bits >> 1)) & gatePairs) != gatePairs)
                break;
        }
        lastIn = x;

        for (int s = 0; s < Stages; ++s)
        {
            const __m256 hp = _mm256_mul_ps (_mm256_sub_ps (_mm256_sub_ps (x, _mm256_mul_ps (gk, s1[s])), s2[s]), a1);
            const __m256 v1 = _mm256_mul_ps (g, hp);
            const __m256 bp = _mm256_add_ps (v1, s1[s]);
            s1[s] = _mm256_add_ps (bp, v1);
            const __m256 v2 = _mm256_mul_ps (g, bp);
            const __m256 lp = _mm256_add_ps (v2, s2[s]);
            s2[s] = _mm256_add_ps (lp, v2);

            __m256 y = lp;
            if constexpr (Response == filterBandPass)
                y = bp;
            else if constexpr (Response == filterHighPass)
                y = hp;

            if constexpr (Mix == mixPureWet)
                x = y;
            else if constexpr (Mix == mixWithoutQ)
                x = _mm256_add_ps (_mm256_mul_ps (wet, y), _mm256_mul_ps (dry, x));
            else
                x = _mm256_add_ps (_mm256_mul_ps (wet, _mm256_mul_ps (y, qGain)), _mm256_mul_ps (dry, x));
        }

        // The per-note sweep: above 0 it decays (to 0 without a positive decay), cut below 1e-4.
        if constexpr (Sweeps)
        {
            const __m256 sweeping = _mm256_cmp_ps (sweep, zero, _CMP_GT_OQ);
            __m256 decayed = _mm256_and_ps (_mm256_mul_ps (sweep, sweepDecay), decayPositive);
            decayed = _mm256_andnot_ps (_mm256_cmp_ps (decayed, sweepFloor, _CMP_LT_OQ), decayed);
            sweep = _mm256_blendv_ps (sweep, decayed, sweeping);
        }
        peak = _mm256_max_ps (_mm256_mul_ps (peak, peakDecay), _mm256_andnot_ps (signBits, x));
        lastOut = x;
        _mm256_store_ps (buffer[n], x);
    }

    for (int s = 0; s < Stages; ++s)
    {
        _mm256_store_ps (st.s1[s], s1[s]);
        _mm256_store_ps (st.s2[s], s2[s]);
    }
    _mm256_store_ps (st.peak, peak);
    _mm256_store_ps (st.sweep, sweep);
    _mm256_store_ps (st.lastIn, lastIn);
    _mm256_store_ps (st.lastOut, lastOut);
    return n;
}

// Rows (lane order) times their scales to the buffer's columns over [0, length), whole eights
// first.
VANTOREL_LANES void rowsToBuffer (const float* const* rows, const float* scales, float (*buffer)[FilterLanes::numLanes],
                                  int length) noexcept
{
    const __m256 scale = _mm256_loadu_ps (scales);
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        __m256 r[8];
        for (int l = 0; l < 8; ++l)
            r[l] = _mm256_loadu_ps (rows[l] + n);
        transposeEight (r);
        for (int k = 0; k < 8; ++k)
            _mm256_store_ps (buffer[n + k], _mm256_mul_ps (r[k], scale));
    }
    for (; n < length; ++n)
        for (int l = 0; l < 8; ++l)
            buffer[n][l] = rows[l][n] * scales[l];
}

VANTOREL_LANES void bufferToRows (const float (*buffer)[FilterLanes::numLanes], float* const* rows, int length) noexcept
{
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        __m256 r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = _mm256_load_ps (buffer[n + k]);
        transposeEight (r);
        for (int l = 0; l < 8; ++l)
            _mm256_storeu_ps (rows[l] + n, r[l]);
    }
    for (; n < length; ++n)
        for (int l = 0; l < 8; ++l)
            rows[l][n] = buffer[n][l];
}

// The plain output stage of members first .. last from the buffer: eight samples transposed
// into the members' rows, then per member the serial lane (zeros plus the stretch times its
// gain), mid and side and the channels into the outputs, the members in their order. The
// operations of plainOutputWide and plainOutput, sample for sample.
VANTOREL_LANES void plainOutputsFromLanes (const float (*buffer)[FilterLanes::numLanes],
                                           const FilterLanes::PlainOutputs& o, int first, int last, float* out0,
                                           float* out1, int length) noexcept
{
    const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps (0.5f), two = _mm256_set1_ps (2.0f);
    // The gains in locals, which the stores into the outputs cannot touch.
    __m256 gains[FilterLanes::numLanes][3];
    for (int l = 0; l < FilterLanes::numLanes; ++l)
    {
        gains[l][0] = _mm256_set1_ps (o.serialGain[l]);
        gains[l][1] = _mm256_set1_ps (o.width[l]);
        gains[l][2] = _mm256_set1_ps (o.gain[l]);
    }
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        __m256 r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = _mm256_load_ps (buffer[n + k]);
        transposeEight (r);
        __m256 left = _mm256_loadu_ps (out0 + n), right = _mm256_loadu_ps (out1 + n);
        for (int m = 0; m < FilterLanes::maxMembers; ++m)
        {
            if (m < first || m > last)
                continue;
            const int l = 2 * m;
            const __m256 a = _mm256_add_ps (zero, _mm256_mul_ps (r[l], gains[l][0]));
            const __m256 b = _mm256_add_ps (zero, _mm256_mul_ps (r[l + 1], gains[l + 1][0]));
            const __m256 mid = _mm256_mul_ps (_mm256_add_ps (a, b), half);
            const __m256 side =
                _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (_mm256_sub_ps (a, b), half), two), gains[l][1]);
            left = _mm256_add_ps (left, _mm256_mul_ps (gains[l][2], _mm256_add_ps (mid, side)));
            right = _mm256_add_ps (right, _mm256_mul_ps (gains[l + 1][2], _mm256_sub_ps (mid, side)));
        }
        _mm256_storeu_ps (out0 + n, left);
        _mm256_storeu_ps (out1 + n, right);
    }
    for (; n < length; ++n)
        for (int m = first; m <= last; ++m)
        {
            const int l = 2 * m;
            const float a = 0.0f + buffer[n][l] * o.serialGain[l];
            const float b = 0.0f + buffer[n][l + 1] * o.serialGain[l + 1];
            const float mid = (a + b) * 0.5f;
            const float side = (a - b) * 0.5f * 2.0f * o.width[l];
            out0[n] += o.gain[l] * (mid + side);
            out1[n] += o.gain[l + 1] * (mid - side);
        }
}

using LanesKernel = int (*) (FilterLanes::Lanes&, float (*)[FilterLanes::numLanes], int, int, unsigned);

template <int Stages, int Mix, bool Sweeps, bool Gated> constexpr std::array<LanesKernel, 3> responseRow()
{
    return {&runLanes<Stages, Mix, filterLowPass, Sweeps, Gated>,
            &runLanes<Stages, Mix, filterBandPass, Sweeps, Gated>,
            &runLanes<Stages, Mix, filterHighPass, Sweeps, Gated>};
}

template <int Stages, bool Sweeps, bool Gated> constexpr std::array<std::array<LanesKernel, 3>, 3> mixRows()
{
    return {responseRow<Stages, mixWithQ, Sweeps, Gated>(), responseRow<Stages, mixPureWet, Sweeps, Gated>(),
            responseRow<Stages, mixWithoutQ, Sweeps, Gated>()};
}

template <bool Sweeps, bool Gated>
constexpr std::array<std::array<std::array<LanesKernel, 3>, 3>, maxFilterStages> stageRows()
{
    return {mixRows<1, Sweeps, Gated>(), mixRows<2, Sweeps, Gated>(), mixRows<3, Sweeps, Gated>(),
            mixRows<4, Sweeps, Gated>()};
}

using KernelTable = std::array<std::array<std::array<std::array<LanesKernel, 3>, 3>, maxFilterStages>, 2>;

// [gated][sweeps][stages - 1][mix][response]
constexpr std::array<KernelTable, 2> lanesKernels = {
    KernelTable{stageRows<false, false>(), stageRows<true, false>()},
    KernelTable{stageRows<false, true>(), stageRows<true, true>()}};

static_assert (maxFilterStages == 4, "one row of lane kernels per stage count");

#undef VANTOREL_LANES
#endif

// A function's static, since other files' statics read it while the program starts.
bool lanesAvailable() noexcept
{
#if VANTOREL_FILTER_LANES
    static const bool available = detectLanes();
    return available;
#else
    return false;
#endif
}
} // namespace

bool FilterLanes::available() noexcept
{
    return lanesAvailable();
}

std::uint64_t FilterLanes::samplesRun() noexcept
{
    return lanesRun.load (std::memory_order_relaxed);
}

std::uint64_t FilterLanes::outputSamplesWritten() noexcept
{
    return outputsWritten.load (std::memory_order_relaxed);
}

void FilterLanes::begin (const PlainCascadeShape& s, int stretchLength) noexcept
{
    shape = s;
    length = std::clamp (stretchLength, 0, maxLength);
    count = 0;
    activeMembers = 0;
    std::memset (&lanes, 0, sizeof (lanes));
}

int FilterLanes::add (FilterNodeState& node, float peakDecay, bool repeatsOn) noexcept
{
    const int m = count++;
    nodes[m] = &node;
    lanes.peakDecay[2 * m] = lanes.peakDecay[2 * m + 1] = peakDecay;
    activeMembers |= 1u << m;
    load (m);
    repeats[m] = repeatsOn;
    return m;
}

void FilterLanes::load (int m, bool refreshed) noexcept
{
    const auto& n = *nodes[m];
    for (int s = 0; s < shape.stages; ++s)
        for (int c = 0; c < 2; ++c)
        {
            lanes.s1[s][2 * m + c] = n.stage[s].state[2 * c];
            lanes.s2[s][2 * m + c] = n.stage[s].state[2 * c + 1];
        }
    for (int c = 0; c < 2; ++c)
    {
        const int l = 2 * m + c;
        lanes.peak[l] = n.peak;
        lanes.sweep[l] = n.sweep;
        lanes.sweepDecay[l] = n.sweepDecay;
    }
    loadCoefficients (m);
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
    for (int c = 0; c < 2; ++c)
    {
        const int l = 2 * m + c;
        lanes.g[l] = ramp.g;
        lanes.a1[l] = ramp.a1;
        lanes.gk[l] = ramp.g + ramp.k;
        // y x 1 is y, so a mix without the division by Q takes the same operations.
        lanes.qGain[l] = mix.divideByQ ? (ramp.k < 1.0e4f ? ramp.k : 1.0e4f) : 1.0f;
        lanes.wet[l] = mix.wet;
        lanes.dry[l] = mix.dry;
    }
}

void FilterLanes::rejoinAfterRefresh (int m, bool repeatsOn) noexcept
{
    loadCoefficients (m);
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
        n.lastHz = n.cutoffHz;
        ran[m] = true;
        lanesRun.fetch_add ((std::uint64_t)samples, std::memory_order_relaxed);
    }
    processed[m] = counted[m] = 0;
}

void FilterLanes::store (int m) noexcept
{
    storeCount (m);
    auto& n = *nodes[m];
    for (int s = 0; s < shape.stages; ++s)
        for (int c = 0; c < 2; ++c)
        {
            n.stage[s].state[2 * c] = lanes.s1[s][2 * m + c];
            n.stage[s].state[2 * c + 1] = lanes.s2[s][2 * m + c];
        }
    n.peak = std::max (lanes.peak[2 * m], lanes.peak[2 * m + 1]);
    n.sweep = lanes.sweep[2 * m];
    if (ran[m])
        for (int c = 0; c < 2; ++c)
        {
            adaa::bypass (lanes.lastIn[2 * m + c], n.preDrive[c].saturator);
            adaa::bypass (lanes.lastOut[2 * m + c], n.postDrive[c].saturator);
        }
    ran[m] = false;
}

void FilterLanes::clearLanes (int m) noexcept
{
    for (int s = 0; s < maxFilterStages; ++s)
        for (int c = 0; c < 2; ++c)
            lanes.s1[s][2 * m + c] = lanes.s2[s][2 * m + c] = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        const int l = 2 * m + c;
        lanes.peak[l] = lanes.sweep[l] = lanes.lastIn[l] = lanes.lastOut[l] = 0.0f;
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

void FilterLanes::setInputs (float* const* left, float* const* right, const float* scale) noexcept
{
#if VANTOREL_FILTER_LANES
    const float* rows[numLanes];
    float scales[numLanes];
    for (int m = 0; m < maxMembers; ++m)
    {
        rows[2 * m] = m < count ? left[m] : silence;
        rows[2 * m + 1] = m < count ? right[m] : silence;
        scales[2 * m] = scales[2 * m + 1] = m < count && scale != nullptr ? scale[m] : 1.0f;
    }
    if (lanesAvailable())
        rowsToBuffer (rows, scales, buffer, length);
#else
    (void)left;
    (void)right;
    (void)scale;
#endif
}

void FilterLanes::getOutputs (float* const* left, float* const* right) const noexcept
{
#if VANTOREL_FILTER_LANES
    float* rows[numLanes];
    float* spare = sink;
    bool any = false;
    for (int m = 0; m < maxMembers; ++m)
    {
        const bool out = m < count && isActive (m) && left[m] != nullptr;
        rows[2 * m] = out ? left[m] : spare;
        rows[2 * m + 1] = out ? right[m] : spare;
        any = any || out;
    }
    if (any && lanesAvailable())
        bufferToRows (buffer, rows, length);
#else
    (void)left;
    (void)right;
#endif
}

void FilterLanes::addPlainOutputs (const PlainOutputs& outputs, int first, int last, float* out0,
                                   float* out1) const noexcept
{
#if VANTOREL_FILTER_LANES
    if (lanesAvailable() && first >= 0 && last < count && first <= last)
    {
        plainOutputsFromLanes (buffer, outputs, first, last, out0, out1, length);
        outputsWritten.fetch_add ((std::uint64_t)((last - first + 1) * length), std::memory_order_relaxed);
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
    for (int n = from; n < to; ++n)
    {
        left[n] = buffer[n][2 * m];
        right[n] = buffer[n][2 * m + 1];
    }
}

bool FilterLanes::gateOpen (int m, int n) const noexcept
{
    const float l = buffer[n][2 * m], r = buffer[n][2 * m + 1];
    return l != 0.0f || r != 0.0f || std::max (lanes.peak[2 * m], lanes.peak[2 * m + 1]) > 1.0e-5f;
}

int FilterLanes::run (int from, int to) noexcept
{
#if VANTOREL_FILTER_LANES
    if (!lanesAvailable() || from >= to || shape.stages < 1 || shape.stages > maxFilterStages)
        return from;
    const auto response = std::clamp (shape.response, 0, 2);
    unsigned gatePairs = 0;
    for (int m = 0; m < maxMembers; ++m)
        if ((activeMembers >> m) & 1u)
            gatePairs |= 1u << (2 * m);
    bool sweeps = false;
    for (int l = 0; l < numLanes; ++l)
        sweeps = sweeps || lanes.sweep[l] > 0.0f;
    // A gate stays open while the peak before each sample is above 1e-5, whatever comes in: the
    // peak falls by at most the decay per sample (rounding down by at most 2^-24 of it), and the
    // decay over the run is at least 1 - run x (1 - decay).
    const int run = to - from;
    bool gated = false;
    for (int m = 0; m < count; ++m)
        if ((activeMembers >> m) & 1u)
        {
            const double decay = lanes.peakDecay[2 * m];
            const double least = 1.0 - (double)run * (1.0 - decay);
            const double peak = std::max (lanes.peak[2 * m], lanes.peak[2 * m + 1]);
            gated = gated || !(decay <= 1.0 && least > 0.0 && peak * least > (double)1.0e-5f * 1.0001);
        }
    // y x 1 is y: lanes whose qGain is 1 skip the product.
    bool unitQ = true;
    for (int m = 0; m < count; ++m)
        if ((activeMembers >> m) & 1u)
            unitQ = unitQ && lanes.qGain[2 * m] == 1.0f && lanes.qGain[2 * m + 1] == 1.0f;
    const int mix = shape.pureWet ? mixPureWet : (unitQ ? mixWithoutQ : mixWithQ);
    const auto kernel = lanesKernels[gated ? 1 : 0][sweeps ? 1 : 0][(size_t)(shape.stages - 1)][(size_t)mix]
                                    [(size_t)response];
    const int stop = kernel (lanes, buffer, from, to, gatePairs);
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
