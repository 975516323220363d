#pragma once

#include "engine/core/CurvePoint.h"
#include "engine/core/EngineState.h"

#include <cstdint>

// The breakpoint envelope shared by the voices and the note engine's global envelopes: stage
// settings read from the parameters, the breakpoint curve built from them and the user's nodes,
// and the small state machine that runs the curve. Everything here is real-time safe.

namespace vantorel
{
constexpr int maxEnvelopePoints = 64;
constexpr int maxEnvelopeNodes = 26; // user nodes stored per envelope
constexpr int numEnvelopeNodeSlots = 16;

// Voice envelope slots (18 in all, numVoiceEnvelopes of engine/modulation/ModulationRouter.h).
constexpr int firstModEnvelopeSlot = 0;    // 0-7
constexpr int firstFilterEnvelopeSlot = 8; // 8-10
constexpr int firstNoiseEnvelopeSlot = 11; // 11-13
constexpr int firstOscEnvelopeSlot = 14;   // 14-16
constexpr int subEnvelopeSlot = 17;

enum EnvelopeMode
{
    envelopeSustain = 0,
    envelopeLoop = 1,
    envelopeLoopFree = 2
};

struct EnvelopeStages
{
    float delay = 0.0f, attack = 0.0f, hold = 0.0f, decay = 0.1f; // seconds, at most 100
    float sustain = 1.0f;                                         // level 0..1
    float release = 0.1f;                                         // seconds, at most 100
    float curveAttack = 0.0f, curveDecay = 0.0f, curveRelease = 0.0f;
    float depth = 1.0f;
    std::int32_t mode = envelopeSustain;
    bool noSustain = false; // one-shot: no sustain hold and no release jump
    bool through = false;   // the sustain point is passed, not held
};

// Normalised attack, decay, sustain and release of a slot before modulation.
struct EnvelopeStageValues
{
    float attack = 0.0f, decay = 0.35f, sustain = 1.0f, release = 0.25f;
};

// The parameter defaults of voice envelope slot 0..17 (clamped).
EnvelopeStageValues envelopeStageDefaults (int slot) noexcept;

// Modulation of the node slots that envelope nodes may be bound to.
struct NodeOffsets
{
    float levelOffsets[numEnvelopeNodeSlots]{};
    float curveOffsets[numEnvelopeNodeSlots]{};
    bool active = false;

    // Sets active from the offsets.
    void updateActive() noexcept;
};

// Reads the stage settings of one envelope: times in seconds (key-tracked, master-scaled,
// optionally tempo-synced), the skewed sustain, the three curves and the mode. Stage values
// are normalised 0..1; unbound parameters take their fallbacks.
EnvelopeStages readEnvelopeStages (const EnvelopeBinding& binding, float attackValue, float decayValue,
                                   float sustainValue, float releaseValue, int note, bool noSustain,
                                   double bpm) noexcept;

struct EnvelopeCurve
{
    // The counts before the points: a running envelope reads them with the first few points.
    std::int32_t count = 0;
    std::int32_t sustainIndex = -1;
    std::int32_t loopStart = 0;
    std::int32_t loopEnd = 0;
    std::int32_t loopMode = 0;
    std::int32_t stageEnd[6]{0, 1, 2, 3, 4, 5};
    CurvePoint points[maxEnvelopePoints];

    EnvelopeCurve() noexcept;

    // nodes: the envelope's stored user nodes in ascending x (x on a 0..1 axis of five equal
    // stage spans), or null. The offsets (either may be null) move nodes bound to a node slot.
    EnvelopeCurve (const EnvelopeStages& stages, const CurvePoint* nodes, int nodeCount,
                   const float* levelOffsets, const float* curveOffsets) noexcept;

    void build (const EnvelopeStages& stages, const CurvePoint* nodes, int nodeCount,
                const float* levelOffsets, const float* curveOffsets) noexcept;

    // Uses the offsets only when they are active.
    void build (const EnvelopeStages& stages, const CurvePoint* nodes, int nodeCount,
                const NodeOffsets* offsets) noexcept;
};

struct EnvelopeSetup;

// Everything the stage conversion of setupEnvelope reads, bit for bit: the stage values and
// curves with their modulation (clamped), the binding's other parameters, the tempo, the
// one-shot flag and the note. Voices that read their block values alike take one copy.
struct EnvelopeSetupInputs
{
    float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
    float curveAttack = 0.0f, curveDecay = 0.0f, curveRelease = 0.0f;
    float delay = 0.0f, hold = 0.0f, keytrack = 0.0f, mode = 0.0f, sync = 0.0f;
    float masterAttack = 0.0f, masterDecay = 0.0f, masterSustain = 0.0f, masterRelease = 0.0f;
    double bpm = 0.0;
    std::int32_t noSustain = 0;
    std::int32_t note = 0; // last: a shared copy is compared without it
};

// The run state comes first, with the set-up stamp and a parked level: a held envelope's block
// (stamped set-up, parked level) reads this first line alone. Then the stages and the curve's
// counts and first points, which a running envelope reads as well; the set-up memo is read when
// the set-up changes.
class alignas (64) Envelope
{
public:
    std::int32_t segment = -1; // index of the point the segment starts from, -1 idle
    std::int32_t cachedSegment = -1;
    double position = 0.0;  // 0..1 within the segment
    double increment = 0.0; // position per sample
    float output = 0.0f;    // current value x depth
    float startLevel = 0.0f;
    bool keyHeld = false;
    bool holding = false; // parked at the sustain point

private:
    bool expValid = false;
    bool setupMemoValid = false;
    // The curve is the one memoStages build without nodes: an unchanged set-up keeps it.
    bool curveFromMemo = false;
    bool parkedKnown = false; // parkedLevel is the level the envelope holds (while holding)
    // The stamp of the inputs the memo holds, when they came stamped (0: none), and the memo's
    // note beside it: a stamped block set-up then reads this first line alone.
    std::uint64_t memoStamp = 0;
    std::int32_t memoStampNote = 0;
    float parkedLevel = 0.0f; // the sustain point's level x depth, taken once per park
    // The fixed exponential shape runs as a geometric ramp: expTerm = 10^(-3 position).
    double expTerm = 1.0;
    double expStep = 1.0;

public:
    EnvelopeStages stages;
    EnvelopeCurve curve;
    double sampleRate = 44100.0;

