#pragma once

#include "engine/core/CurvePoint.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

// What a curve page's canvas, tools and node readout ask of the curve they edit. A model keeps
// no copy of the curve: every query rebuilds it from the parameters and the curve-shape store,
// so automation, a patch load or another page is seen at once. Message thread only.

namespace vantorel
{
using CurvePoints = std::vector<CurvePoint>;

class CurveModel
{
public:
    virtual ~CurveModel() = default;

    virtual CurvePoints points() const = 0;
    virtual void setPoints (const CurvePoints& list) = 0;
    virtual float phaseOffset() const = 0;
    virtual bool isCyclic() const = 0;
    virtual int gridColumns() const = 0;
    virtual int gridRows() const = 0;
    virtual bool canMoveX (int node) const = 0;
    virtual bool canInsertAt (const CurvePoints& list, float x) const = 0;
    virtual bool canDelete (int node) const = 0;
    virtual bool canMoveY (int node) const = 0;
    virtual float maxCurve (int node) const = 0;
    virtual bool hasCurveHandle (int node) const = 0;
    virtual void moveNode (CurvePoints& list, int node, CurvePoint target, bool snap, int columns, int rows) = 0;
    virtual juce::String formatX (float x) const = 0;
    virtual bool parseX (const juce::String& text, float& x) = 0;
    virtual float stepX (float x, int steps) const = 0;
    virtual void reset() = 0;
    virtual bool canZoom() const = 0;
    virtual bool isDefaultView() const = 0;
    virtual void resetView() = 0;
    virtual bool followLength() = 0;
    virtual bool animateView (double elapsedMs, bool immediate) = 0;
    virtual bool zoomAt (float factor, float anchorX) = 0;
    virtual void scrollBy (float dx) = 0;
    // What the points depend on besides the parameters, the curve-shape store and the tempo (the
    // shown window of a zoomable curve), as bits that change whenever it does.
    virtual std::uint64_t viewKey() const { return 0; }
};

//==============================================================================
// The normalised value of an envelope time; synced times take the nearest division on a log
// scale (ties to the longer row).
float timeToParameterValue (float seconds, bool synced, double bpm) noexcept;

// The normalised value of an envelope segment curve; -100 (the exponential code) gives 0.
float curveToValue (float curve) noexcept;

// Points other than `skip` (-1: none) lying within 0.005 of x.
int countPointsAtX (const CurvePoints& list, float x, int skip) noexcept;

// How many points may share an x: one at the edges, two (a vertical jump) inside.
int pointsAllowedAtX (float x) noexcept;

// The move of a node that is not an envelope anchor: y and slot follow the target, x stays
// between the neighbours (touching one only when a grid row apart), snapping to the grid.
void moveCurveNode (CurvePoints& list, int node, CurvePoint target, bool snap, int columns, int rows);

// Levels span the middle 84 % of the area they are drawn in.
float levelToCanvasY (float level, float top, float height) noexcept;
float canvasYToLevel (float y, float top, float height) noexcept;

// The x of curves without a time axis: a percentage number.
juce::String formatProportionX (float x);
bool parseProportionX (const juce::String& text, float& x);
float stepProportionX (float x, int steps) noexcept;

// Parameter access shared by the models: the current normalised value (fallback when the id
// is unknown), and writes that skip unknown ids and changes of 1e-5 or less, without gestures.
float readParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float fallback);
// The value of a parameter looked up beforehand, the fallback when it is missing.
float parameterValue (const juce::RangedAudioParameter* parameter, float fallback) noexcept;
void writeParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value);
} // namespace vantorel
