/*
 * Shows a line of text in a temporary desktop window near the pointer. For a modulation depth,
 * showDepthBubble builds the string with depthBubbleText, creates the window on first use and
 * passes both text and position to show. Measuring and painting share bubbleFont, so the window's
 * width follows the text as drawn.
 */
#include "ui/toolkit/DragValueBubble.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
namespace
{
constexpr int bubbleHeight = 18;
}

DragValueBubble::DragValueBubble()
{
    // This holds only while paint fills the whole bounds; it is set before addToDesktop, which
    // picks the window's transparency from it.
    setOpaque (true);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                  | juce::ComponentPeer::windowIgnoresKeyPresses);
}

DragValueBubble::~DragValueBubble() = default;

juce::Font DragValueBubble::bubbleFont()
{
    return fontFor (11.0f, true, 0.0f, 1);
}

void DragValueBubble::show (const juce::String& newText, juce::Point<int> screenPosition)
{
    // Moving the bubble with unchanged text needs no repaint of its own.
    if (newText != text)
    {
        text = newText;
        repaint();
    }

    // The extra 14 pixels leave 7 on each side of the centred text: a text 40.3 wide gives 41 + 14
    // = 55.
    int width = (int) std::ceil (bubbleFont().getStringWidthFloat (text)) + 14;
    int height = bubbleHeight;
    int x = screenPosition.x + 14;
    // With a height of 18 the bottom edge ends 8 pixels above the pointer.
    int y = screenPosition.y - 26;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPosition))
    {
        const auto area = display->userArea;
        // A pointer outside the user area, such as over a task bar, keeps the plain offset.
        if (area.contains (screenPosition))
        {
            width = std::min (width, area.getWidth());
            height = std::min (height, area.getHeight());
            // The inner max keeps the upper limit from falling below the lower one. In an area
            // from 0 to 1920, a bubble 60 wide for a pointer at 1900 moves from 1914 to 1860.
            x = juce::jlimit (area.getX(), area.getX() + std::max (0, area.getWidth() - width), x);
            y = juce::jlimit (area.getY(), area.getY() + std::max (0, area.getHeight() - bubbleHeight), y);
        }
    }

    setBounds (x, y, width, height);
    setVisible (true);
}

void DragValueBubble::paint (juce::Graphics& g)
{
    g.fillAll (palette.controlFill);
    g.setColour (palette.outline);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (palette.text);
    g.setFont (bubbleFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

juce::String depthBubbleText (const VantorelProcessor* processor, const juce::String& destinationId,
                              const juce::String& sourceId, float depth)
{
    juce::String range;
    if (processor != nullptr && destinationId.isNotEmpty() && std::abs (depth) > 1e-6f)
    {
        // Destination 0 (the global pitch) has no parameter; every other one is its parameter id.
        const int index = modDestinationIndex (destinationId);
        auto& state = const_cast<VantorelProcessor*> (processor)->getParameterState();
        if (auto* parameter = index > 0 ? state.getParameter (destinationId) : nullptr)
        {
            const auto shape = processor->getRouteShape (sourceId, destinationId);
            // The span is a pair of offsets from the parameter's current normalised value. At 0.5,
            // offsets of -0.25 and 0.75 give 0.25 and 1.25, the latter held at 1.0 before it is
            // turned into text.
            const auto span = modulationSpan (depth, sourceId, processor, shape.min, shape.max);
            const float v = parameter->getValue();
            const auto low = parameter->getText (juce::jlimit (0.0f, 1.0f, v + span.first), 1024).trim();
            const auto high = parameter->getText (juce::jlimit (0.0f, 1.0f, v + span.second), 1024).trim();
            // Ends that read the same show once; if both texts are empty, the percent form below
            // takes over.
            range = low != high ? low + "  ..  " + high : low;
        }
    }

    if (range.isEmpty())
    {
        // A depth of 0.254 shows as +25 and -0.3 as -30; one that rounds to 0 has no sign.
        const int percent = juce::roundToInt (depth * 100.0f);
        range = (percent > 0 ? "+" : "") + juce::String (percent);
    }
    return sourceId.toUpperCase() + ": " + range;
}

void showDepthBubble (std::unique_ptr<DragValueBubble>& holder, VantorelProcessor* processor,
                      const juce::String& destinationId, const juce::String& sourceId, float depth,
                      juce::Point<int> screenPosition)
{
    const auto text = depthBubbleText (processor, destinationId, sourceId, depth);
    // The holder owns the window, and later calls reuse it.
    if (holder == nullptr)
        holder = std::make_unique<DragValueBubble>();
    holder->show (text, screenPosition);
}
} // namespace vantorel
