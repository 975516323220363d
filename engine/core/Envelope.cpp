#include "engine/core/Envelope.h"

#include "engine/core/BinadeRun.h"
#include "engine/core/CurveEvaluation.h"
#include "engine/core/CurvePointAccess.h"
#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
using namespace simd;

namespace
{
// NaN goes to 0.
float clampTo (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

float nonNegative (float v) noexcept
{
    return v > 0.0f ? v : 0.0f;
}

constexpr float maxStageSeconds = 100.0f;

float capTime (float seconds) noexcept
{
    return seconds < maxStageSeconds ? nonNegative (seconds) : maxStageSeconds;
}

float startLevelFrom (float output, float depth) noexcept
{
    return depth > 1.0e-6f ? output / depth : 0.0f;
}
} // namespace

EnvelopeStageValues envelopeStageDefaults (int slot) noexcept
{
    if (slot >= firstFilterEnvelopeSlot && slot < firstNoiseEnvelopeSlot)
        return {0.02f, 0.3f, 0.5f, 0.3f};
    if (slot >= firstNoiseEnvelopeSlot && slot < firstOscEnvelopeSlot)
        return {0.0f, 0.35f, 1.0f, 0.0f};
    if (slot >= firstOscEnvelopeSlot)
        return {0.0f, 0.0f, 1.0f, 1.0f};
    return {0.0f, 0.35f, 1.0f, 0.25f};
}

void NodeOffsets::updateActive() noexcept
{
    active = false;
    for (int n = 0; n < numEnvelopeNodeSlots; ++n)
        if (levelOffsets[n] != 0.0f || curveOffsets[n] != 0.0f)
            active = true;
}

namespace
{
// The stage conversion: times in seconds, the skewed sustain, the curves and the mode.
EnvelopeStages stagesFrom (const EnvelopeSetupInputs& in, int note) noexcept
{
    EnvelopeStages stages;

    const bool synced = in.sync > 0.5f;
    const double bpm = in.bpm;
    auto time = [synced, bpm] (float v) noexcept { return rateFromValue (v, synced, bpm); };

    // Positive key tracking makes higher keys run faster.
    const float k = 2.0f * clampUnit (in.keytrack) - 1.0f;
    const float kf = k == 0.0f ? 1.0f : std::exp2 ((float)(note - 60) * -k / 12.0f);

    const float a = octaveScaleFromValue (in.masterAttack);
    const float d = octaveScaleFromValue (in.masterDecay);
    const float r = octaveScaleFromValue (in.masterRelease);

    stages.delay = capTime (time (in.delay) * kf * a);
    stages.attack = capTime (time (in.attack) * kf * a);
    stages.hold = capTime (time (in.hold) * kf * a);
    stages.decay = capTime (time (in.decay) * kf * d);
    stages.release = capTime (time (in.release) * kf * r);

    stages.sustain = skewLevel (in.sustain, in.masterSustain);

    stages.curveAttack = envelopeCurveFromValue (in.curveAttack);
    stages.curveDecay = envelopeCurveFromValue (in.curveDecay);
    stages.curveRelease = envelopeCurveFromValue (in.curveRelease);

    const int m = std::min (3, (int)(4.0f * clampUnit (in.mode)));
    stages.through = m == 3;
    stages.mode = m == 3 ? envelopeSustain : m;
    stages.noSustain = in.noSustain != 0;
    return stages;
}

// The binding's own parameters; the stage values and curves are left to the caller.
void readBinding (const EnvelopeBinding& binding, EnvelopeSetupInputs& in) noexcept
{
    in.delay = paramOr (binding.delay, 0.0f);
    in.hold = paramOr (binding.hold, 0.0f);
    in.keytrack = paramOr (binding.keytrack, 0.5f);
    in.mode = paramOr (binding.mode, 0.0f);
    in.sync = paramOr (binding.sync, 0.0f);
    in.masterAttack = paramOr (binding.masterAttack, 0.5f);
    in.masterDecay = paramOr (binding.masterDecay, 0.5f);
    in.masterSustain = paramOr (binding.masterSustain, 0.5f);
    in.masterRelease = paramOr (binding.masterRelease, 0.5f);
}
} // namespace

EnvelopeStages readEnvelopeStages (const EnvelopeBinding& binding, float attackValue, float decayValue,
                                   float sustainValue, float releaseValue, int note, bool noSustain,
                                   double bpm) noexcept
{
    EnvelopeSetupInputs in;
    in.attack = attackValue;
    in.decay = decayValue;
    in.sustain = sustainValue;
    in.release = releaseValue;
    in.curveAttack = paramOr (binding.curveAttack, 0.5f);
    in.curveDecay = paramOr (binding.curveDecay, 0.5f);
    in.curveRelease = paramOr (binding.curveRelease, 0.5f);
    readBinding (binding, in);
    in.bpm = bpm;
    in.noSustain = noSustain ? 1 : 0;
    return stagesFrom (in, note);
}

//==============================================================================
EnvelopeCurve::EnvelopeCurve() noexcept
{
    for (auto& p : points)
        p = {0.0f, 0.0f, 0.0f, -1};
}

EnvelopeCurve::EnvelopeCurve (const EnvelopeStages& stages, const CurvePoint* nodes, int nodeCount,
                              const float* levelOffsets, const float* curveOffsets) noexcept
    : EnvelopeCurve()
{
    build (stages, nodes, nodeCount, levelOffsets, curveOffsets);
}

void EnvelopeCurve::build (const EnvelopeStages& stages, const CurvePoint* nodes, int nodeCount,
                           const NodeOffsets* offsets) noexcept
{
    const bool useOffsets = offsets != nullptr && offsets->active;
    build (stages, nodes, nodeCount, useOffsets ? offsets->levelOffsets : nullptr,
           useOffsets ? offsets->curveOffsets : nullptr);
}

void EnvelopeCurve::build (const EnvelopeStages& stages, const CurvePoint* nodes, int nodeCount,
                           const float* levelOffsets, const float* curveOffsets) noexcept
{
    const float lengths[6] = {0.0f,
                              nonNegative (stages.delay),
                              nonNegative (stages.attack),
                              nonNegative (stages.hold),
                              nonNegative (stages.decay),
                              nonNegative (stages.release)};
    const float endLevels[6] = {0.0f, 0.0f, 1.0f, 1.0f, clampUnit (stages.sustain), 0.0f};
    const float endCurves[6] = {0.0f, 0.0f, stages.curveAttack, 0.0f, stages.curveDecay, stages.curveRelease};

    if (nodes == nullptr)
        nodeCount = 0;

    points[0] = {0.0f, 0.0f, 0.0f, -1};
    count = 1;
    stageEnd[0] = 0;

    float t = 0.0f;
    int i = 0;

    for (int k = 1; k <= 5; ++k)
    {
        const float stageEndTime = t + lengths[k];

        // Nodes sit on a 0..1 axis of five equal stage spans; the list is ascending, so the
        // first node of another stage ends this stage's run.
        while (i < nodeCount)
        {
            const CurvePoint node = loadPointRelaxed (nodes[i]);
            const float scaled = 5.0f * node.x;
            const float whole = std::floor (scaled);
            if (!(whole + 1.0f == (float)k))
                break;

            const float u = clampUnit (scaled - whole);
            float y = node.y;
            float c = node.curve;
            if (node.slot >= 0 && node.slot < numEnvelopeNodeSlots)
            {
                if (levelOffsets != nullptr)
                    y += levelOffsets[node.slot];
                if (curveOffsets != nullptr)
                    c += 2.0f * curveOffsets[node.slot];
            }

            if (count < maxEnvelopePoints)
                points[count++] = {t + (stageEndTime - t) * u, clampUnit (y), clampTo (c, -3.0f, 3.0f),
                                   node.slot};
            ++i;
        }

        stageEnd[k] = count;
        if (count < maxEnvelopePoints)
            points[count++] = {stageEndTime, endLevels[k], endCurves[k], -1};
        t = stageEndTime;
    }

    sustainIndex = stageEnd[4];
    loopStart = stageEnd[1];
    loopEnd = stageEnd[4];
}

//==============================================================================
Envelope::Envelope() noexcept
{
    curve.build (stages, nullptr, 0, nullptr, nullptr);
}

void Envelope::setSampleRate (double newRate) noexcept
{
    sampleRate = newRate >= 1.0 ? newRate : 1.0;
    cachedSegment = -1;
    expValid = false;
}

void Envelope::setStages (const EnvelopeStages& newStages, const CurvePoint* nodes, int nodeCount,
                          const NodeOffsets* offsets) noexcept
{
    stages = newStages;
    cachedSegment = -1;
    curveFromMemo = false;
    parkedKnown = false;
    curve.build (stages, nodes, nodeCount, offsets);
    curve.loopMode = stages.mode;
    if (stages.noSustain)
        curve.sustainIndex = -1;
}

void Envelope::reset() noexcept
{
    segment = -1;
    position = 0.0;
    output = 0.0f;
    startLevel = 0.0f;
    cachedSegment = -1;
    keyHeld = false;
    holding = false;
    expValid = false;
}

void Envelope::trigger() noexcept
{
    keyHeld = true;
    startSegmentFromOutput (0);
    cachedSegment = -1;

    // Without a delay the first segment has no length and ends on level 0, which would drop a
    // sounding envelope to silence for a sample; start at the attack so it rises from where it is.
    const int attackStart = curve.stageEnd[1];
    if (attackStart > 0 && attackStart < curve.count && curve.points[attackStart].x <= curve.points[0].x)
        segment = attackStart;
}

void Envelope::release() noexcept
{
    keyHeld = false;
    if (segment >= 0 && !stages.noSustain && curve.sustainIndex >= 0 && segment < curve.sustainIndex)
        enterSegment (curve.sustainIndex);
}

void Envelope::startSegmentFromOutput (int segmentIndex) noexcept
{
    segment = segmentIndex;
    position = 0.0;
    holding = false;
    startLevel = startLevelFrom (output, stages.depth);
    expValid = false;
}

void Envelope::enterSegment (int segmentIndex) noexcept
{
    startSegmentFromOutput (segmentIndex);
}

void Envelope::refreshIncrement() noexcept
{
    if (cachedSegment == segment)
        return;

    const double length = (double)curve.points[segment + 1].x - (double)curve.points[segment].x;
    increment = length > 0.0 ? 1.0 / (length * sampleRate) : 1.0;
    cachedSegment = segment;
    expValid = false;
}

float Envelope::shapeAt (float curveAmount) noexcept
{
    if (curveAmount == 0.0f)
        return (float)position;

    if (curveAmount <= -100.0f)
    {
        // 10^(-3 position) with position rising by a fixed step is a geometric sequence.
        if (!expValid)
        {
            refreshIncrement();
            expTerm = std::pow (10.0, -3.0 * position);
            expStep = std::pow (10.0, -3.0 * increment);
            expValid = true;
        }
        return 1.0f - (float)expTerm;
    }

    return shapeCurve ((float)position, curveAmount);
}

float Envelope::tick() noexcept
{
    if (segment < 0)
        return 0.0f;

    if (segment + 1 >= curve.count)
    {
        segment = -1;
        output = 0.0f;
        return 0.0f;
    }

    const CurvePoint& end = curve.points[segment + 1];

    // Parked exactly on the sustain level: the exponential shape stops 0.1 % short of its end,
    // which would step back from the level the segment ended on.
    if (holding)
    {
        output = end.y * stages.depth;
        return output;
    }

    // A straight segment's shape is its position (shapeAt's first case, without the call).
    const float shape = end.curve == 0.0f ? (float)position : shapeAt (end.curve);
    output = (startLevel + (end.y - startLevel) * shape) * stages.depth;

    refreshIncrement();
    position += increment;
    expTerm *= expStep;

    if (position < 1.0)
        return output;

    nextSegment();
    return output;
}

namespace
{
struct LinearShape
{
    static float at (double p) noexcept { return (float)p; }
    static void next() noexcept {}
    static void store (Envelope&) noexcept {}
};

struct PowerShape
{
    float c;
    float at (double p) const noexcept { return shapeCurve ((float)p, c); }
    static void next() noexcept {}
    static void store (Envelope&) noexcept {}
};

// out[i] = (from + span * (float)(p + i * move)) * depth: the same operations per sample, with
// the positions in lanes.
inline void straightLevels (float* __restrict out, int count, double p, double move, float from, float span,
                            float depth) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = (from + span * (float)(p + (double)i * move)) * depth;
}

#if VANTOREL_WIDE_BUILD
// Eight samples a step, the positions carried in two registers: each lane's p + i * move is on
// the spacing of the run's binade, so adding 8 * move keeps it exact. No FMA: a fused
// multiply-add would round the levels differently.
// The last count % 8 levels go through the same lanes with a masked store; the lanes past the run
// are computed and dropped.
VANTOREL_WIDE void straightLevelsWide (float* __restrict out, int count, double p,
                                                           double move, float from, float span,
                                                           float depth) noexcept
{
    if (count <= 0)
        return;
    const D4 eight = D4::splat (8.0 * move);
    D4 low = D4::setr (p, p + move, p + 2.0 * move, p + 3.0 * move);
    D4 high = low + D4::splat (4.0 * move);
    const F8 f = F8::splat (from), s = F8::splat (span), d = F8::splat (depth);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const F8 x = simd::combine (toFloats (low), toFloats (high));
        ((f + s * x) * d).storeu (out + i);
        low += eight;
        high += eight;
    }
    if (i < count)
    {
        const F8 x = simd::combine (toFloats (low), toFloats (high));
        const I8 mask = I8::splat (count - i) > I8::setr (0, 1, 2, 3, 4, 5, 6, 7);
        ((f + s * x) * d).storeMasked (out + i, mask);
    }
}

