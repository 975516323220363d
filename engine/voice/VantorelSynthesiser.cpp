#include "engine/voice/VantorelSynthesiser.h"

void VantorelSynthesiser::allNotesOff (int midiChannel, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);
    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);
    heldNoteCount = 0;
    monoNote = -1;
}

int VantorelSynthesiser::getNumActiveVoices() const
{
    const juce::ScopedLock sl (lock);
    int count = 0;
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* voice = getVoice (i); voice != nullptr && voice->isVoiceActive())
            ++count;
    return count;
}