    Envelope() noexcept;

    void setSampleRate (double newRate) noexcept;

    // Copies the stages in and rebuilds the curve (mode as loop mode; no sustain point for
    // one-shot use). The run state is kept, so this may be called before every block.
    void setStages (const EnvelopeStages& newStages, const CurvePoint* nodes, int nodeCount,
                    const NodeOffsets* offsets) noexcept;

    // Idle, output 0, key up.
    void reset() noexcept;

    // Starts the attack from the current output (no step), key down.
    void trigger() noexcept;

    // Key up: jumps to the release from the current output when the sustain point is still ahead.
    void release() noexcept;

    bool isActive() const noexcept { return segment >= 0; }

    // One sample.
    float tick() noexcept;

    // n samples into out; the same as n ticks, with the work per segment hoisted out of the loop.
    void process (float* out, int numSamples) noexcept;

    // Parked on its sustain point: process would fill any block with one level. Then output
    // takes that level (as process would set it), level gets it, and true is returned.
    bool takeParkedLevel (float& level) noexcept
    {
        if (!holding || segment < 0)
            return false;
        // Nothing but a new park or new stages moves the level a park holds.
        if (!parkedKnown)
        {
            if (segment + 1 >= curve.count)
                return false;
            parkedLevel = curve.points[segment + 1].y * stages.depth;
            parkedKnown = true;
        }
        output = parkedLevel;
        level = output;
        return true;
    }

    // Moves n samples ahead, computing only the last; the result equals n ticks.
    void advance (int samples) noexcept;

    void enterSegment (int segmentIndex) noexcept;

    // Called when the segment has reached its end point: hold, loop, continue or end.
    void nextSegment() noexcept;

private:
    friend int setupEnvelope (Envelope&, const EnvelopeSetupInputs&, int, const CurvePoint*, int,
                              const NodeOffsets*) noexcept;
    friend int setupEnvelope (Envelope&, const EnvelopeSetupInputs&, std::uint64_t, int, const CurvePoint*, int,
                              const NodeOffsets*) noexcept;

    // The inputs of the last set-up and what they gave: when they are unchanged the block skips
    // the conversion's exponentials.
    alignas (64) EnvelopeSetupInputs setupMemo;
    EnvelopeStages memoStages;

    void refreshIncrement() noexcept;
    template <typename Shape> int runSegment (float* out, int index, int numSamples, Shape shape) noexcept;
    void applyPointRules (int point) noexcept;
    float shapeAt (float curveAmount) noexcept;
    void startSegmentFromOutput (int segmentIndex) noexcept;
};

// Modulation of an envelope's seven destinations (stages and curves), added before clamping.
struct EnvelopeModulation
{
    float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f;
    float curveAttack = 0.0f, curveDecay = 0.0f, curveRelease = 0.0f;
};

struct EnvelopeSetup
{
    EnvelopeStageValues values; // normalised, before modulation
    EnvelopeModulation modulation;
    int note = 60;
    bool noSustain = false;
    double bpm = 120.0;
    const CurvePoint* nodes = nullptr; // the slot's stored node list
    int nodeCount = 0;
    const NodeOffsets* nodeOffsets = nullptr; // used when active
};

// Reads, modulates and builds one envelope (at note start and before each block); returns its mode.
int setupEnvelope (Envelope& envelope, const EnvelopeBinding& binding, const EnvelopeSetup& setup) noexcept;

// What setupEnvelope (binding, setup) reads, the note included.
EnvelopeSetupInputs envelopeSetupInputs (const EnvelopeBinding& binding, const EnvelopeSetup& setup) noexcept;

// setupEnvelope from inputs read before, played at note (inputs.note is not read): the same as
// setupEnvelope (binding, setup) for the binding and setup they were read from.
int setupEnvelope (Envelope& envelope, const EnvelopeSetupInputs& inputs, int note, const CurvePoint* nodes,
                   int nodeCount, const NodeOffsets* nodeOffsets) noexcept;

// The same with inputs whose owner gives every new content a new stamp (non-zero): an envelope
// whose memo holds the inputs of that stamp at that note is not compared again.
inline int setupEnvelope (Envelope& envelope, const EnvelopeSetupInputs& inputs, std::uint64_t stamp, int note,
                          const CurvePoint* nodes, int nodeCount, const NodeOffsets* nodeOffsets) noexcept
{
    const bool withoutNodes = nodes == nullptr || nodeCount <= 0;
    // A non-zero memoStamp was set below, with the note the memo then held; the memo's note
    // changes only where memoStamp is cleared.
    if (stamp != 0 && envelope.memoStamp == stamp && envelope.memoStampNote == note && withoutNodes &&
        envelope.curveFromMemo)
    {
        // As the unstamped set-up does when the memo holds.
        envelope.cachedSegment = -1;
        return envelope.memoStages.mode;
    }

    // Afterwards the memo holds these inputs at this note.
    const int mode = setupEnvelope (envelope, inputs, note, nodes, nodeCount, nodeOffsets);
    envelope.memoStamp = stamp;
    envelope.memoStampNote = note;
    return mode;
}
} // namespace vantorel
