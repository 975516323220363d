#pragma once

#include "engine/core/LastCall.h"
#include "engine/core/ProcessorBindings.h"
#include "engine/modulation/GlobalModulationSources.h"
#include "engine/modulation/PatternSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The note pipeline that runs before the voices render: tempo and transport, MIDI input with
// held and latched notes and controller values, the pattern sequencer and its lanes, the
// arpeggiator, the auditioned editor note, the latched note sources, and at the end chords,
// scale and key split. Every list is reserved at construction; the audio-thread steps never
// allocate or lock, provided the MIDI buffers handed in were given room with ensureSize.

namespace vantorel
{
class SequenceStore;

struct HeldNote
{
    std::int32_t note = 0;
    float velocity = 0.0f; // 0..1
};

struct SoundingNote
{
    std::int32_t note = 0;
    double samplesLeft = 0.0;
    float level = 0.0f; // velocity 0..1
};

struct NoteClockStep
{
    double samples = 1.0;
    int index = 0;
};

struct VoiceModeSettings
{
    bool mono = false;
    bool legato = false;
    int voiceCap = 0;
    int priority = 1; // 0 "Low", 1 "Last", 2 "High"
    bool monoChanged = false;
};

// Voice counts of the "voice-count" choices; "MAX" is 128.
extern const int voiceCounts[6];

class NotePipeline
{
public:
    static constexpr int noteListCapacity = 128;    // one entry per key at most
    static constexpr int soundingCapacity = 256;
    static constexpr int arpListCapacity = noteListCapacity * 9;
    static constexpr int workMidiBytes = 1 << 16;

    NotePipeline (const GlobalBindings& globals, juce::Random& sharedRandom);
    ~NotePipeline();

    // Called from the audio thread: the synthesiser's allNotesOff (0, true), and the request to
    // finish a controller learn on the message thread (the processor's async updater).
    std::function<void()> onAllNotesOff;
    std::function<void()> onLearnRequested;

    void prepare (double sampleRate, int blockSize);

    // After a state load: notes, arpeggiator, pattern playback and lanes at rest.
    void reset() noexcept;

    //==============================================================================
    // Steps in callback order.
    void updateTempo (juce::AudioPlayHead* playHead, bool standalone) noexcept;
    VoiceModeSettings readVoiceMode (int numVoices) noexcept;
    bool takePendingPattern (SequenceStore& store) noexcept;

    // The note steps: MIDI input, switch handling, pattern and lanes, arpeggiator, editor note
    // and the latched sources. synthMidi is cleared first.
    void runNoteSteps (const juce::MidiBuffer& hostMidi, juce::MidiBuffer& synthMidi, int numSamples) noexcept;

    // With both set, a block with no MIDI that meets the pipeline at rest (nothing held or
    // sounding, no pattern playing, every lane still) after no parameter, route, pattern or
    // transport change returns at once: running the steps would leave everything as it is.
    void setChangeSources (const ParameterGeneration* parameters, const ModulationRouter* routes) noexcept;

    // Last of the note work: split, scale and chords, from the pipeline's MIDI into the MIDI the voices play.
    void applyChordsAndScale (const juce::MidiBuffer& in, juce::MidiBuffer& out) noexcept;

    // Transport, performance values and pattern state for the modulation sources.
    void fillSourceInputs (ModulationSourceInputs& inputs) const noexcept;

    //==============================================================================
    // The single steps, public for the processor and for tests.
    bool isPatternRunning() const noexcept;
    void readMidiInput (const juce::MidiBuffer& in, juce::MidiBuffer& out, bool arpOn, bool latch,
                        bool patternRunning) noexcept;
    NoteClockStep getNoteClockStep() const noexcept;
    void playPattern (juce::MidiBuffer& out, int n) noexcept;
    void advanceLanes (int n) noexcept;
    void snapshotHeldNotes() noexcept;
    void runArpeggiator (juce::MidiBuffer& out, int n, const NoteClockStep& clock, bool arpOn) noexcept;
    void injectEditorNote (juce::MidiBuffer& out, int n) noexcept;
    void latchNoteSources (const juce::MidiBuffer& midi) noexcept;
    void resetArpeggiator() noexcept;

