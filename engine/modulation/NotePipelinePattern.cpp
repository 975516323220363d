/*
 * Plays the stored pattern into MIDI, moves the modulation lanes along with it or on their own
 * clocks, and rewrites notes through split, scale and chords. The pattern step has to run before
 * the lanes, because it leaves them the ticks it advanced and whether and where it restarted. It
 * also publishes length and rate, which the firing of a note uses to work out its duration.
 * Sounding pattern notes carry a sample count across blocks, whereas the flags for fired notes are
 * rebuilt from the position in each playing block.
 */
#include "engine/modulation/NotePipeline.h"

#include "engine/core/DspMath.h"
#include "engine/core/MusicalKernels.h"

#include <algorithm>
#include <cmath>

// The pattern sequencer, its lanes, and the chord, scale and key-split rewrite.

namespace vantorel
{
namespace
{
constexpr int dstSeqGate = 69, dstSeqLength = 70, dstSeqSwing = 71, dstSeqRate = 72, dstLaneRate1 = 73;
constexpr double swingTicks = 0.36 * ticksPerStep;

int choiceOf (ParamPtr p, int count, float fallback = 0.0f) noexcept
{
    return std::min ((int) std::floor (clampUnit (paramOr (p, fallback)) * (float) count), count - 1);
}

bool isOn (ParamPtr p, bool fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) > 0.5f : fallback;
}
} // namespace

// Swing delays only notes that lie exactly on an odd-numbered step: at swing 1, a note at one
// ticksPerStep moves to 1.36 steps. The limit of length - 1 keeps a delayed note inside the pass,
// so it fires before the wrap.
double NotePipeline::effectiveStart (const PatternNote& note, double swing, int length) const noexcept
{
    double start = note.start;
    if (note.start % ticksPerStep == 0 && (note.start / ticksPerStep) % 2 == 1)
        start += swing * swingTicks;
    return std::min (start, (double) (length - 1));
}

void NotePipeline::firePatternNote (juce::MidiBuffer& out, const PatternNote& note, int sample, double gate,
                                    bool legato, bool notesOn) noexcept
{
    if (! notesOn || note.level <= 0.0f)
        return;

    // The transposed pitch is what gets stored in seqSounding, so the later note-off matches even
    // if the transposition has changed by then.
    const int pitch = juce::jlimit (0, 127, note.pitch + transposition);
    // Ticks to samples in one division, so that a length of whole samples comes out whole.
    const double ticks = std::min ((double) note.length, publishedLength);
    double samples = ticks * 60.0 * sampleRate / (bpm * ticksPerQuarter * publishedRate) * gate;
    // Counts run down before new notes fire, so an exact length would put the note-off ahead of
    // the next note-on at the same sample. One extra sample makes adjoining notes overlap.
    if (legato)
        samples += 1.0;
    const int velocity = (int) std::round (clampUnit (note.level) * 127.0f);

    for (size_t i = 0; i < seqSounding.size(); ++i)
    {
        if (seqSounding[i].note != pitch)
            continue;
        // A tied note of the same pitch just gets a new count: no note-off and no second note-on.
        if (legato)
        {
            seqSounding[i].samplesLeft = samples;
            return;
        }
        addNoteMessage (out, false, pitch, 0, sample);
        seqSounding.erase (seqSounding.begin() + (long) i);
        break;
    }

    addNoteMessage (out, true, pitch, velocity, sample);
    if (seqSounding.size() < seqSounding.capacity())
        seqSounding.push_back ({ pitch, samples, clampUnit (note.level) });
}