const bool straightLevelsAreWide = wideSimdAvailable();
#else
void straightLevelsWide (float* out, int count, double p, double move, float from, float span, float depth) noexcept
{
    straightLevels (out, count, p, move, from, span, depth);
}
constexpr bool straightLevelsAreWide = false;
#endif

// A linear segment's levels for count samples from position p, exactly as the chain p += step
// leaves them. Between two powers of two every add moves p by the step rounded to the spacing
// there, so there p + i * move is each add's result, exactly.
// Returns the position after the count adds.
double straightRun (float* out, int count, double p, double step, float from, float span, float depth) noexcept
{
    int done = 0;
    while (done < count)
    {
        double move = 0.0;
        const int run = p >= 0x1p-1022 && p < 1.0 ? binaderun::movesInBinade (p, step, count - done, move) : 0;
        if (run == 0)
        {
            out[done++] = (from + span * (float)p) * depth;
            p += step;
            continue;
        }
        if (straightLevelsAreWide)
            straightLevelsWide (out + done, run, p, move, from, span, depth);
        else
            straightLevels (out + done, run, p, move, from, span, depth);
        p += (double)run * move;
        done += run;
    }
    return p;
}
} // namespace

template <typename Shape>
int Envelope::runSegment (float* out, int index, int numSamples, Shape shape) noexcept
{
    const float from = startLevel;
    const float span = curve.points[segment + 1].y - from;
    const float depth = stages.depth;
    double p = position;
    const double step = increment;

    // The samples that surely end short of the segment's end run without the end test: the
    // shape's values first (position and ramp step sample by sample as below), then the levels
    // in one pass the compiler vectorises. While p < 1 an add rounds by at most 2^-54; with
    // step >= 2^-33 the margin below covers that over every step.
    if (step >= 0x1p-33 && step <= 1.0 && p >= 0.0 && p < 1.0)
    {
        const double room = (1.0 - p) / step * (1.0 - 0x1p-20) - 1.0;
        const int remaining = numSamples - index;
        int sure = room >= (double)remaining ? remaining : (room > 0.0 ? (int)room : 0);
        if constexpr (std::is_same_v<Shape, LinearShape>)
        {
            if (sure > 0)
            {
                p = straightRun (out + index, sure, p, step, from, span, depth);
                index += sure;
                sure = 0;
            }
        }
        constexpr int run = 64;
        float shaped[run];
        while (sure > 0)
        {
            const int m = sure < run ? sure : run;
#pragma GCC unroll 8
            for (int j = 0; j < m; ++j)
            {
                shaped[j] = shape.at (p);
                p += step;
                shape.next();
            }
            float* __restrict o = out + index;
            for (int j = 0; j < m; ++j)
                o[j] = (from + span * shaped[j]) * depth;
            index += m;
            sure -= m;
        }
    }

    while (index < numSamples)
    {
        const float value = (from + span * shape.at (p)) * depth;
        p += step;
        shape.next();

        if (p < 1.0)
        {
            out[index++] = value;
            continue;
        }

        position = p;
        output = value;
        nextSegment();
        out[index++] = output;
        return index;
    }

    position = p;
    output = out[numSamples - 1];
    shape.store (*this);
    return index;
}