    // Message thread.
    int queueEditorNote (int note, float velocity, int lengthMs) noexcept;
    // The pending controller learn {slot, controller}, each -1 when none; taking clears it.
    std::pair<int, int> takePendingLearn() noexcept;

    // Tests and the editor: a pattern installed directly (audio thread, or before playback).
    void setPatternSnapshot (const PatternSnapshot& snapshot) noexcept;

    //==============================================================================
    double getBpm() const noexcept { return bpm; }
    int getTransportState() const noexcept { return transportState; }
    double getHostPosition() const noexcept { return hostPosition; }
    double getBlockPosition() const noexcept { return blockPosition; }
    const std::vector<HeldNote>& getHeldNotes() const noexcept { return heldNotes; }
    const std::vector<HeldNote>& getPressedNotes() const noexcept { return pressedNotes; }
    const std::vector<SoundingNote>& getArpSounding() const noexcept { return arpSounding; }
    const std::vector<SoundingNote>& getSequencerSounding() const noexcept { return seqSounding; }
    double getPatternPosition() const noexcept { return patternPosition; }
    // Whether the last block played the pattern.
    bool isPatternPlaying() const noexcept { return patternWasPlaying; }
    double getPatternLength() const noexcept { return publishedLength; }
    double getPatternRate() const noexcept { return publishedRate; }
    float getLaneValue (int lane) const noexcept { return laneValues[(size_t) lane]; }
    double getLanePosition (int lane) const noexcept { return lanePositions[(size_t) lane]; }
    float getVelocitySource() const noexcept { return velocitySource.load (std::memory_order_relaxed); }
    float getNoteSource() const noexcept { return noteSource.load (std::memory_order_relaxed); }
    float getControllerValue (int slot) const noexcept { return controllerValues[(size_t) slot].load (std::memory_order_relaxed); }
    float getModwheel() const noexcept { return modwheel.load (std::memory_order_relaxed); }
    float getAftertouch() const noexcept { return aftertouch.load (std::memory_order_relaxed); }
    float getExpression() const noexcept { return expression.load (std::memory_order_relaxed); }

private:
    void addNoteMessage (juce::MidiBuffer& out, bool on, int note, int velocity, int sample, int channel = 1) noexcept;
    void allNotesOff() noexcept;
    void releaseAll (std::vector<SoundingNote>& list, juce::MidiBuffer& out, int sample) noexcept;
    void arpNoteOn (juce::MidiBuffer& out, int note, float velocity, int sample, double lengthSamples) noexcept;
    void playArpChord (juce::MidiBuffer& out, int sample, double lengthSamples, float level) noexcept;
    double arpGrooveFactor (int step) noexcept;
    void firePatternNote (juce::MidiBuffer& out, const PatternNote& note, int sample, double gate, bool legato,
                          bool notesOn) noexcept;
    double effectiveStart (const PatternNote& note, double swing, int length) const noexcept;
    float modulated (ParamPtr p, float fallback, int destination) const noexcept;

    // What a block at rest depends on besides its MIDI.
    struct RestKey
    {
        std::uint32_t parameters = 0;
        std::uint64_t compile = 0, patterns = 0;
        int transport = 0;
        bool operator== (const RestKey& o) const noexcept
        {
            return parameters == o.parameters && compile == o.compile && patterns == o.patterns && transport == o.transport;
        }
    };
    RestKey restKeyNow() const noexcept;
    bool atRest() const noexcept;

