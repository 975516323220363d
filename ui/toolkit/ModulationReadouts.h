#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>

class VantorelProcessor;

// The modulation read-outs that controls and displays share: which source a destination shows,
// the colour of a source and the span of a route.

namespace vantorel
{
// The previewed source when this destination is previewed, else the source in play.
juce::String sourceShownFor (const juce::String& destinationId, const VantorelProcessor* processor);

// Keeps showing `current` until another source in play has a route to the destination.
juce::String shownSourceFor (const VantorelProcessor* processor, const juce::String& destinationId,
                             const juce::String& current);

// A source's colour by its matrix index; palette.modAccent for an unknown id; muted mixes 35 %
// toward the text colour.
juce::Colour sourceColour (const juce::String& sourceId, bool muted);

// Whether the source swings both ways: the matrix's polarity, or the fixed table without a processor.
bool isBipolarSource (const juce::String& sourceId, const VantorelProcessor* processor);

// {negative excursion, positive excursion} of a route of this depth over low..high of the source.
std::pair<float, float> modulationSpan (float depth, const juce::String& sourceId, const VantorelProcessor* processor,
                                        float low, float high);
} // namespace vantorel
