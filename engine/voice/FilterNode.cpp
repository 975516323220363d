/*
 * Runs stereo audio through a filter node, either one sample at a time or over a span of samples
 * between two coefficient refreshes. runFilterNode steps the main ramp, re-voices the node if its
 * model, stage count, oversampling factor or amounts moved, then calls the kernel that
 * prepareVoicing picked. runFilterNodeSpan calls the matching span kernel, but only while the
 * cached voicing is still valid and no refresh is due. A span works on local copies of the state
 * and writes them back at its end. It may stop early, and the caller then takes the next sample
 * through the per-sample path, so both paths must keep the same states, peak and countdown.
 */
#include "engine/voice/FilterNode.h"
#include "engine/voice/FilterNodeCascade.h"
#include "engine/voice/StateSnap.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
using namespace filtersteps;
using namespace filtercascade;

// [stages - 1][factor 1, 2, 4]: the cascade kernels of each stage count and factor.
constexpr const CascadeKernelRow* cascadeKernels[maxFilterStages][3] = {
    {&cascadeKernels1At1, &cascadeKernels1At2, &cascadeKernels1At4},
    {&cascadeKernels2At1, &cascadeKernels2At2, &cascadeKernels2At4},
    {&cascadeKernels3At1, &cascadeKernels3At2, &cascadeKernels3At4},
    {&cascadeKernels4At1, &cascadeKernels4At2, &cascadeKernels4At4}};

// A noteless bank follows the sample's cutoff and the main Q, ramping over 64 samples.
void followCutoff (FilterNodeState& n, const FilterNodeBlock& block) noexcept
{
    auto& v = n.voicing;
    // A bank that has not run yet holds no coefficients to glide from, so its states are cleared
    // and the update below is told to force.
    const bool force = !n.formant.initialised();
    if (force)
        n.formant.clear();

    // prepareVoicing sets formantHz to -1, which no real cutoff equals, so the first sample after
    // a re-voicing works out the position. A cutoff that holds still then costs one comparison.
    if (block.cutoffHz != v.formantHz)
    {
        v.formantHz = block.cutoffHz;
        v.formantPosition = filterPositionFromCutoff (block.cutoffHz);
    }

    // main.k is the reciprocal of Q, and runFilterNode has already stepped it for this sample. The
    // floor keeps a k of 0 from dividing by zero and caps Q at one million.
    const auto q = 1.0f / std::max (n.main.k, 1.0e-6f);
    n.formant.update (v.formantPosition, q, 0.0f, v.amount, block.sampleRate, 64, force);
}

template <int Factor>
void formantKernel (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step, float& left,
                    float& right) noexcept
{
    // beginFilterNodeSample forces a refresh while these two differ from the frame, so a kernel
    // has to record them. runFilterNode worked out step.modelChanged beforehand, so writing here
    // does not hide the change from the test below.
    n.cachedModel = step.model;
    n.cachedStages = step.stages;

    if (step.modelChanged)
    {
        for (auto& s : n.formant.stage)
        {
            s.clear();
            s.response = filterBandPass;
        }
    }

    // The targets have to be set before the bank steps, or this sample would still move toward the
    // previous cutoff's. With a note, the node's refresh sets them instead.
    if (block.noteless)
        followCutoff (n, block);
    n.formant.step();

    const auto& v = n.voicing;
    const auto l = n.preDrive[0].template runAt<Factor> (left, v.pre);
    const auto r = n.preDrive[1].template runAt<Factor> (right, v.pre);
    left = n.formant.process (0, l);
    right = n.formant.process (1, r);
}

#if VANTOREL_SSE2_BUILD
using simd::I4;

