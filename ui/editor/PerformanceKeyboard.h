#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The performance strip's on-screen keys: the framework's keyboard with keys of the editor's
// own look (square tops, rounded bottoms, an accent glow rising from a pressed key's edge, no
// note names). A key repaints when its note starts or ends, instead of the framework's 20 Hz
// look at the whole state. Message thread only, the key state's changes included.

namespace vantorel
{
class PerformanceKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit PerformanceKeyboard (juce::MidiKeyboardState& keyState);
    ~PerformanceKeyboard() override;

    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

    // The outline of a key in its area: square top corners, rounded bottom ones.
    static juce::Path keyPath (juce::Rectangle<float> area);

private:
    struct KeyWatcher : public juce::MidiKeyboardState::Listener
    {
        PerformanceKeyboard& keys;
        explicit KeyWatcher (PerformanceKeyboard& k) : keys (k) {}
        void handleNoteOn (juce::MidiKeyboardState*, int, int note, float) override { keys.repaintKey (note); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override { keys.repaintKey (note); }
    };

    void repaintKey (int note);

    juce::MidiKeyboardState& keyState;
    KeyWatcher watcher{*this};
};
} // namespace vantorel
