/*
 * Names a note from its number: the remainder by twelve picks the letter, the quotient the octave.
 */
#include "ui/routing/MidiNoteName.h"

namespace vantorel
{
juce::String midiNoteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = juce::jlimit (0, 127, note);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}
} // namespace vantorel