// The vowel bank over a span: the four formants of a channel side by side in one register, the
// stage tick's arithmetic lane for lane, the weighted outputs summed in the bank's order.
template <int Factor>
int formantSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                 const FilterNodeSpan& span) noexcept
{
    auto& bank = n.formant;
    const auto& v = n.voicing;
    // The bank does not read the main ramp here, but the per-sample path steps it for each sample.
    // The span does the same so that the ramp stands at the right place when that path resumes.
    SvfRamp main = n.main;
    F4 s1[2], s2[2];
    for (int c = 0; c < 2; ++c)
    {
        // Lane f holds formant f. A stage keeps two state values per channel, so channel 0 reads
        // state[0] and state[1], and channel 1 reads state[2] and state[3].
        s1[c] = F4::setr (bank.stage[0].state[2 * c], bank.stage[1].state[2 * c], bank.stage[2].state[2 * c],
                          bank.stage[3].state[2 * c]);
        s2[c] = F4::setr (bank.stage[0].state[2 * c + 1], bank.stage[1].state[2 * c + 1],
                          bank.stage[2].state[2 * c + 1], bank.stage[3].state[2 * c + 1]);
    }

    // The four ramps in lanes, each stepping as SvfRamp::step and FormantBank::step do while it
    // has steps left; a finished lane keeps its coefficients.
    const auto& r = bank.ramp;
    F4 g = F4::setr (r[0].g, r[1].g, r[2].g, r[3].g), k = F4::setr (r[0].k, r[1].k, r[2].k, r[3].k);
    F4 a1 = F4::setr (r[0].a1, r[1].a1, r[2].a1, r[3].a1);
    const F4 gTarget = F4::setr (r[0].gTarget, r[1].gTarget, r[2].gTarget, r[3].gTarget);
    const F4 kTarget = F4::setr (r[0].kTarget, r[1].kTarget, r[2].kTarget, r[3].kTarget);
    const F4 gStep = F4::setr (r[0].gStep, r[1].gStep, r[2].gStep, r[3].gStep);
    const F4 kStep = F4::setr (r[0].kStep, r[1].kStep, r[2].kStep, r[3].kStep);
    I4 steps = I4::setr (r[0].steps, r[1].steps, r[2].steps, r[3].steps);
    F4 rootK = F4::setr (bank.rootK[0], bank.rootK[1], bank.rootK[2], bank.rootK[3]);
    const F4 gains = F4::setr (bank.gain[0], bank.gain[1], bank.gain[2], bank.gain[3]);
    const F4 one = F4::splat (1.0f), zero = F4::zero();
    const I4 none = I4::zero();
    // Takes a in the lanes whose mask bits are all ones and b in the others.
    const auto pick = [] (F4 mask, F4 a, F4 b) noexcept { return (mask & a) | andNot (mask, b); };
    // Set while at least one lane still has steps left. Once the slowest ramp ends, the loop skips
    // the coefficient work altogether.
    bool ramping = movemask ((steps > none).asFloats()) != 0;
    F4 gk = g + k, weight = rootK * gains;

    auto peak = n.peak;
    const auto peakDecay = block.peakDecay;
    // An unoversampled bypassed pre drive passes its input and only remembers it.
    const bool plainPre = Factor == 1 && v.pre.bypassed;
    float lastIn[2]{};

    int i = 0;
    for (; i < span.count; ++i)
    {
        float x[2] = {span.left[i], span.right[i]};
        // Both exits come before anything is stepped or written, so sample i is left wholly to the
        // caller and is not counted in the return value.
        if (nodeRestsOn (x[0], x[1], peak))
            break;
        // The voicing was derived for the span's first amount, so a sample with a different one
        // needs setVoicingAmounts, which a span does not call.
        if (span.amountMovesAt (i))
            break;

        main.step();
        if (ramping)
        {
            // A true comparison fills a lane with ones, which as an integer is -1, so adding the
            // mask counts down. Steps {1, 3, 0, 0} become {0, 2, 0, 0}. Only lane 0 is then in its
            // last step, because masking with active keeps out the lanes that were already at 0.
            const I4 activeBits = steps > none;
            steps = steps + activeBits; // one step off each active lane
            const F4 active = activeBits.asFloats();
            const F4 last = active & (steps == none).asFloats();
            // The last step lands on the target itself rather than on g + gStep, so rounding
            // gathered over the ramp does not stay in the coefficient.
            g = pick (active, pick (last, gTarget, g + gStep), g);
            k = pick (active, pick (last, kTarget, k + kStep), k);
            // Derived from the g and k just stepped, so it has to come after both. Lanes that have
            // finished keep their old value.
            a1 = pick (active, one / (one + g * k + g * g), a1);
            rootK = pick (active, sqrt (max (zero, k)), rootK);
            gk = g + k;
            weight = rootK * gains;
            ramping = movemask ((steps > none).asFloats()) != 0;
        }

        F4 terms[2];
        for (int c = 0; c < 2; ++c)
        {
            if (!plainPre)
                x[c] = n.preDrive[c].template runAt<Factor> (x[c], v.pre);
            terms[c] = weight * laneStage<filterBandPass> (F4::splat (x[c]), s1[c], s2[c], g, gk, a1);
        }
        if (plainPre)
        {
            lastIn[0] = span.left[i];
            lastIn[1] = span.right[i];
        }
        // Both channels' sums at once, from 0 and formant by formant, as the bank adds them.
        const F4 low = unpackLow (terms[0], terms[1]), high = unpackHigh (terms[0], terms[1]);
        // The unpacked registers hold left and right side by side: low has formants 0 and 1, high
        // has 2 and 3. Only the two lower lanes of the sum mean anything. Float addition depends
        // on its order, so regrouping these lines could change the last bits against the
        // per-sample bank.
        F4 sum = F4::zero() + low;
        sum += moveHighToLow (low, low);
        sum += high;
        sum += moveHighToLow (high, high);
        float out[4];
        (F4::splat (2.0f) * sum).storeu (out);
        x[0] = out[0];
        x[1] = out[1];
        assert (std::isfinite (x[0]) && std::isfinite (x[1]));
        // The next pass hands this peak to nodeRestsOn, so it has to be kept up inside the loop
        // and not worked out once at the end.
        peak = std::max (peak * peakDecay, std::max (std::abs (x[0]), std::abs (x[1])));
        span.left[i] = x[0];
        span.right[i] = x[1];
    }

    for (int c = 0; c < 2; ++c)
    {
        float a[4], b[4];
        s1[c].storeu (a);
        s2[c].storeu (b);
        for (int f = 0; f < 4; ++f)
        {
            bank.stage[f].state[2 * c] = a[f];
            bank.stage[f].state[2 * c + 1] = b[f];
        }
    }
    {
        // Only the values that stepping changes go back. The targets and step sizes were read but
        // not altered.
        float gs[4], ks[4], as[4], roots[4];
        std::int32_t left[4];
        g.storeu (gs);
        k.storeu (ks);
        a1.storeu (as);
        rootK.storeu (roots);
        steps.storeu (left);
        for (int f = 0; f < 4; ++f)
        {
            bank.ramp[f].g = gs[f];
            bank.ramp[f].k = ks[f];
            bank.ramp[f].a1 = as[f];
            bank.ramp[f].steps = left[f];
            bank.rootK[f] = roots[f];
        }
    }
    n.main = main;
    n.peak = peak;
    // The per-sample path takes one off for each sample, so the span takes off as many as it ran.
    // runFilterNodeSpan caps the span at the countdown minus one, which leaves at least 1 here.
    n.refreshCountdown -= i;
    if (i > 0)
    {
        n.lastHz = n.cutoffHz;
        n.cachedModel = step.model;
        n.cachedStages = step.stages;
        // Each remembered input replaces the one before it, so storing the last one of the span
        // gives the same saturator history as storing them all.
        if (plainPre)
            for (int c = 0; c < 2; ++c)
                adaa::bypass (lastIn[c], n.preDrive[c].saturator);
    }
    return i;
}
#endif

