#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The synthesiser that owns the voices and their one sound. Voice allocation, stealing and
// the mono and legato modes live here; the framework's lock guards all of it.
class VantorelSynthesiser : public juce::Synthesiser
{
public:
    VantorelSynthesiser() = default;

    // All notes off under the voice lock, then the held-note stack of mono and legato play is
    // emptied and the mono note cleared.
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    // Voices sounding now; takes the voice lock.
    int getNumActiveVoices() const;

    const juce::CriticalSection& getVoiceLock() const noexcept { return lock; }

    void setVoiceCap (int cap) noexcept { voiceCap = juce::jmax (1, cap); }
    int getVoiceCap() const noexcept { return voiceCap; }

    int getMonoNote() const noexcept { return monoNote; }
    int getHeldNoteCount() const noexcept { return heldNoteCount; }

private:
    int voiceCap = 128;
    int monoNote = -1;
    int heldNoteCount = 0;
};
