#pragma once

#include "ui/toolkit/FrameTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <memory>

class VantorelProcessor;

// The key and velocity zones of the seven sound layers: one axis at a time (KEY or VEL), a track
// per layer whose zone is dragged by its edges or body, the sounding voices marked across the
// tracks and the newest note named in the corner.

namespace vantorel
{
class ZoneEditor : public juce::Component, public FrameTimer
{
public:
    struct Layer
    {
        juce::String id;
        juce::String caption;
    };

    enum class Axis : int
    {
        key = 0,
        velocity = 1
    };

    enum class ZonePart : int
    {
        none = 0,
        lowEdge = 1,
        highEdge = 2,
        body = 3
    };

    struct ZoneHit
    {
        int layer = -1;
        ZonePart part = ZonePart::none;
    };

    static constexpr int numLayers = 7;

    ZoneEditor (VantorelProcessor& processor, juce::AudioProcessorValueTreeState& parameters);
    ~ZoneEditor() override;

    ZoneHit zoneAt (juce::Point<float> point) const;
    juce::Rectangle<int> laneArea (int layer) const;
    juce::String valueText (float v) const;
    int markerValues (float* out, int max) const;
    juce::ParameterAttachment* attachmentFor (const juce::String& parameterId) const;

    Axis getAxis() const noexcept { return axis; }
    void setAxis (Axis newAxis);
    int getLastNote() const noexcept { return lastNote; }
    juce::Rectangle<int> axisButton (Axis which) const;

    // The layer's low and high on the shown axis (0 and 1 when missing).
    float lowValue (int layer) const;
    float highValue (int layer) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Public for tests: one frame of the marker watch.
    void onFrame() override;

private:
    struct Geometry
    {
        int header = 0, strip = 0, rows = 0;
        int rowTop (int i) const { return header + i * rows / numLayers; }
        int rowHeight (int i) const { return header + (i + 1) * rows / numLayers - rowTop (i); }
    };

    Geometry geometry() const;
    int trackX() const;
    int trackWidth() const;
    float trackPosition (float x) const;
    juce::String lowId (int layer) const;
    juce::String highId (int layer) const;
    float parameterValue (const juce::String& id, float fallback) const;
    bool layerOn (int layer) const;
    int axisButtonAt (juce::Point<float> point) const;
    void endDrag();

    VantorelProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::array<Layer, numLayers> layers;
    std::map<juce::String, std::unique_ptr<juce::ParameterAttachment>> attachments;
    Axis axis = Axis::key;
    int dragLayer = -1;
    ZonePart dragPart = ZonePart::none;
    float grabPosition = 0.0f, grabLow = 0.0f, grabHigh = 1.0f;
    int hoverLayer = -1;
    ZonePart hoverPart = ZonePart::none;
    float markerSignature = -1.0f;
    int lastNote = -1;
    int lastNotes[16] {};
    int lastNoteCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneEditor)
};
} // namespace vantorel