void noteCombKernel (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                     float& left, float& right) noexcept
{
    n.cachedModel = step.model;
    n.cachedStages = step.stages;
    processNoteComb (n, left, right, step.drive, step.amount, step.modelChanged, *step.combPool,
                     block.sampleRate);
}

// The note comb over a span: the delays, loop low-pass and feedback hold between refreshes,
// so they are worked out once and each sample is the tick's arithmetic on both channels.
int noteCombSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                  const FilterNodeSpan& span) noexcept
{
    NoteCombRun run;
    // False means there is no line yet, or a pitch or sample rate that is not above 0. The
    // per-sample kernel handles those cases, including the claim of a pool slot.
    if (!noteCombRunOf (n, block.sampleRate, run))
        return genericSpan<&noteCombKernel> (n, block, step, span);

    // Works as a wrap because the length is a power of two: with w at 3 and a delay of 10, -7 &
    // 2047 gives 2041.
    constexpr std::int32_t mask = noteCombLength - 1;
    auto& comb = n.noteComb;
    float* const lines[2] = {comb.buffer, comb.buffer + noteCombLength};
    std::int32_t w[2] = {comb.write[0], comb.write[1]};
    float d[2] = {comb.damp[0], comb.damp[1]};
    auto peak = n.peak;
    int i = 0;
    for (; i < span.count; ++i)
    {
        float x[2] = {span.left[i], span.right[i]};
        if (nodeRestsOn (x[0], x[1], peak))
            break;
        if (span.amountMovesAt (i))
            break;

        n.main.step();
        for (int c = 0; c < 2; ++c)
        {
            const auto [whole, fraction] = run.delay[c];
            const auto a = lines[c][(w[c] - whole) & mask];
            // whole is at most 2046, so this reads at most 2047 samples back and never lands on
            // the slot at w, which is written only further down.
            const auto b = lines[c][(w[c] - whole - 1) & mask];
            const auto v = a + (b - a) * fraction;
            // With a damping root of 0 the state simply takes the delayed sample; with 1 it keeps
            // 95 % of its distance from it. The factors stand in the same order as in
            // NoteComb::tick so that both paths round alike.
            d[c] = v + (d[c] - v) * 0.95f * run.dampingRoot;
            const auto y = d[c] * run.feedback + x[c];
            lines[c][w[c]] = y;
            w[c] = (w[c] + 1) & mask;
            x[c] = run.gain * y;
        }
        assert (std::isfinite (x[0]) && std::isfinite (x[1]));
        peak = std::max (peak * block.peakDecay, std::max (std::abs (x[0]), std::abs (x[1])));
        span.left[i] = x[0];
        span.right[i] = x[1];
    }

    for (int c = 0; c < 2; ++c)
    {
        comb.write[c] = w[c];
        comb.damp[c] = d[c];
    }
    n.peak = peak;
    n.refreshCountdown -= i;
    if (i > 0)
    {
        n.lastHz = n.cutoffHz;
        n.cachedModel = step.model;
        n.cachedStages = step.stages;
    }
    return i;
}