// Sets the tempo-derived values first, then decides between playing, restarting and stopping, and
// finally walks the block by sample. The lane hand-over values are cleared up front, so a block
// that does not play reports no movement.
void NotePipeline::playPattern (juce::MidiBuffer& out, int n) noexcept
{
    const int signature = choiceOf (globals.seqSignature, numTimeSignatures, 0.25f);
    const int length = lengthTicksFromValue (modulated (globals.seqLength, 0.25f, dstSeqLength), signature);
    const double rate = rateMultiplierFromValue (modulated (globals.seqRate, 0.5f, dstSeqRate));
    const double ticksPerSample = bpm / 60.0 / sampleRate * ticksPerQuarter * rate;
    publishedRate = rate;
    publishedLength = length;
    ticksAdvanced = 0.0;
    patternRestarted = false;
    restartHostPosition = -1.0;

    const bool hostTrigger = choiceOf (globals.seqTrigger, 2) == 1;
    const bool keysHeld = ! heldNotes.empty();
    bool playing = false, restart = false;
    double restartTick = 0.0;
    int startSample = 0;

    if (hostTrigger)
    {
        if (transportState != 2)
        {
            playing = true;
            const double p = hostPosition;
            if (p >= 0.0)
            {
                // Restarts on the first playing block or when the host is more than 0.05 beats
                // from where the last block should have ended. Smaller differences are ignored, so
                // rounding in the host's position does not retrigger notes.
                if (expectedHostPosition < 0.0 || std::abs (p - expectedHostPosition) > 0.05 || ! patternWasPlaying)
                {
                    restart = true;
                    restartTick = p * ticksPerQuarter * rate;
                    restartHostPosition = p;
                }
                // For 480 samples at 120 bpm and 48000 Hz the next block is expected 0.02 beats
                // further on.
                expectedHostPosition = p + n * bpm / 60.0 / sampleRate;
            }
        }
    }
    else
    {
        playing = keysHeld;
        // Only the change from no keys to some keys restarts; further keys leave the position
        // alone. Playback starts at the first note's offset, so the pattern lines up with the key
        // press inside the block.
        if (keysHeld && ! keysHeldBefore)
        {
            restart = true;
            startSample = firstNoteOffset > 0 ? std::min (n, (int) firstNoteOffset) : 0;
        }
    }
    keysHeldBefore = keysHeld;

    // The last entry in heldNotes sets the transposition relative to 48: a held 50 moves the
    // pattern up by 2.
    transposition = isOn (globals.seqFollow, false) && keysHeld ? heldNotes.back().note - 48 : 0;

    if (! playing)
    {
        if (patternWasPlaying)
            releaseAll (seqSounding, out, 0);
        patternWasPlaying = false;
        patternWrappedAtBlockEnd = false;
        // A negative value forces a restart at the host's position when playback resumes.
        expectedHostPosition = -1.0;
        return;
    }
    patternWasPlaying = true;

    if (restart)
    {
        patternPosition = hostTrigger ? std::fmod (restartTick, (double) length) : 0.0;
        patternRestarted = true;
    }
    // The length can shrink between blocks, so the position is folded back into range: 100 in a
    // pattern now 80 long becomes 20.
    if (patternPosition < 0.0 || patternPosition >= length)
        patternPosition = std::fmod (std::abs (patternPosition), (double) length);

    // A pass that began on the previous block's last sample has played nothing yet, though the
    // position may already lie a rounding error past its first notes.
    const bool passJustBegan = patternWrappedAtBlockEnd && ! restart;
    patternWrappedAtBlockEnd = false;

    const bool legato = isOn (globals.seqLegato, false);
    const double gate = legato ? 1.0 : std::clamp ((double) modulated (globals.seqGate, 0.5f, dstSeqGate), 0.02, 1.0);
    const double swing = modulated (globals.seqSwing, 0.0f, dstSeqSwing);
    const bool notesOn = isOn (globals.seqNotes, true);
    // With notes switched off the position still moves and the fired flags are still set, so the
    // lanes stay in step.
    if (! notesOn)
        releaseAll (seqSounding, out, 0);

    const int count = juce::jlimit (0, maxPatternNotes, (int) snapshot->noteCount);
    const PatternNote* notes = snapshot->notes;
    // The scans stop at the first note that fails this test or starts too late, so they depend on
    // the notes being sorted by start.
    auto playable = [&] (int i) noexcept { return i < count && notes[i].start < length; };

    // Swing moves a note by less than a sixteenth, so a note can come due after a later one:
    // notes are fired by flag, scanning from the first unfired one while starts lie behind.
    std::fill (noteDone.begin(), noteDone.end(), (std::uint8_t) 0);
    // First note not yet fired; everything before it is done and need not be scanned again.
    int next = 0;
    // Marks what lies behind the position as already played. The swung start decides: a note whose
    // plain start has passed but whose delayed start has not stays open and fires later.
    for (int i = 0; ! passJustBegan && playable (i) && notes[i].start < patternPosition; ++i)
        if (effectiveStart (notes[i], swing, length) < patternPosition)
            noteDone[(size_t) i] = 1;
    while (playable (next) && noteDone[(size_t) next] != 0)
        ++next;

    // The position stays in a register through the loop: the member would put a store and a
    // load into every sample's step.
    double position = patternPosition;
    for (int s = startSample; s < n; ++s)
    {
        for (size_t i = 0; i < seqSounding.size();)
        {
            seqSounding[i].samplesLeft -= 1.0;
            if (seqSounding[i].samplesLeft <= 0.0)
            {
                addNoteMessage (out, false, seqSounding[i].note, 0, s);
                seqSounding.erase (seqSounding.begin() + (long) i);
            }
            else
            {
                ++i;
            }
        }

        const double newPosition = position + ticksPerSample;
        // A note fires in the sample whose tick span contains its start, so a note at tick 0
        // sounds on the first sample after a restart.
        for (int i = next; playable (i) && notes[i].start < newPosition; ++i)
        {
            if (noteDone[(size_t) i] == 0 && effectiveStart (notes[i], swing, length) < newPosition)
            {
                firePatternNote (out, notes[i], s, gate, legato, notesOn);
                noteDone[(size_t) i] = 1;
            }
        }
        while (playable (next) && noteDone[(size_t) next] != 0)
            ++next;

        position = newPosition;
        // By now all playable notes have fired, as their starts are capped below the length. The
        // excess is carried over rather than reset to zero, which keeps the loop in time.
        if (position >= length)
        {
            position -= length;
            std::fill (noteDone.begin(), noteDone.end(), (std::uint8_t) 0);
            next = 0;
            patternWrappedAtBlockEnd = s == n - 1;
        }
    }
    patternPosition = position;

    // Counts from startSample, so a pattern started by a key in mid-block reports just the part it
    // played.
    ticksAdvanced = (n - startSample) * ticksPerSample;
}

