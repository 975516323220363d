#pragma once

#include "engine/core/ProcessorBindings.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The eight global mod envelopes: settings read once per block, then stepped sample by sample
// from the held-note state of the synthesiser's MIDI. The envelopes themselves live behind a
// pointer so that this header stays free of the voice engine's envelope header.

namespace vantorel
{
class CurveShapeStore;

enum ModEnvelopeTrigger
{
    modEnvelopeLegato = 0,
    modEnvelopePhrase = 1,
    modEnvelopeNote = 2
};

struct EnvelopePlayhead
{
    float position = -1.0f; // below 0: no playhead
    float level = 0.0f;
    float segment = -1.0f;
    float startValue = 0.0f;
    float progress = 0.0f;
};

class ModEnvelopeBank
{
public:
    static constexpr int numEnvelopes = 8;

    ModEnvelopeBank (const ModulatorBindings& bindings, const CurveShapeStore* curves);
    ~ModEnvelopeBank();

    // Every envelope idle at 0.
    void reset() noexcept;

    // Once per block: stage settings from the parameters plus the previous block's offsets (may
    // be null), the node lists and the trigger modes.
    void prepare (double sampleRate, double bpm, const std::atomic<float>* offsets) noexcept;

    // One sample. held / wasHeld: notes are held now / were at the previous sample; firstNote:
    // the first note after all were released; noteOn: a note-on at this sample.
    void step (bool held, bool wasHeld, bool firstNote, bool noteOn, float* values) noexcept;

    // n samples without MIDI: held is as at the previous sample and no note starts. Fills
    // rows[e][offset..offset+n), the same as n steps.
    void run (bool held, float* const* rows, int offset, int n) noexcept;

    int getTriggerMode (int envelope) const noexcept { return triggerModes[envelope]; }
    bool isRunning (int envelope) const noexcept;
    // No envelope is in a segment: until a note is held, every step gives zeros and changes nothing.
    bool allIdle() const noexcept;
    float getValue (int envelope) const noexcept;

    // The envelope's own playhead while it runs, for the editor.
    EnvelopePlayhead getPlayhead (int envelope) const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    const ModulatorBindings& bindings;
    const CurveShapeStore* curves;
    int triggerModes[numEnvelopes] {};
};
} // namespace vantorel