#if VANTOREL_SSE2_BUILD
// Indexed by factorIndex. The sample and span kernels of a pair must share one factor, since
// playback switches between them in mid-note.
constexpr std::array<KernelPair, 3> formantKernels = {KernelPair{&formantKernel<1>, &formantSpan<1>},
                                                      KernelPair{&formantKernel<2>, &formantSpan<2>},
                                                      KernelPair{&formantKernel<4>, &formantSpan<4>}};
#else
constexpr std::array<KernelPair, 3> formantKernels = {
    KernelPair{&formantKernel<1>, &genericSpan<&formantKernel<1>>},
    KernelPair{&formantKernel<2>, &genericSpan<&formantKernel<2>>},
    KernelPair{&formantKernel<4>, &genericSpan<&formantKernel<4>>}};
#endif

int factorIndex (int factor) noexcept
{
    // Maps 1, 2 and 4 to columns 0, 1 and 2. Other values fall to the column below, so 3 gives 1,
    // and 0 or less gives 0.
    return factor >= 4 ? 2 : (factor >= 2 ? 1 : 0);
}

void prepareVoicing (FilterNodeState& n, int model, int stages, int factor, bool noteless) noexcept
{
    const auto& row = filterModel (model);
    auto& v = n.voicing;
    v.prepared = true;
    v.model = model;
    v.stages = stages;
    v.factor = factor;
    // The constants of the old row no longer apply. Clearing this makes runFilterNode call
    // setVoicingAmounts straight after this function, before the kernel runs.
    v.amountsValid = false;
    v.lossHz = -1.0f;
    v.formantHz = -1.0f;

    // Without a note a note comb row runs as its cascade, and the vowel bank without pre drive.
    KernelPair kernels{&noteCombKernel, &noteCombSpan};
    if (row.kind == FilterModelKind::Formant)
        kernels = formantKernels[noteless ? 0 : (size_t)factorIndex (factor)];
    else if (row.kind != FilterModelKind::NoteComb || noteless)
    {
        // A single stage has nothing between stages, so it takes column 0 whatever the row says.
        // stages must lie in 1..maxFilterStages, as it indexes the table directly below.
        const int shape = stages > 1 ? std::clamp ((int)row.stageShape, 0, 4) : 0;
        kernels = (*cascadeKernels[(size_t)(stages - 1)][(size_t)factorIndex (factor)])[(size_t)shape];
    }
    v.kernel = kernels.sample;
    v.spanKernel = kernels.span;

    // These flags need the Cascade kind, so a note comb row that runs as a cascade without a note
    // gets none of the extras.
    v.sampleHold = row.kind == FilterModelKind::Cascade && row.sampleHold > 0.0f;
    v.holdFactor = row.sampleHold;
    v.comb = row.kind == FilterModelKind::Cascade && combActive (model);
    v.side = row.kind == FilterModelKind::Cascade && sidePairActive (model);
    v.loss = row.kind == FilterModelKind::Cascade && row.lowCutoffLoss;
    v.sweeps = row.sweepSemitones != 0.0f && row.sweepMs > 0.0f;

    // A factor change starts every saturator clean, once.
    for (int c = 0; c < 2; ++c)
    {
        n.preDrive[c].prepareFactor (factor);
        n.postDrive[c].prepareFactor (factor);
        for (auto& b : n.between)
            b[c].prepareFactor (factor);
    }
}

