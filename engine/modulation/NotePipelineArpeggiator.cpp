/*
 * Turns the held notes into a stream of timed note-ons and note-offs, one sample at a time within
 * the block. The run works from arpNotesSnapshot, so held notes have to be captured there
 * beforehand, and takes its base step length from the note clock. A countdown in fractional
 * samples carries the timing from block to block, while arpSounding holds started notes with the
 * samples they have left. Step, pass, shift and repeat counters also persist between blocks until
 * the reset zeroes them.
 */
#include "engine/modulation/NotePipeline.h"

#include "engine/core/DspMath.h"
#include "engine/core/MusicalKernels.h"

#include <algorithm>
#include <cmath>

// The arpeggiator steps of the note pipeline.

namespace vantorel
{
namespace
{
constexpr double noteRateBeats[6] = { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
constexpr double arpRateFactors[7] = { 0.25, 1.0 / 3.0, 0.5, 1.0, 2.0, 3.0, 4.0 };
constexpr int arpRandom = 8, arpRandomTwice = 9, arpChord = 11;
constexpr int dstGrooveAmount = 77, dstGrooveJitter = 78, dstArpGate = 79, dstArpVelocity = 80,
              dstArpVelTarget = 81, dstArpVelDecay = 82;

// Splits the 0..1 range into equal bands. The upper limit catches exactly 1.0: with 6 choices it
// gives 6, which becomes 5 and stays inside the table.
int choiceOf (ParamPtr p, int count, float fallback = 0.0f) noexcept
{
    return std::min ((int) std::floor (clampUnit (paramOr (p, fallback)) * (float) count), count - 1);
}
} // namespace

// Leaves arpSounding alone, so notes already started still end by their own counts. With the
// countdown at zero, the next run takes a step on its first sample.
void NotePipeline::resetArpeggiator() noexcept
{
    arpStep = 0;
    arpShift = 0;
    arpLastRandom = -1;
    arpPass = 0;
    arpCountdown = 0.0;
    arpRepeatsLeft = 0;
}

NoteClockStep NotePipeline::getNoteClockStep() const noexcept
{
    NoteClockStep c;
    c.index = choiceOf (globals.noteRate, 6);
    // At 120 bpm and 48000 Hz, index 3 gives 0.25 * 60 * 48000 / 120 = 6000 samples. The inner
    // limit prevents a division by zero, the outer one keeps a step at least one sample long.
    c.samples = std::max (noteRateBeats[c.index] * 60.0 * sampleRate / std::max (bpm, 1.0), 1.0);
    return c;
}

double NotePipeline::arpGrooveFactor (int step) noexcept
{
    const float a = modulated (globals.grooveAmount, 0.0f, dstGrooveAmount);
    const float j = modulated (globals.grooveJitter, 0.0f, dstGrooveJitter);
    double base = 1.0;
    switch (choiceOf (globals.grooveTemplate, 4))
    {
        // At amount 1 an even step lasts 1.32 and an odd one 0.68 of the base, so a pair keeps its
        // total length.
        case 1: base = (step % 2 == 0) ? 1.0 + 0.32 * a : 1.0 - 0.32 * a; break;
        case 2: base = (step % 4 == 1 || step % 4 == 3) ? 1.0 + 0.22 * a : 1.0 - 0.11 * a; break;
        case 3: base = 1.0 + 0.2 * a * (2.0 * random.nextFloat() - 1.0); break;
        default: break;
    }
    // The draw happens even when j is 0, so each call advances the shared random generator.
    base += 0.12 * j * (2.0 * random.nextFloat() - 1.0);
    return juce::jlimit (0.45, 1.55, base);
}

void NotePipeline::arpNoteOn (juce::MidiBuffer& out, int note, float velocity, int sample, double length) noexcept
{
    note = juce::jlimit (0, 127, note);
    // A pitch that is still sounding is ended first, at the same sample, so the list holds at most
    // one entry per pitch and an old count cannot cut off the new note.
    for (size_t i = 0; i < arpSounding.size();)
    {
        if (arpSounding[i].note == note)
        {
            addNoteMessage (out, false, note, 0, sample);
            arpSounding.erase (arpSounding.begin() + (long) i);
        }
        else
        {
            ++i;
        }
    }

    // Zero velocity therefore acts as a release only.
    if (velocity > 0.0f)
    {
        addNoteMessage (out, true, note, (int) std::round (127.0f * velocity), sample);
        if (arpSounding.size() < arpSounding.capacity())
            arpSounding.push_back ({ note, length, velocity });
    }
}

// In chord mode arpCurrentNote is a transposition in semitones, not a key: held notes 60 and 64
// with a value of 12 play 72 and 76.
void NotePipeline::playArpChord (juce::MidiBuffer& out, int sample, double length, float level) noexcept
{
    for (const auto& h : arpNotesSnapshot)
        arpNoteOn (out, juce::jlimit (0, 127, h.note + arpCurrentNote), clampUnit (h.velocity * level), sample,
                   length);
}

void NotePipeline::runArpeggiator (juce::MidiBuffer& out, int n, const NoteClockStep& clock, bool arpOn) noexcept
{
    // Switching off ends the sounding notes at the block's start, but keeps the step counters and
    // countdown.
    if (! arpOn)
    {
        for (const auto& s : arpSounding)
            addNoteMessage (out, false, s.note, 0, 0);
        arpSounding.clear();
        return;
    }

    const int mode = choiceOf (globals.arpMode, numArpModes);
    const int octaves = choiceOf (globals.arpOctaves, 4) + 1;
    const double rateFactor = arpRateFactors[choiceOf (globals.arpRateMult, 7, 0.5f)];
    const int repeats = choiceOf (globals.arpRepeats, 4) + 1;
    const int shiftSemitones = choiceOf (globals.arpShift, 25, 0.5f) - 12;
    const int cycles = choiceOf (globals.arpShiftCycles, 8) + 1;
    const int shiftDirection = choiceOf (globals.arpShiftDir, 4);
    const double gate = std::clamp ((double) modulated (globals.arpGate, 0.5f, dstArpGate), 0.02, 0.995);
    const float level = modulated (globals.arpVelocity, 1.0f, dstArpVelocity);
    const float target = modulated (globals.arpVelTarget, 1.0f, dstArpVelTarget);
    const float decay = modulated (globals.arpVelDecay, 0.0f, dstArpVelDecay);

    arpHeldNumbers.clear();
    for (const auto& h : arpNotesSnapshot)
        arpHeldNumbers.push_back (h.note);
    // The note list is rebuilt only when the held notes, their order, the mode or the octave count
    // differ from the last build.
    if (arpHeldNumbers != arpBuiltFrom || mode != arpBuiltMode || octaves != arpBuiltOctaves)
    {
        buildArpNotes (arpHeldNumbers, mode, octaves, arpNotes);
        arpBuiltFrom.clear();
        arpBuiltFrom.insert (arpBuiltFrom.end(), arpHeldNumbers.begin(), arpHeldNumbers.end());
        arpBuiltMode = mode;
        arpBuiltOctaves = octaves;
    }

    // Traces a list note back to the key it came from, trying the exact key before lower octaves.
    // With two octaves and only 60 held, note 72 misses at k = 0 and takes the velocity of 60 at k
    // = 1.
    auto heldVelocity = [this, octaves] (int note) noexcept
    {
        for (int k = 0; k < octaves; ++k)
            for (const auto& h : arpNotesSnapshot)
                if (h.note == note - 12 * k)
                    return h.velocity;
        return 0.8f;
    };

    for (int s = 0; s < n; ++s)
    {
        // Counted before the test, so a note of L samples ends L samples after its start.
        for (size_t i = 0; i < arpSounding.size();)
        {
            arpSounding[i].samplesLeft -= 1.0;
            if (arpSounding[i].samplesLeft <= 0.0)
            {
                addNoteMessage (out, false, arpSounding[i].note, 0, s);
                arpSounding.erase (arpSounding.begin() + (long) i);
            }
            else
            {
                ++i;
            }
        }

        // The remainder is kept, so fractional steps don't drift: a step of 2.5 samples from a
        // zero countdown fires at samples 0, 3 and 5.
        if (arpCountdown > 0.0)
        {
            arpCountdown -= 1.0;
            continue;
        }

        if (arpRepeatsLeft <= 0)
        {
            double step = std::max (arpGrooveFactor (arpStep) * clock.samples / rateFactor, 1.0);
            const int count = (int) arpNotes.size();
            // Chord mode steps through octaves, the other modes through the note list. With no
            // notes the count is 0: the countdown still runs on, but arpStep stays put.
            const int O = (mode == arpChord && count > 0) ? octaves : count;
            if (O > 0)
            {
                // Repeats share one step, so groove is drawn once for the group: 6000 samples with
                // 3 repeats become three hits of 2000.
                step = std::max (step / repeats, 1.0);
                const double length = step * gate;
                int g;
                if (mode == arpRandom || mode == arpRandomTwice)
                {
                    g = random.nextInt (O);
                    // Redraws until the index differs from the last one; with a single note that
                    // would loop forever, hence the test for O.
                    if (mode == arpRandomTwice && O > 1)
                        while (g == arpLastRandom)
                            g = random.nextInt (O);
                }
                else
                {
                    g = arpStep % O;
                }
                arpLastRandom = g;

                if (mode != arpChord)
                {
                    const int note = arpNotes[(size_t) g] + arpShift;
                    const float u = heldVelocity (arpNotes[(size_t) g]);
                    const float position = O < 2 ? 0.0f : (float) g / (float) (O - 1);
                    // Moves from the played velocity towards the target along the list. With u
                    // 0.8, target 0.2, decay 1 and the middle position 0.5, the result is 0.5
                    // before level is applied.
                    const float velocity = clampUnit ((u + (target - u) * decay * position) * level);
                    arpNoteOn (out, note, velocity, s, length);
                    arpCurrentNote = note;
                    arpCurrentVelocity = velocity;
                }
                else
                {
                    arpCurrentNote = arpShift + 12 * g;
                    playArpChord (out, s, length, level);
                }

                arpRepeatsLeft = repeats - 1;
                arpStepLength = step;
                ++arpStep;
                // After one full pass the shift for the following pass is chosen, so it changes
                // from the next step on.
                if (arpStep % O == 0)
                {
                    ++arpPass;
                    int f = 0;
                    if (shiftDirection == 3)
                        f = random.nextInt (std::max (cycles, 1));
                    else if (cycles > 1)
                    {
                        if (shiftDirection == 0)
                            f = arpPass % cycles;
                        else if (shiftDirection == 1)
                            f = -(arpPass % cycles);
                        else
                        {
                            // Runs up and back without repeating the ends: 4 cycles give 0, 1, 2,
                            // 3, 2, 1. The outer test for more than one cycle keeps this divisor
                            // from being zero.
                            const int r = arpPass % (2 * cycles - 2);
                            f = r < cycles ? r : 2 * cycles - r - 2;
                        }
                    }
                    arpShift = f * shiftSemitones;
                }
            }
            arpCountdown += step - 1.0;
        }
        else
        {
            --arpRepeatsLeft;
            if (mode != arpChord)
            {
                // Repeats reuse the stored note and velocity. Once the keys are gone the remaining
                // repeats pass silently, though their time is still counted.
                if (arpCurrentNote >= 0 && ! arpNotes.empty())
                    arpNoteOn (out, arpCurrentNote, arpCurrentVelocity, s, arpStepLength * gate);
            }
            else
            {
                playArpChord (out, s, arpStepLength * gate, level);
            }
            arpCountdown += arpStepLength - 1.0;
        }
    }
}
} // namespace vantorel
