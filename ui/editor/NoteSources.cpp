/*
 * Notes from the computer keys and auditions are not sent to the processor directly: they switch
 * notes in the keyboard state, which calls back handleNoteOn and handleNoteOff, and those post to
 * the processor. screenNoteHeld records what was posted, so a note gets one note-on and one
 * matching note-off even when sources overlap. For the computer keys, qwertyKeyDown follows the
 * physical key and qwertySounding says whether that press started the note.
 */
#include "ui/editor/NoteSources.h"

#include "processor/VantorelProcessor.h"

namespace vantorel
{
namespace
{
constexpr int channel = 1;
}

// Entry i plays note 48 + i, so 'q' at index 12 is 60. The index is also the row that
// isComputerKeySounding takes.
const ComputerKey computerKeys[numComputerKeys] = {
    { 'z', 48 }, { 's', 49 }, { 'x', 50 }, { 'd', 51 }, { 'c', 52 }, { 'v', 53 }, { 'g', 54 }, { 'b', 55 },
    { 'h', 56 }, { 'n', 57 }, { 'j', 58 }, { 'm', 59 }, { 'q', 60 }, { '2', 61 }, { 'w', 62 }, { '3', 63 },
    { 'e', 64 }, { 'r', 65 }, { '5', 66 }, { 't', 67 }, { '6', 68 }, { 'y', 69 }, { '7', 70 }, { 'u', 71 },
};

bool isComputerKeyboardToggle (const juce::KeyPress& key) noexcept
{
    // Modifier flags include mouse buttons, and the exact comparison below would fail while one is
    // held.
    const auto modifiers = key.getModifiers().withoutMouseButtons();
    const auto character = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    return character == 'k' && modifiers == juce::ModifierKeys (juce::ModifierKeys::altModifier);
}

NoteSources::NoteSources (VantorelProcessor& p, juce::MidiKeyboardState& state) : processor (p), keyboardState (state)
{
    keyboardState.addListener (this);
}

NoteSources::~NoteSources()
{
    // Channel 0 stands for all channels. This runs while the listener is still attached, so the
    // note-offs reach the processor; the loop at the end catches notes still marked as posted.
    keyboardState.allNotesOff (0);
    releaseComputerKeys();
    keyboardState.removeListener (this);
    for (int note = 0; note < 128; ++note)
    {
        if (screenNoteHeld[note])
        {
            screenNoteHeld[note] = false;
            processor.postNoteOff (note);
        }
    }
}

void NoteSources::pollComputerKeys (const std::function<bool (char)>& isDown, bool ctrlDown)
{
    for (int i = 0; i < numComputerKeys; ++i)
    {
        const bool down = isDown (computerKeys[i].character);
        if (down == qwertyKeyDown[i])
            continue;
        // Recorded even when the press is refused: a key pressed with Ctrl does not start sounding
        // when Ctrl is let go first.
        qwertyKeyDown[i] = down;
        const int note = computerKeys[i].note;

        if (down)
        {
            // Shortcuts never play notes, and a note already held stays with its holder.
            qwertySounding[i] = ! keyboardState.isNoteOn (channel, note) && ! ctrlDown;
            if (qwertySounding[i])
                keyboardState.noteOn (channel, note, computerKeyVelocity);
        }
        else if (qwertySounding[i])
        {
            qwertySounding[i] = false;
            keyboardState.noteOff (channel, note, 0.0f);
        }
    }
}

bool NoteSources::isAnyComputerKeyDown() const noexcept
{
    for (bool down : qwertyKeyDown)
        if (down)
            return true;
    return false;
}

void NoteSources::releaseComputerKeys()
{
    for (int i = 0; i < numComputerKeys; ++i)
    {
        if (qwertySounding[i])
        {
            qwertySounding[i] = false;
            if (keyboardState.isNoteOn (channel, computerKeys[i].note))
                keyboardState.noteOff (channel, computerKeys[i].note, 0.0f);
        }
        qwertyKeyDown[i] = false;
    }
}

bool NoteSources::isComputerKeySounding (int row) const noexcept
{
    return row >= 0 && row < numComputerKeys && qwertySounding[row];
}

void NoteSources::auditionNote (int note, int milliseconds)
{
    if (auditionedNote >= 0)
        keyboardState.noteOff (channel, auditionedNote, 0.0f);
    // Ends the note if another source holds it. Otherwise handleNoteOn would find it marked as
    // held and drop the new start.
    keyboardState.noteOff (channel, note, 0.0f);
    keyboardState.noteOn (channel, note, computerKeyVelocity);

    auditionedNote = note;
    // A delayed stop acts only if its serial is still current. If audition 2 starts before the
    // stop of audition 1 is due, that stop finds 2 instead of 1 and leaves the new note alone.
    const int serial = ++auditionSerial;
    juce::WeakReference<NoteSources> self (this);
    juce::Timer::callAfterDelay (milliseconds, [self, serial, note] {
        if (auto* sources = self.get(); sources != nullptr && sources->auditionSerial == serial)
        {
            sources->keyboardState.noteOff (channel, note, 0.0f);
            sources->auditionedNote = -1;
        }
    });
}

void NoteSources::pitchWheelMoved (float x)
{
    processor.postPitchBend (juce::jlimit (-1.0f, 1.0f, 2.0f * x - 1.0f));
}

void NoteSources::modWheelMoved (float x)
{
    processor.postModWheel (x);
}

bool NoteSources::isScreenNoteHeld (int note) const noexcept
{
    return note >= 0 && note < 128 && screenNoteHeld[note];
}

// The channel is ignored and one flag kept per note, so a second note-on for a held note is
// dropped and the first note-off ends it.
void NoteSources::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    if (note < 0 || note > 127 || screenNoteHeld[note])
        return;
    screenNoteHeld[note] = true;
    processor.postNoteOn (note, velocity);
}

void NoteSources::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    if (note < 0 || note > 127 || ! screenNoteHeld[note])
        return;
    screenNoteHeld[note] = false;
    processor.postNoteOff (note);
}
} // namespace vantorel