// Only what the row's kind uses, so a modulated amount costs little on the simple rows.
void setVoicingAmounts (FilterNodeState& n, float amount, float blend, float drive) noexcept
{
    auto& v = n.voicing;
    // The model and v.stages are read from the voicing, so prepareVoicing has to have run for the
    // current frame first.
    const auto model = v.model;
    const auto& row = filterModel (model);
    v.amountsValid = true;
    v.amount = amount;
    v.blend = blend;
    v.drive = drive;

    // Tests the kernel and not the row's kind, because a note comb row without a note runs a
    // cascade kernel and needs the cascade constants further down.
    if (v.kernel == &noteCombKernel)
    {
        // At most 20 cents each way. At amount 1 the ratio is about 1.0116, so a 440 Hz comb runs
        // near 435 Hz on the left and 445 Hz on the right.
        v.combDetune = std::exp2 (clamp01 (amount) * 20.0f / 1200.0f);
        v.combDamping = clamp01 (drive);
        return;
    }

    if (row.kind == FilterModelKind::Formant)
    {
        v.pre = AdaaTanhCurve (clamp01 (drive));
        return;
    }

    if (v.sampleHold)
    {
        // Amount 0 gives 24 bits, 0.5 gives 13.5 and 1 gives 3, which makes 2^2 = 4 steps. Amounts
        // below about 0.024 stay above 23.5 bits and store 0, which turns the reduction off.
        const auto bits = 24.0f - clamp01 (amount) * 21.0f;
        v.bitSteps = bits >= 23.5f ? 0.0f : std::exp2 (bits - 1.0f);
    }

    if (v.comb)
    {
        for (int c = 0; c < 2; ++c)
            v.combRatio[c] = row.combRatio * detuneRatio (model, c, amount);
        v.combFeedback = combFeedbackFor (model, amount);
    }

    if (v.side)
    {
        for (int c = 0; c < 2; ++c)
            v.sideRatio[c] = row.sideRatio * detuneRatio (model, c, amount);
        v.sideLevel = sideLevel (model, amount);
    }

    // Semitones over 12 are octaves: a 24-semitone sweep at an amount scale of 1 gives 2. Rows
    // without a sweep depth or time store 0.
    v.sweepOctaves = v.sweeps ? amountScale (amount) * row.sweepSemitones / 12.0f : 0.0f;

    const auto pre = preDriveAmount (model, drive, amount);
    v.pre = pre > 0.0f ? AdaaTanhCurve (pre) : AdaaTanhCurve();
    v.post = row.postDrive ? PostDriveCurve (clamp01 (blend)) : PostDriveCurve();
    v.betweenDepth = stageShapeAmount (model, amount);
    v.mix = stageMixFor (model, blend, v.stages, amount);
}
} // namespace