void Envelope::process (float* out, int numSamples) noexcept
{
    int i = 0;
    while (i < numSamples)
    {
        if (segment < 0)
            break;

        if (segment + 1 >= curve.count)
        {
            segment = -1;
            output = 0.0f;
            break;
        }

        const CurvePoint& end = curve.points[segment + 1];
        if (holding)
        {
            // Nothing inside a block moves a parked envelope; the key comes up between blocks.
            output = end.y * stages.depth;
            std::fill (out + i, out + numSamples, output);
            return;
        }

        refreshIncrement();
        if (end.curve == 0.0f)
        {
            i = runSegment (out, i, numSamples, LinearShape{});
        }
        else if (end.curve <= -100.0f)
        {
            if (!expValid)
                shapeAt (end.curve);

            struct ExpShape
            {
                double term, step;
                float at (double) const noexcept { return 1.0f - (float)term; }
                void next() noexcept { term *= step; }
                void store (Envelope& e) const noexcept { e.expTerm = term; }
            };
            // A segment that ends inside the block leaves the ramp invalid; one that goes on stores its term.
            i = runSegment (out, i, numSamples, ExpShape{expTerm, expStep});
        }
        else
        {
            i = runSegment (out, i, numSamples, PowerShape{end.curve});
        }
    }

    if (i < numSamples)
        std::fill (out + i, out + numSamples, 0.0f);
}

