/*
 * Turns one block of host MIDI into the note stream the synthesiser plays, and keeps the note,
 * controller and tempo values that modulation reads. updateTempo settles the tempo, transport
 * state and beat position; runNoteSteps then reads the input into the pressed and held lists, lets
 * the pattern and arpeggiator play, adds the editor's note and latches velocity and pitch from the
 * finished stream. The vectors are reserved up front and filled only up to capacity by the list
 * helpers. When nothing is held, sounding or moving, runNoteSteps stores a key of its inputs and
 * skips later blocks until that key, the MIDI or the editor note changes.
 */
#include "engine/modulation/NotePipeline.h"

#include "engine/core/DspMath.h"
#include "engine/core/MusicalKernels.h"
#include "engine/modulation/SequenceStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel
{
// Indexed by choiceOf with 6 choices: a parameter value of 0.5 gives floor(3.0) = 3, hence 32
// voices.
const int voiceCounts[6] = { 4, 8, 16, 32, 64, 128 };

namespace
{
// The destinations the note steps read: the sequencer's gate, length, swing and rate, the four
// lane rates, the groove and the arpeggiator's gate and velocities.
constexpr int firstNoteDestination = 69, lastNoteDestination = 82;

int choiceOf (ParamPtr p, int count, float fallback = 0.0f) noexcept
{
    // The min matters only at the top end: a value of 1.0 with 3 choices gives floor(3.0) = 3, one
    // past the last index, and is pulled back to 2.
    return std::min ((int) std::floor (clampUnit (paramOr (p, fallback)) * (float) count), count - 1);
}

// A missing parameter yields the fallback; a value of exactly 0.5 counts as off.
bool isOn (ParamPtr p, bool fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) > 0.5f : fallback;
}

template <typename List>
int findNote (const List& list, int note) noexcept
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].note == note)
            return (int) i;
    return -1;
}

// Erases the first match only, which is enough for lists filled through pushHeld, since that
// refuses duplicates.
template <typename List>
void removeNote (List& list, int note) noexcept
{
    const int i = findNote (list, note);
    if (i >= 0)
        list.erase (list.begin() + i);
}

// A repeated note keeps its first velocity and place in the list. A full list drops the note
// instead of growing, so push_back never reallocates here.
void pushHeld (std::vector<HeldNote>& list, int note, float velocity) noexcept
{
    if (findNote (list, note) < 0 && list.size() < list.capacity())
        list.push_back ({ note, velocity });
}

// Copies entry by entry within the target's existing capacity; notes beyond it are dropped rather
// than allocated for.
void copyList (std::vector<HeldNote>& to, const std::vector<HeldNote>& from) noexcept
{
    to.clear();
    for (const auto& n : from)
        if (to.size() < to.capacity())
            to.push_back (n);
}

bool isNoteOnBytes (const juce::uint8* d, int size) noexcept
{
    return size >= 3 && (d[0] & 0xf0) == 0x90 && d[2] > 0;
}

// A note-on with velocity 0 is a release by MIDI convention, so it is accepted here and rejected
// by isNoteOnBytes.
bool isNoteOffBytes (const juce::uint8* d, int size) noexcept
{
    return size >= 3 && ((d[0] & 0xf0) == 0x80 || ((d[0] & 0xf0) == 0x90 && d[2] == 0));
}
} // namespace

bool NotePipeline::ChordSettings::operator!= (const ChordSettings& o) const noexcept
{
    return quantise != o.quantise || chordOn != o.chordOn || splitOn != o.splitOn || root != o.root
        || scale != o.scale || type != o.type || inversion != o.inversion || splitNote != o.splitNote;
}

NotePipeline::NotePipeline (const GlobalBindings& g, juce::Random& shared)
    : globals (g), random (shared), snapshot (std::make_unique<PatternSnapshot>())
{
    // These reservations are also the limits pushHeld and copyList check against; with no capacity
    // those helpers would store nothing.
    heldNotes.reserve (noteListCapacity);
    pressedNotes.reserve (noteListCapacity);
    arpNotesSnapshot.reserve (noteListCapacity);
    arpNotes.reserve (arpListCapacity);
    arpBuiltFrom.reserve (noteListCapacity);
    arpHeldNumbers.reserve (noteListCapacity);
    arpSounding.reserve (soundingCapacity);
    seqSounding.reserve (soundingCapacity);
    chordWork.ensureSize (workMidiBytes);
}

NotePipeline::~NotePipeline() = default;

void NotePipeline::prepare (double rate, int size)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    blockSize = std::max (1, size);
    resting = false;
}

