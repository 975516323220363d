#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VantorelProcessor;

// A small borderless desktop window that shows a line of text beside the pointer while a value
// or a modulation depth is dragged. It never takes the mouse or the keyboard. Message thread only.

namespace vantorel
{
class DragValueBubble : public juce::Component
{
public:
    DragValueBubble();
    ~DragValueBubble() override;

    // Shows newText right of and above the screen position, kept inside that display's user area.
    void show (const juce::String& newText, juce::Point<int> screenPosition);
    const juce::String& shownText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    static juce::Font bubbleFont();

private:
    juce::String text;
};

// The text a depth bubble shows: the upper-case source id, ": " and the range the route sweeps
// (or the depth in percent without a sign for none, "+" for positive).
juce::String depthBubbleText (const VantorelProcessor* processor, const juce::String& destinationId,
                              const juce::String& sourceId, float depth);

// Creates the bubble in the holder when it is empty and shows the depth text at the position.
void showDepthBubble (std::unique_ptr<DragValueBubble>& holder, VantorelProcessor* processor,
                      const juce::String& destinationId, const juce::String& sourceId, float depth,
                      juce::Point<int> screenPosition);
} // namespace vantorel