void Envelope::nextSegment() noexcept
{
    const int point = segment + 1;
    output = stages.depth * curve.points[point].y;
    applyPointRules (point);
}

void Envelope::applyPointRules (int point) noexcept
{
    const bool sustainOff = stages.noSustain || stages.through;
    const int sustainPoint = sustainOff ? -1 : curve.sustainIndex;

    if (point == sustainPoint && keyHeld)
    {
        if (curve.loopMode != envelopeSustain)
        {
            enterSegment (curve.loopStart);
        }
        else
        {
            holding = true;
            parkedKnown = false;
            position = 1.0;
            expValid = false;
        }
    }
    else if (curve.loopMode == envelopeLoopFree && point == curve.loopEnd &&
             (sustainOff || curve.sustainIndex < 0))
    {
        // "Loop Free" keeps cycling after the key is up when nothing holds it.
        enterSegment (curve.loopStart);
    }
    else if (point + 1 >= curve.count)
    {
        segment = -1;
        output = 0.0f;
        holding = false;
    }
    else
    {
        startSegmentFromOutput (point);
    }
}

void Envelope::advance (int samples) noexcept
{
    if (samples < 1)
        return;

    // A straight segment that goes on past these samples (a frozen envelope's usual case): the
    // loop's one step and the tick after it, inline, in the same operations.
    if (samples > 1 && segment >= 0 && !holding && segment + 1 < curve.count && cachedSegment == segment)
    {
        const CurvePoint& end = curve.points[segment + 1];
        const double toEnd = (1.0 - position) / increment;
        if (end.curve == 0.0f && toEnd > (double)(samples - 1))
        {
            position += (double)(samples - 1) * increment;
            expValid = false;
            output = (startLevel + (end.y - startLevel) * (float)position) * stages.depth;
            position += increment;
            expTerm *= expStep;
            if (!(position < 1.0))
                nextSegment();
            return;
        }
    }

    int remaining = samples;
    while (remaining > 1)
    {
        if (segment < 0 || holding || segment + 1 >= curve.count)
            break;

        refreshIncrement();
        // With r = remaining - 1 >= 1 a whole number, max (1, ceil (x)) > r exactly when x > r
        // (NaN neither way), so ceil is taken only for a segment that ends here.
        const double toEnd = (1.0 - position) / increment;
        if (toEnd > (double)(remaining - 1))
        {
            position += (double)(remaining - 1) * increment;
            break;
        }
        const double steps = std::max (1.0, std::ceil (toEnd));

        position += steps * increment;
        const int point = segment + 1;
        output = stages.depth * curve.points[point].y;
        applyPointRules (point);
        remaining -= (int)steps;
    }

    expValid = false;
    tick();
}