namespace
{
// The samples would find every cache of the per-sample path valid (character, drive and amount
// clamped).
bool spanIsSteady (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                   float amount) noexcept
{
    const auto& v = node.voicing;
    // Gathers the tests that beginFilterNodeSample and runFilterNode make one by one. A cache
    // added to either of them needs its test here too, or a span would run on stale constants. A
    // lastHz of 0 marks a node that must refresh first.
    return v.rowValid && block.model == v.rowChoice && block.slope == v.rowSlope && v.blendValid
           && character == v.blendCharacter && amount == v.blendAmount && node.lastHz > 0.0f
           && v.rowStages == node.cachedStages && v.rowModel == node.cachedModel && v.prepared
           && v.model == v.rowModel && v.stages == v.rowStages && v.factor == oversamplingFactor (block.oversampling)
           && v.amountsValid && v.amount == amount && v.blend == v.blendValue && v.drive == drive;
}
} // namespace

bool filterNodeSpanSteady (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                           float amount) noexcept
{
    // The caches hold clamped values, so the caller has to clamp first: an amount of 1.2 would not
    // match the stored 1.
    return spanIsSteady (node, block, character, drive, amount);
}

void runFilterNode (FilterNodeState& node, const FilterNodeBlock& block, const FilterNodeFrame& frame,
                    float drive, float amount, float& left, float& right, VoicePoolView& combPool) noexcept
{
    node.main.step();
    // A lastHz of 0 or less forces a refresh, so storing the working cutoff ends the forcing that
    // a note start asked for.
    node.lastHz = node.cutoffHz;

    auto& v = node.voicing;
    const auto factor = oversamplingFactor (block.oversampling);
    // The order of these two tests matters, since prepareVoicing marks the amounts invalid and so
    // makes the second one fire.
    if (!v.prepared || v.model != frame.model || v.stages != frame.stages || v.factor != factor)
        prepareVoicing (node, frame.model, frame.stages, factor, block.noteless);
    if (!v.amountsValid || v.amount != amount || v.blend != frame.blend || v.drive != drive)
        setVoicingAmounts (node, amount, frame.blend, drive);

    FilterNodeStep step;
    step.model = frame.model;
    step.stages = frame.stages;
    step.drive = drive;
    step.amount = amount;
    // Compared before the kernel call, because the kernel overwrites the cached model and stage
    // count.
    step.modelChanged = frame.model != node.cachedModel;
    step.layoutChanged = step.modelChanged || frame.stages != node.cachedStages;
    step.combPool = &combPool;

    v.kernel (node, block, step, left, right);

    assert (std::isfinite (left) && std::isfinite (right));
    // The peak jumps up at once and falls slowly. From 0.5 with a decay of 0.9999, outputs of 0.2
    // and -0.3 leave 0.49995, while an output of 0.8 sets it to 0.8.
    node.peak = std::max (node.peak * block.peakDecay, std::max (std::abs (left), std::abs (right)));
}

int runFilterNodeSpan (FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                       const float* amounts, int amountStep, float* left, float* right, int count,
                       VoicePoolView& combPool) noexcept
{
    // Only while the samples would find every cache of the per-sample path valid, no refresh
    // due and nothing forcing one.
    const auto& v = node.voicing;
    // amounts must hold at least one value, even for a count of 0. The first stands for the whole
    // stretch, and the span kernel stops where a later one differs.
    const auto amount = clamp01 (amounts[0]);
    character = clamp01 (character);
    drive = clamp01 (drive);
    // The per-sample path counts down first and refreshes below 1. From a countdown of 16 a span
    // may therefore run 15 samples, leaving 1, and the next sample refreshes.
    const auto run = std::min (count, node.refreshCountdown - 1);
    if (!spanIsSteady (node, block, character, drive, amount) || run < 1)
        return 0;

    FilterNodeStep step;
    step.model = v.model;
    step.stages = v.stages;
    step.drive = drive;
    step.amount = amount;
    // spanIsSteady has just found the cached model and stage count equal to the voicing's, so
    // there is nothing to lay out anew.
    step.modelChanged = false;
    step.layoutChanged = false;
    step.combPool = &combPool;
    return v.spanKernel (node, block, step, FilterNodeSpan{left, right, run, amounts, amountStep, amount});
}

