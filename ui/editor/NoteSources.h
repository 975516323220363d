#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VantorelProcessor;

// The editor's note sources: the on-screen keys, the computer keyboard and short auditions all
// play through one keyboard state, so the on-screen keys light up whatever the source, and this
// object forwards the state's notes into the processor's own MIDI queue. The wheels send pitch
// bend and controller 1 the same way. Message thread only.

namespace vantorel
{
struct ComputerKey
{
    char character;
    int note;
};

// Two rows of a piano on the letter keys, 48..71; no octave shift.
constexpr int numComputerKeys = 24;
extern const ComputerKey computerKeys[numComputerKeys];

// On the 0..1 scale of the keyboard state.
constexpr float computerKeyVelocity = 0.8f;

// Alt+K, in either case and with no other modifier, switches the computer keyboard on and off.
bool isComputerKeyboardToggle (const juce::KeyPress& key) noexcept;

class NoteSources : private juce::MidiKeyboardState::Listener
{
public:
    NoteSources (VantorelProcessor& processor, juce::MidiKeyboardState& keyboardState);

    // Ends every note this object started, so nothing hangs when the editor closes.
    ~NoteSources() override;

    // One poll of the 24 computer keys; isDown says whether the key producing a character is
    // held. A press plays unless its note already sounds (held with the mouse or auditioned) or
    // Ctrl is down; a release ends only a note its own press started.
    void pollComputerKeys (const std::function<bool (char)>& isDown, bool ctrlDown);

    // Ends the computer keys' notes and forgets which keys were down, so a key still held when
    // the focus returns counts as a new press.
    void releaseComputerKeys();

    bool isComputerKeySounding (int row) const noexcept;
    // Whether the last poll found any of the computer keys held.
    bool isAnyComputerKeyDown() const noexcept;

    // Plays a note for the given time; a newer audition ends the older one at once.
    void auditionNote (int note, int milliseconds);

    // Wheel values 0..1: pitch bend 0 at the bottom, 8192 at the centre, 16383 at the top;
    // controller 1 at 0..127.
    void pitchWheelMoved (float x);
    void modWheelMoved (float x);

    bool isScreenNoteHeld (int note) const noexcept;

private:
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    VantorelProcessor& processor;
    juce::MidiKeyboardState& keyboardState;

    bool screenNoteHeld[128] {}; // the processor was sent a note-on for this note
    bool qwertyKeyDown[numComputerKeys] {};
    bool qwertySounding[numComputerKeys] {};
    int auditionedNote = -1;
    int auditionSerial = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NoteSources)
    JUCE_DECLARE_NON_COPYABLE (NoteSources)
};
} // namespace vantorel
