#pragma once

#include "ui/toolkit/ParameterControl.h"

// What a parameter control paints besides its children: the painted fields, the stepper chrome
// and the modulation cues (drag and drop highlights, pulse, rings, cap pointer, ghost).

namespace vantorel
{
// The source being dragged out of the drawer (written by the drawer); empty for none.
extern juce::String draggedSourceId;

// The knob's ring geometry, computed afresh for each paint.
struct RingGeometry
{
    bool isRotary = false;
    bool hasRoutes = false;
    juce::Rectangle<float> bounds;
    juce::Point<float> centre;
    float radius = 0.0f;
    float valueAngle = 0.0f;
    float start = 0.0f;
    float sweep = 0.0f;
    float shownAmount = 0.0f;
    float low = 0.0f, high = 0.0f; // the knob's travel in sweep units relative to the value
    juce::Colour shownColour;
    float ringWidth = 4.2f;
    float shadowAlpha = 0.3f;
    float shadowExtra = 0.3f;
    bool onPanelSurface = false;
};

void paintDropHighlight (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> area, float corner);
void paintPulseHighlight (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float corner,
                          const juce::Component* component);
// The knob's cap pointer at an angle (radians, clockwise from twelve o'clock).
void paintCapPointer (juce::Graphics& g, juce::Rectangle<float> knobBounds, float angle, bool enabled);
// A short bright tip where a route's range is cut at an end of the knob's travel.
void paintClipGlow (juce::Graphics& g, const RingGeometry& ring, float at, float direction);
} // namespace vantorel