// Moves each lane by one block and evaluates it once at the new position, giving one value per
// lane and block.
void NotePipeline::advanceLanes (int n) noexcept
{
    const int signature = choiceOf (globals.seqSignature, numTimeSignatures, 0.25f);
    const int bar = ticksPerBar (signature);

    // A lane on the pattern's clock stays where it is while the pattern neither plays nor restarts.
    lanesHoldStill = ! patternRestarted && ! (ticksAdvanced > 0.0);
    for (int i = 0; i < numPatternLanes; ++i)
    {
        const auto& b = globals.lanes[i];
        // 0.5 gives factor 1, 0 gives a quarter and 1 gives 4. The lane's own rate is used here;
        // the pattern's rate does not enter.
        const double rate = laneRates[(size_t) i] ([] (float v) { return std::pow (2.0, (v - 0.5) * 4.0); },
                                                   modulated (b.rate, 0.5f, dstLaneRate1 + i));
        const int trigger = choiceOf (b.trigger, 3);
        lanesHoldStill = lanesHoldStill && trigger == 0;
        const bool loop = isOn (b.loop, true);
        const double length = std::max (std::round (clampUnit (paramOr (b.length, 0.5f)) * 8.0 * bar), 630.0);
        const double d = rate * bpm / 60.0 / sampleRate * ticksPerQuarter * n;

        double& position = lanePositions[(size_t) i];
        if (trigger == 0)
        {
            // Trigger 0 follows the pattern: a host restart places the lane at the matching song
            // position, scaled by its own rate, while a key restart puts it at 0.
            if (patternRestarted)
                position = restartHostPosition >= 0.0 ? restartHostPosition * ticksPerQuarter * rate : 0.0;
            else if (ticksAdvanced > 0.0)
                position += d;
        }
        else if (trigger == 1)
        {
            position = noteOnSeen ? 0.0 : position + d;
        }
        else
        {
            position += d;
        }

        // A looping lane wraps; a one-shot lane stops at its length and holds its final value
        // there.
        position = loop ? std::fmod (std::max (position, 0.0), std::max (length, 1.0)) : juce::jlimit (0.0, length, position);

        const int points = juce::jlimit (0, maxLanePoints, (int) snapshot->laneCount[i]);
        float value = 0.0f;
        if (points > 0)
        {
            const float e = evaluateLane (snapshot->lanes[i], points, position);
            // Bipolar maps the curve from 0..1 to -1..1 before the level: 0.25 becomes -0.5.
            value = paramOr (b.level, 1.0f) * (isOn (b.bipolar, false) ? 2.0f * e - 1.0f : e);
        }
        laneValues[(size_t) i] = value;
    }
    // Cleared after the loop, so all lanes with trigger 1 see the same note-on.
    noteOnSeen = false;
}