//==============================================================================
EnvelopeSetupInputs envelopeSetupInputs (const EnvelopeBinding& binding, const EnvelopeSetup& setup) noexcept
{
    const auto& v = setup.values;
    const auto& mod = setup.modulation;

    EnvelopeSetupInputs in;
    in.attack = clampUnit (v.attack + mod.attack);
    in.decay = clampUnit (v.decay + mod.decay);
    // A one-shot envelope plays the stage values it was given, unmodulated.
    in.sustain = setup.noSustain ? v.sustain : clampUnit (v.sustain + mod.sustain);
    in.release = setup.noSustain ? v.release : clampUnit (v.release + mod.release);
    in.curveAttack = clampUnit (paramOr (binding.curveAttack, 0.5f) + mod.curveAttack);
    in.curveDecay = clampUnit (paramOr (binding.curveDecay, 0.5f) + mod.curveDecay);
    in.curveRelease = clampUnit (paramOr (binding.curveRelease, 0.5f) + mod.curveRelease);
    readBinding (binding, in);
    in.bpm = setup.bpm;
    in.noSustain = setup.noSustain ? 1 : 0;
    in.note = setup.note;
    return in;
}

int setupEnvelope (Envelope& envelope, const EnvelopeBinding& binding, const EnvelopeSetup& setup) noexcept
{
    const auto in = envelopeSetupInputs (binding, setup);
    return setupEnvelope (envelope, in, in.note, setup.nodes, setup.nodeCount, setup.nodeOffsets);
}