// Forgets sounding notes without sending their note-offs, so the voices have to be silenced
// separately.
void NotePipeline::reset() noexcept
{
    heldNotes.clear();
    pressedNotes.clear();
    arpNotesSnapshot.clear();
    arpSounding.clear();
    seqSounding.clear();
    resetArpeggiator();
    arpBuiltMode = -1;
    patternPosition = 0.0;
    expectedHostPosition = -1.0;
    patternWasPlaying = false;
    keysHeldBefore = false;
    patternWrappedAtBlockEnd = false;
    lanePositions = {};
    laneValues = {};
    resting = false;
    chordSettingsKept = false;
}

// Both pointers must be set for blocks to be skipped; with either one null, runNoteSteps does its
// full work every time. Resting is cleared because the stored key was taken from the previous
// sources.
void NotePipeline::setChangeSources (const ParameterGeneration* parameters, const ModulationRouter* routes) noexcept
{
    parameterChanges = parameters;
    router = routes;
    resting = false;
    chordSettingsKept = false;
}

// Dereferences router, so it may be called only once the caller has found it non-null.
NotePipeline::RestKey NotePipeline::restKeyNow() const noexcept
{
    // The count first: values read after it are at least as new.
    return { readGeneration (parameterChanges), router->getCompileCount(), patternChanges, transportState };
}

// After the steps: a block with the same inputs and no MIDI would change nothing. Lanes that
// follow the pattern hold still while it does not play; the others move every block.
bool NotePipeline::atRest() const noexcept
{
    // firstNoteOffset is part of the test because a note pressed and released within one block
    // leaves the held lists empty, yet the next block must still run to set the offset back to -1.
    if (! heldNotes.empty() || ! pressedNotes.empty() || ! arpNotesSnapshot.empty() || ! arpSounding.empty()
        || ! seqSounding.empty() || soundingEditorNote >= 0 || patternWasPlaying || previousArpOn
        || firstNoteOffset >= 0 || ! lanesHoldStill)
        return false;
    // A route's offset can move from block to block without changing anything in the rest key, so
    // a single route to one of these destinations rules out resting.
    for (int d = firstNoteDestination; d <= lastNoteDestination; ++d)
        if (router->isRouted (d))
            return false;
    return true;
}

// Adds the destination's offset to the normalised parameter and clamps the sum: 0.9 with an offset
// of 0.3 gives 1.0. Without an offset table the parameter stands alone.
float NotePipeline::modulated (ParamPtr p, float fallback, int destination) const noexcept
{
    const float o = offsets != nullptr ? offsets[destination].load (std::memory_order_relaxed) : 0.0f;
    return clampUnit (paramOr (p, fallback) + o);
}

// The channel counts from 1, so channel 1 gives status 0x90 or 0x80. Note-on velocity is held at 1
// or more because 0 would be read as a release.
void NotePipeline::addNoteMessage (juce::MidiBuffer& out, bool on, int note, int velocity, int sample,
                                   int channel) noexcept
{
    const juce::uint8 bytes[3] = { (juce::uint8) ((on ? 0x90 : 0x80) | ((channel - 1) & 0x0f)),
                                   (juce::uint8) juce::jlimit (0, 127, note),
                                   (juce::uint8) (on ? juce::jlimit (1, 127, velocity) : 0) };
    out.addEvent (bytes, 3, sample);
}

void NotePipeline::allNotesOff() noexcept
{
    if (onAllNotesOff)
        onAllNotesOff();
}

void NotePipeline::releaseAll (std::vector<SoundingNote>& list, juce::MidiBuffer& out, int sample) noexcept
{
    for (const auto& n : list)
        addNoteMessage (out, false, n.note, 0, sample);
    list.clear();
}