//==============================================================================
void NotePipeline::applyChordsAndScale (const juce::MidiBuffer& in, juce::MidiBuffer& out) noexcept
{
    // With no MIDI and no parameter moved since the settings were last applied, nothing changes.
    const bool tracked = parameterChanges != nullptr;
    // Read before the settings, so a parameter that moves while they are being read is noticed in
    // the next block.
    const std::uint32_t generation = tracked ? readGeneration (parameterChanges) : 0;
    if (in.isEmpty() && chordSettingsKept && generation == chordSettingsGeneration)
    {
        out.clear();
        return;
    }

    ChordSettings now;
    now.chordOn = isOn (globals.chordOn, false);
    now.splitOn = isOn (globals.keySplitOn, false);
    const int root = juce::jlimit (0, 11, (int) std::floor (12.0f * paramOr (globals.scaleRoot, 0.0f)));
    const int scale = choiceOf (globals.scaleType, numScales);
    // Chords need a scale to build on, so switching them on quantises even with scale 0.
    now.quantise = now.chordOn || scale != 0;
    // Values of switched-off features stay at their defaults in the comparison, so moving the root
    // while nothing uses it does not cut sounding notes.
    if (now.quantise)
    {
        now.root = root;
        now.scale = scale;
    }
    if (now.chordOn)
    {
        now.type = std::min ((int) std::floor (7.0f * clampUnit (paramOr (globals.chordType, 0.0f))), numChordTypes - 1);
        now.inversion = choiceOf (globals.chordInversion, numChordInversions);
    }
    if (now.splitOn)
        now.splitNote = (int) std::round (127.0f * clampUnit (paramOr (globals.keySplitNote, 0.5f)));

    // A note-off must map to the same pitches as its note-on, which fails once the settings
    // change: a 60 sent as 72 by the split would later be released as 60. So everything is
    // silenced first, and the arpeggiator's counts are dropped with it. The first block has
    // nothing to compare with.
    if (chordFirstBlockDone && now != lastChordSettings)
    {
        allNotesOff();
        arpSounding.clear();
    }
    lastChordSettings = now;
    chordFirstBlockDone = true;
    chordSettingsKept = tracked;
    chordSettingsGeneration = generation;

    chordWork.clear();
    for (const auto meta : in)
    {
        const auto* d = meta.data;
        const int size = meta.numBytes;
        // Messages shorter than three bytes get status 0 and are copied through unchanged, as are
        // controllers and the like.
        const int status = size >= 3 ? (d[0] & 0xf0) : 0;
        if (status != 0x90 && status != 0x80)
        {
            chordWork.addEvent (d, size, meta.samplePosition);
            continue;
        }

        int note = d[1];
        // Notes below the split drop an octave, the rest rise one: with a split at 64, 63 becomes
        // 51 and 64 becomes 76. This comes before quantising, so the scale has the last word on
        // the chord's base note.
        if (now.splitOn)
            note = juce::jlimit (0, 127, note + (note < now.splitNote ? -12 : 12));
        if (now.quantise)
            note = quantiseToScale (note, root, scale);

        int intervals[4] { 0, 0, 0, 0 };
        int count = 1;
        if (now.chordOn)
        {
            // If no chord is built, the note plays alone; the first interval is zeroed again in
            // case the call wrote to it.
            const int built = buildChord (note, root, scale, now.type, now.inversion, intervals);
            if (built > 0)
                count = built;
            else
                intervals[0] = 0;
        }

        for (int k = 0; k < count; ++k)
        {
            // The status byte is copied whole, which keeps the channel. Note-offs pass through the
            // same split, scale and chord, so each chord note gets its release.
            const juce::uint8 bytes[3] = { d[0], (juce::uint8) juce::jlimit (0, 127, note + intervals[k]),
                                           status == 0x90 ? d[2] : (juce::uint8) 0 };
            chordWork.addEvent (bytes, 3, meta.samplePosition);
        }
    }

    // The output is cleared only after the input has been read in full, so both may be the same
    // buffer.
    out.clear();
    out.addEvents (chordWork, 0, -1, 0);
}
} // namespace vantorel