int setupEnvelope (Envelope& envelope, const EnvelopeSetupInputs& inputs, int note, const CurvePoint* nodes,
                   int nodeCount, const NodeOffsets* nodeOffsets) noexcept
{
    // Compared bytewise: no padding may hide between the fields.
    static_assert (sizeof (EnvelopeSetupInputs) == 16 * sizeof (float) + sizeof (double) + 2 * sizeof (std::int32_t),
                   "EnvelopeSetupInputs must be packed");
    static_assert (offsetof (EnvelopeSetupInputs, note) + sizeof (std::int32_t) == sizeof (EnvelopeSetupInputs),
                   "the note comes last");

    const bool memoHolds = envelope.setupMemoValid && envelope.setupMemo.note == note &&
                           std::memcmp (&envelope.setupMemo, &inputs, offsetof (EnvelopeSetupInputs, note)) == 0;
    const bool withoutNodes = nodes == nullptr || nodeCount <= 0;
    if (memoHolds && withoutNodes && envelope.curveFromMemo)
    {
        // The same stages build the same curve; only the segment's step is taken afresh, as
        // a rebuild would have it.
        envelope.cachedSegment = -1;
        return envelope.memoStages.mode;
    }

    if (!memoHolds)
    {
        envelope.memoStages = stagesFrom (inputs, note);
        envelope.setupMemo = inputs;
        envelope.setupMemo.note = note;
        envelope.setupMemoValid = true;
        envelope.memoStamp = 0;
    }

    envelope.setStages (envelope.memoStages, nodes, nodeCount, nodeOffsets);
    envelope.curveFromMemo = withoutNodes;
    return envelope.memoStages.mode;
}
} // namespace vantorel