//==============================================================================
void NotePipeline::updateTempo (juce::AudioPlayHead* playHead, bool standalone) noexcept
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> info;
    if (playHead != nullptr)
        info = playHead->getPosition();

    // The synth's own tempo wins over the host's: 0.357 maps to 20 + 280 * 0.357 = 119.96 BPM. If
    // neither source gives a tempo, bpm keeps its last value.
    if (isOn (globals.synthTempoOn, false))
        bpm = 20.0 + 280.0 * clampUnit (paramOr (globals.synthTempo, 0.357f));
    else if (info.hasValue())
        if (auto hostBpm = info->getBpm(); hostBpm.hasValue() && *hostBpm > 0.0)
            bpm = *hostBpm;

    // Uses the prepared block size: 512 samples at 48 kHz and 120 BPM are about 0.0213 beats.
    const double beatsPerBlock = (double) blockSize / std::max (sampleRate, 1.0) * bpm / 60.0;

    if (standalone || ! info.hasValue())
    {
        transportState = 0;
        hostPosition = freeRunningBeats;
        freeRunningBeats += beatsPerBlock;
    }
    else if (auto ppq = info->getPpqPosition(); info->getIsPlaying() && ppq.hasValue())
    {
        transportState = 1;
        hostPosition = *ppq;
    }
    else
    {
        // A stopped host, or one that reports no beat position, is marked by -1, which sends the
        // line below to the running estimate.
        transportState = 2;
        hostPosition = -1.0;
    }

    // Without a usable host position the block carries on where the previous one ended, so the
    // beat position keeps advancing; a negative host position takes the same path.
    blockPosition = hostPosition >= 0.0 ? hostPosition : nextBlockPosition;
    nextBlockPosition = blockPosition + beatsPerBlock;
}

VoiceModeSettings NotePipeline::readVoiceMode (int numVoices) noexcept
{
    VoiceModeSettings v;
    v.mono = isOn (globals.voiceMono, false);
    // Legato has effect only together with mono.
    v.legato = v.mono && isOn (globals.voiceLegato, false);
    const int count = voiceCounts[choiceOf (globals.voiceCount, 6)];
    // Mono caps at one voice, or none when the pool is empty; otherwise the chosen count is
    // limited by the voices that exist.
    v.voiceCap = v.mono ? (numVoices > 0 ? 1 : 0) : std::min (numVoices, count);
    v.priority = choiceOf (globals.voicePriority, 3, 0.5f);
    // True only for the call in which mono flips, since the next line stores the new state; a
    // second call in the same block would miss the change.
    v.monoChanged = v.mono != monoBefore;
    monoBefore = v.mono;
    return v;
}

bool NotePipeline::takePendingPattern (SequenceStore& store) noexcept
{
    const bool taken = store.takePendingPattern (*snapshot, appliedRevision);
    // Counting only patterns really taken changes the rest key, so a resting pipeline wakes for
    // new notes but not for an empty poll.
    patternChanges += taken ? 1 : 0;
    return taken;
}

void NotePipeline::setPatternSnapshot (const PatternSnapshot& s) noexcept
{
    // A raw byte copy into the existing allocation, so PatternSnapshot has to stay trivially
    // copyable.
    std::memcpy ((void*) snapshot.get(), (const void*) &s, sizeof (PatternSnapshot));
    ++patternChanges;
}

// An empty pattern never runs. Trigger choice 1, a value from 0.5 up, runs only with follow on;
// choice 0 runs regardless of it.
bool NotePipeline::isPatternRunning() const noexcept
{
    if (snapshot->noteCount <= 0 || ! isOn (globals.seqNotes, true))
        return false;
    if (choiceOf (globals.seqTrigger, 2) == 1)
        return isOn (globals.seqFollow, false);
    return true;
}

//==============================================================================
void NotePipeline::runNoteSteps (const juce::MidiBuffer& hostMidi, juce::MidiBuffer& synthMidi, int n) noexcept
{
    const bool tracked = parameterChanges != nullptr && router != nullptr;
    // Taken before the steps, so a change that arrives while they run makes the next comparison
    // fail instead of being overlooked.
    const RestKey key = tracked ? restKeyNow() : RestKey {};
    // The editor note is only peeked at here; injectEditorNote takes it.
    if (resting && hostMidi.isEmpty() && editorNote.load (std::memory_order_relaxed) < 0 && key == restKey)
    {
        synthMidi.clear();
        return;
    }

    const bool running = isPatternRunning();
    const bool arpOn = isOn (globals.arpOn, false);
    const bool latch = isOn (globals.arpLatch, false);

    // Switching latch off drops the notes whose keys are already up, leaving those still pressed.
    if (previousLatch && ! latch)
        copyList (heldNotes, pressedNotes);
    previousLatch = latch;

    // Remembers whether the last block ended with no held notes. If this block's snapshot then has
    // some, the arpeggiator restarts below, so a new chord begins from its first step.
    const bool snapshotWasEmpty = arpNotesSnapshot.empty();
    synthMidi.clear();
    readMidiInput (hostMidi, synthMidi, arpOn, latch, running);

    // Starting or stopping the pattern changes whether played notes reach the synthesiser, so a
    // key already sounding might never have its release passed on.
    if (running != previousRunning)
        allNotesOff();
    previousRunning = running;

    if (arpOn != previousArpOn)
    {
        // The note-offs keep the synthesiser's key table in step with the voices it stops.
        allNotesOff();
        releaseAll (arpSounding, synthMidi, 0);
        resetArpeggiator();
    }
    previousArpOn = arpOn;

    const auto clock = getNoteClockStep();
    playPattern (synthMidi, n);
    advanceLanes (n);

    snapshotHeldNotes();
    if (arpOn && snapshotWasEmpty && ! arpNotesSnapshot.empty())
        resetArpeggiator();

    runArpeggiator (synthMidi, n, clock, arpOn);
    injectEditorNote (synthMidi, n);
    // Runs last so that pattern, arpeggiator and editor notes count as well as the host's.
    latchNoteSources (synthMidi);

    resting = tracked && atRest();
    restKey = key;
}

