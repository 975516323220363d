#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The performance strip's on-screen keys: the framework's keyboard with keys of the editor's
// own look (square tops, rounded bottoms, an accent glow rising from a pressed key's edge, no
// note names). Message thread only.

namespace vantorel
{
class PerformanceKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit PerformanceKeyboard (juce::MidiKeyboardState& keyState)
        : juce::MidiKeyboardComponent (keyState, horizontalKeyboard)
    {
    }

    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

    // The outline of a key in its area: square top corners, rounded bottom ones.
    static juce::Path keyPath (juce::Rectangle<float> area);
};
} // namespace vantorel