int plainCascadeBudget (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                        float amount, PlainCascadeShape& shape) noexcept
{
    const auto& v = node.voicing;
    // The stage range is tested before it indexes the table. Matching the span kernel of factor 1
    // and shape 0 rules out oversampling and a shaper between stages in one comparison.
    if (v.side || v.loss || v.sampleHold || v.comb || v.stages < 1
        || v.stages > maxFilterStages || v.spanKernel != (*cascadeKernels[(size_t)(v.stages - 1)][0])[0].span
        || !spanIsSteady (node, block, clamp01 (character), clamp01 (drive), clamp01 (amount)))
        return -1;
    shape = plainShapeOf (node, v.stages);
    // A countdown already at 0 or below gives 0 and not a negative number, because -1 tells the
    // caller that the span takes another path.
    return shape.stages > 0 ? std::max (node.refreshCountdown - 1, 0) : -1;
}

bool noteCombRunOf (const FilterNodeState& node, double sampleRate, NoteCombRun& run) noexcept
{
    const auto& v = node.voicing;
    const float hz[2] = {node.noteCombHz / v.combDetune, node.noteCombHz * v.combDetune};
    // Written as not greater than 0 so that a NaN rate or pitch fails as well.
    if (node.noteComb.buffer == nullptr || !(sampleRate > 0.0) || !(hz[0] > 0.0f) || !(hz[1] > 0.0f))
        return false;
    // At 44100 Hz a 440 Hz comb needs about 100.23 samples, which gives whole 100 and fraction
    // 0.23.
    for (int c = 0; c < 2; ++c)
        run.delay[c] = noteCombDelay (hz[c], sampleRate);
    run.dampingRoot = std::sqrt (std::clamp (v.combDamping, 0.0f, 1.0f));
    // Holding the size of the feedback below 1 makes the loop die away and keeps the gain on the
    // next line at 0.01 or more.
    run.feedback = std::clamp (node.noteCombFeedback, -0.99f, 0.99f);
    run.gain = 1.0f - std::abs (run.feedback);
    return true;
}

void processNoteComb (FilterNodeState& node, float& left, float& right, float drive, float amount,
                      bool modelChanged, VoicePoolView& combPool, double sampleRate) noexcept
{
    auto& comb = node.noteComb;

    if (comb.buffer == nullptr)
    {
        // Scanning all flags every sample would cost a voice more than the comb itself while the
        // pool is exhausted, so a failed claim waits out one refresh interval.
        if (comb.claimCountdown > 0)
        {
            --comb.claimCountdown;
            return;
        }

        // Blocks smaller than the 16384 bytes of two lines count as no slot, because channel 1
        // would run past the end.
        const auto slot = combPool.blockBytes >= noteCombBytes ? combPool.claim() : -1;
        if (slot < 0)
        {
            // With a refresh interval of 16 the next 15 samples pass through untouched and the one
            // after them asks the pool again.
            comb.claimCountdown = filterRefreshInterval - 1;
            return;
        }

        // claim() zero-filled the lines.
        comb.buffer = combPool.blockAsFloats (slot);
        comb.slot = slot;
        comb.write[0] = comb.write[1] = 0;
        comb.damp[0] = comb.damp[1] = 0.0f;
    }
    else if (modelChanged)
    {
        // The line still holds sound from before the model change, which would ring into the new
        // one. A line claimed in this call is already zero and skips this.
        comb.reset();
    }

    const auto& v = node.voicing;
    // setVoicingAmounts fills the comb constants only for the note comb kernel, so matching amount
    // and drive are not enough: the voicing must also belong to a note comb row. Otherwise both
    // values are worked out here by the same formulas.
    const bool cached = v.amountsValid && v.amount == amount && v.drive == drive &&
                        filterModel (v.model).kind == FilterModelKind::NoteComb;
    const auto detune = cached ? v.combDetune : std::exp2 (clamp01 (amount) * 20.0f / 1200.0f);
    const auto damping = cached ? v.combDamping : clamp01 (drive);

    // The left channel is tuned down and the right one up by the same ratio, matching the order
    // noteCombRunOf uses for spans.
    left = comb.tick (0, left, node.noteCombHz / detune, node.noteCombFeedback, damping, sampleRate);
    right = comb.tick (1, right, node.noteCombHz * detune, node.noteCombFeedback, damping, sampleRate);
}
} // namespace vantorel