void NotePipeline::readMidiInput (const juce::MidiBuffer& in, juce::MidiBuffer& out, bool arpOn, bool latch,
                                  bool patternRunning) noexcept
{
    firstNoteOffset = -1;
    // While the arpeggiator or pattern is active, played keys only feed the lists; other messages
    // still pass through.
    const bool passNotes = ! arpOn && ! patternRunning;

    for (const auto meta : in)
    {
        const auto* d = meta.data;
        const int size = meta.numBytes;
        const int status = size > 0 ? (d[0] & 0xf0) : 0;
        bool isNote = false;

        // Controllers 120 and 123 silence everything. No note-offs are added, because the message
        // itself is forwarded below.
        if (status == 0xb0 && size >= 3 && (d[1] == 120 || d[1] == 123))
        {
            heldNotes.clear();
            pressedNotes.clear();
            arpSounding.clear();
            resetArpeggiator();
            seqSounding.clear();
        }

        if (isNoteOnBytes (d, size))
        {
            isNote = true;
            noteOnSeen = true;
            // With latch on, the first key pressed after all were released starts a new chord: C
            // and E released, then G, leaves only G held.
            if (latch && pressedNotes.empty())
                heldNotes.clear();
            const bool wasEmpty = heldNotes.empty();
            const float velocity = (float) d[2] / 127.0f;
            pushHeld (pressedNotes, d[1], velocity);
            pushHeld (heldNotes, d[1], velocity);
            // Keeps the position of the first note in this block that ended an empty held list.
            if (wasEmpty && firstNoteOffset < 0)
                firstNoteOffset = meta.samplePosition;
        }
        else if (isNoteOffBytes (d, size))
        {
            isNote = true;
            removeNote (pressedNotes, d[1]);
            if (! latch)
                removeNote (heldNotes, d[1]);
        }
        else if (status == 0xa0 && size >= 3)
        {
            // Polyphonic pressure carries its value in the third byte, channel pressure in the
            // second; both feed one shared value, and the latest wins.
            aftertouch.exchange ((float) d[2] / 127.0f);
            aftertouchReceived.exchange (true);
        }
        else if (status == 0xd0 && size >= 2)
        {
            aftertouch.exchange ((float) d[1] / 127.0f);
            aftertouchReceived.exchange (true);
        }
        else if (status == 0xb0 && size >= 3)
        {
            const int controller = d[1];
            const float value = (float) d[2] / 127.0f;
            if (controller == 1)
            {
                modwheel.exchange (value);
                modwheelReceived.exchange (true);
            }
            else if (controller == 11)
            {
                expression.exchange (value);
            }

            for (int slot = 0; slot < 4; ++slot)
            {
                // One learn request is pending at a time; others wait until takePendingLearn frees
                // the slot.
                if (isOn (globals.ccLearn[slot], false) && pendingLearnSlot.load() < 0)
                {
                    // The controller is stored before the slot, so a reader that sees the slot
                    // also finds its controller.
                    pendingLearnController.exchange (controller);
                    pendingLearnSlot.exchange (slot);
                    if (onLearnRequested)
                        onLearnRequested();
                }
                // Choice 0 matches no controller and choice c + 1 means controller c: a parameter
                // at 0.585 gives floor(75.465) = 75, which is controller 74.
                if (globals.ccNumber[slot] != nullptr && choiceOf (globals.ccNumber[slot], 129) == controller + 1)
                    controllerValues[(size_t) slot].exchange (value);
            }
        }

        if (passNotes || ! isNote)
            out.addEvent (d, size, meta.samplePosition);
    }
}