    const GlobalBindings& globals;
    juce::Random& random;
    const std::atomic<float>* offsets = nullptr;
    ParamPtr velocityCurve = nullptr;

public:
    // The previous block's modulation offsets, read for the modulated settings (may be null).
    void setModulationOffsets (const std::atomic<float>* o) noexcept { offsets = o; }
    // "velocity-curve", which the voice engine's bindings hold.
    void setVelocityCurveParameter (ParamPtr p) noexcept { velocityCurve = p; }

private:
    double sampleRate = 44100.0;
    int blockSize = 512;

    // Transport.
    double bpm = 120.0;
    int transportState = 0;
    double hostPosition = 0.0;
    double freeRunningBeats = 0.0;
    double blockPosition = 0.0, nextBlockPosition = 0.0;

    // Notes.
    std::vector<HeldNote> heldNotes, pressedNotes, arpNotesSnapshot;
    std::int32_t firstNoteOffset = -1;
    bool noteOnSeen = false;
    bool previousLatch = false, previousArpOn = false, previousRunning = false;

    // Controllers.
    std::atomic<float> aftertouch { 0.0f }, modwheel { 0.0f }, expression { 1.0f };
    std::atomic<bool> aftertouchReceived { false }, modwheelReceived { false };
    std::array<std::atomic<float>, 4> controllerValues {};
    std::atomic<int> pendingLearnSlot { -1 }, pendingLearnController { -1 };

    // Editor note.
    std::atomic<int> editorNote { -1 };
    int soundingEditorNote = -1;
    double editorSamplesLeft = 0.0;

    std::atomic<float> velocitySource { 0.0f }, noteSource { 0.5f };

    // Arpeggiator.
    std::vector<int> arpNotes, arpBuiltFrom, arpHeldNumbers;
    int arpBuiltMode = -1, arpBuiltOctaves = -1;
    std::vector<SoundingNote> arpSounding;
    int arpStep = 0, arpLastRandom = -1, arpPass = 0, arpShift = 0, arpRepeatsLeft = 0, arpCurrentNote = -1;
    float arpCurrentVelocity = 0.0f;
    double arpStepLength = 0.0, arpCountdown = 0.0;

    // Pattern playback.
    std::unique_ptr<PatternSnapshot> snapshot;
    std::uint64_t appliedRevision = 0;
    double patternPosition = 0.0, expectedHostPosition = -1.0;
    bool patternWasPlaying = false, keysHeldBefore = false, patternWrappedAtBlockEnd = false;
    int transposition = 0;
    std::vector<SoundingNote> seqSounding;
    std::array<std::uint8_t, maxPatternNotes> noteDone {};
    double ticksAdvanced = 0.0, publishedLength = 0.0, publishedRate = 1.0;
    bool patternRestarted = false;
    double restartHostPosition = -1.0;

    std::array<double, 4> lanePositions {};
    std::array<LastCall<double, float>, 4> laneRates {}; // each lane's rate factor from its modulated value
    std::array<float, 4> laneValues {};

    // Chords and scale: the settings last applied.
    struct ChordSettings
    {
        bool quantise = false, chordOn = false, splitOn = false;
        int root = 0, scale = 0, type = 0, inversion = 0, splitNote = 0;
        bool operator!= (const ChordSettings& o) const noexcept;
    };
    ChordSettings lastChordSettings;
    bool chordFirstBlockDone = false;
    juce::MidiBuffer chordWork;

    bool monoBefore = false;

    // The rest test: the key of the last block that ended at rest, and the settings chords and
    // scale read, kept while no parameter moved.
    const ParameterGeneration* parameterChanges = nullptr;
    const ModulationRouter* router = nullptr;
    std::uint64_t patternChanges = 0;
    RestKey restKey;
    bool resting = false;
    bool lanesHoldStill = false;
    std::uint32_t chordSettingsGeneration = 0;
    bool chordSettingsKept = false;

    JUCE_DECLARE_NON_COPYABLE (NotePipeline)
};
} // namespace vantorel