std::pair<int, int> NotePipeline::takePendingLearn() noexcept
{
    const int slot = pendingLearnSlot.load();
    const int controller = pendingLearnController.exchange (-1);
    // The slot is freed last. Freed earlier, it would let readMidiInput store a new controller
    // that the exchange above could then erase.
    pendingLearnSlot.exchange (-1);
    return { slot, controller };
}

void NotePipeline::snapshotHeldNotes() noexcept
{
    copyList (arpNotesSnapshot, heldNotes);
}

int NotePipeline::queueEditorNote (int note, float velocity, int lengthMs) noexcept
{
    const int v = juce::jlimit (1, 127, (int) std::round (127.0f * velocity));
    // Packs note in bits 0 to 6, velocity in 7 to 13 and length in 14 to 27, so one atomic carries
    // a whole note: 60, 127 and 500 ms give 8208316. The result is never negative, leaving -1 free
    // to mean none. A second note queued before the next block replaces the first.
    const int packed = juce::jlimit (0, 127, note) | (v << 7) | (juce::jlimit (1, 16383, lengthMs) << 14);
    editorNote.exchange (packed);
    return packed;
}

void NotePipeline::injectEditorNote (juce::MidiBuffer& out, int n) noexcept
{
    const int queued = editorNote.exchange (-1);
    if (queued >= 0)
    {
        // Only one editor note sounds at a time, so the previous one is released before its
        // successor starts.
        if (soundingEditorNote >= 0)
            addNoteMessage (out, false, soundingEditorNote, 0, 0);
        const int note = queued & 0x7f, velocity = (queued >> 7) & 0x7f, lengthMs = (queued >> 14) & 0x3fff;
        addNoteMessage (out, true, note, velocity, 0);
        soundingEditorNote = note;
        editorSamplesLeft = lengthMs * sampleRate / 1000.0;
    }

    if (soundingEditorNote >= 0)
    {
        // A 500 ms note at 48 kHz lasts 24000 samples: 46 blocks of 512 use 23552, and the
        // note-off falls at sample 448 of the next. With exactly n samples left, it goes to sample
        // 0 of the following block.
        if (editorSamplesLeft >= n)
        {
            editorSamplesLeft -= n;
        }
        else
        {
            addNoteMessage (out, false, soundingEditorNote, 0, juce::jlimit (0, std::max (0, n - 1), (int) editorSamplesLeft));
            soundingEditorNote = -1;
        }
    }
}

void NotePipeline::latchNoteSources (const juce::MidiBuffer& midi) noexcept
{
    float exponent = -1.0f; // the curve is read at the first note-on
    for (const auto meta : midi)
    {
        if (! isNoteOnBytes (meta.data, meta.numBytes))
            continue;
        // The exponent is 9^c / 3: 1/3 at c = 0, 1 (linear) at 0.5 and 3 at 1. It is always
        // positive, so a negative value means not yet read.
        if (exponent < 0.0f)
            exponent = std::pow (9.0f, clampUnit (paramOr (velocityCurve, 0.5f))) / 3.0f;
        // Each note-on overwrites the last, so the block's final one remains. Velocity 64 with
        // exponent 3 becomes about 0.128.
        velocitySource.exchange (std::pow (clampUnit ((float) meta.data[2] / 127.0f), exponent));
        noteSource.exchange ((float) meta.data[1] / 127.0f);
    }
}

// Gathers the values left by updateTempo and runNoteSteps, so it describes the current block only
// when called after both.
void NotePipeline::fillSourceInputs (ModulationSourceInputs& in) const noexcept
{
    in.sampleRate = sampleRate;
    in.bpm = bpm;
    in.transportState = transportState;
    in.hostPosition = hostPosition;
    in.blockPosition = blockPosition;
    in.offsets = offsets;
    in.velocity = velocitySource.load (std::memory_order_relaxed);
    in.note = noteSource.load (std::memory_order_relaxed);
    in.aftertouch = aftertouch.load (std::memory_order_relaxed);
    in.aftertouchReceived = aftertouchReceived.load (std::memory_order_relaxed);
    in.modwheel = modwheel.load (std::memory_order_relaxed);
    in.modwheelReceived = modwheelReceived.load (std::memory_order_relaxed);
    in.expression = expression.load (std::memory_order_relaxed);
    for (int k = 0; k < 4; ++k)
    {
        in.controllers[k] = controllerValues[(size_t) k].load (std::memory_order_relaxed);
        in.lanes[k] = laneValues[(size_t) k];
    }
    in.arpSounding = ! arpSounding.empty();
    in.sequencerSounding = ! seqSounding.empty();
}
} // namespace vantorel
